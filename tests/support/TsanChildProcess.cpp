// Child processes of the test programs under ThreadSanitizer.
//
// QProcess (Qt 6.4, forkfd) starts a child with clone(CLONE_VM | CLONE_VFORK): the child
// runs in the parent's memory until it execs. The sanitizer's clone interceptor treats
// every clone as a fork and runs its fork bookkeeping twice on the one shared thread
// state, once in the child and once in the parent. With GCC 12's runtime the calling
// thread's later mutex and condition-variable operations then go unseen, so every
// hand-over through them is reported as a race, or the process is taken for a forked
// child and dies at its next new thread (Clang 14's runtime stops on a failed check). A
// test that ran a tool through QProcess on the main thread thus made the next parallel
// calculation report races on the run's own queue.
//
// Under the sanitizer only, such a clone becomes a fork-like clone: the child gets a copy
// of the memory, which the interceptor handles. The child tells a failed start through
// QProcess's pipe either way (CalcRunFixture.ParallelRunAfterChildProcesses checks both).
// Ordinary builds compile nothing here.
#if defined(__SANITIZE_THREAD__)
#define KX_TSAN_CHILD_PROCESS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KX_TSAN_CHILD_PROCESS 1
#endif
#endif

#ifdef KX_TSAN_CHILD_PROCESS
#undef KX_TSAN_CHILD_PROCESS

#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdarg>

extern "C" int clone(int (*Fn)(void*), void* Stack, int Flags, void* Arg, ...)
{
    va_list Rest;
    va_start(Rest, Arg);
    pid_t* ParentTid = va_arg(Rest, pid_t*);
    void* Tls = va_arg(Rest, void*);
    pid_t* ChildTid = va_arg(Rest, pid_t*);
    va_end(Rest);

    using TCloneFn = int (*)(int (*)(void*), void*, int, void*, ...);
    // The next definition after this program's: the sanitizer's interceptor.
    static const auto NextClone = reinterpret_cast<TCloneFn>(dlsym(RTLD_NEXT, "clone"));
    constexpr int VforkFlags = CLONE_VM | CLONE_VFORK;
    if ((Flags & VforkFlags) == VforkFlags && !(Flags & CLONE_THREAD)) Flags &= ~VforkFlags;
    return NextClone(Fn, Stack, Flags, Arg, ParentTid, Tls, ChildTid);
}

#endif
