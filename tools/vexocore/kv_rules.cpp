/*
 * Checks keys, values and formats before a key-value file is changed, and gathers from the file
 * and standard input what the write depends on. The checks on keys, values and formats only hand
 * back a reason as text and leave the printing to the caller. target_path and read_stdin_value
 * print their own failures and return the exit status, so for them -1 means carry on. uses_crlf
 * looks at a file through scan_lines, whose callback ends the scan by returning false.
 */
#include "kv_rules.hpp"

#include "internal/target_open.hpp"

#include <vexocore/file.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexocli {
namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The length test keeps a lone double quote from counting as both the opening and the closing one.
bool enclosed_in_quotes(std::string_view s) {
    return s.size() >= 2 && s.front() == '"' && s.back() == '"';
}

// "/etc/x" gives "/etc" and "x" gives ".". A slash at index 0 has its own case, because substr(0,
// 0) would be empty instead of the root.
std::string dir_of(const std::string &path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

const char *key_refusal(std::string_view key) {
    // Tested first, because front() and back() below are undefined on an empty view.
    if (key.empty())
        return "the key is empty";
    if (key.front() == '#' || key.front() == ';')
        return "a key that starts with '#' or ';' would be a comment";
    if (key.find_first_of(std::string_view("\r\n", 2)) != std::string_view::npos)
        return "a key cannot hold a line break (CR or LF)";
    if (key.find('\0') != std::string_view::npos)
        return "a key cannot hold a NUL byte";
    if (key.find('=') != std::string_view::npos)
        return "a key cannot hold '='";
    if (is_blank(key.front()) || is_blank(key.back()))
        return "a key cannot start or end with a blank";
    if (enclosed_in_quotes(key))
        return "a key cannot be enclosed in double quotes";
    return nullptr;
}

const char *value_refusal(std::string_view value) {
    if (value.find_first_of(std::string_view("\r\n", 2)) != std::string_view::npos)
        return "a value cannot hold a line break (CR or LF): it would add a line of its own";
    if (value.find('\0') != std::string_view::npos)
        return "a value cannot hold a NUL byte";
    return nullptr;
}

bool needs_quotes(std::string_view value) {
    // The empty test must come first, since front() and back() need a character. A value typed as
    // "a", quotes included, gets a second pair around it: KEY=""a"".
    return value.empty() || is_blank(value.front()) || is_blank(value.back()) ||
           enclosed_in_quotes(value);
}

std::optional<std::string> parse_format(const char *text, std::string *why) {
    std::string f;
    for (const char *p = text; *p; ++p) {
        if (*p != '\\' || !p[1]) {
            f += *p;
            continue;
        }
        // The arrays run in parallel: n is at index 5 of kFrom, and index 5 of kTo is the newline.
        // strchr would also match the terminator, but p[1] is known not to be NUL here.
        static const char kFrom[] = "\\\"abfnrtv", kTo[] = "\\\"\a\b\f\n\r\t\v";
        if (const char *e = std::strchr(kFrom, p[1])) {
            f += kTo[e - kFrom];
            ++p;
        } else if (p[1] >= '0' && p[1] <= '7') { // \NNN, up to three octal digits
            int v = 0, n = 0;
            // p ends on the last digit taken, and the outer loop steps past it. \101 goes through
            // 1 and 8 to 65, the letter A.
            while (n < 3 && p[1] >= '0' && p[1] <= '7') {
                v = v * 8 + (*++p - '0');
                ++n;
            }
            f += static_cast<char>(v);
        } else {
            f += *p; // kept as typed, as printf(1) does
        }
    }
    int strings = 0;
    // Works on the decoded text, so a percent sign typed as \045 counts too. Stepping over the
    // second character of a pair makes "%%s" a literal percent sign and an s, while "%5s" is
    // refused.
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%')
            continue;
        if (i + 1 < f.size() && f[i + 1] == '%') {
            ++i;
            continue;
        }
        if (i + 1 >= f.size() || f[i + 1] != 's') {
            *why =
                "--format takes two plain %s and no other conversion (\"%%\" for a percent sign)";
            return std::nullopt;
        }
        if (++strings == 1 && (i + 2 >= f.size() || f[i + 2] != '=')) {
            *why = "in --format the first %s (the key) must be followed by '='";
            return std::nullopt;
        }
        ++i;
    }
    // A NUL can come from an escape such as \0 and would end the format early as a C string. The
    // back() test is reached only with two %s found, so f is not empty there.
    if (f.find('\0') != std::string::npos)
        *why = "--format cannot hold a NUL byte";
    else if (strings != 2)
        *why = "--format takes exactly two %s, the key and the value";
    else if (f.back() != '\n')
        *why = "--format must end with a newline (\\n)";
    else
        return f;
    return std::nullopt;
}

namespace {

// The file opened for a scan, when it is a regular file; null with errno
// set otherwise (see scan_lines).
std::FILE *open_to_scan(const char *file) {
    // Never waits on a FIFO or a device: only a regular file is looked at.
    int fd = ::open(file, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    int err = 0;
    std::FILE *fp = nullptr;
    if (::fstat(fd, &st) != 0)
        err = errno;
    else if (S_ISDIR(st.st_mode))
        err = EISDIR;
    else if (S_ISREG(st.st_mode) && !(fp = ::fdopen(fd, "r")))
        err = errno;
    // Once fdopen succeeds the stream owns the descriptor and fclose closes it; in the other cases
    // it is closed here. errno is set after that, since close may change it.
    if (!fp)
        ::close(fd);
    errno = err;
    return fp;
}

} // namespace

bool scan_lines(const char *file, const std::function<bool(std::string_view line)> &fn) {
    std::FILE *fp = open_to_scan(file);
    if (!fp)
        return false;
    char *line = nullptr;
    std::size_t cap = 0;
    ssize_t n;
    // getline reuses and may move its buffer, so the view holds only during the call and fn must
    // copy what it keeps. A line has at least one byte, so callbacks may use back() unchecked.
    while ((n = ::getline(&line, &cap, fp)) > 0 &&
           fn(std::string_view(line, static_cast<std::size_t>(n))))
        ;
    // Taken before free and fclose can change errno. The end of the file and a stop asked for by
    // fn both count as success.
    const int err = std::ferror(fp) ? errno : 0;
    std::free(line);
    std::fclose(fp);
    errno = err;
    return err == 0;
}

bool uses_crlf(const char *file, const char *key) {
    int first = -1, keyed = -1; // 1: CR LF, 0: LF
    std::string copy;
    scan_lines(file, [&](std::string_view line) {
        if (line.back() != '\n')
            return false; // a last line without an ending says nothing
        const int crlf = line.size() >= 2 && line[line.size() - 2] == '\r';
        if (first < 0)
            first = crlf;
        // The match takes a C string, which the view is not, hence the copy.
        copy.assign(line);
        if (VLIBCILineKeyMatch(copy.data(), key) != 1)
            return true;
        keyed = crlf;
        return false;
    });
    // With no line of key found the first line decides. An empty or missing file leaves first at
    // -1, which means LF.
    return keyed >= 0 ? keyed == 1 : first == 1;
}

int target_path(const Call &call, const char *file, std::string *path) {
    *path = file;
    if (call.has("follow-symlinks")) {
        for (int hops = 0;; ++hops) {
            struct stat st;
            if (::lstat(path->c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
                break;
            // The library's rule: a link is followed only where nobody but
            // root and the caller can have put it.
            std::string dir = dir_of(*path);
            struct stat dst;
            if (::stat(dir.c_str(), &dst) != 0)
                return call.error(std::string(file) + ": " + dir + ": " + std::strerror(errno));
            if (vlibc::dir_trust(dst, ::geteuid()) != vlibc::DirTrust::kTrusted)
                return call.error("refusing the symbolic link " + *path +
                                  " in a directory that others can write");
            // Forty links are followed and the next one fails, so a cycle of links ends too.
            if (hops == 40)
                return call.error(std::string(file) + ": " + std::strerror(ELOOP));
            char buf[PATH_MAX];
            ssize_t n = ::readlink(path->c_str(), buf, sizeof buf - 1);
            if (n < 0)
                return call.error(std::string(file) + ": " + std::strerror(errno));
            // readlink adds no terminator, so the length comes from n. A relative target counts
            // from the link's own directory: /a/l holding b/c becomes /a/b/c.
            std::string to(buf, static_cast<std::size_t>(n));
            *path = to[0] == '/' ? to : dir + "/" + to;
        }
    }
    struct stat st;
    // stat follows links, so a link to a directory is refused even without --follow-symlinks. A
    // path that does not exist passes.
    if (::stat(path->c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return report_directory(file, ERR_OPEN_FAILED);
    return -1;
}

std::string refusal_text(std::string_view path, int err) {
    const std::string p(path);
    if (err == ENOLINK)
        return p + ": refusing a path through a link or directory of another user";
    struct stat st, dst;
    // ELOOP can also mean too long a chain of links, so the directory is examined again before it
    // is blamed.
    if (err == ELOOP && ::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
        ::stat(dir_of(p).c_str(), &dst) == 0 &&
        vlibc::dir_trust(dst, ::geteuid()) != vlibc::DirTrust::kTrusted)
        return "refusing the symbolic link " + p + " in a directory that others can write";
    return "";
}

int read_stdin_value(const Call &call, std::string *value) {
    char buf[65536];
    std::size_t n;
    // One byte past the cap and its newline tells a value that is too large,
    // without reading (or holding) the rest.
    while (value->size() <= kValueCap + 1 &&
           (n = std::fread(buf, 1, std::min(sizeof buf, kValueCap + 2 - value->size()), stdin)) > 0)
        value->append(buf, n);
    if (std::ferror(stdin))
        return call.error(std::string("standard input: ") + std::strerror(errno));
    // Dropped before the size test, so a value of exactly kValueCap bytes plus its newline is
    // accepted. Only one goes: "a\n\n" keeps a line break, which value_refusal rejects.
    if (!value->empty() && value->back() == '\n')
        value->pop_back();
    if (value->size() > kValueCap)
        return call.error(std::string(call.entry().name) + ": value too large (more than " +
                          std::to_string(kValueCap) + " bytes)");
    return -1;
}

} // namespace vexocli
