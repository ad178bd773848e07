/*
 * Turns a command-line argument into uppercase hex digits, or pairs of hex digits back into bytes.
 * Each direction has its own run function, which has the library fill a buffer and hands it to
 * write_out with an explicit length, since decoded bytes may include NUL. Decoding first checks
 * the shape of the whole text and raises its lower-case digits, because the library's decoder
 * accepts less than the command does. The Command objects tie both functions to their names and
 * guarantee exactly one argument.
 */
#include "command.hpp"

#include <vexocore/error.h>
#include <vexocore/string.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The whole of TEXT is pairs of hex digits, each after at most one 'x': the
// library's decoder would silently stop at anything else.
bool all_pairs(const char *text) {
    auto digit = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    };
    for (const char *p = text; *p;) {
        if (*p == 'x')
            ++p;
        // The order of the two tests keeps p inside the text: p[1] is read only when p[0] is a
        // digit and so not the terminator. "x41x42" passes, "x4" and "xx41" fail, and an empty
        // text passes as zero pairs.
        if (!digit(p[0]) || !digit(p[1]))
            return false;
        p += 2;
    }
    return true;
}

int write_out(const std::vector<char> &out, int len) {
    if (std::fwrite(out.data(), 1, static_cast<std::size_t>(len), stdout) !=
            static_cast<std::size_t>(len) ||
        std::fflush(stdout))
        return vexocli::kExitFailed;
    return vexocli::kExitOk;
}

int run_encode(vexocli::Call &call) {
    const char *text = call.args[0];
    // Two digits per byte and one place for the terminator, which the newline then replaces. "A b"
    // needs 7 places: 412062 fills 0 to 5 and the newline goes to index 6.
    std::vector<char> out(2 * std::strlen(text) + 1);
    int len = VLIBCStringToHexCode(text, out.data(), static_cast<unsigned>(out.size()));
    if (len < 0)
        return vexocli::report_failure("hex encode", "cannot encode");
    out[static_cast<std::size_t>(len++)] = '\n';
    return write_out(out, len);
}

int run_decode(vexocli::Call &call) {
    const char *text = call.args[0];
    if (!all_pairs(text))
        return call.usage_error(std::string("'") + text + "' is not pairs of hex digits");
    // The library reads upper-case digits only.
    std::string upper(text);
    for (char &c : upper)
        if (c >= 'a' && c <= 'f')
            c = static_cast<char>(c - 'a' + 'A');
    // Roomy enough for the bytes, at most half as many as the digits, and for a terminator and the
    // newline added on a terminal.
    std::vector<char> out(upper.size() + 2);
    int len = VLIBCStrHexCodeToString(upper.c_str(), out.data(), static_cast<unsigned>(out.size()));
    if (len < 0)
        return vexocli::report_failure("hex decode", "cannot decode");
    // On a terminal the prompt comes back on a line of its own; a pipe gets
    // the bytes exactly.
    if (::isatty(STDOUT_FILENO))
        out[static_cast<std::size_t>(len++)] = '\n';
    return write_out(out, len);
}

const vexocli::Command encode_cmd({
    .name = "hex encode",
    .usage = {"TEXT"},
    .summary = "Print each byte of TEXT as two uppercase hex digits",
    .help = "The digits are followed by a newline: \"A b\" gives 412062.\n"
            "\n"
            "exit status: 0 printed; 2 a usage error.\n",
    .min_args = 1,
    .max_args = 1,
    .run = run_encode,
});

const vexocli::Command decode_cmd({
    .name = "hex decode",
    .usage = {"TEXT"},
    .summary = "Print the bytes of TEXT's pairs of hex digits",
    .help = "Digits are upper or lower case; each pair may follow one 'x' (\"x41x42\",\n"
            "\"4142\" and \"4a4B\" give \"AB\", \"AB\" and \"JK\").  The bytes are printed\n"
            "exactly; a newline follows them only when standard output is a terminal,\n"
            "never in a pipe or a file.\n"
            "\n"
            "exit status: 0 printed; 2 TEXT of any other shape, or a usage error.\n",
    .min_args = 1,
    .max_args = 1,
    .run = run_decode,
});

} // namespace
