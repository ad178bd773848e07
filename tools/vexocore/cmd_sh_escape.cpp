/*
 * Prints one shell command line made from a printf-like FORMAT and its arguments. The format is
 * cut into pieces because a variadic call has its argument types fixed when it is compiled, while
 * here they depend on what the user typed. run matches the count of conversions against the
 * arguments, then takes the pieces in order, parses the numbers and has the library escape each
 * piece onto the end of one line. The line is written only after the last piece has succeeded, so
 * a bad argument leaves no partial command on standard output.
 */
#include "command.hpp"

#include <vexocore/error.h>
#include <vexocore/string.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// FORMAT cut after each %s, %d or %u, so that every piece takes at most one
// argument; the pieces' outputs, joined, are the whole format's.
struct Piece {
    std::string text;
    char conversion; // 's', 'd', 'u' or 0 for none
};

std::vector<Piece> pieces(const char *format) {
    // There is a piece to append to from the start, and a new one is opened after each conversion.
    // "ls %s -n %d" gives "ls %s", " -n %d" and an empty last piece that takes no argument.
    std::vector<Piece> out(1, Piece{"", 0});
    for (const char *p = format; *p; ++p) {
        out.back().text += *p;
        if (*p != '%' || !p[1])
            continue;
        // The character after '%' is consumed together with it. In "%%s" the second '%' is used up
        // here, so the s that follows is plain text and not a conversion.
        out.back().text += *++p;
        if (*p == 's' || *p == 'd' || *p == 'u') {
            out.back().conversion = *p;
            out.push_back(Piece{"", 0});
        }
    }
    return out;
}

bool parse_number(const char *arg, char kind, long long *value) {
    // strtoll reports overflow through errno and does not clear it on success, so an old value
    // would look like an error.
    errno = 0;
    char *end = nullptr;
    *value = std::strtoll(arg, &end, 10);
    // end == arg catches text without a number, the empty string included, and a nonzero *end
    // catches trailing text, as in 12x.
    if (errno || end == arg || *end)
        return false;
    // The test for '-' is needed on top of the range because -0 parses to 0 and would otherwise
    // pass as unsigned.
    return kind == 'd' ? *value >= INT_MIN && *value <= INT_MAX
                       : *value >= 0 && *value <= static_cast<long long>(UINT_MAX) && *arg != '-';
}

// One piece through the library, growing the buffer until it fits.
bool escape_piece(const Piece &piece, const char *arg, long long number, std::string *out) {
    // Four bytes for each byte of the argument leaves room for a single quote written as '\'', and
    // the 32 extra are for the enclosing quotes, the digits and the terminator. A wrong guess only
    // costs another round.
    std::vector<char> buf(piece.text.size() + (arg ? 4 * std::strlen(arg) : 0) + 32);
    for (;;) {
        int n;
        // The piece is a part of the user's format, not a literal.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
        if (piece.conversion == 's')
            n = VLIBCStrShEscape(buf.data(), buf.size(), piece.text.c_str(), arg);
        else if (piece.conversion == 'd')
            n = VLIBCStrShEscape(buf.data(), buf.size(), piece.text.c_str(),
                                 static_cast<int>(number));
        else if (piece.conversion == 'u')
            n = VLIBCStrShEscape(buf.data(), buf.size(), piece.text.c_str(),
                                 static_cast<unsigned>(number));
        else
            n = VLIBCStrShEscape(buf.data(), buf.size(), piece.text.c_str());
#pragma GCC diagnostic pop
        if (n >= 0) {
            out->append(buf.data(), static_cast<std::size_t>(n));
            return true;
        }
        // Any error but a lack of room would return with a larger buffer too, so it ends the loop.
        if (VLIBCErrGet() != ERR_NOT_ENOUGH_MEMORY)
            return false;
        buf.resize(buf.size() * 2);
    }
}

int run(vexocli::Call &call) {
    const char *format = call.args[0];
    const std::vector<Piece> parts = pieces(format);
    const int nargs = static_cast<int>(call.args.size()) - 1;
    int wanted = 0;
    for (const Piece &p : parts)
        wanted += p.conversion != 0;
    // This check is what keeps args[next++] below within bounds: each piece with a conversion uses
    // exactly one argument.
    if (nargs != wanted)
        return call.usage_error("FORMAT takes " + std::to_string(wanted) + " argument(s), " +
                                std::to_string(nargs) + " given");
    std::string line;
    std::size_t next = 1;
    for (const Piece &p : parts) {
        const char *arg = p.conversion ? call.args[next++] : nullptr;
        long long number = 0;
        if ((p.conversion == 'd' || p.conversion == 'u') &&
            !parse_number(arg, p.conversion, &number))
            return call.usage_error(std::string("'") + arg + "' is not " +
                                    (p.conversion == 'd' ? "an int" : "an unsigned int") +
                                    " for %" + p.conversion);
        if (!escape_piece(p, arg, number, &line))
            return vexocli::report_failure("sh-escape", "cannot escape");
    }
    line += '\n';
    if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() || std::fflush(stdout))
        return vexocli::kExitFailed;
    return vexocli::kExitOk;
}

const vexocli::Command cmd({
    .name = "sh-escape",
    .usage = {"FORMAT [ARG]..."},
    .summary = "Print the shell command line that FORMAT makes of the ARGs, safely quoted",
    .help = "Each %s argument becomes one single-quoted word, %d and %u numbers, %%\n"
            "a '%'.  Given to sh -c, the line yields every %s argument exactly as it\n"
            "was, whatever it holds.  The ARGs must match FORMAT's %s, %d and %u\n"
            "conversions in number and kind (a %d an int, a %u an unsigned int).\n"
            "Put \"--\" before a FORMAT or ARG that begins with '-'.\n"
            "\n"
            "exit status: 0 printed; 2 a usage error or mismatched arguments.\n",
    .min_args = 1,
    .max_args = -1,
    .run = run,
});

} // namespace
