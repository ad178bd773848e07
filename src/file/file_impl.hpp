// Helpers private to the file family: the key test and the value rule of
// key-value lines, on views of a line, without copying it.
#pragma once

#include "string/string_impl.hpp"

#include <vexocore/hash.h>
#include <vexocore/list.h>

#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

namespace vlibc::file {

// A list or hash freed when it goes out of scope; functions that may move
// it take the address of p.
struct OwnedList {
    SzList *p;
    ~OwnedList() { VLIBCSzListFree(p); }
};
struct OwnedHash {
    SzHash *p;
    ~OwnedHash() { VLIBCSzHashFree(p); }
};

// The whitespace of section headers: isspace in the C locale.
inline bool is_c_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// A comment line of the section writers and the bulk readers.
inline bool is_comment(std::string_view line) {
    return !line.empty() && (line[0] == '#' || line[0] == ';');
}

// The pair of a line as VLIBCStrSepPair splits it: the key before the first
// '=' and the value after it, both trimmed and unquoted; nullopt when there
// is no '=' or the key is empty.
inline std::optional<std::pair<std::string_view, std::string_view>>
sep_pair(std::string_view line) {
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    std::string_view key = vlibc::str::trim_unquote(line.substr(0, eq));
    if (key.empty())
        return std::nullopt;
    return std::pair{key, vlibc::str::trim_unquote(line.substr(eq + 1))};
}

// Makes a line of the line reader a C string while it lives: the byte after
// the line, which may be the next line's first, is put back at the end.
class TerminatedLine {
  public:
    TerminatedLine(char *data, std::size_t size) : end_(data + size), saved_(*end_) {
        *end_ = '\0';
    }
    ~TerminatedLine() { *end_ = saved_; }
    TerminatedLine(const TerminatedLine &) = delete;
    TerminatedLine &operator=(const TerminatedLine &) = delete;

  private:
    char *end_;
    char saved_;
};

// Terminates the key and the value of a pair that lie, in this order, in a
// line held by a TerminatedLine: each view becomes a C string in place.
inline void terminate_pair(std::pair<std::string_view, std::string_view> p) {
    const_cast<char *>(p.first.data())[p.first.size()] = '\0';
    const_cast<char *>(p.second.data())[p.second.size()] = '\0';
}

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
