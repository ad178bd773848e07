// The database beside its peers, 10,000 records of 64 to 80 bytes: put and
// delete beside libdb1 (the db(3) library) with a 4 MiB cache, get beside
// LMDB, the cursor walk (unscrambling and copying out each record) beside
// libdb1's bare walk with its default cache; and the value scrambler beside
// one composed table on 64 bytes and 1 MiB.  Prints the ratios at the end.
#include <vexocore/bdb.h>

#include "bdb/libdb1.hpp"
#include "ratio_report.hpp"

#include <lmdb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// One timed iteration of the put, get and walk benchmarks covers this whole set, so their times
// are per 10,000 records, not per record.
constexpr int kRecords = 10000;

// 10,000 records of 64 to 80 bytes: 16-byte keys in a shuffled order,
// values of 48 to 64 bytes.
struct Data {
    std::vector<std::string> keys, values;
    Data() {
        char k[17];
        for (int i = 0; i < kRecords; ++i) {
            std::snprintf(k, sizeof k, "key-%012d", (i * 7919) % 100003);
            keys.emplace_back(k, 16);
            values.emplace_back(48 + i % 17, static_cast<char>('a' + i % 26));
        }
    }
};
// Builds the records on the first call and returns the same object afterwards, so the library and
// the raw side store identical bytes.
const Data &data() {
    static const Data d;
    return d;
}

// The process id keeps simultaneous runs off each other's files, and the name keeps the benchmarks
// of one run apart. An empty TMPDIR counts as unset.
std::string path(const char *name) {
    const char *dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/bench_bdb_" + std::to_string(getpid()) +
           name;
}

BdbHandle *fill_lib(const std::string &p) {
    BdbHandle *h = VLIBCBdbOpen(p.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0);
    for (int i = 0; i < kRecords; ++i)
        VLIBCBdbSet(h, data().keys[i].data(), 16, data().values[i].data(), data().values[i].size());
    return h;
}

// libdb1 with a cache of 4 MiB (cachesize 0: its default of a few pages).
DB *open_raw(const std::string &p, int flags, unsigned cache) {
    BTREEINFO info{};
    info.cachesize = cache;
    return dbopen(p.c_str(), flags, 0644, DB_BTREE, &info);
}

DB *fill_raw(const std::string &p, unsigned cache) {
    DB *db = open_raw(p, O_RDWR | O_CREAT | O_TRUNC, cache);
    for (int i = 0; i < kRecords; ++i) {
        DBT k{const_cast<char *>(data().keys[i].data()), 16};
        DBT v{const_cast<char *>(data().values[i].data()), data().values[i].size()};
        db->put(db, &k, &v, 0);
    }
    return db;
}

constexpr unsigned k4MiB = 4u << 20;

void put_lib(benchmark::State &st) {
    const std::string p = path("put_lib");
    for (auto _ : st)
        VLIBCBdbClose(fill_lib(p));
    st.SetItemsProcessed(st.iterations() * kRecords);
    unlink(p.c_str());
}
void put_raw(benchmark::State &st) {
    const std::string p = path("put_raw");
    for (auto _ : st) {
        DB *db = fill_raw(p, k4MiB);
        db->close(db);
    }
    st.SetItemsProcessed(st.iterations() * kRecords);
    unlink(p.c_str());
}

void del_lib(benchmark::State &st) {
    const std::string p = path("del_lib");
    for (auto _ : st) {
        st.PauseTiming();
        BdbHandle *h = fill_lib(p);
        st.ResumeTiming();
        for (int i = 0; i < kRecords; ++i)
            VLIBCBdbDelete(h, data().keys[i].data(), 16);
        VLIBCBdbClose(h);
    }
    st.SetItemsProcessed(st.iterations() * kRecords);
    unlink(p.c_str());
}
void del_raw(benchmark::State &st) {
    const std::string p = path("del_raw");
    for (auto _ : st) {
        st.PauseTiming();
        DB *db = fill_raw(p, k4MiB);
        st.ResumeTiming();
        for (int i = 0; i < kRecords; ++i) {
            DBT k{const_cast<char *>(data().keys[i].data()), 16};
            db->del(db, &k, 0);
        }
        db->close(db);
    }
    st.SetItemsProcessed(st.iterations() * kRecords);
    unlink(p.c_str());
}

void get_lib(benchmark::State &st) {
    const std::string p = path("get_lib");
    VLIBCBdbClose(fill_lib(p));
    BdbHandle *h = VLIBCBdbOpen(p.c_str(), O_RDONLY, 0);
    void *buf = std::malloc(64);
    size_t size = 64;
    size_t sum = 0;
    for (auto _ : st)
        for (int i = 0; i < kRecords; ++i) {
            size = 64;
            VLIBCBdbGet(h, data().keys[i].data(), 16, &buf, &size);
            sum += static_cast<unsigned char *>(buf)[0];
        }
    benchmark::DoNotOptimize(sum);
    const std::string &last = data().values[kRecords - 1];
    if (size != last.size() || std::memcmp(buf, last.data(), size) != 0)
        st.SkipWithError("wrong value");
    std::free(buf);
    VLIBCBdbClose(h);
    st.SetItemsProcessed(st.iterations() * kRecords);
    unlink(p.c_str());
}

// LMDB: the same records, read in one read transaction, each value copied
// out as the library's get does.
void get_lmdb(benchmark::State &st) {
    const std::string dir = path("lmdb");
    mkdir(dir.c_str(), 0700);
    MDB_env *env = nullptr;
    MDB_dbi dbi;
    MDB_txn *txn = nullptr;
    if (mdb_env_create(&env) != 0 || mdb_env_set_mapsize(env, 64u << 20) != 0 ||
        mdb_env_open(env, dir.c_str(), MDB_NOSYNC, 0644) != 0 ||
        mdb_txn_begin(env, nullptr, 0, &txn) != 0 || mdb_dbi_open(txn, nullptr, 0, &dbi) != 0) {
        st.SkipWithError("cannot open LMDB");
        return;
    }
    for (int i = 0; i < kRecords; ++i) {
        MDB_val k{16, const_cast<char *>(data().keys[i].data())};
        MDB_val v{data().values[i].size(), const_cast<char *>(data().values[i].data())};
        mdb_put(txn, dbi, &k, &v, 0);
    }
    mdb_txn_commit(txn);
    mdb_txn_begin(env, nullptr, MDB_RDONLY, &txn);
    char buf[64];
    size_t sum = 0, size = 0;
    for (auto _ : st)
        for (int i = 0; i < kRecords; ++i) {
            MDB_val k{16, const_cast<char *>(data().keys[i].data())}, v{};
            mdb_get(txn, dbi, &k, &v);
            size = v.mv_size;
            std::memcpy(buf, v.mv_data, v.mv_size);
            sum += static_cast<unsigned char>(buf[0]);
        }
    benchmark::DoNotOptimize(sum);
    if (size != data().values[kRecords - 1].size())
        st.SkipWithError("wrong value");
    mdb_txn_abort(txn);
    mdb_env_close(env);
    unlink((dir + "/data.mdb").c_str());
    unlink((dir + "/lock.mdb").c_str());
    rmdir(dir.c_str());
    st.SetItemsProcessed(st.iterations() * kRecords);
}

void walk_lib(benchmark::State &st) {
    const std::string p = path("walk_lib");
    VLIBCBdbClose(fill_lib(p));
    BdbHandle *h = VLIBCBdbOpen(p.c_str(), O_RDONLY, 0);
    // Buffers of 64 bytes, reused: each call says their capacity again.
    void *k = std::malloc(64), *v = std::malloc(64);
    size_t ks = 64, vs = 64;
    int n = 0;
    for (auto _ : st) {
        VLIBCBdbCursorSetType(h, BDB_CURSOR_FIRST);
        n = 0;
        ks = vs = 64;
        if (VLIBCBdbCursorGet(h, 0, &k, &ks, &v, &vs) == 0) {
            ++n;
            VLIBCBdbCursorSetType(h, BDB_CURSOR_NEXT);
            ks = vs = 64;
            while (VLIBCBdbCursorGet(h, 0, &k, &ks, &v, &vs) == 0) {
                ++n;
                ks = vs = 64;
            }
        }
    }
    if (n != kRecords)
        st.SkipWithError("wrong count");
    std::free(k);
    std::free(v);
    VLIBCBdbClose(h);
    st.SetItemsProcessed(st.iterations() * kRecords);
    unlink(p.c_str());
}
// libdb1's own walk with its default cache, nothing copied.
void walk_raw(benchmark::State &st) {
    const std::string p = path("walk_raw");
    DB *fill = fill_raw(p, 0);
    fill->close(fill);
    DB *db = open_raw(p, O_RDONLY, 0);
    for (auto _ : st) {
        DBT k{}, v{};
        int n = 0;
        for (unsigned flag = libdb1::kFirst; db->seq(db, &k, &v, flag) == 0; flag = libdb1::kNext)
            ++n;
        benchmark::DoNotOptimize(n);
    }
    db->close(db);
    st.SetItemsProcessed(st.iterations() * kRecords);
    unlink(p.c_str());
}

// The floor of the scrambler: its three steps composed into one table,
// one lookup per byte.
struct Table {
    unsigned char t[256];
    Table() {
        for (int i = 0; i < 256; ++i)
            t[i] = static_cast<unsigned char>(i * 7 + 1);
    }
};

void scramble_lib(benchmark::State &st) {
    std::vector<char> in(static_cast<size_t>(st.range(0)), 'x'), out(in.size());
    DBT d{in.data(), in.size()};
    for (auto _ : st) {
        size_t n = out.size();
        VLIBCDBTEncode(&d, out.data(), &n);
        benchmark::DoNotOptimize(out.data());
    }
    st.SetBytesProcessed(st.iterations() * st.range(0));
}
void scramble_table(benchmark::State &st) {
    static const Table t;
    std::vector<unsigned char> in(static_cast<size_t>(st.range(0)), 'x'), out(in.size());
    for (auto _ : st) {
        for (size_t i = 0; i < in.size(); ++i)
            out[i] = static_cast<unsigned char>(t.t[(in[i] + i) & 0xFF] - i);
        benchmark::DoNotOptimize(out.data());
    }
    st.SetBytesProcessed(st.iterations() * st.range(0));
}

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    const auto reg = [](const char *name, auto fn, benchmark::TimeUnit unit, long arg) {
        auto *b = benchmark::RegisterBenchmark(name, fn)
                      ->Unit(unit)
                      ->Repetitions(5)
                      ->ReportAggregatesOnly(true);
        if (arg)
            b->Arg(arg);
    };
    reg("BdbSet_10000", put_lib, benchmark::kMillisecond, 0);
    reg("floor:db_put_4MiB_cache_10000", put_raw, benchmark::kMillisecond, 0);
    reg("BdbDelete_10000", del_lib, benchmark::kMillisecond, 0);
    reg("floor:db_del_4MiB_cache_10000", del_raw, benchmark::kMillisecond, 0);
    reg("BdbGet_10000", get_lib, benchmark::kMillisecond, 0);
    reg("floor:lmdb_get_10000", get_lmdb, benchmark::kMillisecond, 0);
    reg("BdbCursorGet_walk_10000", walk_lib, benchmark::kMillisecond, 0);
    reg("floor:db_seq_bare_walk_10000", walk_raw, benchmark::kMillisecond, 0);
    reg("DBTEncode_64B", scramble_lib, benchmark::kNanosecond, 64);
    reg("floor:one_table_64B", scramble_table, benchmark::kNanosecond, 64);
    reg("DBTEncode_1MiB", scramble_lib, benchmark::kMicrosecond, 1 << 20);
    reg("floor:one_table_1MiB", scramble_table, benchmark::kMicrosecond, 1 << 20);
    vexobench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Goals: put and delete at most 1.2, get at most 1.5, the walk at most
    // 1.0, the scrambler on 1 MiB at most 1.1.
    reporter.print_ratios({{"BdbSet_10000", "floor:db_put_4MiB_cache_10000"},
                           {"BdbDelete_10000", "floor:db_del_4MiB_cache_10000"},
                           {"BdbGet_10000", "floor:lmdb_get_10000"},
                           {"BdbCursorGet_walk_10000", "floor:db_seq_bare_walk_10000"},
                           {"DBTEncode_64B", "floor:one_table_64B"},
                           {"DBTEncode_1MiB", "floor:one_table_1MiB"}});
    benchmark::Shutdown();
}
