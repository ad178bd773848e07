// vexocore iconv --from CP | --to CP [FILE], vexocore iconv --list: converts
// text between UTF-8 and the appliance's code pages.
#include "command.hpp"
#include "internal/read_open.hpp"

#include <vexocore/error.h>
#include <vexocore/unicode.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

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

int list(vexocli::Call &call) {
    if (!call.args.empty() || call.has("from") || call.has("to"))
        return call.usage_error("--list takes no other argument");
    std::puts("code page\tname");
    for (int n = 0; n < 36; ++n)
        std::printf("%d\t%s\n", n, kCodePages[n]);
    std::puts("\nlanguage\twindows\tother\tmac");
    for (const char *lang : kLanguages)
        std::printf("%s\t%d\t%d\t%d\n", lang, VLIBCCodepageValueParse(1, lang),
                    VLIBCCodepageValueParse(2, lang), VLIBCCodepageValueParse(3, lang));
    return std::fflush(stdout) == 0 ? vexocli::kExitOk : vexocli::kExitFailed;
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

int run(vexocli::Call &call) {
    if (call.has("list"))
        return list(call);
    const char *from = call.value("from"), *to = call.value("to");
    const char *file = call.args.empty() ? nullptr : call.args[0];
    if (!from == !to)
        return call.usage_error("one of --from and --to is needed");
    const char *name = from ? from : to;
    const int cp = code_page(name);
    if (cp < 0)
        return call.error(std::string("iconv: unknown code page '") + name +
                          "' (see vexocore iconv --list)");

    std::FILE *in = stdin;
    if (file) {
        // Opened as the library's readers open a file: never blocking on
        // someone else's FIFO, never reading a device.
        vlibc::UniqueFd fd = vlibc::open_for_reading(file);
        in = fd ? ::fdopen(fd.get(), "rb") : nullptr;
        if (!in && errno == EISDIR)
            return vexocli::report_directory(file, ERR_OPEN_FAILED);
        if (!in)
            return call.error(std::string(file) + ": cannot open: " + std::strerror(errno));
        fd.release();
    }
    std::string input, output;
    const bool read = read_all(in, &input);
    if (file)
        std::fclose(in);
    const char *what = file ? file : "standard input";
    if (!read)
        return call.error(std::string(what) + ": read failed");
    if (!(from && cp == 1) && input.find('\0') != std::string::npos)
        return call.error(std::string(what) + ": the input holds a NUL byte");
    // The reason, if any, is the converter's, not a system call's.
    errno = 0;
    const int n = convert(from != nullptr, cp, std::move(input), &output);
    if (n < 0)
        return vexocli::report_failure(what, "cannot convert");
    if (std::fwrite(output.data(), 1, static_cast<size_t>(n), stdout) != static_cast<size_t>(n) ||
        std::fflush(stdout) != 0)
        return call.error("iconv: cannot write to standard output");
    return vexocli::kExitOk;
}

const vexocli::Command cmd({
    .name = "iconv",
    .usage = {"--from CP [FILE]", "--to CP [FILE]", "--list"},
    .summary = "Convert text between UTF-8 and the appliance's code pages",
    .help = "Converts FILE (or standard input) from code page CP to UTF-8 (--from),\n"
            "or from UTF-8 to CP (--to), and writes the result to standard output.  CP\n"
            "is a code-page number from 0 to 35 or a language of the code-page setting\n"
            "(\"enu\", \"jpn\", ...: its Windows code page); --list prints both tables.\n"
            "Code page 1 is UTF-16: its input begins with a byte-order mark and ends at\n"
            "the first 16-bit zero.  Characters that CP lacks become its substitution\n"
            "character.  The input may not hold a NUL byte (but for UTF-16).\n"
            "\n"
            "exit status: 0 converted; 2 the input cannot be read or converted, or a\n"
            "usage error.\n",
    .options = {{"from", 0, "CP", "convert from code page CP to UTF-8", nullptr, "to"},
                {"to", 0, "CP", "convert from UTF-8 to code page CP", nullptr, "from"},
                {"list", 0, nullptr, "print the code pages and the languages"}},
    .min_args = 0,
    .max_args = 1,
    .arg_complete = {vexocli::Complete::kFile},
    .run = run,
});

} // namespace
