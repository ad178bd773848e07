// Internals shared by every subsystem: the error macros and the RAII holders
// for C resources.  Included by library sources only, never installed.
#pragma once

#include <vexocore/error.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <syslog.h>
#include <unistd.h>

namespace vlibc::detail {

// The name of the source file being compiled, less its directory and
// extension ("file_get_key_value" for file/file_get_key_value.cpp), as a
// constant with static storage: the error state keeps the pointer.
template <std::size_t N> struct SourceStem {
    char s[N]{};
    consteval SourceStem(const char (&path)[N]) {
        for (std::size_t i = 0; i + 1 < N && path[i] != '.'; ++i)
            s[i] = path[i];
    }
};
template <SourceStem S> inline constexpr const char *source_stem_v = S.s;

} // namespace vlibc::detail

// This file's name as the error state reports it.
#define VLIBC_SOURCE (::vlibc::detail::source_stem_v<::vlibc::detail::SourceStem(__FILE_NAME__)>)

namespace vlibc {
// Sets the error state with the errno of the failure, which callers read
// with VLIBCErrGetErrno.  errno itself is left as it was.
void err_set(int code, const char *source, int line) noexcept;
} // namespace vlibc

// Records a failure of this source file at this line, with errno.
#define VLIBC_ERR(code) ::vlibc::err_set((code), VLIBC_SOURCE, __LINE__)

// Records a failure on behalf of the exported function whose source-file name
// is given (for helpers shared by several exported functions).
#define VLIBC_ERR_AS(code, source) ::vlibc::err_set((code), (source), __LINE__)

// A syslog line of this source file: "<file>:<line> " and the message.
#define VLIBC_LOG(priority, format, ...)                                                           \
    syslog((priority), "%s:%d " format, VLIBC_SOURCE, __LINE__ __VA_OPT__(, ) __VA_ARGS__)

// The same line on behalf of the function whose source-file name is given
// (for helpers shared by several exported functions, as VLIBC_ERR_AS).
#define VLIBC_LOG_AS(priority, source, format, ...)                                                \
    syslog((priority), "%s:%d " format, (source), __LINE__ __VA_OPT__(, ) __VA_ARGS__)

// A syslog line in the "<who>(<line>): " form, who naming the source file or
// function that the line reports.
#define VLIBC_LOG_CALL(priority, who, format, ...)                                                 \
    syslog((priority), "%s(%d): " format, (who), __LINE__ __VA_OPT__(, ) __VA_ARGS__)

// The logged form of an argument check: writes the argument-check line to
// syslog, sets ERR_BAD_PARAMETERS and evaluates to true when cond fails.
// text is the fixed condition text that the message carries.
#define VLIBC_ARG_FAILS(cond, text)                                                                \
    (!(cond) && (VLIBC_LOG(LOG_ERR, "Invaild Argument (%s)=[%d]\n", (text), 0),                    \
                 VLIBC_ERR(ERR_BAD_PARAMETERS), true))

namespace vlibc {

struct FileCloser {
    void operator()(std::FILE *f) const noexcept { std::fclose(f); }
};
// A stdio stream closed when it goes out of scope.
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

struct FreeDeleter {
    void operator()(void *p) const noexcept { std::free(p); }
};
// A malloc'ed block freed when it goes out of scope.
template <typename T> using UniqueMalloc = std::unique_ptr<T, FreeDeleter>;

// A file descriptor closed when it goes out of scope.
class UniqueFd {
  public:
    UniqueFd() noexcept = default;
    explicit UniqueFd(int fd) noexcept : fd_(fd) {}
    UniqueFd(UniqueFd &&o) noexcept : fd_(o.release()) {}
    UniqueFd &operator=(UniqueFd &&o) noexcept {
        reset(o.release());
        return *this;
    }
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;
    ~UniqueFd() { reset(); }

    int get() const noexcept { return fd_; }
    explicit operator bool() const noexcept { return fd_ >= 0; }
    int release() noexcept {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1) noexcept {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

  private:
    int fd_ = -1;
};

} // namespace vlibc
