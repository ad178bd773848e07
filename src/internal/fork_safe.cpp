#include "internal/fork_safe.hpp"

#include <pthread.h>

namespace vlibc {
namespace {

constexpr int kRanks = static_cast<int>(ForkRank::kCount);

// Filled while the library is loaded (the mutexes are namespace-scope
// objects), read only by the fork handlers afterwards.
constinit ForkSafeMutex *g_mutexes[kRanks] = {};

} // namespace

struct ForkHooks {
    static void prepare() {
        for (ForkSafeMutex *m : g_mutexes)
            if (m)
                m->m_.lock();
    }
    static void parent() {
        for (int i = kRanks - 1; i >= 0; --i)
            if (g_mutexes[i])
                g_mutexes[i]->m_.unlock();
    }
    static void child() {
        for (int i = kRanks - 1; i >= 0; --i) {
            ForkSafeMutex *m = g_mutexes[i];
            if (!m)
                continue;
            if (m->in_child_)
                m->in_child_();
            m->m_.unlock();
        }
    }
};

ForkSafeMutex::ForkSafeMutex(ForkRank rank, void (*in_child)()) noexcept : in_child_(in_child) {
    static const bool registered =
        ::pthread_atfork(ForkHooks::prepare, ForkHooks::parent, ForkHooks::child) == 0;
    (void)registered;
    g_mutexes[static_cast<int>(rank)] = this;
}

} // namespace vlibc
