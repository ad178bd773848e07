// A buffered reader that hands out the lines of a file as spans of its own
// buffer, with no allocation per line.  It reads the way a getline loop does:
// each line keeps its LF, the last line may lack it, and lines may be of any
// length (the buffer grows for a line longer than it).  Only a read of
// nothing is the end of the file: a short read is not.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace vlibc {

class LineReader {
  public:
    // A span of the buffer.  Its bytes may be changed in place, and so may
    // the byte after it (the buffer keeps one to spare, so a NUL always fits
    // there); all are gone at the next call.
    struct Piece {
        char *data;
        std::size_t size;
        bool holds; // see next_piece()
    };

    // Reads from fd, which stays owned by the caller.  A file that fills the
    // first buffer is read on in larger pieces.
    explicit LineReader(int fd) noexcept : fd_(fd) {}
    // The same, for a reader that expects about size_hint bytes (a file's
    // size): the first read takes a buffer that holds them, up to
    // kMaxBlock, so that a file is read in one call.
    LineReader(int fd, std::size_t size_hint) noexcept : fd_(fd), hint_(size_hint) {}
    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;

    // Stores the next line (with its LF, if any) in *line and returns true,
    // or returns false at the end of the file, on a read error, or when a
    // line cannot be buffered for want of memory (nothing of it is handed
    // out).  A read error ends the file as its end would: what was read of
    // the last line is handed out first.
    bool next(std::string_view *line) noexcept;

    // The next piece of the file: one line in which an occurrence of needle
    // begins (holds is true; every line is such a line when needle is
    // empty), or a run of whole lines in which none begins, the last line
    // of the file included (holds is false).  Lines are searched as bytes,
    // NULs included.  False as for next().
    bool next_piece(std::string_view needle, Piece *piece) noexcept;

    // The next run of whole lines: every whole line buffered, at least one
    // (the buffer grows for a line longer than it), the last line of the
    // file included; holds is false.  With a size hint, each refill reads
    // until the buffer is full or the file ends, so that at_end() tells
    // whether the run was the last.  False as for next().
    bool next_block(Piece *piece) noexcept;

    // Whether the end of the file (or a read error) has been met and every
    // byte handed out.
    bool at_end() const noexcept { return eof_ && begin_ == end_; }

    // Like next(), but passes over the lines in which no occurrence of
    // needle begins: a reader that looks for lines holding a given text
    // needs no per-line work on the others.
    bool next_holding(std::string_view needle, std::string_view *line) noexcept;

    // Whether reading stopped at a read error or for want of memory, rather
    // than at the end of the file.
    bool failed() const noexcept { return failed_; }
    // Whether it stopped for want of memory: a line longer than memory (or
    // than an int can count, kMaxLine) could hold.
    bool out_of_memory() const noexcept { return out_of_memory_; }

    // The longest line handed out, its LF included (INT_MAX - 1): a line's
    // size with a NUL added always fits an int, the results of the readers.
    static constexpr std::size_t kMaxLine = 0x7ffffffe;

    // Whether any byte read so far was a NUL.  Lines are C strings to their
    // readers, which cut each line at its first NUL; checking each block
    // once as it is read spares that work for files without NULs.
    bool may_hold_nul() const noexcept { return nul_seen_; }

    static constexpr std::size_t kMaxBlock = std::size_t{8} << 20;

  private:
    bool next_line(Piece *line) noexcept;
    bool refill() noexcept;
    bool grow(std::size_t cap) noexcept;

    static constexpr std::size_t kStackSize = 16384;
    // The buffer of a file that fills the first: below the size from which
    // malloc maps (and unmaps) each block afresh.
    static constexpr std::size_t kLargeRead = 120 * 1024;
    int fd_;
    std::size_t hint_ = 0;
    char stack_[kStackSize];
    std::unique_ptr<char[]> heap_;
    char *buf_ = stack_;
    std::size_t cap_ = kStackSize;
    std::size_t begin_ = 0; // first byte not yet handed out
    std::size_t end_ = 0;   // end of the bytes read
    bool eof_ = false;
    bool failed_ = false;
    bool out_of_memory_ = false;
    bool nul_seen_ = false;
    bool read_once_ = false;
};

// The first occurrence of needle (not empty) in the n bytes at hay, or null.
char *find_bytes(char *hay, std::size_t n, std::string_view needle) noexcept;

// The view cut at its first NUL, as a C string reading it would see it.
inline std::string_view until_nul(std::string_view s) noexcept {
    const void *nul = std::memchr(s.data(), '\0', s.size());
    return nul ? s.substr(0, static_cast<const char *>(nul) - s.data()) : s;
}

} // namespace vlibc
