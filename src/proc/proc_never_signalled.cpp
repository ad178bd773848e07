#include "platform/platform_proc_scan.hpp"
#include "proc/proc_impl.hpp"

namespace vlibc::proc {
namespace {

bool name_is(pid_t pid, std::string_view name) {
    char buf[128];
    int n = platform::read_proc_name(pid, buf, sizeof buf);
    return n >= 0 && std::string_view(buf, static_cast<std::size_t>(n)) == name;
}

} // namespace

NeverSignalled::NeverSignalled(bool with_ancestors, bool by_name) noexcept : by_name_(by_name) {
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

bool NeverSignalled::covers(pid_t pid, std::string_view matched) const noexcept {
    if (pid <= 1 || pid == ::getpid())
        return true;
    for (int i = 0; i < n_; ++i)
        if (ancestors_[i] == pid)
            return true;
    platform::ProcStat st{};
    if (!platform::read_proc_stat(pid, &st) || st.kernel_thread)
        return true;
    // A copy of an ancestor that had not yet run its program (the other
    // side of the shell's pipeline) when it matched showed the ancestor's
    // line; it may have run it since.
    for (int i = 0; i < n_; ++i)
        if (ancestors_[i] == st.ppid)
            return !matched.empty() && (by_name_ ? name_is(st.ppid, matched)
                                                 : platform::command_line_is(st.ppid, matched));
    return false;
}

bool matches_everything(const regex_t &re) noexcept {
    // An empty line, or one of a single control character that no process
    // shows: what matches either ("", "^", ".", "x*") matches any line.
    return ::regexec(&re, "", 0, nullptr, 0) == 0 || ::regexec(&re, "\x01", 0, nullptr, 0) == 0;
}

bool matches_every_listing_line(const regex_t &re) noexcept {
    // A process with a command line shows "PID TEXT": a pid that begins with
    // 1 to 9, a space and at least one byte of any kind.  The shortest such
    // lines of the processes 1 to 9 are lines that processes can show: a
    // pattern that matches all of them is taken to match every such line,
    // as it does when it matches a digit, the space or the shape (" ",
    // "[0-9]", "^[1-9]", "[^]]$"), and so every process that may be
    // signalled.
    char line[] = "1 ?";
    for (char text : {'\x01', 'a'}) {
        line[2] = text;
        for (char pid = '1'; pid <= '9'; ++pid) {
            line[0] = pid;
            if (::regexec(&re, line, 0, nullptr, 0) != 0)
                return false;
        }
    }
    return true;
}

} // namespace vlibc::proc
