// vexocore --complete CWORD WORD...: the words that may stand at position
// CWORD of the command line WORD... (as bash passes COMP_CWORD and
// COMP_WORDS), one a line, from the command table.  "@files" asks the shell
// to complete a path, "@programs" a program name.
#include "command.hpp"
#include "locks.hpp"

#include <vexocore/file.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace vexocli {
namespace {

// The keys of the bundled example settings file, written at build time.
const char *const kExampleInfoKeys[] = {
#include "info_keys.inc"
};

bool starts_with(const std::string &s, const std::string &prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// The keys of a key-value file: the trimmed, unquoted text before each
// line's first '=', comment lines left out.
void keys_of(const char *file, std::set<std::string> &out) {
    std::FILE *fp = std::fopen(file, "re");
    if (!fp)
        return;
    char line[4096];
    while (std::fgets(line, sizeof line, fp)) {
        if (line[0] == '#' || line[0] == ';')
            continue;
        std::string s = line;
        std::size_t eq = s.find('=');
        if (eq == std::string::npos)
            continue;
        s.resize(eq);
        std::size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
        if (b == std::string::npos)
            continue;
        s = s.substr(b, e - b + 1);
        if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
            s = s.substr(1, s.size() - 2);
        if (!s.empty())
            out.insert(s);
    }
    std::fclose(fp);
}

void add(Complete kind, const char *file, std::set<std::string> &out) {
    switch (kind) {
    case Complete::kNothing:
        break;
    case Complete::kFile:
        out.insert("@files");
        break;
    case Complete::kKey:
        if (file)
            keys_of(file, out);
        break;
    case Complete::kInfoKey:
        for (const char *k : kExampleInfoKeys)
            out.insert(k);
        keys_of("/etc/vexoinfo.conf", out);
        break;
    case Complete::kLock:
        for (const LockEntry *row = rgslckList; row->iLockBit; ++row)
            out.insert(lock_name(*row));
        break;
    case Complete::kCommand:
        for (const CommandEntry *entry : all_commands()) {
            std::string name = entry->name;
            out.insert(name.substr(0, name.find(' ')));
        }
        break;
    }
}

} // namespace

int complete(int argc, char **argv) {
    if (argc < 2)
        return kExitFailed;
    const int cword = std::atoi(argv[0]);
    std::vector<std::string> words(argv + 1, argv + argc);
    if (cword < 1 || static_cast<std::size_t>(cword) > words.size())
        return kExitFailed;
    words.resize(static_cast<std::size_t>(cword) + 1); // cur may be past the end
    std::string cur = words[static_cast<std::size_t>(cword)];
    std::set<std::string> out;

    // Which command, and where its own words start.
    const CommandEntry *entry = nullptr;
    std::size_t first = 2;
    if (cword == 1) {
        add(Complete::kCommand, nullptr, out);
        out.insert("--help");
        out.insert("--version");
    } else if ((entry = find_command(words[1])) == nullptr) {
        std::string group = words[1] + " ";
        if (cword == 2) {
            for (const CommandEntry *s : all_commands())
                if (starts_with(s->name, group))
                    out.insert(s->name + group.size());
        } else {
            entry = find_command(group + words[2]);
            first = 3;
        }
    }
    if (entry) {
        // Walk the words before cur: options, their values, arguments, "--".
        const Option *pending = nullptr; // an option whose value comes next
        std::vector<std::string> args;
        bool dashes = false;
        std::size_t after_dashes = 0;
        for (std::size_t i = first; i < static_cast<std::size_t>(cword); ++i) {
            const std::string &w = words[i];
            if (dashes) {
                ++after_dashes;
            } else if (pending) {
                pending = w == "=" ? pending : nullptr; // bash splits "--lock=x" at '='
            } else if (w == "--") {
                dashes = true;
            } else if (starts_with(w, "-") && w.size() > 1) {
                for (const Option &o : entry->options)
                    if ((w == std::string("--") + o.name ||
                         (o.alias && w == std::string("--") + o.alias) ||
                         (o.short_name && w == std::string("-") + o.short_name)) &&
                        o.value)
                        pending = &o;
            } else {
                args.push_back(w);
            }
        }
        if (cur == "=" && pending) // "--lock=" with nothing after it yet
            cur.clear();
        if (dashes && entry->command_after_dashes) {
            out.insert(after_dashes == 0 ? "@programs" : "@files");
        } else if (pending) {
            add(pending->complete, nullptr, out);
        } else if (starts_with(cur, "-")) {
            out.insert("--help");
            for (const Option &o : entry->options) {
                out.insert(std::string("--") + o.name);
                if (o.alias)
                    out.insert(std::string("--") + o.alias);
            }
            if (entry->command_after_dashes)
                out.insert("--");
        } else if (!entry->arg_complete.empty() &&
                   (entry->max_args < 0 || static_cast<int>(args.size()) < entry->max_args)) {
            std::size_t k = std::min(args.size(), entry->arg_complete.size() - 1);
            add(entry->arg_complete[k], args.empty() ? nullptr : args[0].c_str(), out);
        }
    }
    std::string s;
    for (const std::string &w : out)
        if (w[0] == '@' || starts_with(w, cur))
            s += w + "\n";
    std::fputs(s.c_str(), stdout);
    return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

} // namespace vexocli
