#include "command.hpp"

#include <vexocore/error.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace vexocli {
namespace {

std::map<std::string_view, const Command *> &table() {
    static std::map<std::string_view, const Command *> commands;
    return commands;
}

int print_help(std::FILE *out) {
    std::fputs("usage: vexocore COMMAND [ARG...]\n"
               "       vexocore COMMAND --help\n\ncommands:\n",
               out);
    for (const auto &[name, cmd] : table())
        std::fprintf(out, "  %s\n", cmd->synopsis);
    return out == stdout ? kExitOk : kExitFailed;
}

} // namespace

Command::Command(const char *name_, const char *synopsis_, Main main_)
    : name(name_), synopsis(synopsis_), main(main_) {
    table()[name] = this;
}

int fail(std::string_view what) {
    int code = VLIBCErrGet();
    const char *name = "";
    if ((code & 0xFF) == 0 && code >= 0 && (code >> 8) < errNum)
        name = rgszErrMsg[code >> 8];
    std::fprintf(stderr, "vexocore: %.*s: %s (0x%04X)\n", static_cast<int>(what.size()),
                 what.data(), *name ? name : "unnamed error", static_cast<unsigned>(code));
    return kExitFailed;
}

int usage_error(std::string_view message) {
    std::fprintf(stderr, "vexocore: %.*s\n", static_cast<int>(message.size()), message.data());
    return kExitFailed;
}

bool is_help(const char *arg) {
    return !std::strcmp(arg, "-h") || !std::strcmp(arg, "--help");
}

int parse_args(int argc, char **argv, const char **pos, int want, const char *usage,
               const char *help, const std::function<int(int &i)> &option) {
    int npos = 0;
    bool options = true; // until "--": what follows is taken as given
    for (int i = 1; i < argc; ++i) {
        if (options && !std::strcmp(argv[i], "--")) {
            options = false;
            continue;
        }
        if (options && is_help(argv[i])) {
            std::printf("%s\n%s", usage, help);
            return kExitOk;
        }
        if (options) {
            int r = option(i);
            if (r == kOptionTaken)
                continue;
            if (r != kNotAnOption)
                return r;
        }
        if (npos == want)
            return usage_error(usage);
        pos[npos++] = argv[i];
    }
    return npos == want ? -1 : usage_error(usage);
}

} // namespace vexocli

int main(int argc, char **argv) {
    using namespace vexocli;
    if (argc < 2)
        return print_help(stderr);
    if (is_help(argv[1]))
        return print_help(stdout);
    auto it = table().find(argv[1]);
    if (it == table().end())
        return usage_error(std::string("unknown command '") + argv[1] + "' (see vexocore --help)");
    return it->second->main(argc - 1, argv + 1);
}
