// Helpers private to the file family: the key test and the value rule of
// key-value lines, on views of a line, without copying it.
#pragma once

#include "string/string_impl.hpp"

#include <cstring>
#include <optional>
#include <string_view>

namespace vlibc::file {

// A line cut at its first '=' piece that is not empty: the key piece and
// where it ends.  Lines are C strings here: the caller has cut them at
// their first NUL.
struct KeyPiece {
    std::string_view piece; // untrimmed
    std::size_t end;        // offset of the '=' that ends it, or npos
};

inline std::optional<KeyPiece> key_piece(std::string_view line) {
    std::size_t b = line.find_first_not_of('=');
    if (b == std::string_view::npos)
        return std::nullopt;
    std::size_t e = line.find('=', b);
    return KeyPiece{line.substr(b, e == std::string_view::npos ? e : e - b), e};
}

// The key test: whether the line (cut at its first NUL) holds the key.
inline bool line_holds_key(std::string_view line, std::string_view key) {
    if (line.empty() || line[0] == '#' || line[0] == ';')
        return false;
    std::optional<KeyPiece> kp = key_piece(line);
    return kp && vlibc::str::trim_unquote(kp->piece) == key;
}

// The value of a key line: the text after the '=' that ends the key, up to
// the LF, trimmed and unquoted; nullopt when the line has no value (no '='
// after the key, or nothing but the LF after it).
inline std::optional<std::string_view> line_value(std::string_view line) {
    std::optional<KeyPiece> kp = key_piece(line);
    if (!kp || kp->end == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = line.substr(kp->end + 1);
    if (!rest.empty() && rest.back() == '\n')
        rest.remove_suffix(1);
    if (rest.empty())
        return std::nullopt;
    return vlibc::str::trim_unquote(rest);
}

} // namespace vlibc::file
