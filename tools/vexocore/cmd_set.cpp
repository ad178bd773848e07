#include "command.hpp"
#include "lock_names.hpp"

#include <vexocore/file.h>

#include <cstdio>
#include <cstring>

namespace {

// A line format from the command line reaches printf: it must hold exactly
// two plain %s and no other conversion ("%%" is a percent sign).
bool format_is_safe(const char *format) {
    int strings = 0;
    for (const char *p = format; *p; ++p) {
        if (*p != '%')
            continue;
        if (p[1] == '%') {
            ++p;
            continue;
        }
        if (p[1] != 's')
            return false;
        ++strings;
        ++p;
    }
    return strings == 2;
}

const char kUsage[] =
    "usage: vexocore set FILE KEY VALUE [--format FMT | --quoted] [--lock NAME]... "
    "[--timeout S]";

int main_set(int argc, char **argv) {
    const char *pos[3] = {};
    const char *format = nullptr;
    vexocli::LockOptions locks;
    int status = vexocli::parse_args(
        argc, argv, pos, 3, kUsage,
        "Sets KEY to VALUE, replacing its line or appending one.  FMT is the line\n"
        "format, two %s for key and value (default \"%s=%s\\n\"); --quoted writes\n"
        "KEY=\"VALUE\".  --lock takes the named lock (vexoinfo, pw, ...) around the\n"
        "write, waiting at most S seconds when --timeout is given.\n",
        [&](int &i) {
            if (!std::strcmp(argv[i], "--quoted")) {
                format = "%s=\"%s\"\n";
                return int{vexocli::kOptionTaken};
            }
            if (!std::strcmp(argv[i], "--format") && i + 1 < argc) {
                format = argv[++i];
                if (!format_is_safe(format))
                    return vexocli::usage_error(
                        "--format needs exactly two %s and no other conversion");
                return int{vexocli::kOptionTaken};
            }
            return locks.option(argc, argv, i);
        });
    if (status >= 0)
        return status;
    if (!locks.take())
        return vexocli::kExitFailed;
    int r = VLIBCFileSetKeyValue(pos[0], pos[1], pos[2], format);
    status = r == 1 ? vexocli::kExitOk : vexocli::fail(pos[0]);
    locks.release();
    return status;
}

const vexocli::Command
    cmd("set",
        "set FILE KEY VALUE [--format FMT | --quoted] [--lock NAME]... [--timeout S]"
        "  set a key",
        &main_set);

} // namespace
