// A buffered reader that hands out the lines of a file as views into its
// own buffer, with no allocation per line.  It reads the way the getline
// loops of the file readers do: each line keeps its LF, the last line may
// lack it, and a read error ends the file as its end would.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace vlibc {

class LineReader {
  public:
    // Reads from fd, which stays owned by the caller.
    explicit LineReader(int fd) noexcept : fd_(fd) {}
    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;

    // Stores the next line (with its LF, if any) in *line and returns true,
    // or returns false at the end of the file, on a read error, or when a
    // line cannot be buffered for want of memory.  The view stays valid
    // until the next call.
    bool next(std::string_view *line) noexcept;

    // Like next(), but passes over the lines in which no occurrence of
    // needle (which is not empty) begins: a reader that looks for lines
    // holding a given text needs no per-line work on the others.  Lines are
    // searched as bytes, NULs included.
    bool next_holding(std::string_view needle, std::string_view *line) noexcept;

    // Whether any byte read so far was a NUL.  Lines are C strings to their
    // readers, which cut each line at its first NUL; checking each block
    // once as it is read spares that work for files without NULs.
    bool may_hold_nul() const noexcept { return nul_seen_; }

  private:
    bool refill() noexcept;

    static constexpr std::size_t kStackSize = 16384;
    int fd_;
    char stack_[kStackSize];
    std::unique_ptr<char[]> heap_;
    char *buf_ = stack_;
    std::size_t cap_ = kStackSize;
    std::size_t begin_ = 0; // first byte not yet handed out
    std::size_t end_ = 0;   // end of the bytes read
    bool eof_ = false;
    bool nul_seen_ = false;
};

// The view cut at its first NUL, as a C string reading it would see it.
inline std::string_view until_nul(std::string_view s) noexcept {
    const void *nul = std::memchr(s.data(), '\0', s.size());
    return nul ? s.substr(0, static_cast<const char *>(nul) - s.data()) : s;
}

} // namespace vlibc
