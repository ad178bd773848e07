// The key test over a line held in memory, for the writers that scan a whole
// file: the same answer as VLIBCILineKeyMatch without copying or allocating,
// plus where the line's key text ends.
#pragma once

#include <cstddef>
#include <cstring>

namespace vlibc::keyscan {

inline bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// True when the len bytes at line are a key line for the key of key_len
// bytes.  A NUL ends the line, as it does for the C-string key test.  On a
// match *key_end is the offset of the byte that ends the key piece: the '='
// after the key, or the end of the line when it has no '=' after the key.
inline bool match(const char *line, std::size_t len, const char *key, std::size_t key_len,
                  std::size_t *key_end) {
    if (len == 0 || line[0] == '#' || line[0] == ';')
        return false;
    std::size_t i = 0;
    while (i < len && line[i] == '=')
        ++i;
    if (i == len || line[i] == '\0')
        return false;
    std::size_t start = i;
    while (i < len && line[i] != '=' && line[i] != '\0')
        ++i;
    std::size_t end = i;
    while (start < end && is_space(line[start]))
        ++start;
    while (end > start && is_space(line[end - 1]))
        --end;
    if (end - start >= 2 && line[start] == '"' && line[end - 1] == '"') {
        ++start;
        --end;
    }
    if (end - start != key_len || std::memcmp(line + start, key, key_len) != 0)
        return false;
    *key_end = i;
    return true;
}

} // namespace vlibc::keyscan
