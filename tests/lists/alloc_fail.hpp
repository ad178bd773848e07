// Injected allocation failure: while a FailAlloc is alive, the Nth call of
// malloc, calloc or realloc in the whole process (the library's included)
// returns null with ENOMEM; later calls succeed again.
#pragma once

namespace vexotest {

// False where the replacement allocator is not built in (ASan builds).
bool alloc_failure_available();

class FailAlloc {
  public:
    explicit FailAlloc(int nth);
    ~FailAlloc();
    FailAlloc(const FailAlloc &) = delete;
    FailAlloc &operator=(const FailAlloc &) = delete;
    // True once the chosen call has failed.
    bool fired() const;
};

} // namespace vexotest

// Skips the current test where failures cannot be injected.
#define SKIP_WITHOUT_ALLOC_FAILURE()                                                               \
    do {                                                                                           \
        if (!::vexotest::alloc_failure_available())                                                \
            GTEST_SKIP() << "malloc replacement is not built in sanitizer builds: it would "       \
                            "bypass the sanitizer's allocator";                                    \
    } while (0)
