// A thread with a small stack, on Windows and on the host.
#include "tests/portable/SmallStack.h"

#ifdef _WIN32
#include <windows.h>
#include <process.h>
#else
#include <pthread.h>
#endif

#include <cstdint>

namespace vexa::test {

namespace {

#ifdef _WIN32
// Calls the caller's function through the pointer. It stays valid because RunOnSmallStack waits
// for this thread before returning. The 0 returned here is the exit code the caller checks.
unsigned __stdcall RunBody(void* body) {
    (*static_cast<const std::function<void()>*>(body))();
    return 0;
}
#else
void* RunBody(void* body) {
    (*static_cast<const std::function<void()>*>(body))();
    return nullptr;
}
#endif

}  // namespace

bool RunOnSmallStack(const std::function<void()>& body, unsigned bytes) {
    // The cast only fits the void* that the thread entry takes; RunBody calls the function through
    // a const pointer.
    void* arg = const_cast<std::function<void()>*>(&body);
#ifdef _WIN32
    // With this flag, bytes is the stack's reserved size rather than its initial commit.
    const uintptr_t thread = _beginthreadex(nullptr, bytes, RunBody, arg, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread) return false;
    ::WaitForSingleObject(reinterpret_cast<HANDLE>(thread), INFINITE);
    // Starts at 1 so that a failed GetExitCodeThread reads as failure.
    DWORD code = 1;
    ::GetExitCodeThread(reinterpret_cast<HANDLE>(thread), &code);
    ::CloseHandle(reinterpret_cast<HANDLE>(thread));
    return code == 0;
#else
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, bytes);
    pthread_t thread;
    const bool started = pthread_create(&thread, &attributes, RunBody, arg) == 0;
    pthread_attr_destroy(&attributes);
    // Here the result says only whether the thread started, not how the body ended.
    if (started) pthread_join(thread, nullptr);
    return started;
#endif
}

}  // namespace vexa::test
