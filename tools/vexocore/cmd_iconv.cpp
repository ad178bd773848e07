// vexocore iconv --from CP | --to CP [FILE], vexocore iconv --list: converts
// text between UTF-8 and the appliance's code pages.
#include "command.hpp"
#include "iconv_stream.hpp"
#include "internal/read_open.hpp"

#include <vexocore/error.h>
#include <vexocore/unicode.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The index is the code-page number that the library calls take and --list prints, so entries must
// not be moved. The size 36 is also written out in list and code_page.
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

// Only --list uses this table. A language given as CP goes straight to the library, so adding a
// name here does not make it accepted.
constexpr const char *kLanguages[] = {
    "utf8", "enu", "fre", "ger", "ita", "spn", "cht", "chs", "jpn", "krn", "ptb",
    "rus",  "dan", "nor", "sve", "nld", "plk", "ptg", "hun", "trk", "csy", "ara",
};

// The names that iconv(1) and Python give to the very tables of these code
// pages (compared without regard to case, '_' as '-'), and the Windows
// code-page numbers.  Shift_JIS and Big5 name other tables than 932 and
// 950: they are left out.  The Mac code pages that share a table are named
// by the first of them.
struct PageName {
    const char *name;
    // An index into kCodePages, not the Windows number: the name "1252" has cp 15.
    int cp;
};
// The all-digit names start at 437, well above the 0 to 35 that code_page tries first, so the two
// kinds of number cannot be confused.
constexpr PageName kPageNames[] = {
    {"UTF-8", 0},        {"UTF8", 0},          {"UTF-16", 1},      {"CP437", 2},
    {"IBM437", 2},       {"437", 2},           {"CP737", 3},       {"737", 3},
    {"CP850", 4},        {"IBM850", 4},        {"850", 4},         {"CP852", 5},
    {"IBM852", 5},       {"852", 5},           {"CP857", 6},       {"IBM857", 6},
    {"857", 6},          {"CP861", 7},         {"IBM861", 7},      {"CP-IS", 7},
    {"861", 7},          {"CP866", 8},         {"IBM866", 8},      {"866", 8},
    {"CP932", 9},        {"MS932", 9},         {"WINDOWS-31J", 9}, {"932", 9},
    {"CP936", 10},       {"GBK", 10},          {"MS936", 10},      {"WINDOWS-936", 10},
    {"936", 10},         {"CP949", 11},        {"UHC", 11},        {"MS949", 11},
    {"949", 11},         {"CP950", 12},        {"MS950", 12},      {"950", 12},
    {"CP1250", 13},      {"WINDOWS-1250", 13}, {"MS-EE", 13},      {"1250", 13},
    {"CP1251", 14},      {"WINDOWS-1251", 14}, {"MS-CYRL", 14},    {"1251", 14},
    {"CP1252", 15},      {"WINDOWS-1252", 15}, {"MS-ANSI", 15},    {"1252", 15},
    {"CP1253", 16},      {"WINDOWS-1253", 16}, {"MS-GREEK", 16},   {"1253", 16},
    {"CP1254", 17},      {"WINDOWS-1254", 17}, {"MS-TURK", 17},    {"1254", 17},
    {"CP1256", 18},      {"WINDOWS-1256", 18}, {"MS-ARAB", 18},    {"1256", 18},
    {"MACINTOSH", 19},   {"MACROMAN", 19},     {"MAC-ROMAN", 19},  {"MAC", 19},
    {"MACGREEK", 20},    {"MAC-GREEK", 20},    {"MACTURKISH", 23}, {"MAC-TURKISH", 23},
    {"MACCYRILLIC", 25}, {"MAC-CYRILLIC", 25}, {"MACARABIC", 35},  {"MAC-ARABIC", 35},
};

bool same_name(const char *a, const char *b) {
    auto fold = [](char c) {
        // The cast keeps bytes above 127 from reaching toupper as negative values, which it does
        // not allow. "windows_1252" and "WINDOWS-1252" fold to the same text.
        return c == '_' ? '-' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    };
    for (; *a && *b; ++a, ++b)
        if (fold(*a) != fold(*b))
            return false;
    // Both names must end together, or "CP125" would match "CP1250".
    return !*a && !*b;
}

int list(vexocli::Call &call) {
    if (!call.args.empty() || call.has("from") || call.has("to"))
        return call.usage_error("--list takes no other argument");
    std::puts("code page\tname\tother names");
    for (int n = 0; n < 36; ++n) {
        std::string names;
        // Names that begin with a digit are left out of the last column: code page 2 shows "CP437
        // IBM437" but not "437", which could be mistaken for a number of the first column.
        for (const PageName &p : kPageNames)
            if (p.cp == n && !std::isdigit(static_cast<unsigned char>(p.name[0])))
                names += std::string(names.empty() ? "" : " ") + p.name;
        std::printf("%d\t%s\t%s\n", n, kCodePages[n], names.c_str());
    }
    std::puts("\nlanguage\twindows\tother\tmac");
    // The first argument of VLIBCCodepageValueParse, 1 to 3, selects the windows, other and mac
    // columns in the order of the heading.
    for (const char *lang : kLanguages)
        std::printf("%s\t%d\t%d\t%d\n", lang, VLIBCCodepageValueParse(1, lang),
                    VLIBCCodepageValueParse(2, lang), VLIBCCodepageValueParse(3, lang));
    return std::fflush(stdout) == 0 ? vexocli::kExitOk : vexocli::kExitFailed;
}

// A code-page number, a name of its table or a language name, or -1.
int code_page(const char *arg) {
    char *end = nullptr;
    errno = 0;
    const long n = std::strtol(arg, &end, 10);
    // The whole argument has to be a number: *arg rules out the empty string, for which strtol
    // also gives 0, and !*end rules out trailing text. "15" is taken here, while "1252" is out of
    // range and goes on to the name table, which also gives 15.
    if (*arg && !*end && errno == 0 && n >= 0 && n < 36)
        return static_cast<int>(n);
    for (const PageName &p : kPageNames)
        if (same_name(arg, p.name))
            return p.cp;
    // Only an argument that is not purely a number is tried as a language, so "99" gives -1
    // without asking the library. The 1 selects the language's Windows code page.
    return *arg && *end ? VLIBCCodepageValueParse(1, arg) : -1;
}

// Where the output of this run begins when standard output is a regular
// file (-1 otherwise): a failed run cuts it back there, so that no partial
// text stays in the file.
off_t output_start() {
    struct stat st;
    // Pipes and terminals cannot be cut back, so they give -1 and run leaves their output alone.
    if (::fstat(STDOUT_FILENO, &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
    // With O_APPEND, as after ">>", writes go to the end of the file wherever the offset stands,
    // and the offset may still be 0. Cutting back to it would delete what the file held before, so
    // the size is used. Otherwise the offset is where writing begins.
    return flags >= 0 && (flags & O_APPEND) ? st.st_size : ::lseek(STDOUT_FILENO, 0, SEEK_CUR);
}

std::string code_point_name(std::uint32_t c) {
    // Enough for "U+", eight hex digits and the terminator. At least four digits are shown: 0x41
    // gives U+0041 and 0x1F600 gives U+1F600.
    char s[16];
    std::snprintf(s, sizeof s, "U+%04X", static_cast<unsigned>(c));
    return s;
}

int run(vexocli::Call &call) {
    if (call.has("list"))
        return list(call);
    const char *from = call.value("from"), *to = call.value("to");
    const char *file = call.args.empty() ? nullptr : call.args[0];
    // True when both are given as well as when neither is. After this exactly one is set, so name
    // below is not null and from alone tells the direction.
    if (!from == !to)
        return call.usage_error("one of --from and --to is needed");
    const char *name = from ? from : to;
    const int cp = code_page(name);
    if (cp < 0)
        return call.error(std::string("iconv: unknown code page '") + name +
                          "' (see vexocore iconv --list)");
    // Without an option the first character that cannot be converted stops the run.
    const vexocli::Unmappable mode = call.has("omit")         ? vexocli::Unmappable::kSkip
                                     : call.has("substitute") ? vexocli::Unmappable::kSubstitute
                                                              : vexocli::Unmappable::kFail;

    std::FILE *in = stdin;
    if (file) {
        // Opened as the library's readers open a file: never blocking on
        // someone else's FIFO, never reading a device.
        vlibc::UniqueFd fd = vlibc::open_for_reading(file);
        in = fd ? ::fdopen(fd.get(), "rb") : nullptr;
        // A directory gets its own report; other failures are named by errno, which must still be
        // that of the failed open or fdopen.
        if (!in && errno == EISDIR)
            return vexocli::report_directory(file, ERR_OPEN_FAILED);
        if (!in)
            return call.error(std::string(file) + ": cannot open: " + std::strerror(errno));
        // The stream owns the descriptor from here and fclose closes it. Without the release it
        // would be closed a second time at the end of this block, before the conversion has read
        // anything.
        fd.release();
    }
    const std::string what = file ? file : "standard input";
    // Must be taken before the conversion writes its first byte, or a failed run would be cut back
    // to the wrong place.
    const off_t start = output_start();
    // The reason, if any, is the converter's, not a system call's.
    errno = 0;
    const vexocli::IconvResult r = vexocli::iconv_stream(cp, from != nullptr, mode, in, stdout);
    // Saved at once, because fclose, fflush and ftruncate below may change errno before the
    // message is made.
    const int err = errno;
    // Standard input was not opened here and stays open.
    if (file)
        std::fclose(in);
    if (r.kind == vexocli::IconvResult::kDone)
        return vexocli::kExitOk;
    // Has to come before the cut: text still in the stream's buffer would otherwise be written at
    // exit, after the file was shortened.
    std::fflush(stdout);
    // Back to where the run began too: the next writer of a shared
    // descriptor ("{ vexocore iconv ...; echo x; } >f") would leave a hole.
    if (start >= 0 &&
        (::ftruncate(STDOUT_FILENO, start) != 0 || ::lseek(STDOUT_FILENO, start, SEEK_SET) < 0))
        vexocli::message(std::string("standard output: cannot remove the partial text: ") +
                         std::strerror(errno));
    const std::string at = " at byte " + std::to_string(r.offset) + " of " + what;
    // Faults in the input text end with status 1 and a byte offset; read and write errors are
    // reported through call.error with the saved errno.
    switch (r.kind) {
    case vexocli::IconvResult::kUnmappable:
        vexocli::message("cannot convert character " + code_point_name(r.code_point) + at);
        return vexocli::kExitNo;
    case vexocli::IconvResult::kInvalid:
        // The input is in CP only with --from; with --to it is UTF-8, so the message names the
        // encoding that was expected.
        vexocli::message(std::string(from ? "invalid input for code page " + std::to_string(cp)
                                          : "invalid UTF-8") +
                         at);
        return vexocli::kExitNo;
    case vexocli::IconvResult::kIncomplete:
        vexocli::message("incomplete character" + at + " (the input ends inside it)");
        return vexocli::kExitNo;
    case vexocli::IconvResult::kReadError:
        return call.error(what + ": read failed: " + std::strerror(err));
    case vexocli::IconvResult::kWriteError:
        return call.error(std::string("iconv: cannot write to standard output: ") +
                          std::strerror(err));
    // Any other kind is a failure of the converter itself, told apart below by the library's error
    // code.
    default:
        break;
    }
    // A table installed with the library that is missing: which one and
    // where it was looked for, rather than the input's name.
    const int table =
        VLIBCErrGet() == ERR_OPEN_FAILED ? VLIBCUnicodeConvertorTable(cp, nullptr, 0) : 0;
    if (table > 0) {
        // One place more than the length, for the terminator that the second call writes; the
        // resize then drops it, so it does not end up inside the message.
        std::string text(static_cast<size_t>(table) + 1, '\0');
        VLIBCUnicodeConvertorTable(cp, text.data(), table + 1);
        text.resize(static_cast<size_t>(table));
        return vexocli::report_failure("iconv", "code page " + std::to_string(cp) +
                                                    ": cannot open the converter table " + text);
    }
    return vexocli::report_failure(what, "cannot convert");
}

// FILE may be absent, which is why run tests call.args before it uses the first one. The range of
// 0 to 35 in the help follows the size of kCodePages.
const vexocli::Command cmd({
    .name = "iconv",
    .usage = {"[-c | --substitute] --from CP [FILE]", "[-c | --substitute] --to CP [FILE]",
              "--list"},
    .summary = "Convert text between UTF-8 and the appliance's code pages",
    .help = "Converts FILE (or standard input) from code page CP to UTF-8 (--from),\n"
            "or from UTF-8 to CP (--to), and writes the result to standard output, as\n"
            "iconv(1) does, in chunks: any size of input in the same small memory.\n"
            "CP is a code-page number from 0 to 35, a name that iconv(1) and Python\n"
            "give to the same table (CP1252, WINDOWS-1252, CP437, IBM437, MACINTOSH,\n"
            "CP932, GBK, UHC, ...: in any case, '_' or '-'), a Windows code-page\n"
            "number (1252, 437, ...) or a language of the code-page setting (\"enu\",\n"
            "\"jpn\", ...: its Windows code page); --list prints them all.  Code page 1\n"
            "is UTF-16: its input begins with a byte-order mark.\n"
            "\n"
            "A character that CP cannot hold fails the conversion: \"cannot convert\n"
            "character U+65E5 at byte 0 of standard input\"; -c leaves such characters\n"
            "out and --substitute writes CP's substitution character instead (from a\n"
            "code page, both also apply to bytes that are no character of it: left out,\n"
            "or U+FFFD).  Input that is not text of its code page (bad UTF-8 for\n"
            "--to, a byte that CP does not define for --from, a character cut short\n"
            "by the end) fails naming its byte offset.  The text before a failure has\n"
            "been written to a pipe; standard output that is a file is cut back to\n"
            "where this run began, so nothing partial stays in it.\n"
            "\n"
            "exit status: 0 converted; 1 a character could not be converted or the\n"
            "input is not valid; 2 the input cannot be read, the output cannot be\n"
            "written, an unknown code page, or a usage error.\n",
    .options = {{"from", 0, "CP", "convert from code page CP to UTF-8", nullptr, "to"},
                {"to", 0, "CP", "convert from UTF-8 to code page CP", nullptr, "from"},
                {"omit", 'c', nullptr, "leave out the characters that cannot be converted", nullptr,
                 "substitute"},
                {"substitute", 0, nullptr,
                 "write the substitution character for what cannot be converted"},
                {"list", 0, nullptr, "print the code pages, their names and the languages"}},
    .min_args = 0,
    .max_args = 1,
    .arg_complete = {vexocli::Complete::kFile},
    .run = run,
});

} // namespace
