#include "internal/line_reader.hpp"

#include <algorithm>
#include <cerrno>
#include <new>
#include <unistd.h>

namespace vlibc {
namespace {

// Just past the last LF of the n bytes at from, or from when there is none.
char *after_last_lf(char *from, std::size_t n) {
    auto *lf = static_cast<char *>(memrchr(from, '\n', n));
    return lf ? lf + 1 : from;
}

} // namespace

// memmem, anchored on the needle's last byte: the needles are mostly keys
// and patterns that end in a delimiter ('=', ':') that stands once in a line,
// and memchr for it runs several times as fast as memmem on text full of
// near misses (keys that share a prefix).  Once that byte proves common,
// the rest goes to memmem, whose worst case stays linear (and which, on
// keys whose last byte stands several times in every line, is the faster).
char *find_bytes(char *hay, std::size_t n, std::string_view needle) noexcept {
    const std::size_t m = needle.size();
    if (n < m)
        return nullptr;
    char *p = hay + m - 1; // where the last byte of a match would stand
    char *const end = hay + n;
    const char last = needle[m - 1];
    std::size_t misses = 0;
    while (p < end) {
        if (misses > 16 + static_cast<std::size_t>(p - hay) / 32) {
            char *from = p - (m - 1);
            return static_cast<char *>(
                memmem(from, static_cast<std::size_t>(end - from), needle.data(), m));
        }
        p = static_cast<char *>(std::memchr(p, last, static_cast<std::size_t>(end - p)));
        if (!p)
            return nullptr;
        if (!std::memcmp(p - (m - 1), needle.data(), m - 1))
            return p - (m - 1);
        ++p;
        ++misses;
    }
    return nullptr;
}

bool LineReader::grow(std::size_t cap) noexcept {
    std::unique_ptr<char[]> grown(new (std::nothrow) char[cap]);
    if (!grown)
        return false;
    std::memcpy(grown.get(), buf_, end_);
    heap_ = std::move(grown);
    buf_ = heap_.get();
    cap_ = cap;
    return true;
}

bool LineReader::refill() noexcept {
    if (eof_)
        return false;
    // Keep the unfinished line, moved to the front; grow when it fills the
    // buffer but for the spare byte, since lines may be of any length.
    std::size_t kept = end_ - begin_;
    if (begin_ > 0) {
        std::memmove(buf_, buf_ + begin_, kept);
        begin_ = 0;
        end_ = kept;
    }
    if (end_ + 1 >= cap_) {
        // A line beyond kMaxLine is refused as one that memory cannot hold:
        // its size would not fit the int results of the readers.
        const std::size_t cap = cap_ > kMaxLine ? 0 : std::min(cap_ * 2, kMaxLine + 1);
        if (!cap || !grow(cap)) {
            // Hand out nothing of a line we cannot hold whole.
            eof_ = failed_ = out_of_memory_ = true;
            begin_ = end_ = 0;
            return false;
        }
    } else if (buf_ == stack_ && (hint_ >= cap_ || read_once_)) {
        // A large file in few reads: the file's size and a byte to see its
        // end in the same refill, or larger pieces once the first buffer
        // did not hold it.  Without the memory, smaller reads do.
        (void)grow(hint_ ? std::clamp(hint_ + 2, kStackSize, kMaxBlock) : kLargeRead);
    }
    read_once_ = true;
    bool got = false;
    for (;;) {
        ssize_t n;
        do
            n = ::read(fd_, buf_ + end_, cap_ - 1 - end_);
        while (n < 0 && errno == EINTR);
        if (n <= 0) {
            eof_ = true;
            failed_ = n < 0;
            return got;
        }
        if (!nul_seen_)
            nul_seen_ = std::memchr(buf_ + end_, '\0', static_cast<std::size_t>(n)) != nullptr;
        end_ += static_cast<std::size_t>(n);
        got = true;
        if (!hint_ || end_ + 1 >= cap_)
            return true;
    }
}

bool LineReader::next_line(Piece *line) noexcept {
    std::size_t scanned = begin_;
    for (;;) {
        auto *lf = static_cast<char *>(std::memchr(buf_ + scanned, '\n', end_ - scanned));
        if (lf) {
            std::size_t len = static_cast<std::size_t>(lf - (buf_ + begin_)) + 1;
            *line = {buf_ + begin_, len, true};
            begin_ += len;
            return true;
        }
        const std::size_t searched = end_ - begin_;
        if (!refill()) {
            if (begin_ == end_)
                return false;
            // The last line, without its LF.
            *line = {buf_ + begin_, end_ - begin_, true};
            begin_ = end_;
            return true;
        }
        // refill() moved the unfinished line to the front of the buffer.
        scanned = searched;
    }
}

bool LineReader::next(std::string_view *line) noexcept {
    Piece p;
    if (!next_line(&p))
        return false;
    *line = std::string_view(p.data, p.size);
    return true;
}

bool LineReader::next_piece(std::string_view needle, Piece *piece) noexcept {
    if (needle.empty())
        return next_line(piece);
    for (;;) {
        char *from = buf_ + begin_;
        const std::size_t left = end_ - begin_;
        char *hit = find_bytes(from, left, needle);
        // The whole lines before the one the hit begins in; without a hit,
        // all the whole lines buffered, and at the end the last line too.
        char *run_end = hit    ? after_last_lf(from, static_cast<std::size_t>(hit - from))
                        : eof_ ? from + left
                               : after_last_lf(from, left);
        if (run_end > from) {
            *piece = {from, static_cast<std::size_t>(run_end - from), false};
            begin_ += piece->size;
            return true;
        }
        if (hit)
            return next_line(piece);
        // Only an unfinished line is left, without a hit so far.
        if (!refill() && begin_ == end_)
            return false;
    }
}

bool LineReader::next_block(Piece *piece) noexcept {
    for (;;) {
        char *from = buf_ + begin_;
        const std::size_t left = end_ - begin_;
        char *run_end = eof_ ? from + left : after_last_lf(from, left);
        if (run_end > from) {
            *piece = {from, static_cast<std::size_t>(run_end - from), false};
            begin_ += piece->size;
            return true;
        }
        if (!refill() && begin_ == end_)
            return false;
    }
}

bool LineReader::next_holding(std::string_view needle, std::string_view *line) noexcept {
    Piece p;
    while (next_piece(needle, &p)) {
        if (p.holds) {
            *line = std::string_view(p.data, p.size);
            return true;
        }
    }
    return false;
}

} // namespace vlibc
