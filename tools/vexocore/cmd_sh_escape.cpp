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

const char kUsage[] = "usage: vexocore sh-escape FORMAT [ARG...]";
const char kHelp[] = "Prints the shell command line that FORMAT makes of the ARGs: each %s\n"
                     "argument as one single-quoted word, %d and %u as numbers, %% as '%'.\n"
                     "Given to sh -c, the line yields every %s argument exactly as it was.\n"
                     "The ARGs must match FORMAT's %s, %d and %u conversions in number and\n"
                     "kind (a %d must be an int, a %u an unsigned int); exits 2 otherwise.\n";

// FORMAT cut after each %s, %d or %u, so that every piece takes at most one
// argument; the pieces' outputs, joined, are the whole format's.
struct Piece {
    std::string text;
    char conversion; // 's', 'd', 'u' or 0 for none
};

std::vector<Piece> pieces(const char *format) {
    std::vector<Piece> out(1, Piece{"", 0});
    for (const char *p = format; *p; ++p) {
        out.back().text += *p;
        if (*p != '%' || !p[1])
            continue;
        out.back().text += *++p;
        if (*p == 's' || *p == 'd' || *p == 'u') {
            out.back().conversion = *p;
            out.push_back(Piece{"", 0});
        }
    }
    return out;
}

bool parse_number(const char *arg, char kind, long long *value) {
    errno = 0;
    char *end = nullptr;
    *value = std::strtoll(arg, &end, 10);
    if (errno || end == arg || *end)
        return false;
    return kind == 'd' ? *value >= INT_MIN && *value <= INT_MAX
                       : *value >= 0 && *value <= static_cast<long long>(UINT_MAX) && *arg != '-';
}

// One piece through the library, growing the buffer until it fits.
bool escape_piece(const Piece &piece, const char *arg, long long number, std::string *out) {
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
        if (VLIBCErrGet() != ERR_NOT_ENOUGH_MEMORY)
            return false;
        buf.resize(buf.size() * 2);
    }
}

int main_sh_escape(int argc, char **argv) {
    int first = 1;
    if (first < argc && vexocli::is_help(argv[first])) {
        std::printf("%s\n%s", kUsage, kHelp);
        return vexocli::kExitOk;
    }
    if (first < argc && !std::strcmp(argv[first], "--"))
        ++first;
    else if (first < argc && argv[first][0] == '-' && argv[first][1])
        return vexocli::usage_error(std::string("sh-escape: unknown option '") + argv[first] +
                                    "'\n" + kUsage);
    if (first >= argc)
        return vexocli::usage_error(kUsage);
    const std::vector<Piece> parts = pieces(argv[first]);
    const int nargs = argc - first - 1;
    int wanted = 0;
    for (const Piece &p : parts)
        wanted += p.conversion != 0;
    if (nargs != wanted)
        return vexocli::usage_error("sh-escape: FORMAT takes " + std::to_string(wanted) +
                                    " argument(s), " + std::to_string(nargs) + " given");
    std::string line;
    int next = first + 1;
    for (const Piece &p : parts) {
        const char *arg = p.conversion ? argv[next++] : nullptr;
        long long number = 0;
        if ((p.conversion == 'd' || p.conversion == 'u') &&
            !parse_number(arg, p.conversion, &number))
            return vexocli::usage_error(std::string("sh-escape: '") + arg + "' is not " +
                                        (p.conversion == 'd' ? "an int" : "an unsigned int") +
                                        " for %" + p.conversion);
        if (!escape_piece(p, arg, number, &line))
            return vexocli::fail("sh-escape");
    }
    line += '\n';
    if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() || std::fflush(stdout))
        return vexocli::kExitFailed;
    return vexocli::kExitOk;
}

const vexocli::Command cmd("sh-escape",
                           "sh-escape FORMAT [ARG...]  print a safely quoted command line",
                           &main_sh_escape);

} // namespace
