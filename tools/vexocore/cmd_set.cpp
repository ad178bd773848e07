#include "command.hpp"
#include "lock_names.hpp"

#include <vexocore/file.h>

#include <cstdio>
#include <cstring>
#include <string>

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

int main_set(int argc, char **argv) {
    const char *pos[3] = {};
    int npos = 0;
    const char *format = nullptr;
    vexocli::LockOptions locks;
    for (int i = 1; i < argc; ++i) {
        int status = 0;
        if (vexocli::is_help(argv[i])) {
            std::puts(
                "usage: vexocore set FILE KEY VALUE [--format FMT | --quoted] [--lock NAME]... "
                "[--timeout S]\n"
                "Sets KEY to VALUE, replacing its line or appending one.  FMT is the line\n"
                "format, two %s for key and value (default \"%s=%s\\n\"); --quoted writes\n"
                "KEY=\"VALUE\".  --lock takes the named lock (vexoinfo, pw, ...) around the\n"
                "write, waiting at most S seconds when --timeout is given.");
            return vexocli::kExitOk;
        }
        if (locks.parse(argc, argv, &i, &status)) {
            if (status)
                return status;
        } else if (!std::strcmp(argv[i], "--quoted")) {
            format = "%s=\"%s\"\n";
        } else if (!std::strcmp(argv[i], "--format") && i + 1 < argc) {
            format = argv[++i];
            if (!format_is_safe(format))
                return vexocli::usage_error(
                    "--format needs exactly two %s and no other conversion");
        } else if (npos < 3) {
            pos[npos++] = argv[i];
        } else {
            return vexocli::usage_error(
                "usage: vexocore set FILE KEY VALUE [--format FMT | --quoted] "
                "[--lock NAME]... [--timeout S]");
        }
    }
    if (npos != 3)
        return vexocli::usage_error("set needs FILE KEY VALUE");
    if (!locks.take())
        return vexocli::kExitFailed;
    int r = VLIBCFileSetKeyValue(pos[0], pos[1], pos[2], format);
    int status = r == 1 ? vexocli::kExitOk : vexocli::fail("set");
    locks.release();
    return status;
}

const vexocli::Command
    cmd("set",
        "set FILE KEY VALUE [--format FMT | --quoted] [--lock NAME]... [--timeout S]"
        "  set a key",
        &main_set);

} // namespace
