// The `image` plugin: images made from RGBA pixels, held in the calling web view's resource
// store. Nothing is decoded from encoded bytes or files: the shell carries no image decoder, and a
// page that could read any file path would read the user's pictures.
#include "commands/image/ImagePlugin.h"

#include "bridge/CommandArguments.h"
#include "bridge/PluginDependencies.h"
#include "bridge/WindowRegistry.h"

namespace dovrel {
namespace {

// Lets a page make an image from raw pixels, hold it by resource id, and read back its pixels or
// size. `new` passes the data through `ImageResource::make`, which checks its length, and adds the
// result to the calling web view's store. The `rgba` and `size` commands find it again through
// `imageArgument`, which looks in that store alone. This 128-bit type keeps the length check exact
// for all 32-bit sizes.
__extension__ typedef unsigned __int128 Unsigned128; // a GCC and Clang extension

} // namespace

// Checks nothing itself; `make` must have matched the length to the size first.
ImageResource::ImageResource(std::vector<std::uint8_t> rgba, std::uint32_t width,
                             std::uint32_t height)
    : rgba_(std::move(rgba)), width_(width), height_(height) {}

Result<std::shared_ptr<ImageResource>>
ImageResource::make(std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
    // Width x height x 4 needs 66 bits for the largest sizes a page may name.
    const Unsigned128 expected = static_cast<Unsigned128>(width) * height * 4;
    // Widening `width` before multiplying keeps the whole product exact. In 64 bits, 2147483648 x
    // 2147483648 x 4 would wrap to 0 and an empty vector would pass. A 2x3 image needs 24 bytes,
    // and a 0x0 image with no bytes is accepted.
    if (rgba.size() != expected) {
        std::string bytes;
        // `std::to_string` has no 128-bit overload, so the digits are taken from the low end and
        // put in front: 24 gives "4", then "24". The `bytes.empty()` test makes the loop run once
        // for 0, which prints "0".
        for (Unsigned128 rest = expected; bytes.empty() || rest != 0; rest /= 10) {
            bytes.insert(bytes.begin(), char('0' + int(rest % 10)));
        }
        return fail("invalid RGBA data: a " + std::to_string(width) + "x" + std::to_string(height) +
                    " image has " + bytes + " bytes, found " + std::to_string(rgba.size()));
    }
    // The constructor is private, so `std::make_shared` could not call it.
    return std::shared_ptr<ImageResource>(new ImageResource(std::move(rgba), width, height));
}

namespace {

Error invalidResource(ResourceId rid) {
    return Error{"The resource id " + std::to_string(rid) + " is invalid."};
}

// The image `rid` of the calling web view's store.
Result<std::shared_ptr<ImageResource>> imageArgument(WindowRegistry& windows,
                                                     const CommandCall& call) {
    auto rid = argument<ResourceId>(call, "rid");
    if (!rid) {
        return std::unexpected(rid.error());
    }
    ResourceStore* store = windows.webviewResources(call.page.webview);
    // A missing store, a null result and a resource of another type all end as a null pointer, so
    // the page sees one error for the three. The shared pointer returned keeps the image alive
    // while the caller uses it.
    auto image =
        store != nullptr ? std::dynamic_pointer_cast<ImageResource>(store->get(*rid)) : nullptr;
    if (!image) {
        return std::unexpected(invalidResource(*rid));
    }
    return image;
}

} // namespace

Plugin makeImagePlugin(const PluginDependencies& dependencies) {
    WindowRegistry& windows = dependencies.windows;
    auto create = [&windows](const CommandCall& call) -> Result<nlohmann::json> {
        auto rgba = argument<std::vector<std::uint8_t>>(call, "rgba");
        if (!rgba) {
            return std::unexpected(rgba.error());
        }
        auto width = argument<std::uint32_t>(call, "width");
        if (!width) {
            return std::unexpected(width.error());
        }
        auto height = argument<std::uint32_t>(call, "height");
        if (!height) {
            return std::unexpected(height.error());
        }
        // The length is checked before the store is looked up, so wrong pixel data is reported
        // even when the web view is gone.
        auto image = ImageResource::make(std::move(*rgba), *width, *height);
        if (!image) {
            return std::unexpected(image.error());
        }
        ResourceStore* store = windows.webviewResources(call.page.webview);
        if (store == nullptr) {
            return fail("webview not found");
        }
        auto rid = store->add(std::move(*image));
        if (!rid) {
            return std::unexpected(rid.error());
        }
        return *rid;
    };
    // Responds through the call itself, on both paths, because the pixels go out raw rather than
    // as a JSON result; hence it is not wrapped in `answering`.
    auto rgba = [&windows](CommandCall& call) {
        auto image = imageArgument(windows, call);
        if (!image) {
            call.respond(std::unexpected(image.error()));
            return;
        }
        call.respondRaw((*image)->rgba());
    };
    auto size = [&windows](const CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto image = imageArgument(windows, call);
        if (!image) {
            return std::unexpected(image.error());
        }
        // The ordered type keeps width ahead of height; plain `nlohmann::json` would sort the
        // keys.
        return nlohmann::ordered_json{{"width", (*image)->width()}, {"height", (*image)->height()}};
    };
    // Captures only the pointer, so `text` must outlive the plugin, as string literals do.
    auto fixedError = [](const char* text) {
        return answering(
            [text](const CommandCall&) -> Result<nlohmann::json> { return fail(text); });
    };
    return Plugin{
        .name = "image",
        .commands = {
            {"new", Runs::OnUiThread, answering(create)},
            {"from_bytes", Runs::OnUiThread,
             fixedError("decoding an image from bytes is supported only when image decoding for "
                        "ICO or PNG is built in, and this program has none")},
            {"from_path", Runs::OnUiThread,
             fixedError("decoding an image from a path is supported only when image decoding for "
                        "ICO or PNG is built in, and this program has none")},
            {"rgba", Runs::OnUiThread, rgba},
            {"size", Runs::OnUiThread, answering(size)},
        }};
}

} // namespace dovrel
