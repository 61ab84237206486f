// The resolved access table that decides which commands pages may call. It grants nothing until
// the compiled-in permission tables are resolved into it.
#pragma once

namespace dovrel {

struct AccessRules {};

} // namespace dovrel
