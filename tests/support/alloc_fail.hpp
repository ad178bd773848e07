// Injected allocation failure: while a FailAlloc is alive, the Nth call of
// malloc, calloc or realloc in the whole process (the library's included)
// returns null with ENOMEM; later calls succeed again.
#pragma once

namespace vexotest {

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
