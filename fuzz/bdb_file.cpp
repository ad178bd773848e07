// Feeds arbitrary bytes to the database engine as a database file: opens
// it, walks it both ways, reads, searches, writes (small records, records
// on overflow pages, duplicates, markers), deletes, syncs, closes and reads
// it again, through the library's calls and db(3)'s DB; verifies and
// salvages it.  Whatever the file
// holds, every call must end without a crash, a leak or a hang, and what a
// call returns must lie inside what the call says it returned.
#include "fuzz_file.hpp"
#include "fuzz_target.hpp"

#include <vexocore/bdb.h>
#include <vexocore/error.h>

// db(3)'s DB, as a caller of bdb.h may declare it (only the type: libdb1
// is not linked).
#include "bdb/libdb1.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using libdb1::kCursor;
using libdb1::kFirst;
using libdb1::kLast;
using libdb1::kNext;
using libdb1::kPrev;

// Touches every byte a call handed out, so that ASan sees a bad range.
unsigned touch(const DBT &d) {
    unsigned sum = 0;
    for (size_t i = 0; i < d.size; ++i)
        sum += static_cast<const unsigned char *>(d.data)[i];
    return sum;
}

std::vector<std::string> walk(DB *db, unsigned first, unsigned then) {
    std::vector<std::string> keys;
    DBT k{}, v{};
    for (unsigned flag = first; keys.size() < 5000 && db->seq(db, &k, &v, flag) == 0; flag = then) {
        touch(v);
        keys.emplace_back(static_cast<const char *>(k.data), k.size);
    }
    return keys;
}

void exercise(BdbHandle *h) {
    DB *db = h->db;
    std::vector<std::string> keys = walk(db, kFirst, kNext);
    walk(db, kLast, kPrev);
    if (keys.size() > 32)
        keys.resize(32);
    void *buf = nullptr, *kb = nullptr;
    size_t size = 0, ks = 0;
    for (const std::string &k : keys) {
        VLIBCBdbGet(h, k.data(), k.size(), &buf, &size);
        DBT dk{const_cast<char *>(k.data()), k.size()}, dv{};
        if (db->get(db, &dk, &dv, 0) == 0)
            touch(dv);
        std::string after = k + '\0';
        DBT sk{after.data(), after.size()};
        if (db->seq(db, &sk, &dv, kCursor) == 0)
            touch(sk);
    }
    // The library's walk, markers skipped, then one from a search.
    VLIBCBdbCursorSetType(h, BDB_CURSOR_FIRST);
    for (int i = 0; i < 5000 && VLIBCBdbCursorGet(h, 1, &kb, &ks, &buf, &size) == 0; ++i)
        VLIBCBdbCursorSetType(h, BDB_CURSOR_NEXT);
    const std::string big(5000, 'b'), mid(700, 'm');
    const std::string bigkey(3000, 'K');
    VLIBCBdbSet(h, "new", 3, "value", 5);
    VLIBCBdbSet(h, "#marker", 7, mid.data(), mid.size());
    VLIBCBdbSet(h, "big", 3, big.data(), big.size());
    VLIBCBdbSet(h, bigkey.data(), bigkey.size(), "v", 1);
    for (size_t i = 0; i < keys.size(); ++i) {
        const std::string &k = keys[i];
        if (k.empty())
            continue;
        if (i % 3 == 0)
            VLIBCBdbSet(h, k.data(), k.size(), mid.data(), 1 + i * 97 % mid.size());
        else if (i % 3 == 1)
            VLIBCBdbDelete(h, k.data(), k.size());
    }
    // Delete where the cursor stands, after a few steps.
    DBT k{}, v{};
    if (db->seq(db, &k, &v, kFirst) == 0 && db->seq(db, &k, &v, kNext) == 0)
        db->del(db, &k, kCursor);
    db->seq(db, &k, &v, kNext);
    db->sync(db, 0);
    VLIBCBdbDelete(h, "big", 3);
    walk(db, kFirst, kNext);
    std::free(buf);
    std::free(kb);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 300000)
        return 0;
    static const std::string path = fuzzfile::scratch_path("bdb_file");
    fuzzfile::put(path, std::string(reinterpret_cast<const char *>(data), size));
    // The checks first, on the file as it came.
    char fault[128];
    VLIBCBdbVerify(path.c_str(), fault, sizeof fault);
    for (int dup : {0, 1}) {
        BdbHandle *h = VLIBCBdbOpenKeep(path.c_str(), O_RDWR, dup);
        if (!h)
            break;
        exercise(h);
        VLIBCBdbClose(h);
    }
    // What was written is read again by a new handle, checked whole and
    // salvaged.
    if (BdbHandle *h = VLIBCBdbOpenKeep(path.c_str(), O_RDONLY, 0)) {
        walk(h->db, kLast, kPrev);
        VLIBCBdbClose(h);
    }
    VLIBCBdbVerify(path.c_str(), fault, sizeof fault);
    static const std::string copy = path + ".salvaged";
    VLIBCBdbSalvage(path.c_str(), copy.c_str());
    unlink(copy.c_str());
    unlink(path.c_str());
    return 0;
}
