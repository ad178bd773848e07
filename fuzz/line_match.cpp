// VLIBCILineMatch, VLIBCFileMatch and VLIBCFileReplaceSubStr against plain
// models.  Input: a flags byte, then the pattern, the new text and the
// separator set, each ended by an LF, then the file's bytes.
#include "fuzz_target.hpp"

#include <vexocore/error.h>
#include <vexocore/file.h>
#include <vexocore/list.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

// The path is built on the first call and kept for the whole process. The process id at its end
// keeps fuzzers running side by side off each other's file.
const std::string &scratch() {
    static const std::string path = [] {
        const char *dir = std::getenv("TMPDIR");
        return std::string(dir && *dir ? dir : "/tmp") + "/fuzz_line_match." +
               std::to_string(getpid());
    }();
    return path;
}

void put(const std::string &path, const std::string &bytes) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Appends by byte count, so NULs in the file survive and the result compares byte for byte with
// the model's text.
std::string get(const std::string &path) {
    std::string out;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        std::abort();
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    std::fclose(f);
    return out;
}

// Each line keeps its LF, so joining the lines gives the text back: "a\nb" becomes "a\n" and "b",
// and an empty text gives no lines.
std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    for (size_t pos = 0; pos < text.size();) {
        size_t nl = text.find('\n', pos);
        size_t end = nl == std::string::npos ? text.size() : nl + 1;
        lines.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    return lines;
}

// The unsigned loop variable matters: with a signed char, bytes from 0x80 up would be negative and
// pass as ASCII.
bool ascii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80)
            return false;
    return true;
}

std::string upper(std::string_view s) {
    std::string u(s);
    for (char &c : u)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return u;
}

// The line matcher's rule on C strings.
int model_match(std::string line, std::string pattern, int flags) {
    // Comes before the flags are looked at, so a comment line fails even for an empty pattern.
    if (!line.empty() && (line[0] == '#' || line[0] == ';'))
        return 0;
    if (flags & LINE_MATCH_CASELESS) {
        line = upper(line);
        pattern = upper(pattern);
    }
    // Prefix wins when the suffix flag is set too. A line shorter than the pattern compares
    // unequal.
    if (flags & LINE_MATCH_PREFIX)
        return line.compare(0, pattern.size(), pattern) == 0;
    if (flags & LINE_MATCH_SUFFIX) {
        // The LF is not part of the suffix, so "abc\n" ends in "bc"; a CR before it would count.
        // The size test keeps the subtraction below from wrapping.
        std::string text = line.substr(0, line.find('\n'));
        return text.size() >= pattern.size() &&
               text.compare(text.size() - pattern.size(), pattern.size(), pattern) == 0;
    }
    return line.find(pattern) != std::string::npos;
}

// The key-list rule: fields cut at runs of separators, items compared in
// order, "" accepting any field.
int model_key_match(const std::string &line, const std::vector<std::string> &items,
                    const std::string &seps) {
    // Tested ahead of the comment rule: with no items, even a comment line matches.
    if (items.empty())
        return 1;
    if (!line.empty() && (line[0] == '#' || line[0] == ';'))
        return 0;
    std::vector<std::string> fields;
    std::string field;
    for (char c : line) {
        // The separators come from take_line and so never hold an LF. With "," the line "a,b\n"
        // gives "a" and "b\n", and an item "b" does not match that last field.
        if (seps.find(c) != std::string::npos) {
            if (!field.empty())
                fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    if (!field.empty())
        fields.push_back(field);
    // Too few fields fail, while fields beyond the last item are ignored.
    if (fields.size() < items.size())
        return 0;
    for (size_t i = 0; i < items.size(); ++i)
        if (!items[i].empty() && items[i] != fields[i])
            return 0;
    return 1;
}

// Moves the text before the first LF from rest to out and drops the LF. Fails without an LF, past
// 64 bytes or on a NUL, which would make the C string shorter than the model's string.
bool take_line(std::string &rest, std::string *out) {
    size_t nl = rest.find('\n');
    if (nl == std::string::npos || nl > 64)
        return false;
    *out = rest.substr(0, nl);
    rest.erase(0, nl + 1);
    return out->find('\0') == std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    // The low three bits pass through unchanged; bit 3 switches caseless matching on.
    const int flags = (data[0] & 0x7) | ((data[0] & 0x8) ? LINE_MATCH_CASELESS : 0);
    std::string rest(reinterpret_cast<const char *>(data) + 1, size - 1), pattern, repl, seps;
    if (!take_line(rest, &pattern) || !take_line(rest, &repl) || !take_line(rest, &seps))
        return 0;
    const std::string text = rest;
    const std::vector<std::string> lines = lines_of(text);

    // The line matcher; the caseless mode is modelled on ASCII only.
    for (const std::string &raw : lines) {
        std::string line(raw.c_str());
        int got = VLIBCILineMatch(line.c_str(), pattern.c_str(), flags);
        // The matcher still runs on non-ASCII caseless input; only the comparison is left out.
        if ((!(flags & LINE_MATCH_CASELESS) || (ascii(line) && ascii(pattern))) &&
            got != model_match(line, pattern, flags))
            std::abort();
    }

    // The key-list matcher, with the pattern's ','-pieces as items.
    if (!seps.empty()) {
        // "a,,b" gives "a", "" and "b", and "a," gives "a" and ""; an empty pattern gives no
        // items.
        std::vector<std::string> items;
        SzList *keys = VLIBCSzListAlloc(512);
        for (size_t pos = 0; !pattern.empty();) {
            size_t comma = pattern.find(',', pos);
            items.push_back(pattern.substr(pos, comma - pos));
            VLIBCSzListPush(&keys, items.back().c_str());
            if (comma == std::string::npos)
                break;
            pos = comma + 1;
        }
        for (const std::string &raw : lines) {
            std::string line(raw.c_str());
            if (VLIBCFileMatch(line.c_str(), keys, seps.c_str()) !=
                model_key_match(line, items, seps))
                std::abort();
        }
        VLIBCSzListFree(keys);
    }

    // Substring replacement, line by line on each line's C string; the bytes
    // after a NUL are kept.
    if (!pattern.empty()) {
        std::string want;
        int count = 0;
        for (const std::string &raw : lines) {
            std::string line(raw.c_str());
            size_t from = 0;
            // Hits do not overlap and the new text is not searched again: "aa" in "aaa" counts
            // once and leaves "a". The pattern is not empty here, so from moves on with each hit.
            for (size_t at; (at = line.find(pattern, from)) != std::string::npos;
                 from = at + pattern.size()) {
                want += line.substr(from, at - from) + repl;
                ++count;
            }
            // line is a prefix of raw, so from is valid in both. Without a hit this copies the
            // whole line.
            want += raw.substr(from);
        }
        const std::string &path = scratch();
        put(path, text);
        int got = VLIBCFileReplaceSubStr(path.c_str(), pattern.c_str(), repl.c_str());
        if (got != count || get(path) != (count ? want : text))
            std::abort();
        if (count == 0 && VLIBCErrGet() != ERR_KEY_NOT_FOUND)
            std::abort();
        unlink(path.c_str());
    }
    return 0;
}
