// vexocore section get|set|rm FILE SECTION ...: one section of a section file.
#include "command.hpp"
#include "lock_names.hpp"

#include <vexocore/error.h>
#include <vexocore/file.h>
#include <vexocore/hash.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kUsage[] = "usage: vexocore section get FILE SECTION [KEY]\n"
                      "       vexocore section set FILE SECTION KEY=VALUE... [--lock NAME]... "
                      "[--timeout S]\n"
                      "       vexocore section rm FILE SECTION [KEY] [--lock NAME]... "
                      "[--timeout S]";

const char kHelp[] = "get prints the pairs of SECTION (KEY=VALUE lines), or the value of KEY;\n"
                     "exits 1 when there is none.  set gives each KEY its VALUE in SECTION,\n"
                     "adding the section at the end of FILE (created when missing) when it is\n"
                     "not there; the section is rewritten with its pairs in hash order.  rm\n"
                     "removes SECTION, or only KEY from it; exits 1 when it is not there.\n"
                     "--lock takes the named lock around set and rm.\n";

struct Hash {
    SzHash *h = VLIBCSzHashAlloc(0);
    ~Hash() { VLIBCSzHashFree(h); }
};

int no(const char *file, const char *what, const char *name) {
    std::fprintf(stderr, "vexocore: %s: no %s '%s'\n", file, what, name);
    return vexocli::kExitNo;
}

int get(const char *file, const char *section, const std::vector<const char *> &rest) {
    if (rest.size() > 1)
        return vexocli::usage_error(kUsage);
    Hash pairs;
    if (!pairs.h || VLIBCFileGetSection(file, section, &pairs.h) < 0)
        return vexocli::fail(file);
    std::string out;
    if (rest.empty()) {
        if (VLIBCSzHashGetLength(pairs.h) < 1)
            return no(file, "pairs in section", section);
        for (int i = 0; i < pairs.h->nBucket; ++i)
            if (pairs.h->rgBucket[i].pszKey)
                out += std::string(pairs.h->rgBucket[i].pszKey) + "=" +
                       pairs.h->rgBucket[i].pszValue + "\n";
    } else {
        const char *value = VLIBCSzHashGetValue(pairs.h, rest[0]);
        if (!value)
            return no(file, "key", rest[0]);
        out = std::string(value) + "\n";
    }
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
        return vexocli::usage_error("section: cannot write to standard output");
    return vexocli::kExitOk;
}

int set(const char *file, const char *section, const std::vector<const char *> &rest) {
    if (rest.empty())
        return vexocli::usage_error(kUsage);
    Hash given;
    for (const char *arg : rest) {
        const char *eq = std::strchr(arg, '=');
        if (!eq)
            return vexocli::usage_error(std::string("section set: '") + arg + "' is not KEY=VALUE");
        if (VLIBCSzHashSetValue(&given.h, std::string(arg, eq).c_str(), eq + 1) < 0)
            return vexocli::fail(file);
    }
    int r = VLIBCFileAddSection(file, section, given.h, nullptr);
    if (r != 0)
        return r > 0 ? vexocli::kExitOk : vexocli::fail(file);
    // The section is there: its pairs with the new ones.
    Hash pairs;
    if (VLIBCFileGetSection(file, section, &pairs.h) < 0)
        return vexocli::fail(file);
    for (int i = 0; i < given.h->nBucket; ++i)
        if (given.h->rgBucket[i].pszKey &&
            VLIBCSzHashSetValue(&pairs.h, given.h->rgBucket[i].pszKey,
                                given.h->rgBucket[i].pszValue) < 0)
            return vexocli::fail(file);
    return VLIBCFileSetSection(file, section, nullptr, pairs.h, nullptr) == 1 ? vexocli::kExitOk
                                                                              : vexocli::fail(file);
}

int rm(const char *file, const char *section, const std::vector<const char *> &rest) {
    if (rest.size() > 1)
        return vexocli::usage_error(kUsage);
    if (rest.empty()) {
        int r = VLIBCFileRemoveSection(file, section);
        if (r == 0)
            return no(file, "section", section);
        return r > 0 ? vexocli::kExitOk : vexocli::fail(file);
    }
    Hash pairs;
    if (VLIBCFileGetSection(file, section, &pairs.h) < 0)
        return vexocli::fail(file);
    if (!VLIBCSzHashRemoveKey(pairs.h, rest[0]))
        return no(file, "key", rest[0]);
    return VLIBCFileSetSection(file, section, nullptr, pairs.h, nullptr) == 1 ? vexocli::kExitOk
                                                                              : vexocli::fail(file);
}

int main_section(int argc, char **argv) {
    const char *pos[3] = {};
    std::vector<const char *> rest;
    vexocli::LockOptions locks;
    int status = vexocli::parse_args(argc, argv, pos, 3, kUsage, kHelp, [&](int &i) {
        if (argv[i][0] == '-')
            return locks.option(argc, argv, i);
        if (!pos[2])
            return int{vexocli::kNotAnOption};
        rest.push_back(argv[i]);
        return int{vexocli::kOptionTaken};
    });
    if (status >= 0)
        return status;
    int (*action)(const char *, const char *, const std::vector<const char *> &) =
        !std::strcmp(pos[0], "get")   ? get
        : !std::strcmp(pos[0], "set") ? set
        : !std::strcmp(pos[0], "rm")  ? rm
                                      : nullptr;
    if (!action)
        return vexocli::usage_error(kUsage);
    if (action != get && !locks.take())
        return vexocli::kExitFailed;
    status = action(pos[1], pos[2], rest);
    if (action != get)
        locks.release();
    return status;
}

const vexocli::Command cmd("section",
                           "section get|set|rm FILE SECTION ...  read or change one section",
                           &main_section);

} // namespace
