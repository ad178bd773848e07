// vexocore get-keys FILE [KEY...]: prints pairs of a key-value file.
#include "command.hpp"

#include <vexocore/error.h>
#include <vexocore/file.h>
#include <vexocore/hash.h>
#include <vexocore/list.h>
#include <vexocore/string.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

const char kUsage[] = "usage: vexocore get-keys FILE [KEY...]";

// The keys of FILE in the order of their first lines, by the rule the reader
// uses (comment lines skipped, the first non-empty '='-piece trimmed and
// unquoted).
std::vector<std::string> key_order(const char *file) {
    std::vector<std::string> keys;
    std::FILE *fp = std::fopen(file, "r");
    if (!fp)
        return keys;
    char *line = nullptr;
    size_t cap = 0;
    while (getline(&line, &cap, fp) >= 0) {
        if (line[0] == '#' || line[0] == ';')
            continue;
        char *cursor = line;
        char *key = VLIBCStrTokIndex(&cursor, "=");
        if (key && cursor) {
            VLIBCStrTrimSpace(key, nullptr);
            keys.emplace_back(key);
        }
    }
    std::free(line);
    std::fclose(fp);
    return keys;
}

// The containers of a run, freed on every way out.
struct Owned {
    SzHash *pairs = VLIBCSzHashAlloc(0);
    SzList *want = VLIBCSzListAlloc(0);
    ~Owned() {
        VLIBCSzHashFree(pairs);
        VLIBCSzListFree(want);
    }
};

int main_get_keys(int argc, char **argv) {
    const char *pos[1] = {};
    std::vector<const char *> wanted;
    int status = vexocli::parse_args(
        argc, argv, pos, 1, kUsage,
        "Prints the pairs of the key-value file FILE, or only those of the KEYs,\n"
        "one KEY=VALUE line each, in the order of the keys' first lines.  Without\n"
        "KEYs the last line of a key gives its value; with them the first one.\n"
        "Exits 1 when a KEY has no line.\n",
        [&](int &i) {
            if (pos[0] == nullptr || argv[i][0] == '-')
                return int{vexocli::kNotAnOption};
            wanted.push_back(argv[i]);
            return int{vexocli::kOptionTaken};
        });
    if (status >= 0)
        return status;
    Owned o;
    if (!o.pairs || !o.want)
        return vexocli::fail(pos[0]);
    for (const char *k : wanted)
        VLIBCSzListPush(&o.want, k);
    int r = VLIBCFileGetKeys(pos[0], wanted.empty() ? nullptr : o.want, &o.pairs, "=");
    if (r < 0)
        return vexocli::fail(pos[0]);
    std::string out;
    std::set<std::string> printed;
    for (const std::string &key : key_order(pos[0])) {
        if (const char *value = VLIBCSzHashRemoveKey(o.pairs, key.c_str())) {
            out += key + "=" + value + "\n";
            printed.insert(key);
        }
    }
    status = vexocli::kExitOk;
    for (const char *k : wanted)
        if (!printed.count(k)) {
            std::fprintf(stderr, "vexocore: %s: no key '%s'\n", pos[0], k);
            status = vexocli::kExitNo;
        }
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
        return vexocli::usage_error("get-keys: cannot write to standard output");
    return status;
}

const vexocli::Command cmd("get-keys", "get-keys FILE [KEY...]  print pairs of a key-value file",
                           &main_get_keys);

} // namespace
