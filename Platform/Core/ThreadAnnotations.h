/*
 * Gives lock annotations one spelling, so that classes can declare which lock guards a field and
 * which locks a function needs, takes or releases. The macros affect compile-time checking only
 * and lock nothing themselves.
 */
#pragma once

// Clang's thread-safety analysis attributes; they expand to nothing under
// other compilers.

#if defined(__clang__)
#define VN_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define VN_THREAD_ANNOTATION(x)
#endif

#define VN_CAPABILITY(x) VN_THREAD_ANNOTATION(capability(x))
#define VN_SCOPED_CAPABILITY VN_THREAD_ANNOTATION(scoped_lockable)
#define VN_GUARDED_BY(x) VN_THREAD_ANNOTATION(guarded_by(x))
// Covers the data a pointer points to; VN_GUARDED_BY covers the variable itself.
#define VN_PT_GUARDED_BY(x) VN_THREAD_ANNOTATION(pt_guarded_by(x))
#define VN_REQUIRES(...) VN_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define VN_ACQUIRE(...) VN_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define VN_RELEASE(...) VN_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define VN_TRY_ACQUIRE(...) VN_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
// The opposite of VN_REQUIRES: the caller must not hold these locks.
#define VN_EXCLUDES(...) VN_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define VN_NO_THREAD_SAFETY_ANALYSIS VN_THREAD_ANNOTATION(no_thread_safety_analysis)
