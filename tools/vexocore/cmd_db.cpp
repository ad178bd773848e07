// vexocore db ...: the key-value databases (B-tree files with scrambled
// values): dump and load, one record's get, set and rm, and packed lists.
#include "command.hpp"

#include <vexocore/bdb.h>
#include <vexocore/error.h>
#include <vexocore/list.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <vector>

namespace {

constexpr char kHelp[] =
    "usage: vexocore db dump FILE [--dup]\n"
    "       vexocore db load FILE [--dup] < DUMP\n"
    "       vexocore db get FILE KEY [--nul]\n"
    "       vexocore db set FILE KEY VALUE [--nul] [--dup]\n"
    "       vexocore db rm FILE KEY [--nul]\n"
    "       vexocore db list get FILE KEY\n"
    "       vexocore db list set FILE KEY [ITEM...]\n"
    "\n"
    "dump prints every record as KEY, a TAB and the unscrambled VALUE on a\n"
    "line; bytes other than printable ASCII, and the backslash, are written\n"
    "as \\xHH (so a key's terminating NUL shows as \\x00), which load reads\n"
    "back: 'db dump A | db load B' copies a database.  get prints a value and\n"
    "a newline; set stores one (a key beginning with '#' is a marker: it\n"
    "keeps one record); rm deletes every record of a key.  --nul makes the\n"
    "terminating NUL part of KEY, as for packed lists and the file markers.\n"
    "--dup opens the database with duplicate keys allowed.  list get prints\n"
    "the items of a packed list one per line; list set stores ITEMs as one\n"
    "(keys are upper-cased and get a '#' in front, as the library does).\n"
    "An argument \"--\" ends the options.  The file is created by set, load\n"
    "and list set when missing; a file that is not a database is removed by\n"
    "the library and reported.\n"
    "\n"
    "exit status: 0 done; 1 no such key; 2 a failure or a usage error.\n";

std::string escape(const void *data, size_t size) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    const auto *p = static_cast<const unsigned char *>(data);
    for (size_t i = 0; i < size; ++i) {
        if (p[i] > 0x20 && p[i] < 0x7F && p[i] != '\\') {
            out += static_cast<char>(p[i]);
        } else {
            out += "\\x";
            out += hex[p[i] >> 4];
            out += hex[p[i] & 15];
        }
    }
    return out;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool unescape(const std::string &in, std::string &out) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\') {
            out += in[i];
            continue;
        }
        if (i + 3 >= in.size() || in[i + 1] != 'x')
            return false;
        int hi = hex_digit(in[i + 2]), lo = hex_digit(in[i + 3]);
        if (hi < 0 || lo < 0)
            return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 3;
    }
    return true;
}

bool put(const void *data, size_t size) {
    return std::fwrite(data, 1, size, stdout) == size;
}

struct Handle {
    BdbHandle *h = nullptr;
    ~Handle() {
        if (h)
            VLIBCBdbClose(h);
    }
    // Closes and reports a close that could not write the file.
    bool close() {
        VLIBCErrSet(0);
        VLIBCBdbClose(h);
        h = nullptr;
        return VLIBCErrGet() == 0;
    }
};

int dump(const char *file, int dup) {
    Handle db;
    if (!(db.h = VLIBCBdbOpen(file, O_RDONLY, dup)))
        return vexocli::fail(file);
    void *k = nullptr, *v = nullptr;
    size_t ks = 0, vs = 0;
    int status = vexocli::kExitOk;
    while (VLIBCBdbCursorGet(db.h, 0, &k, &ks, &v, &vs) == 0) {
        std::string line = escape(k, ks) + '\t' + escape(v, vs) + '\n';
        if (!put(line.data(), line.size())) {
            status = vexocli::usage_error("db dump: cannot write to standard output");
            break;
        }
    }
    if (status == vexocli::kExitOk && VLIBCErrGet() != ERR_BDB_END_OF_RECORDS)
        status = vexocli::fail(file);
    std::free(k);
    std::free(v);
    if (std::fflush(stdout) != 0 && status == vexocli::kExitOk)
        status = vexocli::usage_error("db dump: cannot write to standard output");
    return status;
}

int load(const char *file, int dup) {
    Handle db;
    if (!(db.h = VLIBCBdbOpen(file, O_RDWR | O_CREAT, dup)))
        return vexocli::fail(file);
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
            std::fprintf(stderr, "vexocore: db load: line %ld is not KEY<TAB>VALUE\n", number);
            status = vexocli::kExitFailed;
            break;
        }
        if (VLIBCBdbSet(db.h, k.data(), k.size(), v.data(), v.size()) != 0) {
            status = vexocli::fail(file);
            break;
        }
    }
    std::free(line);
    if (!db.close() && status == vexocli::kExitOk)
        status = vexocli::fail(file);
    return status;
}

int record(const std::string &op, const std::vector<const char *> &pos, bool nul, int dup) {
    const bool set = op == "set";
    if (pos.size() != (set ? 3u : 2u))
        return vexocli::usage_error("db " + op +
                                    ": wrong number of arguments (see vexocore db --help)");
    const char *file = pos[0];
    const size_t klen = std::strlen(pos[1]) + (nul ? 1 : 0);
    Handle db;
    if (!(db.h =
              VLIBCBdbOpen(file, op == "get" ? O_RDONLY : (set ? O_RDWR | O_CREAT : O_RDWR), dup)))
        return vexocli::fail(file);
    if (op == "get") {
        void *v = nullptr;
        size_t vs = 0;
        if (VLIBCBdbGet(db.h, pos[1], klen, &v, &vs) != 0) {
            if (VLIBCErrGet() == ERR_KEY_NOT_FOUND) {
                std::fprintf(stderr, "vexocore: %s: no key '%s'\n", file, pos[1]);
                return vexocli::kExitNo;
            }
            return vexocli::fail(file);
        }
        bool ok = put(v, vs) && put("\n", 1) && std::fflush(stdout) == 0;
        std::free(v);
        return ok ? vexocli::kExitOk
                  : vexocli::usage_error("db get: cannot write to standard output");
    }
    int r = set ? VLIBCBdbSet(db.h, pos[1], klen, pos[2], std::strlen(pos[2]))
                : VLIBCBdbDelete(db.h, pos[1], klen);
    if (r != 0) {
        if (!set && VLIBCErrGet() == ERR_KEY_NOT_FOUND) {
            std::fprintf(stderr, "vexocore: %s: no key '%s'\n", file, pos[1]);
            return vexocli::kExitNo;
        }
        return vexocli::fail(file);
    }
    return db.close() ? vexocli::kExitOk : vexocli::fail(file);
}

int list(const std::vector<const char *> &pos) {
    if (pos.size() < 3 || (std::strcmp(pos[0], "get") && std::strcmp(pos[0], "set")) ||
        (!std::strcmp(pos[0], "get") && pos.size() != 3))
        return vexocli::usage_error("db list: get FILE KEY, or set FILE KEY [ITEM...]");
    const char *file = pos[1], *key = pos[2];
    Handle db;
    if (!std::strcmp(pos[0], "get")) {
        if (!(db.h = VLIBCBdbOpen(file, O_RDONLY, 0)))
            return vexocli::fail(file);
        SzList *l = VLIBCListDBGet(db.h, key);
        if (!l) {
            if (VLIBCErrGet() == ERR_KEY_NOT_FOUND) {
                std::fprintf(stderr, "vexocore: %s: no list '%s'\n", file, key);
                return vexocli::kExitNo;
            }
            return vexocli::fail(file);
        }
        bool ok = true;
        for (int i = 0; i < l->nItem; ++i)
            ok = ok && std::fprintf(stdout, "%s\n", l->pszItem[i]) >= 0;
        VLIBCSzListFree(l);
        return ok && std::fflush(stdout) == 0
                   ? vexocli::kExitOk
                   : vexocli::usage_error("db list get: cannot write to standard output");
    }
    SzList *l = VLIBCSzListAlloc(0);
    if (!l)
        return vexocli::fail("db list set");
    for (size_t i = 3; i < pos.size(); ++i)
        if (VLIBCSzListPush(&l, pos[i]) < 0) {
            VLIBCSzListFree(l);
            return vexocli::fail("db list set");
        }
    int status = vexocli::kExitOk;
    if (!(db.h = VLIBCBdbOpen(file, O_RDWR | O_CREAT, 0)) || VLIBCListDBSet(db.h, key, l) != 0 ||
        !db.close())
        status = vexocli::fail(file);
    VLIBCSzListFree(l);
    return status;
}

int main_db(int argc, char **argv) {
    std::vector<const char *> pos;
    bool nul = false, options = true;
    int dup = 0;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (options && vexocli::is_help(arg)) {
            std::fputs(kHelp, stdout);
            return vexocli::kExitOk;
        }
        if (options && !std::strcmp(arg, "--nul"))
            nul = true;
        else if (options && !std::strcmp(arg, "--dup"))
            dup = 1;
        else if (options && !std::strcmp(arg, "--"))
            options = false;
        else if (options && arg[0] == '-' && arg[1])
            return vexocli::usage_error(std::string("db: unknown option '") + arg +
                                        "' (see vexocore db --help)");
        else
            pos.push_back(arg);
    }
    if (pos.empty())
        return vexocli::usage_error("db: a subcommand is needed (see vexocore db --help)");
    const std::string op = pos[0];
    pos.erase(pos.begin());
    if (op == "dump" || op == "load") {
        if (pos.size() != 1)
            return vexocli::usage_error("db " + op + ": FILE is needed (see vexocore db --help)");
        return op == "dump" ? dump(pos[0], dup) : load(pos[0], dup);
    }
    if (op == "get" || op == "set" || op == "rm")
        return record(op, pos, nul, dup);
    if (op == "list")
        return list(pos);
    return vexocli::usage_error("db: unknown subcommand '" + op + "' (see vexocore db --help)");
}

const vexocli::Command cmd("db", "db dump|load|get|set|rm|list ...  key-value databases", &main_db);

} // namespace
