/*
 * Makes a chosen heap allocation fail on demand: a FailAlloc object arms a countdown that the
 * replaced malloc, calloc and realloc share, and its destructor disarms it; under address
 * sanitizer the replacement is left out.
 */
#include "alloc_fail.hpp"

#include <cerrno>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define VEXO_NO_MALLOC_REPLACEMENT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEXO_NO_MALLOC_REPLACEMENT 1
#endif
#endif

namespace {
// Calls left before the one that fails; 0 when disarmed.
int g_countdown = 0;
bool g_fired = false;

#ifndef VEXO_NO_MALLOC_REPLACEMENT
bool fail_now() {
    // With a count of 2 the first call lowers it to 1 and succeeds, the second reaches 0 and
    // fails, and later calls find 0 and succeed.
    if (g_countdown <= 0 || --g_countdown > 0)
        return false;
    g_fired = true;
    errno = ENOMEM;
    return true;
}
#endif
} // namespace

#ifndef VEXO_NO_MALLOC_REPLACEMENT
extern "C" {
void *__libc_malloc(std::size_t);
void *__libc_calloc(std::size_t, std::size_t);
void *__libc_realloc(void *, std::size_t);

void *malloc(std::size_t n) {
    return fail_now() ? nullptr : __libc_malloc(n);
}
void *calloc(std::size_t n, std::size_t m) {
    return fail_now() ? nullptr : __libc_calloc(n, m);
}
void *realloc(void *p, std::size_t n) {
    return fail_now() ? nullptr : __libc_realloc(p, n);
}
}
#endif

namespace vexotest {

bool alloc_failure_available() {
#ifdef VEXO_NO_MALLOC_REPLACEMENT
    return false;
#else
    return true;
#endif
}

FailAlloc::FailAlloc(int nth) {
    g_fired = false;
    g_countdown = nth;
}
FailAlloc::~FailAlloc() {
    g_countdown = 0;
}
bool FailAlloc::fired() const {
    return g_fired;
}

} // namespace vexotest
