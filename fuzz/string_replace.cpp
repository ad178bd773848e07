// Arbitrary bytes through the hex decoder, the replacer and the shell
// escaper, each checked against a plain restatement of its rule: the hex
// walk, a std::string replacement (into a buffer and in place, with the
// replacement also taken from the source itself), and a small POSIX quote
// parser that must read every escaped argument back exactly.
//
// Input: one selector byte, then the fields, separated by NUL bytes.
#include "fuzz_target.hpp"

#include <vexocore/string.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

[[noreturn]] void mismatch(const char *what) {
    std::fprintf(stderr, "string_replace: %s\n", what);
    std::abort();
}

std::vector<std::string> fields(const uint8_t *data, size_t size) {
    std::vector<std::string> out(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            out.emplace_back();
        else
            out.back() += static_cast<char>(data[i]);
    }
    return out;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void check_hex(const std::string &hex) {
    std::string want;
    for (size_t i = 0;;) {
        if (i < hex.size() && hex[i] == 'x')
            ++i;
        if (i + 1 >= hex.size() || hex_digit(hex[i]) < 0 || hex_digit(hex[i + 1]) < 0)
            break;
        want += static_cast<char>(hex_digit(hex[i]) * 16 + hex_digit(hex[i + 1]));
        i += 2;
    }
    std::vector<char> dest(hex.size() + 1, '#');
    int n = VLIBCStrHexCodeToString(hex.c_str(), dest.data(), static_cast<unsigned>(dest.size()));
    if (n != static_cast<int>(want.size()) || std::string(dest.data(), want.size()) != want ||
        dest[want.size()] != '\0')
        mismatch("hex decode");
    std::vector<char> enc(2 * want.size() + 1);
    // Decoded bytes may be 0, which ends the string the encoder reads.
    const std::string text = want.c_str();
    if (VLIBCStringToHexCode(text.c_str(), enc.data(), static_cast<unsigned>(enc.size())) !=
        static_cast<int>(2 * text.size()))
        mismatch("hex encode");
    std::vector<char> back(enc.size());
    if (VLIBCStrHexCodeToString(enc.data(), back.data(), static_cast<unsigned>(back.size())) !=
            static_cast<int>(text.size()) ||
        text != back.data())
        mismatch("hex round trip");
}

void check_replace(const std::string &source, const std::string &find, const std::string &repl) {
    std::string want = source;
    const size_t at = source.find(find);
    const bool found = at != std::string::npos;
    if (found)
        want.replace(at, find.size(), repl);
    const int need =
        static_cast<int>(static_cast<int64_t>(source.size()) - static_cast<int64_t>(find.size()) +
                         static_cast<int64_t>(repl.size()) + 1);
    for (int slack : {-1, 0, 3}) {
        const int size = need + slack;
        const int expect = size < need ? -1 : found ? 1 : 0;
        // Into a buffer.
        std::vector<char> src(source.begin(), source.end());
        src.push_back('\0');
        std::vector<char> dest(static_cast<size_t>(std::max(size, 1)), '#');
        if (VLIBCStrReplace(src.data(), find.c_str(), repl.c_str(), dest.data(), size) != expect)
            mismatch("replace into a buffer: result");
        if (expect == 1 && want != dest.data())
            mismatch("replace into a buffer: text");
        // In place, in a buffer of size bytes.
        std::vector<char> buf(
            static_cast<size_t>(std::max({size, need, static_cast<int>(source.size()) + 1})), '#');
        std::memcpy(buf.data(), source.c_str(), source.size() + 1);
        if (VLIBCStrReplace(buf.data(), find.c_str(), repl.c_str(), nullptr, size) != expect)
            mismatch("replace in place: result");
        if ((expect == 1 ? want : source) != buf.data())
            mismatch("replace in place: text");
    }
    // In place with the replacement taken from the source's own bytes.
    if (!source.empty()) {
        const size_t from = repl.size() % source.size();
        const std::string r = source.substr(from);
        std::string w = source;
        if (found)
            w.replace(at, find.size(), r);
        std::vector<char> buf(source.size() + r.size() + 1, '#');
        std::memcpy(buf.data(), source.c_str(), source.size() + 1);
        if (VLIBCStrReplace(buf.data(), find.c_str(), buf.data() + from, nullptr,
                            static_cast<int>(buf.size())) != (found ? 1 : 0) ||
            w != buf.data())
            mismatch("replace in place from the source");
    }
}

// Reads a command line as a POSIX shell splits it into words, for the only
// forms the escaper writes: single-quoted text, backslash-escaped
// characters, plain characters and blanks between words.
std::vector<std::string> shell_words(const std::string &line) {
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\'') {
            const size_t end = line.find('\'', i + 1);
            if (end == std::string::npos)
                mismatch("escape: an open quote");
            word += line.substr(i + 1, end - i - 1);
            i = end;
            in_word = true;
        } else if (c == '\\' && i + 1 < line.size()) {
            word += line[++i];
            in_word = true;
        } else if (c == ' ') {
            if (in_word)
                words.push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word)
        words.push_back(word);
    return words;
}

void check_escape(const std::vector<std::string> &args) {
    // Up to three arguments, each one word.
    const char *a[3] = {"", "", ""};
    size_t n = 0;
    for (size_t i = 0; i < args.size() && n < 3; ++i)
        a[n++] = args[i].c_str();
    std::vector<char> out(4 * (std::strlen(a[0]) + std::strlen(a[1]) + std::strlen(a[2])) + 32);
    const int len = VLIBCStrShEscape(out.data(), out.size(), "cmd %s %s %s", a[0], a[1], a[2]);
    if (len < 0)
        mismatch("escape: refused a buffer large enough");
    const std::vector<std::string> words =
        shell_words(std::string(out.data(), static_cast<size_t>(len)));
    if (words.size() != 4 || words[0] != "cmd" || words[1] != a[0] || words[2] != a[1] ||
        words[3] != a[2])
        mismatch("escape: the words read back differ");
    // Too small by one: refused, and what is left is a terminated prefix.
    std::vector<char> small(static_cast<size_t>(len), '#');
    if (VLIBCStrShEscape(small.data(), small.size(), "cmd %s %s %s", a[0], a[1], a[2]) != -1 ||
        std::memcmp(small.data(), out.data(), small.size() - 1) != 0 || small.back() != '\0')
        mismatch("escape: a cut output");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const std::vector<std::string> f = fields(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        check_hex(f[0]);
        break;
    case 1:
        check_replace(f[0], f.size() > 1 ? f[1] : "", f.size() > 2 ? f[2] : "");
        break;
    default:
        check_escape(f);
        break;
    }
    return 0;
}
