// Helpers private to the string family.
#pragma once

#include "internal/vlibc.hpp"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace vlibc::str {

// Whether the byte ranges [a, a + na) and [b, b + nb) share a byte, compared
// as addresses: the caller's pointers may lie in different blocks.
inline bool overlaps(const void *a, std::size_t na, const void *b, std::size_t nb) noexcept {
    const auto x = reinterpret_cast<std::uintptr_t>(a);
    const auto y = reinterpret_cast<std::uintptr_t>(b);
    return x < y + nb && y < x + na;
}

// The whitespace of the trimmers: TAB, LF, CR and SPACE, nothing else.
constexpr bool is_trim_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Checks the arguments shared by the trimmers and returns where the result
// goes (the destination, or the source in place), with strlen(src) in *n; or
// null after recording ERR_BAD_PARAMETERS on behalf of `source` for a null
// source or a destination inside the source string, which would be
// overwritten while it is read.
inline char *trim_target(char *src, char *dst, std::size_t *n, const char *source) {
    if (!src) {
        VLIBC_ERR_AS(ERR_BAD_PARAMETERS, source);
        return nullptr;
    }
    *n = std::strlen(src);
    if (dst > src && dst < src + *n + 1) {
        VLIBC_ERR_AS(ERR_BAD_PARAMETERS, source);
        return nullptr;
    }
    // The result's length is returned as an int.
    if (*n > INT_MAX) {
        VLIBC_ERR_AS(ERR_NOT_ENOUGH_MEMORY, source);
        return nullptr;
    }
    return dst ? dst : src;
}

// The span of s left when the bytes for which trimmed() holds are dropped
// from both ends.
template <typename Pred> std::string_view trim_span(std::string_view s, Pred trimmed) {
    std::size_t b = 0, e = s.size();
    while (b < e && trimmed(s[b]))
        ++b;
    while (e > b && trimmed(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// The rule of VLIBCStrTrimSpace on a view: whitespace trimmed from both
// ends, then one pair of enclosing double quotes dropped.
inline std::string_view trim_unquote(std::string_view s) {
    s = trim_span(s, is_trim_space);
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        s = s.substr(1, s.size() - 2);
    return s;
}

// A private copy of text that a splitter may cut up, or null after
// recording ERR_OUT_OF_MEMORY on behalf of `source`.
inline UniqueMalloc<char> copy_text(const char *text, const char *source) {
    const std::size_t size = std::strlen(text) + 1;
    UniqueMalloc<char> copy(static_cast<char *>(std::malloc(size)));
    if (copy)
        std::memcpy(copy.get(), text, size);
    else
        VLIBC_ERR_AS(ERR_OUT_OF_MEMORY, source);
    return copy;
}

// Copies (or, in place, moves) the span to the start of out and terminates it.
inline int store_span(std::string_view span, char *out) {
    std::memmove(out, span.data(), span.size());
    out[span.size()] = '\0';
    return static_cast<int>(span.size());
}

} // namespace vlibc::str
