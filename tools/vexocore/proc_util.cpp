/*
 * Turns the words typed for a signal, a user or a process pattern into numbers and pids, and turns
 * what /proc holds about a process into one printable line. find_processes hands the parsed uid
 * and the flags to VLIBCProcFind and sorts its failures into usage errors and others.
 * printable_command_line gets raw bytes from read_proc_file and filters them with printable, which
 * asks utf8_printable about bytes from 0x80 up. A separate check explains from a file's metadata
 * why it may have been refused.
 */
#include "proc_util.hpp"

#include <vexocore/error.h>
#include <vexocore/proc.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <regex.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexocli {
namespace {

// A user given by name or number; -1 when there is no such user.
long parse_user(const char *text) {
    // Names go first, so a user whose name is all digits is found before the uid of that number.
    if (struct passwd *pw = ::getpwnam(text))
        return static_cast<long>(pw->pw_uid);
    char *end = nullptr;
    errno = 0;
    long n = std::strtol(text, &end, 10);
    // The digit test refuses what strtol would take: empty text, a sign or leading spaces. The
    // upper limit lets find_processes cast the uid to int.
    if (*text < '0' || *text > '9' || *end || errno || n > 0x7FFFFFFE)
        return -1;
    return n;
}

// The length of the UTF-8 sequence of a printable character at s (n bytes
// there), or 0: C1 controls, overlong forms, surrogates and broken
// sequences are not text.
std::size_t utf8_printable(const unsigned char *s, std::size_t n) {
    std::size_t len = s[0] >= 0xF0 ? 4 : s[0] >= 0xE0 ? 3 : s[0] >= 0xC2 ? 2 : 0;
    if (!len || len > n || s[0] > 0xF4)
        return 0;
    // Keeps the payload bits of the lead byte. For E2 82 AC, len is 3 and cp goes 0x2, 0x82,
    // 0x20AC.
    unsigned long cp = s[0] & (0x7F >> len);
    for (std::size_t i = 1; i < len; ++i) {
        if ((s[i] & 0xC0) != 0x80)
            return 0;
        cp = cp << 6 | (s[i] & 0x3F);
    }
    static const unsigned long kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    // kLeast is indexed by length and catches overlong forms: E0 80 80 gives 0, below 0x800.
    if (cp < kLeast[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp < 0xA0)
        return 0;
    return len;
}

} // namespace

const Option kOptExactName{"exact", 'x', nullptr,
                           "match the whole process name (15 bytes at most), not the command line"};
const Option kOptUser{"user", 'u', "USER",
                      "only processes whose effective user is USER (a name or a number)"};

int parse_signal(const char *text) {
    char *end = nullptr;
    long n = std::strtol(text, &end, 10);
    // Text that is a number throughout is settled here, in range or not; 0 is accepted.
    if (*text && !*end)
        return n >= 0 && n < NSIG ? static_cast<int>(n) : -1;
    if (!std::strncmp(text, "SIG", 3))
        text += 3;
    // Numbers without an abbreviation give null and are skipped. The comparison is case-sensitive.
    for (int sig = 1; sig < NSIG; ++sig)
        if (const char *name = ::sigabbrev_np(sig); name && !std::strcmp(text, name))
            return sig;
    return -1;
}

int find_processes(const Call &call, std::vector<int> *pids) {
    const char *pattern = call.args[0];
    long uid = -1;
    if (const char *user = call.value("user")) {
        uid = parse_user(user);
        if (uid < 0)
            return call.usage_error(std::string("unknown user '") + user + "'");
    }
    int flags = PROC_FIND_SIGNALLABLE | PROC_FIND_NOT_ANCESTORS;
    if (call.has("exact"))
        flags |= PROC_FIND_NAME;
    pids->assign(64, 0);
    int n;
    // A result above the vector's size means that it was too small: 100 found with 64 slots grows
    // it to 200, which leaves room for processes started before the next try.
    while ((n = VLIBCProcFind(pattern, flags, static_cast<int>(uid), pids->data(),
                              static_cast<int>(pids->size()))) > static_cast<int>(pids->size()))
        pids->resize(static_cast<std::size_t>(n) * 2);
    if (n < 0 && VLIBCErrGet() == ERR_BAD_PARAMETERS) {
        // Not a pattern, or one that the library refuses: it matches every
        // command line (or name).
        regex_t re;
        if (regcomp(&re, pattern, REG_NOSUB) != 0)
            return call.usage_error(std::string("bad regular expression '") + pattern + "'");
        regfree(&re);
        return call.usage_error(std::string("PATTERN '") + pattern +
                                "' matches every process; name what to match");
    }
    if (n < 0)
        return report_failure(pattern, "cannot search the processes");
    pids->resize(static_cast<std::size_t>(n));
    return -1;
}

namespace {

// The content of "/proc/PID/name"; false when it cannot be read (gone).
bool read_proc_file(int pid, const char *name, std::string *raw) {
    std::string path = "/proc/" + std::to_string(pid) + "/" + name;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Read in pieces until end of file, since files in /proc do not report their length
    // beforehand.
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        raw->append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return n == 0;
}

// raw on one line: a NUL as a space, every byte that is not printable text as '?'.
std::string printable(const std::string &raw) {
    std::string out;
    const auto *s = reinterpret_cast<const unsigned char *>(raw.data());
    for (std::size_t i = 0; i < raw.size();) {
        unsigned char c = s[i];
        if (c == '\0') {
            out += ' ';
            ++i;
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            ++i;
        } else if (std::size_t len = c >= 0x80 ? utf8_printable(s + i, raw.size() - i) : 0) {
            out.append(raw, i, len);
            i += len;
        } else {
            // Only one byte is given up, so decoding resumes at the next one: C3 41 comes out as
            // "?A".
            out += '?';
            ++i;
        }
    }
    return out;
}

} // namespace

std::string printable_command_line(int pid) {
    std::string raw;
    if (!read_proc_file(pid, "cmdline", &raw))
        return {};
    // Each argument ends in a NUL, and the last would show as a trailing space. An emptied raw is
    // also what the read of comm below appends to.
    while (!raw.empty() && raw.back() == '\0')
        raw.pop_back();
    if (!raw.empty())
        return printable(raw);
    // None (a zombie, a program started without arguments): its name, as
    // the library's listing shows it.
    if (!read_proc_file(pid, "comm", &raw))
        return {};
    // The kernel ends comm with a newline, which printable would show as '?'.
    if (!raw.empty() && raw.back() == '\n')
        raw.pop_back();
    return "[" + printable(raw) + "]";
}

std::string untrusted_reason(const char *path, bool for_content) {
    struct stat st {};
    // lstat, so that a link is judged itself and not its target. The first reason that applies is
    // the one returned.
    if (::lstat(path, &st) != 0)
        return "";
    if (S_ISLNK(st.st_mode))
        return "a symbolic link";
    if (!S_ISREG(st.st_mode))
        return S_ISDIR(st.st_mode) ? "" : "not a regular file";
    if (st.st_uid != 0 && st.st_uid != ::geteuid())
        return "owned by uid " + std::to_string(st.st_uid);
    if (!for_content)
        return "";
    // Mode 0664 is reported here, 0644 is not.
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return "writable by others";
    if (st.st_nlink != 1)
        return "has " + std::to_string(st.st_nlink) + " hard links";
    return "";
}

} // namespace vexocli
