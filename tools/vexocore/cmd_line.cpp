// vexocore line get|add|set|rm: reads and edits lines found by a pattern.
#include "command.hpp"
#include "lock_names.hpp"

#include <vexocore/error.h>
#include <vexocore/file.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kUsage[] =
    "usage: vexocore line get FILE PATTERN [MATCH]...\n"
    "       vexocore line add FILE LINE [--match PATTERN] [--after] [MATCH]... [LOCK]...\n"
    "       vexocore line set FILE PATTERN LINE [MATCH]... [LOCK]...\n"
    "       vexocore line rm FILE PATTERN [MATCH]... [LOCK]...\n"
    "  MATCH: --prefix | --suffix | --caseless | --last\n"
    "  LOCK: --lock NAME | --timeout S";

const char kHelp[] = "A line matches when PATTERN stands anywhere in it, at its start with\n"
                     "--prefix, at the end of its text with --suffix; --caseless compares the\n"
                     "upper-cased forms.  Lines that begin with '#' or ';' never match.  The\n"
                     "first matching line counts, the last with --last.\n"
                     "\n"
                     "get prints the line's text.  add inserts LINE before the matching line\n"
                     "(after it with --after); without --match it puts LINE first, or with\n"
                     "--after appends it; a missing FILE is created.  set replaces the matching\n"
                     "line by LINE, rm removes it.  --lock takes the named lock around the\n"
                     "edit.\n"
                     "\n"
                     "exit status: 0 done; 1 no line matched; 2 failure or usage error.\n";

// Prints the content of the matching line, growing the buffer as needed.
int get(const char *file, const char *pattern, int flags) {
    for (std::size_t size = 4096; size <= (std::size_t{1} << 30); size *= 4) {
        std::vector<char> buf(size);
        int r = VLIBCFileGetLine(file, pattern, buf.data(), static_cast<int>(size), flags);
        if (r > 0) {
            std::printf("%s\n", buf.data());
            return std::fflush(stdout) == 0 ? vexocli::kExitOk : vexocli::kExitFailed;
        }
        if (r == 0)
            return vexocli::kExitNo;
        if (VLIBCErrGet() != ERR_NOT_ENOUGH_MEMORY)
            break;
    }
    return vexocli::fail(file);
}

int main_line(int argc, char **argv) {
    if (argc < 2 || vexocli::is_help(argv[1])) {
        std::printf("%s\n%s", kUsage, kHelp);
        return argc < 2 ? vexocli::kExitFailed : vexocli::kExitOk;
    }
    const std::string op = argv[1];
    const int want = op == "get" || op == "rm" ? 2 : op == "add" ? 2 : op == "set" ? 3 : -1;
    if (want < 0)
        return vexocli::usage_error("line: unknown operation '" + op +
                                    "' (see vexocore line --help)");
    const char *pos[3] = {};
    const char *match = nullptr;
    int flags = 0;
    vexocli::LockOptions locks;
    int status = vexocli::parse_args(argc - 1, argv + 1, pos, want, kUsage, kHelp, [&](int &i) {
        const char *a = argv[i + 1];
        static const struct {
            const char *name;
            int bit;
        } bits[] = {{"--prefix", LINE_MATCH_PREFIX},
                    {"--suffix", LINE_MATCH_SUFFIX},
                    {"--caseless", LINE_MATCH_CASELESS},
                    {"--last", LINE_MATCH_LAST},
                    {"--after", LINE_ADD_AFTER}};
        for (const auto &b : bits)
            if (!std::strcmp(a, b.name) && (b.bit != LINE_ADD_AFTER || op == "add")) {
                flags |= b.bit;
                return int{vexocli::kOptionTaken};
            }
        if (op == "add" && !std::strcmp(a, "--match") && i + 2 < argc) {
            match = argv[i + 2];
            ++i;
            return int{vexocli::kOptionTaken};
        }
        if (op == "get")
            return int{vexocli::kNotAnOption};
        int j = i + 1;
        int r = locks.option(argc, argv, j);
        i = j - 1;
        return r;
    });
    if (status >= 0)
        return status;
    if (op == "get")
        return get(pos[0], pos[1], flags);
    if (!locks.take())
        return vexocli::kExitFailed;
    int r = op == "add"   ? VLIBCFileAddLine(pos[0], match, pos[1], flags)
            : op == "set" ? VLIBCFileSetLine(pos[0], pos[1], pos[2], flags)
                          : VLIBCFileSetLine(pos[0], pos[1], nullptr, flags);
    status = r == 1                                         ? vexocli::kExitOk
             : r == 0 && VLIBCErrGet() == ERR_KEY_NOT_FOUND ? vexocli::kExitNo
                                                            : vexocli::fail(pos[0]);
    locks.release();
    return status;
}

const vexocli::Command
    cmd("line", "line get|add|set|rm FILE ...  read or edit a line found by a pattern", &main_line);

} // namespace
