#include "command.hpp"

#include <vexocore/error.h>
#include <vexocore/string.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kUsage[] = "usage: vexocore hex encode|decode TEXT";
const char kHelp[] = "encode prints each byte of TEXT as two uppercase hex digits and a\n"
                     "newline.  decode prints the bytes of TEXT's pairs of uppercase hex digits\n"
                     "(each pair may follow one 'x'), exactly, with no newline added; TEXT of\n"
                     "any other shape is refused (exit 2).\n";

// The whole of TEXT is pairs of uppercase hex digits, each after at most one
// 'x': the library's decoder would silently stop at anything else.
bool all_pairs(const char *text) {
    auto digit = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
    for (const char *p = text; *p;) {
        if (*p == 'x')
            ++p;
        if (!digit(p[0]) || !digit(p[1]))
            return false;
        p += 2;
    }
    return true;
}

int main_hex(int argc, char **argv) {
    const char *pos[2] = {};
    int status = vexocli::parse_args(argc, argv, pos, 2, kUsage, kHelp,
                                     [](int &) { return vexocli::kNotAnOption; });
    if (status >= 0)
        return status;
    const char *text = pos[1];
    const std::size_t n = std::strlen(text);
    std::vector<char> out;
    int len;
    if (!std::strcmp(pos[0], "encode")) {
        out.resize(2 * n + 1);
        len = VLIBCStringToHexCode(text, out.data(), static_cast<unsigned>(out.size()));
        if (len >= 0)
            out[static_cast<std::size_t>(len++)] = '\n';
    } else if (!std::strcmp(pos[0], "decode")) {
        if (!all_pairs(text))
            return vexocli::usage_error(std::string("hex decode: '") + text +
                                        "' is not pairs of uppercase hex digits");
        out.resize(n + 1);
        len = VLIBCStrHexCodeToString(text, out.data(), static_cast<unsigned>(out.size()));
    } else {
        return vexocli::usage_error(kUsage);
    }
    if (len < 0)
        return vexocli::fail("hex");
    if (std::fwrite(out.data(), 1, static_cast<std::size_t>(len), stdout) !=
            static_cast<std::size_t>(len) ||
        std::fflush(stdout))
        return vexocli::kExitFailed;
    return vexocli::kExitOk;
}

const vexocli::Command cmd("hex", "hex encode|decode TEXT  convert to and from hex codes",
                           &main_hex);

} // namespace
