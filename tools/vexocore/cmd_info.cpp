// vexocore info: read and change the system settings the way the library's
// own callers do.
#include "command.hpp"

#include <vexocore/conf.h>
#include <vexocore/file.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char *kInfoFile = "/etc/vexoinfo.conf";
constexpr const char *kDefaultsFile = "/etc.defaults/vexoinfo.conf";

constexpr const char *kUsage = "usage: vexocore info get KEY | default KEY | set KEY VALUE | "
                               "rm KEY | support KEY";

int print_value(const char *file, const char *key) {
    int need = VLIBCFileGetKeyValue(file, key, nullptr, 0, 0);
    if (need == 0)
        return vexocli::kExitNo;
    if (need > 0) {
        std::string value(static_cast<std::size_t>(need), '\0');
        need = VLIBCFileGetKeyValue(file, key, value.data(), need, 0);
        if (need > 0) {
            std::printf("%s\n", value.c_str());
            return vexocli::kExitOk;
        }
        if (need == 0)
            return vexocli::kExitNo;
    }
    return vexocli::fail(std::string("read ") + key + " from " + file);
}

// The capability keys that have an accessor of their own answer as that
// accessor does (each has its own idea of what counts as yes); any other key
// answers as the plain yes/no reader.
int support(const char *key) {
    static const struct {
        const char *key;
        int (*answer)(void);
    } accessors[] = {
        {"supportraid", VLIBCSupportRAID},   {"supportraidgroup", VLIBCSupportRAIDGroup},
        {"supportuart2", VLIBCSupportUart2}, {"supportsas", VLIBCSupportSAS},
        {"duoport", VLIBCIsDuoport},
    };
    for (const auto &a : accessors)
        if (!std::strcmp(key, a.key))
            return a.answer();
    return VLIBCSupportGet(key);
}

int main_info(int argc, char **argv) {
    if (argc >= 2 && vexocli::is_help(argv[1])) {
        std::printf("%s\n", kUsage);
        return vexocli::kExitOk;
    }
    if (argc < 3)
        return vexocli::usage_error(kUsage);
    const std::string op = argv[1];
    const char *key = argv[2];
    if (op == "set" && argc == 4) {
        if (VLIBCINFOSetKeyValue(key, argv[3]) < 0)
            return vexocli::fail(std::string("set ") + key);
        return vexocli::kExitOk;
    }
    if (argc != 3)
        return vexocli::usage_error(kUsage);
    if (op == "get")
        return print_value(kInfoFile, key);
    if (op == "default")
        return print_value(kDefaultsFile, key);
    if (op == "rm") {
        if (VLIBCINFORemoveKey(key) < 0)
            return vexocli::fail(std::string("rm ") + key);
        return vexocli::kExitOk;
    }
    if (op == "support")
        return support(key) ? vexocli::kExitOk : vexocli::kExitNo;
    return vexocli::usage_error(kUsage);
}

const vexocli::Command cmd("info",
                           "info get KEY | default KEY | set KEY VALUE | rm KEY | support KEY  "
                           "system settings",
                           &main_info);

} // namespace
