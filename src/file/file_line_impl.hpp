// Private helpers of the line-oriented readers and editors: the line matcher
// on a view, the key-list matcher, and reading a file through the line
// reader.
#pragma once

#include "internal/line_reader.hpp"
#include "internal/read_open.hpp"
#include "internal/vlibc.hpp"

#include <vexocore/list.h>

#include <cstddef>
#include <string_view>
#include <type_traits>

namespace vlibc::line {

// The bits of the line flag word read here.
inline constexpr int kLast = 0x001;
inline constexpr int kPrefix = 0x002;
inline constexpr int kSuffix = 0x004;
inline constexpr int kCaseless = 0x400;

// Whether the first byte makes a comment line.
inline bool is_comment(std::string_view text) {
    return !text.empty() && (text[0] == '#' || text[0] == ';');
}

// The line matcher on a C string (line must be NUL-terminated at
// line + strlen): 1 match, 0 mismatch or failure.  Failures are reported as
// the matcher's own (ERR_BAD_PARAMETERS for a negative flag word,
// ERR_OUT_OF_MEMORY, or the upper-casing's code).
int line_match(const char *line, const char *pattern, int flags);

// The same on views: text is a line as a C string sees it (text.data() is
// NUL-terminated at text.size()), so no length is measured again.
int line_match(std::string_view text, std::string_view pattern, int flags);

// The byte string that every line line_match() accepts contains, for the
// reader's needle: the pattern, or nothing when the case is ignored (or the
// pattern is empty).
inline std::string_view match_needle(const char *pattern, int flags) {
    return (flags & kCaseless) ? std::string_view() : std::string_view(pattern);
}

// The key-list matcher: 1, 0, or -1 with ERR_OUT_OF_MEMORY reported as the
// matcher's own.  line is a C string.
int key_match(const char *line, const SzList *keys, const char *separators);

// A line's content: the line less one trailing LF.
inline std::string_view content(std::string_view line) {
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    return line;
}

// The content as a C string sees it: cut at its first NUL.
inline std::string_view text_content(std::string_view line) {
    return content(until_nul(line));
}

// Reads fd line by line and calls fn(line) with each line, a NUL-terminated
// span of the reader's buffer, until fn returns false; or fn(line, text),
// text being the line cut at its first NUL.  Returns false when reading
// ended on a read error or for want of memory, *code (when given) then
// set to read_failure().
template <typename Fn>
bool for_each_line(int fd, std::string_view needle, Fn fn, int *code = nullptr) {
    LineReader reader(fd);
    LineReader::Piece piece;
    while (reader.next_piece(needle, &piece)) {
        if (!piece.holds)
            continue;
        // The byte after the line is the next line's first: put back.
        const char saved = piece.data[piece.size];
        piece.data[piece.size] = '\0';
        const std::string_view line(piece.data, piece.size);
        bool go_on;
        if constexpr (std::is_invocable_v<Fn, std::string_view, std::string_view>)
            go_on = fn(line, reader.may_hold_nul() ? until_nul(line) : line);
        else
            go_on = fn(line);
        piece.data[piece.size] = saved;
        if (!go_on)
            return true;
    }
    if (reader.failed() && code)
        *code = read_failure(reader);
    return !reader.failed();
}

} // namespace vlibc::line
