// Arbitrary bytes through the tokenizer, the trimmers and colon escaping,
// each checked against a plain restatement of its rule; colon escaping must
// round-trip: decoding an encoding gives the text back.
//
// Input: one byte whose low three bits give the length of the byte set
// (delimiters, trim set) that follows; the rest is the text.  Both are cut
// at their first NUL, as C strings.
#include "fuzz_target.hpp"

#include <vexocore/string.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void mismatch(const char *what) {
    std::fprintf(stderr, "string_trim: %s\n", what);
    std::abort();
}

bool in(std::string_view set, char c) {
    return set.find(c) != std::string_view::npos;
}

std::string trimmed(std::string_view s, std::string_view set) {
    while (!s.empty() && in(set, s.front()))
        s.remove_prefix(1);
    while (!s.empty() && in(set, s.back()))
        s.remove_suffix(1);
    return std::string(s);
}

std::string trimmed_unquoted(std::string_view s) {
    std::string t = trimmed(s, " \t\n\r");
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"')
        t = t.substr(1, t.size() - 2);
    return t;
}

using Trimmer = int (*)(char *, char *, const char *);

// Into a separate buffer and in place (null destination and the source as
// destination) alike.
void check_trimmer(Trimmer trim, const std::string &text, const char *set,
                   const std::string &want) {
    std::vector<char> src(text.begin(), text.end()), dst(text.size() + 1, '#');
    src.push_back('\0');
    if (trim(src.data(), dst.data(), set) != static_cast<int>(want.size()) || want != dst.data() ||
        text != src.data())
        mismatch("trim into a buffer");
    for (bool null_dst : {true, false}) {
        std::vector<char> buf(text.begin(), text.end());
        buf.push_back('\0');
        if (trim(buf.data(), null_dst ? nullptr : buf.data(), set) !=
                static_cast<int>(want.size()) ||
            want != buf.data())
            mismatch("trim in place");
    }
}

int trim_space(char *src, char *dst, const char *) {
    return VLIBCStrTrimSpace(src, dst);
}

void check_tokens(const std::string &text, const std::string &delim) {
    std::vector<std::string> want;
    std::string field;
    for (char c : text) {
        if (in(delim, c)) {
            if (!field.empty())
                want.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    if (!field.empty())
        want.push_back(field);
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back('\0');
    char *cursor = buf.data();
    std::size_t n = 0;
    while (char *tok = VLIBCStrTokIndex(&cursor, delim.c_str()))
        if (n >= want.size() || want[n++] != tok)
            mismatch("a token");
    if (n != want.size() || cursor != nullptr)
        mismatch("the number of tokens or the final cursor");
}

void check_colons(const std::string &text) {
    int need = 0;
    for (char c : text)
        need += c == ':' || c == ';' ? 2 : 1;
    std::vector<char> enc(need + 1, '#'), dec(text.size() + 1, '#');
    if (VLIBCStrEncodeColon(text.c_str(), enc.data(), need) != need || enc[need] != '\0' ||
        std::memchr(enc.data(), ':', need))
        mismatch("encoding");
    if (VLIBCStrDecodeColon(enc.data(), dec.data(), need) != static_cast<int>(text.size()) ||
        text != dec.data())
        mismatch("decode(encode(x)) != x");
    if (need > 0 && VLIBCStrEncodeColon(text.c_str(), enc.data(), need - 1) != -1)
        mismatch("encoding past the limit");
    // Any text decodes to at most its own length.
    std::vector<char> any(text.size() + 1);
    int n = VLIBCStrDecodeColon(text.c_str(), any.data(), static_cast<unsigned>(text.size()));
    if (n < 0 || static_cast<std::size_t>(n) > text.size() ||
        std::strlen(any.data()) != std::size_t(n))
        mismatch("decoding any text");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    std::size_t set_len = std::min<std::size_t>(data[0] & 7, size - 1);
    const char *bytes = reinterpret_cast<const char *>(data) + 1;
    std::string set(bytes, set_len), text(bytes + set_len, size - 1 - set_len);
    set.resize(std::strlen(set.c_str()));
    text.resize(std::strlen(text.c_str()));

    check_trimmer(trim_space, text, nullptr, trimmed_unquoted(text));
    check_trimmer(VLIBCStrTrim, text, set.c_str(), trimmed(text, set));
    check_trimmer(VLIBCStrTrim, text, nullptr, trimmed(text, " \t\n\r"));
    check_tokens(text, set);
    check_colons(text);
    return 0;
}
