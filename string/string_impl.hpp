// Helpers private to the string family.
#pragma once

#include <cstddef>
#include <cstring>

namespace vlibc::str {

// The whitespace of the trimmers: TAB, LF, CR and SPACE, nothing else.
constexpr bool is_trim_space(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A destination inside the source string (past its first byte, up to its
// NUL) would be overwritten while it is read.
inline bool dest_overlaps(const char *src, std::size_t n, const char *dst) {
    return dst > src && dst < src + n + 1;
}

// Copies (or, in place, moves) the span [first, first + len) to the start of
// dst and terminates it.
inline int store_span(const char *first, std::size_t len, char *dst) {
    std::memmove(dst, first, len);
    dst[len] = '\0';
    return static_cast<int>(len);
}

} // namespace vlibc::str
