#include "platform/platform_proc_scan.hpp"
#include "proc/proc_impl.hpp"

namespace vlibc::proc {

NeverSignalled::NeverSignalled(bool with_ancestors) noexcept {
    if (!with_ancestors)
        return;
    // Up to the first process of this pid namespace (or one whose parent
    // lies outside it, shown as 0).
    platform::ProcStat st{};
    for (pid_t p = ::getppid(); p > 1 && n_ < kMaxAncestors; p = st.ppid) {
        ancestors_[n_++] = p;
        if (!platform::read_proc_stat(p, &st))
            break;
    }
}

bool NeverSignalled::covers(pid_t pid) const noexcept {
    if (pid <= 1 || pid == ::getpid())
        return true;
    for (int i = 0; i < n_; ++i)
        if (ancestors_[i] == pid)
            return true;
    platform::ProcStat st{};
    return !platform::read_proc_stat(pid, &st) || st.kernel_thread;
}

bool matches_everything(const regex_t &re) noexcept {
    // An empty line, or one of a single control character that no process
    // shows: what matches either ("", "^", ".", "x*") matches any line.
    return ::regexec(&re, "", 0, nullptr, 0) == 0 || ::regexec(&re, "\x01", 0, nullptr, 0) == 0;
}

} // namespace vlibc::proc
