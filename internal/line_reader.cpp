#include "internal/line_reader.hpp"

#include <cerrno>
#include <new>
#include <unistd.h>

namespace vlibc {

bool LineReader::refill() noexcept {
    if (eof_)
        return false;
    // Keep the unfinished line, moved to the front; grow when it fills the
    // whole buffer, since lines may be of any length.
    std::size_t kept = end_ - begin_;
    if (begin_ > 0) {
        std::memmove(buf_, buf_ + begin_, kept);
        begin_ = 0;
        end_ = kept;
    }
    if (end_ == cap_) {
        std::size_t cap = cap_ * 2;
        std::unique_ptr<char[]> grown(new (std::nothrow) char[cap]);
        if (!grown) {
            // Hand out nothing of a line we cannot hold whole.
            eof_ = true;
            begin_ = end_ = 0;
            return false;
        }
        std::memcpy(grown.get(), buf_, end_);
        heap_ = std::move(grown);
        buf_ = heap_.get();
        cap_ = cap;
    }
    ssize_t n;
    do
        n = ::read(fd_, buf_ + end_, cap_ - end_);
    while (n < 0 && errno == EINTR);
    if (n <= 0) {
        eof_ = true;
        return false;
    }
    if (!nul_seen_)
        nul_seen_ = std::memchr(buf_ + end_, '\0', static_cast<std::size_t>(n)) != nullptr;
    end_ += static_cast<std::size_t>(n);
    return true;
}

bool LineReader::next(std::string_view *line) noexcept {
    std::size_t scanned = begin_;
    for (;;) {
        const char *lf =
            static_cast<const char *>(std::memchr(buf_ + scanned, '\n', end_ - scanned));
        if (lf) {
            std::size_t len = static_cast<std::size_t>(lf - (buf_ + begin_)) + 1;
            *line = std::string_view(buf_ + begin_, len);
            begin_ += len;
            return true;
        }
        scanned = end_ - begin_;
        if (!refill()) {
            if (begin_ == end_)
                return false;
            // The last line, without its LF.
            *line = std::string_view(buf_ + begin_, end_ - begin_);
            begin_ = end_;
            return true;
        }
    }
}

bool LineReader::next_holding(std::string_view needle, std::string_view *line) noexcept {
    for (;;) {
        const char *from = buf_ + begin_;
        const std::size_t left = end_ - begin_;
        if (const void *hit = memmem(from, left, needle.data(), needle.size())) {
            // Hand out the line the hit begins in, which may go on past
            // what is buffered.
            const char *hit_at = static_cast<const char *>(hit);
            if (const void *lf = memrchr(from, '\n', static_cast<std::size_t>(hit_at - from)))
                begin_ = static_cast<std::size_t>(static_cast<const char *>(lf) + 1 - buf_);
            return next(line);
        }
        // The whole lines buffered hold no hit; the unfinished one may, once
        // it is read to its end.
        if (const void *lf = memrchr(from, '\n', left))
            begin_ = static_cast<std::size_t>(static_cast<const char *>(lf) + 1 - buf_);
        if (!refill())
            return false;
    }
}

} // namespace vlibc
