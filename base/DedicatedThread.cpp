// POSIX threads with an explicit stack size (std::thread cannot choose one).
#include "base/DedicatedThread.h"

#include <cstring>
#include <pthread.h>

namespace dovrel {
namespace {

// Runs a function on a POSIX thread with a chosen stack size and waits for it to end. The thread
// gets only a pointer to the caller's body parameter, which stays alive because the caller blocks
// in the join. Failed calls are reported from their returned codes, not errno.
void* threadEntry(void* arg) {
    (*static_cast<std::function<void()>*>(arg))();
    return nullptr;
}

} // namespace

Result<void> runOnDedicatedThread(std::size_t stackSize, std::function<void()> body) {
    pthread_attr_t attributes;
    if (int rc = pthread_attr_init(&attributes); rc != 0) {
        return fail(std::strerror(rc));
    }
    int rc = pthread_attr_setstacksize(&attributes, stackSize);
    pthread_t thread;
    if (rc == 0) {
        rc = pthread_create(&thread, &attributes, threadEntry, &body);
    }
    // Reached whether or not the thread started, so the attributes are released on both paths.
    pthread_attr_destroy(&attributes);
    if (rc != 0) {
        return fail(std::strerror(rc));
    }
    if (int joined = pthread_join(thread, nullptr); joined != 0) {
        return fail(std::strerror(joined));
    }
    return {};
}

} // namespace dovrel
