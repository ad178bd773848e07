#include "file/file_line_impl.hpp"

#include <vexocore/file.h>
#include <vexocore/unicode.h>

#include <climits>
#include <cstring>

namespace vlibc::line {
namespace {

// The upper-cased form of s in a block of its own, or null after a failure
// (the upper-casing's code, or ERR_OUT_OF_MEMORY).  The block starts at
// strlen + 1 bytes; a longer form ('ß' becomes "SS") gets a block of the
// length the first conversion reported and is converted again.
UniqueMalloc<char> upper_copy(const char *s) {
    const std::size_t len = std::strlen(s);
    // The upper-casing takes its sizes as ints.
    if (len >= INT_MAX) {
        VLIBC_ERR(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    int size = static_cast<int>(len) + 1;
    for (int round = 0; round < 2; ++round) {
        UniqueMalloc<char> copy(static_cast<char *>(std::malloc(static_cast<std::size_t>(size))));
        if (!copy) {
            VLIBC_ERR(ERR_OUT_OF_MEMORY);
            return nullptr;
        }
        int n = VLIBCUnicodeUTF8StrUpper(s, copy.get(), size);
        if (n < 0)
            return nullptr;
        if (n < size)
            return copy;
        if (n == INT_MAX) {
            VLIBC_ERR(ERR_OUT_OF_MEMORY);
            return nullptr;
        }
        size = n + 1;
    }
    VLIBC_ERR(ERR_UNKNOWN);
    return nullptr;
}

bool compare(std::string_view line, std::string_view pattern, int flags) {
    if (flags & kPrefix)
        return line.substr(0, pattern.size()) == pattern;
    if (flags & kSuffix) {
        std::string_view text = line.substr(0, line.find('\n'));
        return text.size() >= pattern.size() &&
               text.substr(text.size() - pattern.size()) == pattern;
    }
    return line.find(pattern) != std::string_view::npos;
}

} // namespace

int line_match(std::string_view text, std::string_view pattern, int flags) {
    if (flags < 0) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return 0;
    }
    if (is_comment(text))
        return 0;
    if (!(flags & kCaseless))
        return compare(text, pattern, flags);
    UniqueMalloc<char> l = upper_copy(text.data());
    if (!l)
        return 0;
    UniqueMalloc<char> p = upper_copy(pattern.data());
    if (!p)
        return 0;
    return compare(l.get(), p.get(), flags);
}

int line_match(const char *line, const char *pattern, int flags) {
    if (!line || !pattern) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return 0;
    }
    return line_match(std::string_view(line), std::string_view(pattern), flags);
}

} // namespace vlibc::line

int VLIBCILineMatch(const char *szLine, const char *szPattern, int flags) {
    return vlibc::line::line_match(szLine, szPattern, flags);
}
