// A plain model of section files for the section fuzzers: the header rules
// and the line splitting written out with std::string, apart from the
// library's own code.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace section_model {

inline std::vector<std::string> lines_of(const std::string &file) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < file.size();) {
        std::size_t lf = file.find('\n', at);
        std::size_t end = lf == std::string::npos ? file.size() : lf + 1;
        lines.push_back(file.substr(at, end - at));
        at = end;
    }
    return lines;
}

// The line as a C string reads it.
inline std::string cstr(const std::string &line) {
    return line.substr(0, line.find('\0'));
}

inline bool c_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline std::string trim_unquote(std::string s) {
    auto t = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && t(s.back()))
        s.pop_back();
    std::size_t b = 0;
    while (b < s.size() && t(s[b]))
        ++b;
    s = s.substr(b);
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        s = s.substr(1, s.size() - 2);
    return s;
}

inline bool is_header(const std::string &raw) {
    if (raw.empty() || raw[0] != '[')
        return false;
    std::size_t i = raw.size() - 1;
    while (i > 0 && c_space(raw[i]))
        --i;
    return i > 0 && raw[i] == ']';
}

inline bool is_header_of(const std::string &raw, const std::string &name) {
    if (raw.size() < name.size() + 2 || raw[0] != '[' || raw.compare(1, name.size(), name) != 0 ||
        raw[name.size() + 1] != ']')
        return false;
    for (std::size_t i = name.size() + 2; i < raw.size(); ++i)
        if (!c_space(raw[i]))
            return false;
    return true;
}

inline bool is_comment(const std::string &raw) {
    std::string c = cstr(raw);
    return !c.empty() && (c[0] == '#' || c[0] == ';');
}

inline std::optional<std::pair<std::string, std::string>> sep_pair(const std::string &raw) {
    std::string c = cstr(raw);
    std::size_t eq = c.find('=');
    if (eq == std::string::npos)
        return std::nullopt;
    std::string key = trim_unquote(c.substr(0, eq));
    if (key.empty())
        return std::nullopt;
    return std::pair{key, trim_unquote(c.substr(eq + 1))};
}

// The pairs of the first section name, in file order (duplicates kept), or
// nullopt when there is no such section.
inline std::optional<std::vector<std::pair<std::string, std::string>>>
section_pairs(const std::vector<std::string> &lines, const std::string &name) {
    std::size_t i = 0;
    while (i < lines.size() && !(is_header(lines[i]) && is_header_of(lines[i], name)))
        ++i;
    if (i == lines.size())
        return std::nullopt;
    std::vector<std::pair<std::string, std::string>> out;
    for (++i; i < lines.size() && lines[i][0] != '['; ++i)
        if (auto p = sep_pair(lines[i]))
            out.push_back(*p);
    return out;
}

} // namespace section_model
