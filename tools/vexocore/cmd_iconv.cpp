// vexocore iconv --from CP | --to CP [FILE], vexocore iconv --list: converts
// text between UTF-8 and the appliance's code pages.
#include "command.hpp"

#include <vexocore/error.h>
#include <vexocore/unicode.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr char kHelp[] =
    "usage: vexocore iconv --from CP [FILE]\n"
    "       vexocore iconv --to CP [FILE]\n"
    "       vexocore iconv --list\n"
    "\n"
    "Converts FILE (or standard input) from code page CP to UTF-8 (--from),\n"
    "or from UTF-8 to CP (--to), and writes the result to standard output.  CP\n"
    "is a code-page number from 0 to 35 or a language of the code-page setting\n"
    "(\"enu\", \"jpn\", ...: its Windows code page); --list prints both tables.\n"
    "Code page 1 is UTF-16: its input begins with a byte-order mark and ends at\n"
    "the first 16-bit zero.  Characters that CP lacks become its substitution\n"
    "character.  The input may not hold a NUL byte (but for UTF-16).\n"
    "\n"
    "exit status: 0 converted; 2 the input cannot be read or converted, or a\n"
    "usage error.\n";

constexpr const char *kCodePages[36] = {
    "UTF-8",
    "UTF-16 (with a byte-order mark)",
    "Windows English (OEM 437)",
    "Windows Greek (OEM 737)",
    "Windows Western European (OEM 850)",
    "Windows Latin 2 (OEM 852)",
    "Windows Turkish (OEM 857)",
    "Windows Icelandic (OEM 861)",
    "Windows Cyrillic (OEM 866)",
    "Windows Japanese (932)",
    "Windows Chinese, simplified (936)",
    "Windows Korean (949)",
    "Windows Chinese, traditional (950)",
    "Windows Central European (1250)",
    "Windows Cyrillic (1251)",
    "Windows Western European (1252)",
    "Windows Greek (1253)",
    "Windows Turkish (1254)",
    "Windows Arabic (1256)",
    "Mac Roman with euro",
    "Mac Greek",
    "Mac Roman with euro",
    "Mac Roman with euro",
    "Mac Turkish",
    "Mac Roman with euro",
    "Mac Cyrillic",
    "Mac Japanese",
    "Mac Chinese, simplified",
    "Mac Korean",
    "Mac Chinese, traditional",
    "Mac Roman with euro",
    "Mac Cyrillic",
    "Mac Roman with euro",
    "Mac Greek",
    "Mac Turkish",
    "Mac Arabic",
};

constexpr const char *kLanguages[] = {
    "utf8", "enu", "fre", "ger", "ita", "spn", "cht", "chs", "jpn", "krn", "ptb",
    "rus",  "dan", "nor", "sve", "nld", "plk", "ptg", "hun", "trk", "csy", "ara",
};

int list() {
    std::puts("code page\tname");
    for (int n = 0; n < 36; ++n)
        std::printf("%d\t%s\n", n, kCodePages[n]);
    std::puts("\nlanguage\twindows\tother\tmac");
    for (const char *lang : kLanguages)
        std::printf("%s\t%d\t%d\t%d\n", lang, VLIBCCodepageValueParse(1, lang),
                    VLIBCCodepageValueParse(2, lang), VLIBCCodepageValueParse(3, lang));
    return std::fflush(stdout) == 0 ? vexocli::kExitOk
                                    : vexocli::usage_error("iconv: cannot write the list");
}

// A code-page number or a language name, or -1.
int code_page(const char *arg) {
    char *end = nullptr;
    errno = 0;
    const long n = std::strtol(arg, &end, 10);
    if (*arg && !*end)
        return errno == 0 && n >= 0 && n < 36 ? static_cast<int>(n) : -1;
    return VLIBCCodepageValueParse(1, arg);
}

bool read_all(std::FILE *in, std::string *out) {
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0)
        out->append(buf, n);
    return !std::ferror(in);
}

// Measures, then converts into a buffer of the size measured.
int convert(bool to_utf8, int cp, std::string input, std::string *out) {
    if (to_utf8 && cp == 1) {
        // The reader stops at the first zero unit: pad an odd byte to a
        // unit, then end with one.
        input.append(input.size() % 2 + 2, '\0');
        const auto *src = reinterpret_cast<const unsigned char *>(input.data());
        const int n = VLIBCUnicodeStrUTF16ToUTF8(src, nullptr, 0);
        if (n < 0 || n == INT_MAX)
            return -1;
        out->assign(static_cast<size_t>(n) + 1, '\0');
        return VLIBCUnicodeStrUTF16ToUTF8(src, out->data(), n + 1);
    }
    auto fn = to_utf8 ? VLIBCUnicodeStrCPToUTF8 : VLIBCUnicodeStrUTF8ToCP;
    const int n = fn(cp, input.c_str(), nullptr, 0);
    if (n < 0 || n == INT_MAX)
        return -1;
    out->assign(static_cast<size_t>(n) + 1, '\0');
    return fn(cp, input.c_str(), out->data(), n + 1);
}

int main_iconv(int argc, char **argv) {
    const char *from = nullptr, *to = nullptr, *file = nullptr;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (options && vexocli::is_help(arg)) {
            std::fputs(kHelp, stdout);
            return vexocli::kExitOk;
        }
        if (options && !std::strcmp(arg, "--list")) {
            if (argc != 2)
                return vexocli::usage_error("iconv: --list takes no other argument");
            return list();
        }
        if (options && (!std::strcmp(arg, "--from") || !std::strcmp(arg, "--to"))) {
            if (i + 1 == argc)
                return vexocli::usage_error(std::string("iconv: ") + arg + " needs a code page");
            (arg[2] == 'f' ? from : to) = argv[++i];
        } else if (options && !std::strcmp(arg, "--")) {
            options = false;
        } else if (options && arg[0] == '-' && arg[1]) {
            return vexocli::usage_error(std::string("iconv: unknown option '") + arg +
                                        "' (see vexocore iconv --help)");
        } else if (!file) {
            file = arg;
        } else {
            return vexocli::usage_error("iconv: too many arguments (see vexocore iconv --help)");
        }
    }
    if (!from == !to)
        return vexocli::usage_error("iconv: one of --from and --to is needed "
                                    "(see vexocore iconv --help)");
    const char *name = from ? from : to;
    const int cp = code_page(name);
    if (cp < 0)
        return vexocli::usage_error(std::string("iconv: unknown code page '") + name +
                                    "' (see vexocore iconv --list)");

    std::FILE *in = file ? std::fopen(file, "rb") : stdin;
    if (!in) {
        std::fprintf(stderr, "vexocore: %s: %s\n", file, std::strerror(errno));
        return vexocli::kExitFailed;
    }
    std::string input, output;
    const bool read = read_all(in, &input);
    if (file)
        std::fclose(in);
    const char *what = file ? file : "standard input";
    if (!read) {
        std::fprintf(stderr, "vexocore: %s: read failed\n", what);
        return vexocli::kExitFailed;
    }
    if (!(from && cp == 1) && input.find('\0') != std::string::npos) {
        std::fprintf(stderr, "vexocore: %s: the input holds a NUL byte\n", what);
        return vexocli::kExitFailed;
    }
    const int n = convert(from != nullptr, cp, std::move(input), &output);
    if (n < 0)
        return vexocli::fail(what);
    if (std::fwrite(output.data(), 1, static_cast<size_t>(n), stdout) != static_cast<size_t>(n) ||
        std::fflush(stdout) != 0)
        return vexocli::usage_error("iconv: cannot write to standard output");
    return vexocli::kExitOk;
}

const vexocli::Command cmd("iconv", "iconv --from CP | --to CP [FILE] | --list  convert text",
                           &main_iconv);

} // namespace
