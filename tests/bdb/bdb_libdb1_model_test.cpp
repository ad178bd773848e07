// The engine beside libdb1 (the db(3) library these files come from), both
// driven through db(3)'s DB with the same random puts, duplicates, markers
// (a record replacing all of its key's), deletes, gets, searches and walks,
// on pages of 512 bytes to 64 KiB in both byte orders, with records that
// split pages and records on overflow pages.  A multimap decides: the
// engine must always agree with it, and so must libdb1 where it is reliable
// (its own byte order, no duplicates, no keys on overflow pages, a
// little-endian machine).  Its known faults elsewhere (duplicates: deleted
// records returned, crashes; the other byte order: pages garbled as they
// are written out and read again) are the expected differences: that run
// goes on in a child and its first fault is reported, not failed.  Then
// each library reads the other's file, and db_dump185 (a program of the
// build machine) the engine's.
#include "bdb/bdb_support.hpp"
#include "bdb/libdb1.hpp"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Records = std::vector<std::pair<std::string, std::string>>;
using Model = std::multimap<std::string, std::string>;

struct Config {
    unsigned psize;
    bool swapped; // the other byte order than the machine's
    bool dup;
};

int other_order() {
    return std::endian::native == std::endian::little ? 4321 : 1234;
}

DB *libdb1_open(const std::string &path, const Config &c, int flags) {
    BTREEINFO info{};
    info.flags = c.dup ? libdb1::kDup : 0;
    info.psize = c.psize;
    info.lorder = c.swapped ? other_order() : 0;
    info.cachesize = getenv("BIGCACHE") ? 64u << 20 : 0;
    return dbopen(path.c_str(), flags, 0644, DB_BTREE, &info);
}

// An empty database made by libdb1 with the configuration's page size and
// byte order (the engine makes new files in the machine's order only).
// libdb1 writes nothing for a database that never changed: one record
// stored and deleted makes it write its meta page and root.
bool libdb1_seed(const std::string &path, const Config &c) {
    DB *db = libdb1_open(path, c, O_RDWR | O_CREAT);
    if (!db)
        return false;
    DBT k{const_cast<char *>("x"), 1}, v{const_cast<char *>("y"), 1};
    const bool ok = db->put(db, &k, &v, 0) == 0 && db->del(db, &k, 0) == 0;
    return db->close(db) == 0 && ok;
}

std::string str(const DBT &d) {
    return std::string(static_cast<const char *>(d.data), d.size);
}

// Every record by a walk from the first, or "<error>" as the last key.
Records walk(DB *db) {
    Records out;
    DBT k{}, v{};
    int r;
    for (unsigned flag = libdb1::kFirst; (r = db->seq(db, &k, &v, flag)) == 0; flag = libdb1::kNext)
        out.emplace_back(str(k), str(v));
    if (r < 0)
        out.emplace_back("<error>", "");
    return out;
}

// Records with the values of each key in order, so that the order in
// which each library keeps duplicates does not matter.
Records canonical(Records r) {
    std::stable_sort(r.begin(), r.end());
    return r;
}

Records of(const Model &m) {
    return canonical(Records(m.begin(), m.end()));
}

std::vector<std::string> keys_of(const Records &r) {
    std::vector<std::string> k;
    for (const auto &kv : r)
        k.push_back(kv.first);
    return k;
}

bool walk_matches(const Records &got, const Model &m) {
    return keys_of(got) == keys_of(Records(m.begin(), m.end())) && canonical(got) == of(m);
}

// The records of db_dump185 -p, or one that says it failed.
Records dump(const std::string &path) {
    int status = 0;
    Records r = vexotest::dump185(path, &status);
    return status == 0 ? r : Records{{"<db_dump185 failed>", ""}};
}

// The random operations, the same for every database of one configuration
// (same seed): puts, deletes and gets of keys from a pool, searches and
// walks.  Each result is checked against the model; check(ok, step) says
// whether to go on.
template <typename Check>
void drive(DB *db, const Config &c, bool big_keys, Model &model, Check &&check) {
    // What stays on a page, and what goes to overflow pages.
    const size_t inline_max = (c.psize - 20) / 2 - 14;
    std::mt19937 rng(c.psize * 4 + c.swapped * 2 + c.dup);
    std::vector<std::string> pool;
    for (int i = 0; i < 60; ++i)
        pool.push_back("key" + std::to_string(i * 7919 % 1000));
    pool.push_back(std::string(1, '\0'));
    pool.push_back("\xff\xfe");
    pool.push_back("#marker");
    // Keys long enough for overflow pages (not on 64 KiB pages: too long to
    // be useful).
    if (big_keys && c.psize < 65536)
        for (int i = 0; i < 4; ++i)
            pool.push_back(std::string(inline_max + 10 + i, static_cast<char>('A' + i)));
    const auto value = [&](const std::string &key) {
        size_t n;
        const unsigned pick = rng() % 20;
        if (pick < 14)
            n = 1 + rng() % 80;
        else if (pick < 18)
            n = 80 + rng() % (inline_max / 2);
        else
            n = inline_max + rng() % (3 * c.psize);
        // In the other byte order libdb1 writes the reference of a value on
        // overflow pages where the format does not have it (README, the
        // databases): such records have a case of their own below.
        if (c.swapped && key.size() <= inline_max)
            n = std::min(n, inline_max - key.size());
        std::string v(std::max<size_t>(n, 1), '\0');
        for (auto &ch : v)
            ch = static_cast<char>(rng());
        return v;
    };
    for (int step = 0; step < 2500; ++step) {
        const std::string &k = pool[rng() % pool.size()];
        DBT dk{const_cast<char *>(k.data()), k.size()};
        const unsigned op = rng() % 10;
        if (op < 4) {
            std::string v = value(k);
            DBT dv{v.data(), v.size()};
            // A marker keeps one record with duplicates too: its old ones go
            // first, as VLIBCBdbSet does it.
            if (c.dup && k[0] == '#') {
                const int want = model.count(k) ? 0 : 1;
                model.erase(k);
                if (!check(db->del(db, &dk, 0) == want, step))
                    return;
            }
            if (!check(db->put(db, &dk, &dv, 0) == 0, step))
                return;
            if (!c.dup)
                model.erase(k);
            model.emplace(k, v);
        } else if (op < 6) {
            const int want = model.count(k) ? 0 : 1;
            model.erase(k);
            if (!check(db->del(db, &dk, 0) == want, step))
                return;
        } else if (op < 8) {
            DBT dv{};
            auto [lo, hi] = model.equal_range(k);
            const int r = db->get(db, &dk, &dv, 0);
            bool found = false;
            for (auto it = lo; r == 0 && it != hi; ++it)
                found |= it->second == str(dv);
            if (!check(lo == hi ? r == 1 : r == 0 && found, step))
                return;
        } else if (op == 8) {
            // The smallest key at or after k.
            DBT sk{const_cast<char *>(k.data()), k.size()}, sv{};
            auto it = model.lower_bound(k);
            const int r = db->seq(db, &sk, &sv, libdb1::kCursor);
            if (!check(it == model.end() ? r == 1 : r == 0 && str(sk) == it->first, step))
                return;
        } else if (!check(walk_matches(walk(db), model), step)) {
            return;
        }
    }
}

// libdb1 is reliable only in its own byte order without duplicates, on a
// little-endian machine: with duplicates it returns deleted records and
// crashes (bdb.h), in the other byte order its pages go wrong as they are
// written out and read back, and on a big-endian machine (s390x) it goes
// wrong within a few dozen steps even in its own order.  Elsewhere it runs
// in a child, and its first fault is reported.
bool libdb1_reliable(const Config &c) {
    return !c.dup && !c.swapped && std::endian::native == std::endian::little;
}

// Whether the build machine's db_dump185 reads the file right: files of
// its own (little-endian) byte order, and files of the other without
// values on overflow pages (see drive()).
bool dump_reads(const Config &c) {
    return c.swapped || std::endian::native == std::endian::little;
}

// libdb1's run in a child: the step at which it first disagreed with the
// model, -1 when it never did, or -2 - signal when it died.
int libdb1_first_fault(const vexotest::TempDir &dir, const Config &c) {
    const std::string note = dir.file("fault");
    const pid_t pid = fork();
    if (pid == 0) {
        DB *db = libdb1_open(dir.file("faulty.db"), c, O_RDWR | O_CREAT);
        if (!db)
            _exit(1);
        Model model;
        drive(db, c, false, model, [&](bool ok, int step) {
            if (!ok)
                vexotest::write_file(note, std::to_string(step));
            return ok;
        });
        _exit(0);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -2;
    if (WIFSIGNALED(status))
        return -2 - WTERMSIG(status);
    return vexotest::path_exists(note) ? std::stoi(vexotest::read_file(note)) : -1;
}

// A database of the model's records, put by libdb1 in key order.
bool libdb1_write(const std::string &path, const Config &c, const Model &model) {
    DB *db = libdb1_open(path, c, O_RDWR | O_CREAT);
    if (!db)
        return false;
    bool ok = true;
    for (const auto &[k, v] : model) {
        DBT dk{const_cast<char *>(k.data()), k.size()}, dv{const_cast<char *>(v.data()), v.size()};
        ok = ok && db->put(db, &dk, &dv, 0) == 0;
    }
    return db->close(db) == 0 && ok;
}

class BdbLibdb1Model : public ::testing::TestWithParam<Config> {};

TEST_P(BdbLibdb1Model, BothLibrariesAgreeWithAMultimapAndReadEachOthersFiles) {
    if (vexotest::run_shell("command -v db_dump185 >/dev/null") != 0)
        GTEST_SKIP() << "db_dump185 (libdb1-compat) is not installed";
    const Config c = GetParam();
    vexotest::TempDir dir;
    const std::string theirs = dir.file("libdb1.db"), ours = dir.file("engine.db");
    ASSERT_TRUE(libdb1_seed(ours, c));
    BdbHandle *h = VLIBCBdbOpen(ours.c_str(), O_RDWR, c.dup ? 1 : 0);
    ASSERT_NE(h, nullptr);
    Model model;
    drive(h->db, c, true, model, [](bool ok, int step) {
        EXPECT_TRUE(ok) << "the engine disagrees with the model at step " << step;
        return ok;
    });
    EXPECT_TRUE(walk_matches(walk(h->db), model));
    ASSERT_EQ(VLIBCBdbClose(h), 0);

    // libdb1's file: its own run where it is reliable, else the model's
    // records put in order; in both, no key on overflow pages (libdb1 drops
    // the overflow flag of such a key when it moves into a new root, and
    // then misplaces the records after it).
    const size_t inline_max = (c.psize - 20) / 2 - 14;
    Model theirs_model;
    // On a 64-bit big-endian machine libdb1 stores the size of a key or
    // value on overflow pages from the high half of its size_t, as 0: such
    // records are left out there too.
    const bool overflow_ok = std::endian::native == std::endian::little;
    for (const auto &kv : model)
        if (kv.first.size() <= inline_max &&
            (overflow_ok || kv.first.size() + kv.second.size() <= inline_max))
            theirs_model.insert(kv);
    if (libdb1_reliable(c)) {
        DB *ref = libdb1_open(theirs, c, O_RDWR | O_CREAT);
        ASSERT_NE(ref, nullptr);
        theirs_model.clear();
        drive(ref, c, false, theirs_model, [](bool ok, int step) {
            EXPECT_TRUE(ok) << "libdb1 disagrees with the model at step " << step;
            return ok;
        });
        ASSERT_EQ(ref->close(ref), 0);
    } else {
        // Its known faults: counted, not failed.
        const int fault = libdb1_first_fault(dir, c);
        std::printf("libdb1 on its own (%s, %s): %s %d\n", c.dup ? "duplicates" : "no duplicates",
                    c.swapped ? "other byte order" : "own byte order",
                    fault == -1  ? "no fault, steps"
                    : fault >= 0 ? "first disagreement at step"
                                 : "died with signal",
                    fault == -1  ? 2500
                    : fault >= 0 ? fault
                                 : -2 - fault);
        RecordProperty("libdb1_first_fault", fault);
        ASSERT_TRUE(libdb1_write(theirs, c, theirs_model));
    }

    // The engine's file as libdb1 and its dump tool read it: every record.
    DB *back = libdb1_open(ours, c, O_RDONLY);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(walk_matches(walk(back), model));
    back->close(back);
    if (dump_reads(c)) {
        EXPECT_TRUE(walk_matches(dump(ours), model));
    }

    // libdb1's file as the engine reads it: every record, found by key too.
    BdbHandle *t = VLIBCBdbOpenKeep(theirs.c_str(), O_RDONLY, 0);
    ASSERT_NE(t, nullptr) << VLIBCErrGet();
    EXPECT_TRUE(walk_matches(walk(t->db), theirs_model));
    for (const auto &[k, v] : theirs_model) {
        DBT dk{const_cast<char *>(k.data()), k.size()}, dv{};
        EXPECT_EQ(t->db->get(t->db, &dk, &dv, 0), 0);
    }

    VLIBCBdbClose(t);
}

std::string name(const ::testing::TestParamInfo<Config> &i) {
    return "page" + std::to_string(i.param.psize) + (i.param.swapped ? "_swapped" : "_native") +
           (i.param.dup ? "_dup" : "_nodup");
}

std::vector<Config> configs() {
    std::vector<Config> v;
    for (unsigned psize : {512u, 4096u, 65536u})
        for (bool swapped : {false, true})
            for (bool dup : {false, true})
                v.push_back({psize, swapped, dup});
    return v;
}

INSTANTIATE_TEST_SUITE_P(Files, BdbLibdb1Model, ::testing::ValuesIn(configs()), name);

// A value on overflow pages under a short key, in a file of the other byte
// order: the engine writes the reference where the format has it (after
// the key), libdb1 byte-swaps four bytes after the item's flags instead, so
// that each library reads such a record of the other wrongly.  Here the
// engine's record, read back by the engine in a new process's way (closed
// and opened again), is right, and libdb1 misreads it.
TEST(BdbLibdb1, AnOverflowValueInTheOtherByteOrderFollowsTheFormat) {
    vexotest::TempDir dir;
    const std::string path = dir.file("be.db");
    const Config c{512, true, false};
    ASSERT_TRUE(libdb1_seed(path, c));
    const std::string key = "k", value(700, 'v');
    {
        BdbHandle *h = VLIBCBdbOpen(path.c_str(), O_RDWR, 0);
        ASSERT_NE(h, nullptr);
        DBT dk{const_cast<char *>(key.data()), key.size()};
        DBT dv{const_cast<char *>(value.data()), value.size()};
        ASSERT_EQ(h->db->put(h->db, &dk, &dv, 0), 0);
        ASSERT_EQ(VLIBCBdbClose(h), 0);
    }
    // The reference after the 1-byte key: page number and size in the
    // file's order (big-endian here on a little-endian machine, and the
    // reverse).
    const std::string file = vexotest::read_file(path);
    ASSERT_EQ(file.size(), 512u * 4);   // meta, root, two overflow pages
    const size_t item = 512 + 512 - 20; // the root's only item: 9 + 1 + 8 bytes, aligned
    const auto word = [&](size_t at) {
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            const int shift = std::endian::native == std::endian::little ? 8 * (3 - i) : 8 * i;
            v |= static_cast<unsigned>(static_cast<unsigned char>(file[at + i])) << shift;
        }
        return v;
    };
    EXPECT_EQ(word(item + 4), 8u);  // dsize: a reference
    EXPECT_EQ(word(item + 10), 2u); // the first overflow page
    EXPECT_EQ(word(item + 14), 700u);
    BdbHandle *h = VLIBCBdbOpen(path.c_str(), O_RDONLY, 0);
    ASSERT_NE(h, nullptr);
    DBT dk{const_cast<char *>(key.data()), key.size()}, dv{};
    ASSERT_EQ(h->db->get(h->db, &dk, &dv, 0), 0);
    EXPECT_EQ(str(dv), value);
    VLIBCBdbClose(h);
    // libdb1 in a child: its misreading may go as far as a crash.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        DB *theirs = libdb1_open(path, c, O_RDONLY);
        if (!theirs)
            _exit(1);
        const bool right = theirs->get(theirs, &dk, &dv, 0) == 0 && str(dv) == value;
        _exit(right ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "libdb1 read the record right";
}

} // namespace
