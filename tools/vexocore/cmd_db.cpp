// vexocore db ...: the key-value databases (B-tree files with scrambled
// values): dump and load, one record's get, set and rm, and packed lists.
#include "command.hpp"

#include <vexocore/bdb.h>
#include <vexocore/error.h>
#include <vexocore/list.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>

namespace {

using vexocli::Complete;

// Space, TAB and newline fall outside the range kept as is, so the escaped text cannot contain the
// separators that run_dump puts between key, value and records. "a b" becomes a\x20b, and a
// backslash becomes \x5c, which keeps the result unambiguous for unescape.
std::string escape(const void *data, size_t size) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    // Unsigned bytes matter here: with a signed char, 0x80 and above would be negative and the
    // shift below would index before the start of hex.
    const auto *p = static_cast<const unsigned char *>(data);
    for (size_t i = 0; i < size; ++i) {
        if (p[i] > 0x20 && p[i] < 0x7F && p[i] != '\\') {
            out += static_cast<char>(p[i]);
        } else {
            out += "\\x";
            // High digit first: byte 0x0a gives hex[0] and hex[10], so "\x0a".
            out += hex[p[i] >> 4];
            out += hex[p[i] & 15];
        }
    }
    return out;
}

// Takes both cases, although escape writes lowercase, so that dumps written by hand load too. -1
// marks a character that is no digit.
int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The inverse of escape, but more lenient: a byte other than the backslash is copied even if
// escape would have encoded it. On false, out holds the part decoded so far and must not be used.
bool unescape(const std::string &in, std::string &out) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\') {
            out += in[i];
            continue;
        }
        // All four characters of the escape must exist before they are read. For "\x41" the last
        // index is 3 and the size 4, which passes; "\x4" has size 3 and is refused.
        if (i + 3 >= in.size() || in[i + 1] != 'x')
            return false;
        int hi = hex_digit(in[i + 2]), lo = hex_digit(in[i + 3]);
        if (hi < 0 || lo < 0)
            return false;
        out += static_cast<char>(hi * 16 + lo);
        // Skips three characters and the loop's own step the fourth.
        i += 3;
    }
    return true;
}

// Writes by length, because values may hold NUL bytes that would end a C string. A size of 0
// counts as success, as fwrite then returns 0.
bool put(const void *data, size_t size) {
    return std::fwrite(data, 1, size, stdout) == size;
}

// Reads errno, so it has to be called before something else can change it.
int stdout_failed(const vexocli::Call &call) {
    return call.error(std::string("standard output: ") + std::strerror(errno));
}

constexpr const char *kCannotOpen = "cannot open the database";
constexpr const char *kCannotRead = "cannot read the database";
constexpr const char *kCannotWrite = "cannot write the database";
constexpr const char *kNotDatabase = "not a database file (left as it is)";

// The library's failure on file.  The tool's opens never remove a file that
// is not a database: they refuse it.
int failed(const char *file, const char *step) {
    if (VLIBCErrGet() == ERR_BDB_FORMAT)
        return vexocli::report_failure(file, kNotDatabase);
    return vexocli::report_failure(file, step);
}

// Anything but a regular file (a FIFO, a device, a socket) is refused at
// once, before an open could wait on it; a directory is left to the open,
// which names it.
bool special_file(const char *file) {
    struct stat st;
    return stat(file, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

struct Handle {
    BdbHandle *h = nullptr;
    bool special = false;
    ~Handle() {
        if (h)
            VLIBCBdbClose(h);
    }
    // Opens without ever removing a file; with replace (--replace-invalid),
    // a file that is not a database is replaced by an empty one.
    bool open(const char *file, int flags, bool dup, bool replace = false) {
        special = special_file(file);
        if (special)
            return false;
        h = VLIBCBdbOpenKeep(file, flags, dup ? 1 : 0);
        if (!h && replace && VLIBCErrGet() == ERR_BDB_FORMAT) {
            // The library's own open removes such a file, as its callers
            // rebuild them; then a new one is made.
            if (!VLIBCBdbOpen(file, flags & ~O_CREAT, dup ? 1 : 0) &&
                VLIBCErrGet() == ERR_BDB_FORMAT)
                h = VLIBCBdbOpenKeep(file, flags | O_CREAT | O_EXCL, dup ? 1 : 0);
        }
        return h != nullptr;
    }
    // The report of a failed open.
    int open_failed(const char *file) const {
        if (!special)
            return failed(file, kCannotOpen);
        vexocli::message(std::string(file) + ": not a regular file (left as it is)");
        return vexocli::kExitFailed;
    }
    // Closes and reports a close that could not write the file.
    bool close() {
        VLIBCErrSet(0);
        VLIBCBdbClose(h);
        h = nullptr;
        return VLIBCErrGet() == 0;
    }
};

// The key as given, with its terminating NUL under --nul.
size_t key_size(const vexocli::Call &call, const char *key) {
    // For "name" this is 4, or 5 with --nul. The extra byte is the argument's own terminator, so
    // the library reads nothing beyond the string.
    return std::strlen(key) + (call.has("nul") ? 1 : 0);
}

// A missing key is an answer and not a failure: exit status 1, and silence unless -v is given.
int no_key(const vexocli::Call &call, const char *file, const char *what, const char *key) {
    if (call.verbose())
        vexocli::message(std::string(file) + ": no " + what + " '" + key + "'");
    return vexocli::kExitNo;
}

int run_dump(vexocli::Call &call) {
    const char *file = call.args[0];
    Handle db;
    if (!db.open(file, O_RDONLY, false))
        return db.open_failed(file);
    void *k = nullptr, *v = nullptr;
    size_t ks = 0, vs = 0;
    int status = vexocli::kExitOk;
    while (VLIBCBdbCursorGet(db.h, 0, &k, &ks, &v, &vs) == 0) {
        std::string line = escape(k, ks) + '\t' + escape(v, vs) + '\n';
        if (!put(line.data(), line.size())) {
            status = stdout_failed(call);
            break;
        }
    }
    if (status == vexocli::kExitOk && VLIBCErrGet() != ERR_BDB_END_OF_RECORDS)
        status = failed(file, kCannotRead);
    std::free(k);
    std::free(v);
    if (std::fflush(stdout) != 0 && status == vexocli::kExitOk)
        status = stdout_failed(call);
    return status;
}

int run_load(vexocli::Call &call) {
    const char *file = call.args[0];
    Handle db;
    if (!db.open(file, O_RDWR | O_CREAT, call.has("dup"), call.has("replace-invalid")))
        return db.open_failed(file);
    char *line = nullptr;
    size_t cap = 0;
    ssize_t n;
    long number = 0;
    int status = vexocli::kExitOk;
    std::string k, v;
    while ((n = getline(&line, &cap, stdin)) > 0) {
        ++number;
        std::string text(line, static_cast<size_t>(n));
        if (text.back() == '\n')
            text.pop_back();
        size_t tab = text.find('\t');
        if (tab == std::string::npos || !unescape(text.substr(0, tab), k) ||
            !unescape(text.substr(tab + 1), v) || k.empty() || v.empty()) {
            status = call.error("db load: line " + std::to_string(number) +
                                " of standard input is not KEY<TAB>VALUE");
            break;
        }
        if (VLIBCBdbSet(db.h, k.data(), k.size(), v.data(), v.size()) != 0) {
            status = failed(file, kCannotWrite);
            break;
        }
    }
    // A read that fails is not the end of the input.
    if (status == vexocli::kExitOk && std::ferror(stdin))
        status = call.error(std::string("db load: standard input: ") + std::strerror(errno));
    std::free(line);
    if (!db.close() && status == vexocli::kExitOk)
        status = failed(file, kCannotWrite);
    return status;
}

// An empty KEY can name no record; said before the file is opened.
int empty_key(const vexocli::Call &call, const char *command) {
    return call.error(std::string(command) + ": the key is empty");
}

int run_get(vexocli::Call &call) {
    const char *file = call.args[0], *key = call.args[1];
    if (key_size(call, key) == 0)
        return empty_key(call, "db get");
    Handle db;
    if (!db.open(file, O_RDONLY, false))
        return db.open_failed(file);
    void *v = nullptr;
    size_t vs = 0;
    if (VLIBCBdbGet(db.h, key, key_size(call, key), &v, &vs) != 0) {
        if (VLIBCErrGet() == ERR_KEY_NOT_FOUND)
            return no_key(call, file, "key", key);
        return failed(file, kCannotRead);
    }
    bool ok = put(v, vs) && put("\n", 1) && std::fflush(stdout) == 0;
    VLIBCBdbFree(v);
    return ok ? vexocli::kExitOk : stdout_failed(call);
}

int run_set(vexocli::Call &call) {
    const char *file = call.args[0], *key = call.args[1], *value = call.args[2];
    if (key_size(call, key) == 0)
        return empty_key(call, "db set");
    Handle db;
    if (!db.open(file, O_RDWR | O_CREAT, call.has("dup"), call.has("replace-invalid")))
        return db.open_failed(file);
    if (VLIBCBdbSet(db.h, key, key_size(call, key), value, std::strlen(value)) != 0 || !db.close())
        return failed(file, kCannotWrite);
    return vexocli::kExitOk;
}

int run_rm(vexocli::Call &call) {
    const char *file = call.args[0], *key = call.args[1];
    if (key_size(call, key) == 0)
        return empty_key(call, "db rm");
    Handle db;
    if (!db.open(file, O_RDWR, false, call.has("replace-invalid")))
        return db.open_failed(file);
    if (VLIBCBdbDelete(db.h, key, key_size(call, key)) != 0) {
        if (VLIBCErrGet() == ERR_KEY_NOT_FOUND)
            return no_key(call, file, "key", key);
        return failed(file, kCannotWrite);
    }
    return db.close() ? vexocli::kExitOk : failed(file, kCannotWrite);
}

int run_list_get(vexocli::Call &call) {
    const char *file = call.args[0], *key = call.args[1];
    Handle db;
    if (!db.open(file, O_RDONLY, false))
        return db.open_failed(file);
    SzList *l = VLIBCListDBGet(db.h, key);
    if (!l) {
        if (VLIBCErrGet() == ERR_KEY_NOT_FOUND)
            return no_key(call, file, "list", key);
        return failed(file, kCannotRead);
    }
    bool ok = true;
    for (int i = 0; i < l->nItem; ++i)
        ok = ok && std::fprintf(stdout, "%s\n", l->pszItem[i]) >= 0;
    VLIBCSzListFree(l);
    return ok && std::fflush(stdout) == 0 ? vexocli::kExitOk : stdout_failed(call);
}

int run_list_set(vexocli::Call &call) {
    const char *file = call.args[0], *key = call.args[1];
    SzList *l = VLIBCSzListAlloc(0);
    if (!l)
        return vexocli::report_failure("db list-set", "cannot make the list");
    for (size_t i = 2; i < call.args.size(); ++i)
        if (VLIBCSzListPush(&l, call.args[i]) < 0) {
            VLIBCSzListFree(l);
            return vexocli::report_failure("db list-set", "cannot make the list");
        }
    int status = vexocli::kExitOk;
    Handle db;
    if (!db.open(file, O_RDWR | O_CREAT, false, call.has("replace-invalid")))
        status = db.open_failed(file);
    else if (VLIBCListDBSet(db.h, key, l) != 0 || !db.close())
        status = failed(file, kCannotWrite);
    VLIBCSzListFree(l);
    return status;
}

int run_verify(vexocli::Call &call) {
    const char *file = call.args[0];
    Handle probe;
    if (special_file(file)) {
        probe.special = true;
        return probe.open_failed(file);
    }
    char fault[256];
    const int r = VLIBCBdbVerify(file, fault, sizeof fault);
    if (r < 0)
        return failed(file, kCannotRead);
    if (r == 0) {
        if (call.verbose())
            vexocli::message(std::string(file) + ": no fault found");
        return vexocli::kExitOk;
    }
    const std::string line = std::string(file) + ": " + fault + "\n";
    if (!put(line.data(), line.size()) || std::fflush(stdout) != 0)
        return stdout_failed(call);
    return vexocli::kExitNo;
}

int run_salvage(vexocli::Call &call) {
    const char *file = call.args[0], *to = call.args[1];
    Handle probe;
    if (special_file(file)) {
        probe.special = true;
        return probe.open_failed(file);
    }
    const int n = VLIBCBdbSalvage(file, to);
    if (n < 0)
        return failed(VLIBCErrGet() == ERR_OPEN_FAILED ? to : file, "cannot salvage the database");
    if (call.verbose())
        vexocli::message(std::to_string(n) + " records copied to " + to);
    return vexocli::kExitOk;
}

const vexocli::Option kOptNul{"nul", 0, nullptr,
                              "KEY ends with its terminating NUL (packed lists, file markers)"};
const vexocli::Option kOptDup{"dup", 0, nullptr, "a database created here allows duplicate keys"};
const vexocli::Option kOptReplace{"replace-invalid", 0, nullptr,
                                  "replace a FILE that is not a database by a new one"};

// The help's words on what the commands do with a file that is not a
// database.
#define VEXO_DB_READ_NOTE                                                                          \
    "A FILE that is not a database (of either byte order) is left as it is and\n"                  \
    "refused; an empty file is an empty database.  A FIFO or a device is refused\n"                \
    "at once.\n"
#define VEXO_DB_WRITE_NOTE                                                                         \
    "An existing FILE that is not a database (of either byte order) is left as\n"                  \
    "it is and refused, unless --replace-invalid is given; a missing or empty\n"                   \
    "FILE becomes a new database.  A FIFO or a device is refused at once.\n"

const vexocli::Command dump({
    .name = "db dump",
    .usage = {"FILE"},
    .summary = "Print every record of a database as KEY<TAB>VALUE, values unscrambled",
    .help =
        "One record a line.  Bytes other than printable ASCII, and the backslash,\n"
        "are written as \\xHH (a key's terminating NUL shows as \\x00), so that any\n"
        "record reads back: 'vexocore db dump A | vexocore db load B' copies A.\n" VEXO_DB_READ_NOTE
        "\n"
        "exit status: 0 printed; 2 a failure or a usage error.\n",
    .min_args = 1,
    .max_args = 1,
    .arg_complete = {Complete::kFile},
    .run = run_dump,
});

const vexocli::Command load({
    .name = "db load",
    .usage = {"[--dup] FILE < DUMP"},
    .summary = "Store the records of a dump (KEY<TAB>VALUE lines) in a database",
    .help = "FILE is created when missing.  Each line is a key, a TAB and a value as\n"
            "\"db dump\" writes them (\\xHH for any byte); neither may be empty.  Loading\n"
            "stops at the first line of any other shape, with exit status 2, and so\n"
            "does a failed read of standard input.\n" VEXO_DB_WRITE_NOTE "\n"
            "exit status: 0 loaded; 2 a malformed line, a failure or a usage error.\n",
    .options = {kOptDup, kOptReplace},
    .min_args = 1,
    .max_args = 1,
    .arg_complete = {Complete::kFile},
    .run = run_load,
});

const vexocli::Command get({
    .name = "db get",
    .usage = {"[-v] [--nul] FILE KEY"},
    .summary = "Print the unscrambled value of KEY in a database, and a newline",
    .help = "With duplicate keys, the first of KEY's values is printed.  An empty KEY\n"
            "is refused.\n" VEXO_DB_READ_NOTE "\n"
            "exit status: 0 printed; 1 no such key (said with -v); 2 a failure or a\n"
            "usage error.\n",
    .options = {kOptNul, vexocli::kOptVerbose},
    .min_args = 2,
    .max_args = 2,
    .arg_complete = {Complete::kFile, Complete::kNothing},
    .run = run_get,
});

const vexocli::Command set({
    .name = "db set",
    .usage = {"[--nul] [--dup] FILE KEY VALUE"},
    .summary = "Store VALUE, scrambled, under KEY in a database",
    .help = "A KEY that begins with '#' is a marker: it keeps one record even in a\n"
            "database with duplicate keys.  An empty KEY is refused.\n" VEXO_DB_WRITE_NOTE "\n"
            "exit status: 0 stored; 2 a failure or a usage error.\n",
    .options = {kOptNul, kOptDup, kOptReplace},
    .min_args = 3,
    .max_args = 3,
    .arg_complete = {Complete::kFile, Complete::kNothing},
    .value_arg = 2,
    .run = run_set,
});

const vexocli::Command rm({
    .name = "db rm",
    .usage = {"[-v] [--nul] FILE KEY"},
    .summary = "Delete every record of KEY from a database",
    .help = "An empty KEY is refused.  A missing FILE is a failure.  An existing FILE\n"
            "that is not a database is left as it is and refused, unless\n"
            "--replace-invalid is given (it then becomes an empty database).\n"
            "\n"
            "exit status: 0 deleted; 1 no such key (said with -v); 2 a failure or a\n"
            "usage error.\n",
    .options = {kOptNul, vexocli::kOptVerbose, kOptReplace},
    .min_args = 2,
    .max_args = 2,
    .arg_complete = {Complete::kFile, Complete::kNothing},
    .run = run_rm,
});

const vexocli::Command list_get({
    .name = "db list-get",
    .usage = {"[-v] FILE KEY"},
    .summary = "Print the items of the packed list KEY, one a line",
    .help = "KEY is upper-cased and gets a '#' in front, as the library stores "
            "lists.\n" VEXO_DB_READ_NOTE "\n"
            "exit status: 0 printed; 1 no such list (said with -v); 2 a failure (a\n"
            "damaged list record included) or a usage error.\n",
    .options = {vexocli::kOptVerbose},
    .min_args = 2,
    .max_args = 2,
    .arg_complete = {Complete::kFile, Complete::kNothing},
    .run = run_list_get,
});

const vexocli::Command list_set({
    .name = "db list-set",
    .usage = {"FILE KEY [ITEM]..."},
    .summary = "Store the ITEMs as the packed list KEY",
    .help = "KEY is upper-cased and gets a '#' in front, as the library stores lists;\n"
            "no ITEM stores an empty list.\n" VEXO_DB_WRITE_NOTE "\n"
            "exit status: 0 stored; 2 a failure or a usage error.\n",
    .options = {kOptReplace},
    .min_args = 2,
    .max_args = -1,
    .arg_complete = {Complete::kFile, Complete::kNothing},
    .run = run_list_set,
});

const vexocli::Command verify({
    .name = "db verify",
    .usage = {"[-v] FILE"},
    .summary = "Check every page of a database and print the first fault",
    .help = "Reads FILE (never changing or removing it) and checks its meta page, every\n"
            "page of its tree (key order and bounds, every record and its overflow\n"
            "pages), the chain of its leaves and its free list.  The first fault is\n"
            "printed as \"FILE: page N: WHAT\" (or \"FILE: not a database file: WHY\").\n"
            "A sound file prints nothing (\"no fault found\" with -v).\n"
            "\n"
            "exit status: 0 sound; 1 a fault; 2 a failure or a usage error.\n",
    .options = {vexocli::kOptVerbose},
    .min_args = 1,
    .max_args = 1,
    .arg_complete = {Complete::kFile},
    .run = run_verify,
});

const vexocli::Command salvage({
    .name = "db salvage",
    .usage = {"[-v] FILE NEW"},
    .summary = "Copy every record that can still be read from a database into a new one",
    .help = "Reads FILE (never changing or removing it) and writes each record it can\n"
            "still read (its leaf page reached from the root or along the chain of\n"
            "leaves, its overflow pages whole) into the new database NEW, which must\n"
            "not exist; values are copied as stored.  With -v, says how many.\n"
            "\n"
            "exit status: 0 copied; 2 a failure (FILE without a usable meta page or\n"
            "root, NEW already there) or a usage error.\n",
    .options = {vexocli::kOptVerbose},
    .min_args = 2,
    .max_args = 2,
    .arg_complete = {Complete::kFile, Complete::kFile},
    .run = run_salvage,
});

} // namespace
