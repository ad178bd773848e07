// vexocore get-keys FILE [KEY...]: prints pairs of a key-value file.
#include "command.hpp"
#include "internal/read_open.hpp"
#include "kv_rules.hpp"
#include "kv_write.hpp"

#include <vexocore/file.h>
#include <vexocore/hash.h>
#include <vexocore/list.h>
#include <vexocore/string.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// The keys of FILE in the order of their first lines, by the rule the reader
// uses (comment lines skipped, the first non-empty '='-piece trimmed and
// unquoted).
std::vector<std::string> key_order(const char *file) {
    std::vector<std::string> keys;
    vlibc::UniqueFd fd = vlibc::open_for_reading(file);
    // If fdopen fails, fd still owns the descriptor and closes it on return. Once it succeeds the
    // stream owns it, hence the release() below, without which it would be closed twice.
    std::FILE *fp = fd ? ::fdopen(fd.get(), "r") : nullptr;
    if (!fp)
        return keys;
    fd.release();
    char *line = nullptr;
    size_t cap = 0;
    // getline reuses and enlarges one buffer for all lines, so it is freed once, after the loop.
    while (getline(&line, &cap, fp) >= 0) {
        if (line[0] == '#' || line[0] == ';')
            continue;
        char *cursor = line;
        char *key = VLIBCStrTokIndex(&cursor, "=");
        if (key && cursor) {
            VLIBCStrTrimSpace(key, nullptr);
            // key points into line, which the next getline overwrites, so the text is copied here.
            // A repeated key is added again for each of its lines; run copes with that.
            keys.emplace_back(key);
        }
    }
    std::free(line);
    std::fclose(fp);
    return keys;
}

// The containers of a run, freed on every way out.
struct Owned {
    // run passes the addresses of both fields to the library calls that fill them, so the
    // destructor frees whatever the fields hold at the end. An Owned must not be copied, or both
    // copies would free the same containers.
    SzHash *pairs = VLIBCSzHashAlloc(0);
    SzList *want = VLIBCSzListAlloc(0);
    ~Owned() {
        VLIBCSzHashFree(pairs);
        VLIBCSzListFree(want);
    }
};

int run(vexocli::Call &call) {
    const char *file = call.args[0];
    const std::vector<const char *> wanted(call.args.begin() + 1, call.args.end());
    std::string path;
    // A status of 0 or more is final; a negative one means go on.
    if (int status = vexocli::target_path(call, file, &path); status >= 0)
        return status;
    Owned o;
    if (!o.pairs || !o.want)
        return vexocli::report_failure(file, "out of memory");
    for (const char *k : wanted)
        if (VLIBCSzListPush(&o.want, k) < 0)
            return vexocli::report_failure(file, "out of memory");
    // A null list asks for all pairs. The choice also decides which line of a repeated key counts:
    // for a=1 followed by a=2, the help promises 2 without KEYs and 1 when a is asked for.
    if (VLIBCFileGetKeys(file, wanted.empty() ? nullptr : o.want, &o.pairs, "=") < 0)
        return vexocli::report_failure(file, vexocli::failed_step(file, false));
    std::string out;
    std::set<std::string> printed;
    for (const std::string &key : key_order(file)) {
        // Taking the pair out of the hash prints each key once, at the place of its first line.
        // With lines b=1, a=2, b=3 and no KEYs, key_order gives b, a, b: the output is b=3, a=2,
        // and the second b finds nothing. Keys that were not asked for are not in the hash and are
        // passed over.
        if (const char *value = VLIBCSzHashRemoveKey(o.pairs, key.c_str())) {
            out += key + "=" + value + "\n";
            printed.insert(key);
        }
    }
    int status = vexocli::kExitOk;
    // The loop above has taken the found pairs out of the hash, so printed is what tells a missing
    // KEY. The others are still written, with status 1.
    for (const char *k : wanted)
        if (!printed.count(k)) {
            if (call.verbose())
                vexocli::message(std::string(file) + ": no key '" + k + "'");
            status = vexocli::kExitNo;
        }
    // Output is buffered, so a full disk may only show at the flush. A write error takes
    // precedence over a missing KEY.
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
        return call.error(std::string("standard output: ") + std::strerror(errno));
    return status;
}

const vexocli::Command cmd({
    .name = "get-keys",
    .usage = {"[-v] FILE [KEY]..."},
    .summary = "Print the pairs of the key-value file FILE, or those of the KEYs",
    .help = "One KEY=VALUE line per key, in the order of the keys' first lines.\n"
            "Without KEYs the last line of a key gives its value; with them the\n"
            "first one.  Values are printed as the readers see them: blanks around\n"
            "them and one pair of enclosing double quotes dropped.\n"
            "\n"
            "exit status: 0 printed; 1 a KEY has no line (the others are printed;\n"
            "said with -v); 2 FILE cannot be read, or a usage error.\n",
    .options = {vexocli::kOptVerbose},
    .min_args = 1,
    .max_args = -1,
    .arg_complete = {vexocli::Complete::kFile, vexocli::Complete::kKey},
    .run = run,
});

} // namespace
