// The command table and the one parser that reads every command line from it.
#include "command.hpp"
#include "kv_rules.hpp"

#include <vexocore/error.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <getopt.h>
#include <map>
#include <string>

#ifndef VEXOCORE_VERSION
// Used when the build defines no version. It must stay a string literal, because dispatch() joins
// it to the text around it at compile time.
#define VEXOCORE_VERSION "unknown"
#endif

namespace vexocli {

// These shared rows hold only constants, so they are ready before any Command object in another
// source file copies them during start-up.
const Option kOptLock{
    "lock",  0,
    "NAME",  "take the named lock (vexoinfo, pw, ...) around the change; repeatable",
    nullptr, nullptr,
    nullptr, Complete::kLock};
const Option kOptWait{"wait",
                      'w',
                      "SECONDS",
                      "give up when the lock is not free within SECONDS (a fraction is rounded "
                      "up; 0: one attempt); default: wait as long as it takes",
                      "lock",
                      nullptr,
                      "timeout"};
// Naming "wait" on this row alone is enough: parse() checks the excludes of each option given, so
// the pair is refused in either order.
const Option kOptNonblock{
    "nonblock", 'n', nullptr, "fail at once when the lock is held elsewhere", "lock", "wait"};
const Option kOptVerbose{"verbose", 'v', nullptr, "say why on standard error for exit status 1"};
const Option kOptFollow{"follow-symlinks", 0, nullptr,
                        "when FILE is a symbolic link, change the file it points to"};
const Option kOptTimeLimit{"time-limit", 't', "SECONDS",
                           "end the program when it runs longer than SECONDS"};

namespace {

// The map is built on first use, because Command objects in other source files register themselves
// in an order the language leaves open. Its nodes do not move, so pointers to entries stay valid
// as more are added.
std::map<std::string, CommandEntry> &table() {
    static std::map<std::string, CommandEntry> commands;
    return commands;
}

// The group of a subcommand ("info" of "info get"), or "".
std::string group_of(std::string_view name) {
    std::size_t sp = name.find(' ');
    return sp == std::string_view::npos ? std::string() : std::string(name.substr(0, sp));
}

bool is_group(std::string_view word) {
    for (const auto &[name, entry] : table())
        if (group_of(name) == word)
            return true;
    return false;
}

// Writes text to stdout and reports whether all of it got out.
bool put_out(const std::string &text) {
    // fwrite may only fill the buffer, so the flush is needed to learn of a full disk or a closed
    // pipe.
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
           std::fflush(stdout) == 0;
}

// text broken into lines of at most width columns, later lines indented.
std::string wrap(const std::string &text, std::size_t indent, std::size_t width) {
    // Fills each line greedily. The first line counts the indent too, since the caller has already
    // put a label in those columns. With indent 28 and width 79, a line of 45 characters still
    // takes a word of 5 (28 + 45 + 1 + 5 = 79), while a word of 6 starts a new line. A word too
    // long for any line is kept whole.
    std::string out, line;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find(' ', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string word = text.substr(pos, end - pos);
        if (!line.empty() && indent + line.size() + 1 + word.size() > width) {
            out += line + "\n" + std::string(indent, ' ');
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        pos = end + 1;
    }
    return out + line;
}

std::string option_label(const Option &o) {
    // Four spaces stand in for "-x, " so that the long names line up whether or not a short one
    // exists.
    std::string s = o.short_name ? std::string("-") + o.short_name + ", " : "    ";
    s += std::string("--") + o.name;
    if (o.value)
        s += std::string(" ") + o.value;
    return s;
}

std::string help_text(const CommandEntry &entry) {
    std::string s;
    const char *lead = "usage: ";
    for (const char *u : entry.usage) {
        s += std::string(lead) + "vexocore " + entry.name + " " + u + "\n";
        lead = "       ";
    }
    s += std::string("\n") + entry.summary + ".\n\noptions:\n";
    // The help row goes into a copy: parse() adds --help by itself, and positions in entry.options
    // must keep matching those in Call::given.
    std::vector<Option> shown = entry.options;
    shown.push_back({"help", 'h', nullptr, "show this help and exit"});
    for (const Option &o : shown) {
        std::string label = option_label(o);
        // Two leading spaces and a label of 26 put the help text at column 28, the indent given to
        // wrap(). "-w, --wait SECONDS" has 18 characters and gets 8 spaces; a label of 26 or more
        // pushes its text to the next line.
        if (label.size() < 26)
            label.resize(26, ' ');
        else
            label += "\n" + std::string(28, ' ');
        std::string text = o.help;
        if (o.alias)
            text += std::string(" (also --") + o.alias + ")";
        s += "  " + label + wrap(text, 28, 79) + "\n";
    }
    if (entry.help && *entry.help)
        s += std::string("\n") + entry.help;
    return s;
}

std::string overview() {
    std::string s = "usage: vexocore COMMAND [OPTION]... [ARG]...\n"
                    "       vexocore help COMMAND | COMMAND --help | --version\n"
                    "\n"
                    "Reads and changes key-value files and runs programs under the named\n"
                    "locks, as the library does.\n\ncommands:\n";
    for (const auto &[name, entry] : table()) {
        // Each entry needs at least one usage line, because front() on an empty vector is
        // undefined. print_group() relies on this as well.
        std::string line = name + " " + entry.usage.front();
        s += "  " + line + "\n      " + entry.summary + "\n";
    }
    s += "\nexit status: 0 success; 1 a negative answer (no value, key already there,\n"
         "a lock held elsewhere); 2 a failure or a usage error.  Commands that run\n"
         "a program exit with its status, or 125 (vexocore failed), 126 (cannot\n"
         "execute), 127 (not found).  See vexocore(1).\n";
    return s;
}

// Whether word (it begins with '-') is one of entry's options as getopt_long
// reads them: a long name or a prefix of one, or a cluster that begins with a
// short option.  *takes_next: its value is the next word.
bool is_own_option(const CommandEntry &entry, const char *word, bool *takes_next) {
    *takes_next = false;
    if (word[1] == '-') {
        std::string_view name(word + 2);
        const bool attached = name.find('=') != std::string_view::npos;
        name = name.substr(0, name.find('='));
        if (name.empty())
            return false;
        if (std::string_view("help").starts_with(name))
            return true;
        for (const Option &o : entry.options)
            if (std::string_view(o.name).starts_with(name) ||
                (o.alias && std::string_view(o.alias).starts_with(name))) {
                *takes_next = o.value && !attached;
                return true;
            }
        return false;
    }
    if (word[1] == 'h' && !word[2]) // "-high" is no cluster of help: a value
        return true;
    for (const Option &o : entry.options)
        if (o.short_name && o.short_name == word[1]) {
            *takes_next = o.value && !word[2];
            return true;
        }
    return false;
}

// The stand-in that getopt_long reads in place of a dash value.
char g_stand_in[] = "VALUE";

// When the word in entry's VALUE position begins with '-' and is none of its
// options, replaces it in argv[0..argc) by g_stand_in, which getopt_long
// passes as an argument, and returns the word (else null).
char *shield_value(const CommandEntry &entry, int argc, char **argv) {
    int positional = 0;
    for (int i = 1; i < argc && positional <= entry.value_arg; ++i) {
        char *word = argv[i];
        if (!std::strcmp(word, "--"))
            break;
        bool takes_next = false;
        if (word[0] != '-' || !word[1]) {
            ++positional;
        } else if (is_own_option(entry, word, &takes_next)) {
            i += takes_next;
        } else if (positional == entry.value_arg) {
            argv[i] = g_stand_in;
            return word;
        }
    }
    return nullptr;
}

// Runs getopt_long over argv[0..argc) for entry; fills call or returns the
// exit status to stop with (-1 to go on).
int parse(const CommandEntry &entry, int argc, char **argv, Call &call) {
    std::vector<option> longopts;
    std::string shorts = "-:h"; // '-': arguments come back in order, as 1
    const int kBase = 256;
    for (std::size_t i = 0; i < entry.options.size(); ++i) {
        const Option &o = entry.options[i];
        int has = o.value ? required_argument : no_argument;
        longopts.push_back({o.name, has, nullptr, kBase + static_cast<int>(i)});
        if (o.alias)
            longopts.push_back({o.alias, has, nullptr, kBase + static_cast<int>(i)});
        if (o.short_name) {
            shorts += o.short_name;
            if (o.value)
                shorts += ':';
        }
    }
    longopts.push_back({"help", no_argument, nullptr, 'h'});
    longopts.push_back({nullptr, 0, nullptr, 0});
    call.given.assign(entry.options.size(), {});
    char *dash_value = shield_value(entry, argc, argv);
    optind = 0; // a full reset of getopt's state
    opterr = 0;
    for (;;) {
        int c = getopt_long(argc, argv, shorts.c_str(), longopts.data(), nullptr);
        if (c == -1)
            break;
        if (c == 1) {
            call.args.push_back(optarg == g_stand_in ? dash_value : optarg);
            continue;
        }
        if (c == 'h')
            return print_command_help(entry);
        std::string opt = argv[optind - 1];
        if (c == '?' || c == ':') {
            if (optopt >= kBase || (optopt && std::strchr(shorts.c_str() + 3, optopt))) {
                const Option *o = nullptr;
                if (optopt >= kBase)
                    o = &entry.options[static_cast<std::size_t>(optopt - kBase)];
                else
                    for (const Option &x : entry.options)
                        if (x.short_name == optopt)
                            o = &x;
                if (o && c == ':')
                    return call.usage_error(std::string("option --") + o->name + " needs a " +
                                            o->value);
                if (o)
                    return call.usage_error(std::string("option --") + o->name + " takes no value");
            }
            if (optopt && optopt < kBase)
                opt = std::string("-") + static_cast<char>(optopt);
            else
                opt = opt.substr(0, opt.find('='));
            return call.usage_error("unknown option '" + opt + "'");
        }
        if (c < kBase) // a short option: find its row
            for (std::size_t i = 0; i < entry.options.size(); ++i)
                if (entry.options[i].short_name == c)
                    c = kBase + static_cast<int>(i);
        call.given[static_cast<std::size_t>(c - kBase)].push_back(optarg ? optarg : "");
    }
    for (int i = optind; i < argc; ++i) // after "--"
        call.args.push_back(argv[i]);
    for (const Option &o : entry.options) {
        if (!call.has(o.name))
            continue;
        if (o.needs && !call.has(o.needs))
            return call.usage_error(std::string("--") + o.name + " has no effect without --" +
                                    o.needs);
        if (o.excludes && call.has(o.excludes))
            return call.usage_error(std::string("--") + o.name + " and --" + o.excludes +
                                    " cannot be used together");
    }
    int n = static_cast<int>(call.args.size());
    if (n < entry.min_args)
        return call.usage_error(n ? "too few arguments" : "arguments are missing");
    if (entry.max_args >= 0 && n > entry.max_args)
        return call.usage_error("too many arguments");
    return -1;
}

int run_spec(const CommandEntry &entry, int argc, char **argv) {
    Call call(entry);
    int end = argc;
    if (entry.command_after_dashes) {
        // Only the first "--" divides the line; a later one belongs to the program. The search
        // starts at 1 because argv[0] is the command's own word.
        for (int i = 1; i < argc; ++i)
            if (!std::strcmp(argv[i], "--")) {
                end = i;
                break;
            }
        // For the words NAME -t 5 -- ls -l, argc is 6 and end is 3, so command points at "ls". It
        // points into the original argv and so shares its closing null pointer. With "--" as the
        // last word, end + 1 equals argc and the call is refused.
        if (end + 1 < argc)
            call.command = argv + end + 1;
        else if (end < argc)
            return call.usage_error("the program to run is missing after \"--\"");
    }
    // getopt_long permutes what it reads: keep the program's words out of it.
    std::vector<char *> words(argv, argv + end);
    // getopt expects a null pointer after the last word, as in main's argv; the copy cut at end
    // has none of its own.
    words.push_back(nullptr);
    int status = parse(entry, end, words.data(), call);
    if (status >= 0)
        return status;
    return entry.run(call);
}

} // namespace

Command::Command(CommandEntry entry) {
    std::string name = entry.name;
    // emplace leaves an existing entry alone, so of two commands registered under one name the
    // first to be constructed stays.
    table().emplace(name, std::move(entry));
}

int Call::index(std::string_view option) const {
    // Compares long names only, so a value given through an alias is found under the main name:
    // ask for "wait", not "timeout". The result also indexes given.
    for (std::size_t i = 0; i < entry_.options.size(); ++i)
        if (option == entry_.options[i].name)
            return static_cast<int>(i);
    return -1;
}

bool Call::has(std::string_view option) const {
    int i = index(option);
    return i >= 0 && !given[static_cast<std::size_t>(i)].empty();
}

const char *Call::value(std::string_view option) const {
    int i = index(option);
    // The last use wins, so "--wait 5 --wait 9" gives "9". A flag that was given yields an empty
    // string, not null.
    return i >= 0 && !given[static_cast<std::size_t>(i)].empty()
               ? given[static_cast<std::size_t>(i)].back()
               : nullptr;
}

std::vector<const char *> Call::values(std::string_view option) const {
    int i = index(option);
    return i >= 0 ? given[static_cast<std::size_t>(i)] : std::vector<const char *>{};
}

int Call::usage_error(std::string_view text) const {
    // A string_view need not end in a null byte, hence the explicit length. The returned status
    // lets callers report and leave in one statement.
    std::fprintf(stderr, "vexocore: %s: %.*s (see vexocore %s --help)\n", entry_.name,
                 static_cast<int>(text.size()), text.data(), entry_.name);
    return failure_status();
}

int Call::error(std::string_view text) const {
    message(text);
    return failure_status();
}

void message(std::string_view text) {
    std::fprintf(stderr, "vexocore: %.*s\n", static_cast<int>(text.size()), text.data());
}

namespace {

// The name of an error code, or its number.
std::string code_name(int code) {
    if (const char *name = VLIBCErrName(code))
        return name;
    char unnamed[16];
    std::snprintf(unnamed, sizeof unnamed, "0x%04X", static_cast<unsigned>(code));
    return unnamed;
}

} // namespace

int report_directory(std::string_view path, int code) {
    message(std::string(path) + ": " + std::strerror(EISDIR) + " (" + code_name(code) + ")");
    return kExitFailed;
}

int report_failure(std::string_view path, std::string_view what, int status) {
    int code = VLIBCErrGet(), err = VLIBCErrGetErrno();
    // Whatever step met it, a directory is the one error.
    if (err == EISDIR && status == kExitFailed)
        return report_directory(path, code);
    const std::string name = code_name(code);
    // A refusal by the writers' rules says so, whatever step it stopped.
    if (std::string why = refusal_text(path, err); !why.empty()) {
        message(why + " (" + name + ")");
        return status;
    }
    std::string text(path);
    text += ": ";
    text += what;
    if (err) {
        text += ": ";
        text += std::strerror(err);
    }
    message(text + " (" + name + ")");
    return status;
}

std::vector<const CommandEntry *> all_commands() {
    std::vector<const CommandEntry *> out;
    for (const auto &[name, entry] : table())
        out.push_back(&entry);
    return out;
}

const CommandEntry *find_command(std::string_view name) {
    // The map is searched by std::string, so the view is copied first. The name must be the full
    // one: "info" alone does not find "info get".
    auto it = table().find(std::string(name));
    return it == table().end() ? nullptr : &it->second;
}

int print_command_help(const CommandEntry &entry) {
    if (put_out(help_text(entry)))
        return kExitOk;
    std::fprintf(stderr, "vexocore: cannot write the help: %s\n", std::strerror(errno));
    // Keeps the command's own convention even for help: 125 when it runs a program, otherwise 2.
    return entry.runs_program ? kExitToolFailed : kExitFailed;
}

namespace {

int print_overview() {
    if (put_out(overview()))
        return kExitOk;
    std::fprintf(stderr, "vexocore: cannot write the help: %s\n", std::strerror(errno));
    return kExitFailed;
}

int print_group(const std::string &group, std::FILE *out) {
    std::string s = "usage:\n";
    for (const auto &[name, entry] : table())
        if (group_of(name) == group)
            s += "  vexocore " + name + " " + entry.usage.front() + "\n      " + entry.summary +
                 "\n";
    // The stream also picks the status: help that was asked for goes to stdout and returns 0,
    // while the list shown for a missing subcommand goes to stderr and returns 2.
    if (out == stdout)
        return put_out(s) ? kExitOk : kExitFailed;
    std::fputs(s.c_str(), out);
    return kExitFailed;
}

bool is_help(const char *arg) {
    return !std::strcmp(arg, "-h") || !std::strcmp(arg, "--help");
}

} // namespace

int print_group_help(std::string_view group) {
    return is_group(group) ? print_group(std::string(group), stdout) : -1;
}

int dispatch(int argc, char **argv) {
    if (argc < 2) {
        std::fputs("usage: vexocore COMMAND [ARG]... (see vexocore --help)\n", stderr);
        return kExitFailed;
    }
    const char *first = argv[1];
    if (is_help(first))
        return print_overview();
    if (!std::strcmp(first, "--version"))
        return put_out("vexocore " VEXOCORE_VERSION "\n") ? kExitOk : kExitFailed;
    // Drops the program name and "--complete", so complete() finds CWORD at argv[0].
    if (!std::strcmp(first, "--complete"))
        return complete(argc - 2, argv + 2);
    if (!std::strcmp(first, "--commands")) { // for the man-page check
        std::string s;
        for (const auto &[name, entry] : table())
            s += name + "\n";
        return put_out(s) ? kExitOk : kExitFailed;
    }
    // Groups are tried before plain commands, so a one-word command named like a group could not
    // be reached.
    if (is_group(first)) {
        if (argc < 3 || is_help(argv[2]))
            return print_group(first, argc < 3 ? stderr : stdout);
        std::string name = std::string(first) + " " + argv[2];
        // argv + 2 makes the subcommand's word argv[0], which run_spec() and getopt skip. For
        // "vexocore info get FILE" argc is 4, and run_spec() receives 2 words, "get" and "FILE".
        if (const CommandEntry *entry = find_command(name))
            return run_spec(*entry, argc - 2, argv + 2);
        message(std::string("unknown command '") + name + "' (see vexocore " + first + " --help)");
        return kExitFailed;
    }
    if (const CommandEntry *entry = find_command(first))
        return run_spec(*entry, argc - 1, argv + 1);
    // Nothing matched by now; the dash only decides whether the word is called an option or a
    // command, and the status is 2 either way.
    if (first[0] == '-')
        message(std::string("unknown option '") + first + "' (see vexocore --help)");
    else
        message(std::string("unknown command '") + first + "' (see vexocore --help)");
    return kExitFailed;
}

} // namespace vexocli
