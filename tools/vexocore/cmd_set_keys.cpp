// vexocore set-keys FILE KEY=VALUE... [--rm KEY]...: one rewrite for many keys.
#include "command.hpp"
#include "kv_rules.hpp"
#include "kv_write.hpp"
#include "locks.hpp"

#include <vexocore/file.h>
#include <vexocore/hash.h>

#include <cstring>
#include <string>

namespace {

// The two hashes of a run, freed on every way out.
struct Hashes {
    // The library takes the keys to set and the keys to remove as two tables, and both are handed
    // over in a single call. Either allocation can fail, so run tests both pointers before use.
    // The setters get the address of a pointer and may change it.
    SzHash *set = VLIBCSzHashAlloc(0);
    SzHash *remove = VLIBCSzHashAlloc(0);
    ~Hashes() {
        VLIBCSzHashFree(set);
        VLIBCSzHashFree(remove);
    }
};

int run(vexocli::Call &call) {
    const char *file = call.args[0];
    const std::vector<const char *> removes = call.values("rm");
    if (call.args.size() < 2 && removes.empty())
        return call.usage_error("give a KEY=VALUE or a --rm KEY");
    Hashes h;
    if (!h.set || !h.remove)
        return vexocli::report_failure(file, "out of memory");
    // One format for every line: a value that would not read back plainly
    // carries its own quotes.
    const bool quoted = call.has("quoted");
    for (std::size_t i = 1; i < call.args.size(); ++i) {
        const char *arg = call.args[i];
        const char *eq = std::strchr(arg, '=');
        if (!eq)
            return call.usage_error(std::string("'") + arg + "' is not KEY=VALUE");
        const std::string key(arg, eq);
        std::string value(eq + 1);
        if (const char *why = vexocli::key_refusal(key))
            return call.error(std::string("set-keys: ") + why);
        if (const char *why = vexocli::value_refusal(value))
            return call.error(std::string("set-keys: ") + why);
        if (!quoted && vexocli::needs_quotes(value)) {
            value.insert(value.begin(), '"');
            value.push_back('"');
        }
        if (VLIBCSzHashSetValue(&h.set, key.c_str(), value.c_str()) < 0)
            return vexocli::report_failure(file, "out of memory");
    }
    for (const char *key : removes) {
        if (const char *why = vexocli::key_refusal(key))
            return call.error(std::string("set-keys: ") + why);
        if (VLIBCSzHashSetValue(&h.remove, key, "") < 0)
            return vexocli::report_failure(file, "out of memory");
    }
    std::string path;
    if (int status = vexocli::target_path(call, file, &path); status >= 0)
        return status;
    const bool crlf = vexocli::uses_crlf(path.c_str(), "");
    const char *format =
        quoted ? (crlf ? "%s=\"%s\"\r\n" : "%s=\"%s\"\n") : (crlf ? "%s=%s\r\n" : "%s=%s\n");

    vexocli::LockRequest locks;

    if (int status = locks.take_asked(call); status != vexocli::kExitOk)

        return status;
    int status = vexocli::kExitOk;
    if (VLIBCFileSetKeys(path.c_str(), h.set, h.remove, format) < 0) {
        status = vexocli::report_failure(file, vexocli::failed_step(path, true));
    } else if (VLIBCSzHashGetLength(h.remove) > 0) {
        // The keys that had no line stay in the hash: as "rm", a negative
        // answer, the rest of the change made.
        status = vexocli::kExitNo;
        for (const char *key : removes)
            if (call.verbose() && VLIBCSzHashGetValue(h.remove, key)) {
                vexocli::message(std::string(file) + ": no key '" + key + "'");
                VLIBCSzHashRemoveKey(h.remove, key); // said once
            }
    }
    locks.release();
    return status;
}

const vexocli::Command cmd({
    .name = "set-keys",
    .usage = {"[OPTION]... FILE KEY=VALUE... [--rm KEY]..."},
    .summary = "Set and remove keys of the key-value file FILE in one rewrite",
    .help = "The first line of each KEY is replaced by KEY=VALUE, the first line of\n"
            "each --rm KEY is dropped, keys without a line are added at the end, and\n"
            "every other line stays byte for byte.  FILE is replaced whole through a\n"
            "temporary copy, as by \"vexocore set\" (see there for links); a missing\n"
            "FILE is created with mode 0644.  A later line of a key stays as it is.\n"
            "KEY and VALUE follow the rules of \"vexocore set\": whatever set-keys\n"
            "accepts, \"vexocore get FILE KEY\" prints back byte for byte.  A file\n"
            "whose first line ends in CR LF gets CR LF lines.\n"
            "\n"
            "A --rm KEY that has no line answers 1, as \"vexocore rm\" does: the rest\n"
            "of the change is still written (-v names the keys).\n"
            "\n"
            "exit status: 0 written; 1 a --rm KEY was not there (said with -v), or a\n"
            "lock held elsewhere; 2 refused, failed or a usage error.\n",
    .options = {{"rm", 0, "KEY", "remove the first line of KEY; repeatable"},
                {"quoted", 0, nullptr, "always write KEY=\"VALUE\""},
                vexocli::kOptLock,
                vexocli::kOptWait,
                vexocli::kOptNonblock,
                vexocli::kOptFollow,
                vexocli::kOptVerbose},
    .min_args = 1,
    .max_args = -1,
    .arg_complete = {vexocli::Complete::kFile, vexocli::Complete::kNothing},
    .run = run,
});

} // namespace
