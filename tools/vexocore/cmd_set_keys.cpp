// vexocore set-keys FILE KEY=VALUE... [--rm KEY...]: one rewrite for many keys.
#include "command.hpp"
#include "lock_names.hpp"

#include <vexocore/file.h>
#include <vexocore/hash.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kUsage[] = "usage: vexocore set-keys FILE KEY=VALUE... [--rm KEY...] [--quoted] "
                      "[--lock NAME]... [--timeout S]";

// The two hashes of a run, freed on every way out.
struct Hashes {
    SzHash *set = VLIBCSzHashAlloc(0);
    SzHash *remove = VLIBCSzHashAlloc(0);
    ~Hashes() {
        VLIBCSzHashFree(set);
        VLIBCSzHashFree(remove);
    }
};

int main_set_keys(int argc, char **argv) {
    const char *pos[1] = {};
    std::vector<const char *> sets, removes;
    bool removing = false;
    const char *format = nullptr;
    vexocli::LockOptions locks;
    int status = vexocli::parse_args(
        argc, argv, pos, 1, kUsage,
        "Sets each KEY to its VALUE and removes the lines of each KEY after --rm,\n"
        "in one rewrite of FILE (created when missing): the first line of a key is\n"
        "replaced or dropped, keys without a line are appended.  --quoted writes\n"
        "KEY=\"VALUE\".  --lock takes the named lock around the write.\n",
        [&](int &i) {
            if (!std::strcmp(argv[i], "--rm")) {
                removing = true;
                return int{vexocli::kOptionTaken};
            }
            if (!std::strcmp(argv[i], "--quoted")) {
                format = "%s=\"%s\"\n";
                return int{vexocli::kOptionTaken};
            }
            if (argv[i][0] == '-')
                return locks.option(argc, argv, i);
            if (!pos[0])
                return int{vexocli::kNotAnOption};
            if (!removing && !std::strchr(argv[i], '='))
                return vexocli::usage_error(std::string("set-keys: '") + argv[i] +
                                            "' is not KEY=VALUE");
            (removing ? removes : sets).push_back(argv[i]);
            return int{vexocli::kOptionTaken};
        });
    if (status >= 0)
        return status;
    if (sets.empty() && removes.empty())
        return vexocli::usage_error(kUsage);
    Hashes h;
    if (!h.set || !h.remove)
        return vexocli::fail(pos[0]);
    for (const char *arg : sets) {
        std::string key(arg, std::strchr(arg, '='));
        if (VLIBCSzHashSetValue(&h.set, key.c_str(), std::strchr(arg, '=') + 1) < 0)
            return vexocli::fail(pos[0]);
    }
    for (const char *key : removes)
        if (VLIBCSzHashSetValue(&h.remove, key, "") < 0)
            return vexocli::fail(pos[0]);
    if (!locks.take())
        return vexocli::kExitFailed;
    int r = VLIBCFileSetKeys(pos[0], h.set, h.remove, format);
    status = r >= 0 ? vexocli::kExitOk : vexocli::fail(pos[0]);
    locks.release();
    return status;
}

const vexocli::Command cmd("set-keys",
                           "set-keys FILE KEY=VALUE... [--rm KEY...] [--quoted] [--lock NAME]... "
                           "[--timeout S]  set and remove keys in one rewrite",
                           &main_set_keys);

} // namespace
