// vexocore section get|set|rm FILE SECTION ...: one section of a section file.
#include "command.hpp"
#include "kv_rules.hpp"
#include "kv_write.hpp"
#include "locks.hpp"

#include <vexocore/file.h>
#include <vexocore/hash.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Owns one library hash for the length of a scope. The setters and readers are given the address
// of h and may put another pointer there, so the destructor frees whatever h holds at the end.
// Users test h for null before use, and a Hash must not be copied, as both copies would free the
// same table.
struct Hash {
    SzHash *h = VLIBCSzHashAlloc(0);
    ~Hash() { VLIBCSzHashFree(h); }
};

// The quiet "not there" result: exit status 1, with the reason told only under -v.
int no(const vexocli::Call &call, const std::string &why) {
    if (call.verbose())
        vexocli::message(why);
    return vexocli::kExitNo;
}

// Why a section name cannot be written as a header that reads back.
const char *section_refusal(std::string_view name) {
    // A header is one line, so a break in the name would cut it in two and leave the rest as a
    // line of its own.
    if (name.find_first_of("\r\n") != std::string_view::npos)
        return "a section name cannot hold a line break (CR or LF)";
    return nullptr;
}

// Why key cannot be written into a section: the rules of "set", and a line
// that begins with '[' would end the section.
const char *section_key_refusal(std::string_view key) {
    // The general rules run first because they turn away an empty key, which leaves key[0] below a
    // character to look at.
    if (const char *why = vexocli::key_refusal(key))
        return why;
    if (key[0] == '[')
        return "a key cannot start with '[' in a section file";
    return nullptr;
}

int print(const vexocli::Call &call, const std::string &out) {
    // The flush is part of the test because a full disk or closed pipe may show up only when the
    // buffered bytes are really written.
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
        return call.error(std::string("standard output: ") + std::strerror(errno));
    return vexocli::kExitOk;
}

int run_get(vexocli::Call &call) {
    const char *file = call.args[0], *section = call.args[1];
    std::string path;
    if (int status = vexocli::target_path(call, file, &path); status >= 0)
        return status;
    Hash pairs;
    if (!pairs.h || VLIBCFileGetSection(file, section, &pairs.h) < 0)
        return vexocli::report_failure(file, vexocli::failed_step(file, false));
    // With a third argument only that key's value is printed, bare and on one line.
    if (call.args.size() == 3) {
        const char *key = call.args[2];
        const char *value = VLIBCSzHashGetValue(pairs.h, key);
        if (!value)
            return no(call,
                      std::string(file) + ": no key '" + key + "' in section '" + section + "'");
        return print(call, std::string(value) + "\n");
    }
    // A missing section and one without pairs both end up here, so the message says only that
    // there are no pairs.
    if (VLIBCSzHashGetLength(pairs.h) < 1)
        return no(call, std::string(file) + ": no pairs in section '" + section + "'");
    std::string out;
    // The output follows the bucket order of the table, not the order of the lines in FILE.
    for (int i = 0; i < pairs.h->nBucket; ++i)
        if (pairs.h->rgBucket[i].pszKey)
            out += std::string(pairs.h->rgBucket[i].pszKey) + "=" + pairs.h->rgBucket[i].pszValue +
                   "\n";
    return print(call, out);
}

// What set and rm share: the target, the locks, the change.
int change(vexocli::Call &call, int (*edit)(vexocli::Call &, const char *path)) {
    // The edit function gets the path that target_path settled on, while messages go on naming
    // FILE as the user typed it. The section name is checked before any lock is taken.
    const char *file = call.args[0];
    if (const char *why = section_refusal(call.args[1]))
        return call.error(std::string(call.entry().name) + ": " + why);
    std::string path;
    if (int status = vexocli::target_path(call, file, &path); status >= 0)
        return status;
    vexocli::LockRequest locks;
    if (int status = locks.take_asked(call); status != vexocli::kExitOk)
        return status;
    // The edit reads the section and writes it back, and both steps have to fall under the same
    // lock; otherwise a change made by another process in between would be lost.
    int status = edit(call, path.c_str());
    locks.release();
    return status;
}

// A missing FILE is one that cannot be opened (rm creates none).
int failed(const vexocli::Call &call, const char *path) {
    const bool rewrites = ::access(path, F_OK) == 0;
    return vexocli::report_failure(call.args[0], vexocli::failed_step(path, rewrites));
}

int edit_set(vexocli::Call &call, const char *path) {
    const char *section = call.args[1];
    std::vector<std::pair<std::string, const char *>> pairs;
    for (std::size_t i = 2; i < call.args.size(); ++i) {
        const char *arg = call.args[i];
        const char *eq = std::strchr(arg, '=');
        if (!eq)
            return call.usage_error(std::string("'") + arg + "' is not KEY=VALUE");
        std::string key(arg, eq);
        if (const char *why = section_key_refusal(key))
            return call.error(std::string("section set: ") + why);
        if (const char *why = vexocli::value_refusal(eq + 1))
            return call.error(std::string("section set: ") + why);
        pairs.emplace_back(std::move(key), eq + 1);
    }
    // Every pair has passed the rules above before the first is written.
    // One rewrite per pair, in the order given: each changes its own line,
    // so a rewrite that fails after the first leaves the earlier ones set.
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const std::string &key = pairs[i].first;
        if (VLIBCFileSetSectionKey(path, section, key.c_str(), pairs[i].second) == 1)
            continue;
        std::string step = vexocli::failed_step(path, true);
        if (i > 0)
            step += " (setting " + key + "; the pairs before it are set)";
        return vexocli::report_failure(call.args[0], step);
    }
    return vexocli::kExitOk;
}

int edit_rm(vexocli::Call &call, const char *path) {
    const char *file = call.args[0], *section = call.args[1];
    if (call.args.size() == 2) {
        int r = VLIBCFileRemoveSection(path, section);
        if (r == 0)
            return no(call, std::string(file) + ": no section '" + section + "'");
        return r > 0 ? vexocli::kExitOk : failed(call, path);
    }
    const char *key = call.args[2];
    if (const char *why = section_key_refusal(key))
        return call.error(std::string("section rm: ") + why);
    const int r = VLIBCFileRemoveSectionKey(path, section, key);
    if (r == 0)
        return no(call, std::string(file) + ": no key '" + key + "' in section '" + section + "'");
    return r > 0 ? vexocli::kExitOk : failed(call, path);
}

// A command's run function takes only the call, so this wrapper and run_rm each bind their own
// edit function to the shared change.
int run_set(vexocli::Call &call) {
    return change(call, edit_set);
}

int run_rm(vexocli::Call &call) {
    return change(call, edit_rm);
}

using vexocli::Complete;

// This command only reads, so it offers none of the lock options that set and rm have.
const vexocli::Command get_cmd({
    .name = "section get",
    .usage = {"[-v] FILE SECTION [KEY]"},
    .summary = "Print the pairs of SECTION of the section file FILE, or the value of KEY",
    .help = "Pairs are printed KEY=VALUE, one a line, in hash order; the first\n"
            "section of the name counts.  Values are printed as the readers see\n"
            "them: blanks around them and one pair of enclosing double quotes\n"
            "dropped.\n"
            "\n"
            "exit status: 0 printed; 1 no such section, no pairs in it, or no KEY\n"
            "(said with -v); 2 FILE cannot be read, or a usage error.\n",
    .options = {vexocli::kOptVerbose},
    .min_args = 2,
    .max_args = 3,
    .arg_complete = {Complete::kFile, Complete::kNothing},
    .run = run_get,
});

const vexocli::Command set_cmd({
    .name = "section set",
    .usage = {"[OPTION]... FILE SECTION KEY=VALUE..."},
    .summary = "Give each KEY its VALUE in SECTION of the section file FILE",
    .help = "Only the line of KEY changes, every other byte of FILE stays: in the\n"
            "first section of the name (the one \"section get\" reads), the line of KEY\n"
            "that the readers return (the last one) gets VALUE between its own\n"
            "spacing around '=' and in its own double quotes.  A KEY that is not\n"
            "there is added as KEY=VALUE after the last pair of the section (before\n"
            "its trailing blank and comment lines); a missing SECTION is added at the\n"
            "end of FILE, a missing FILE is created.  Each pair is one rewrite through\n"
            "a temporary copy, as by \"vexocore set\" (see there for links), in the\n"
            "order given.  KEY and VALUE follow the rules of \"vexocore set\", and a KEY\n"
            "cannot start with '['; a value that would not read back plainly is\n"
            "written KEY=\"VALUE\".  As crudini --set, but that the first section of a\n"
            "repeated name is edited and quotes are kept.\n"
            "\n"
            "Every pair is checked before the first is written: a refused one writes\n"
            "nothing.  A rewrite that fails leaves the pairs before it set and the\n"
            "rest not; the message names its KEY (exit 2).\n"
            "\n"
            "exit status: 0 set; 1 a lock held elsewhere; 2 refused, failed or a\n"
            "usage error.\n",
    .options = {vexocli::kOptLock, vexocli::kOptWait, vexocli::kOptNonblock, vexocli::kOptFollow},
    .min_args = 3,
    .max_args = -1,
    .arg_complete = {Complete::kFile, Complete::kNothing},
    .run = run_set,
});

const vexocli::Command rm_cmd({
    .name = "section rm",
    .usage = {"[OPTION]... FILE SECTION [KEY]"},
    .summary = "Remove SECTION, or KEY from it, in the section file FILE",
    .help = "Without KEY every section of the name goes, but for its comment lines.\n"
            "With KEY only the lines of KEY in the first section of the name go,\n"
            "every other byte stays, as by \"section set\".  FILE is replaced whole\n"
            "through a temporary copy, as by \"vexocore set\".\n"
            "\n"
            "exit status: 0 removed; 1 no such section or KEY (said with -v), or a\n"
            "lock held elsewhere; 2 failed or a usage error.\n",
    .options = {vexocli::kOptLock, vexocli::kOptWait, vexocli::kOptNonblock, vexocli::kOptFollow,
                vexocli::kOptVerbose},
    .min_args = 2,
    .max_args = 3,
    .arg_complete = {Complete::kFile, Complete::kNothing},
    .run = run_rm,
});

} // namespace
