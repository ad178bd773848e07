// The database beside raw db(3) calls with the same (default) options: put,
// get and a cursor walk of 10,000 records with 16-byte keys and 64-byte
// values; and the value scrambler beside a three-table byte transform on 64
// bytes and 1 MiB.  Prints the ratios at the end.
#include <vexocore/bdb.h>

#include "bdb/libdb1.hpp"
#include "ratio_report.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRecords = 10000;

struct Data {
    std::vector<std::string> keys, values;
    Data() {
        char k[17];
        for (int i = 0; i < kRecords; ++i) {
            std::snprintf(k, sizeof k, "key-%012d", (i * 7919) % 100003);
            keys.emplace_back(k, 16);
            values.emplace_back(64, static_cast<char>('a' + i % 26));
        }
    }
};
const Data &data() {
    static const Data d;
    return d;
}

std::string path(const char *name) {
    const char *dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/bench_bdb_" + std::to_string(getpid()) +
           name;
}

void fill_lib(const std::string &p) {
    BdbHandle *h = VLIBCBdbOpen(p.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0);
    for (int i = 0; i < kRecords; ++i)
        VLIBCBdbSet(h, data().keys[i].data(), 16, data().values[i].data(), 64);
    VLIBCBdbClose(h);
}

void fill_raw(const std::string &p) {
    DB *db = dbopen(p.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644, DB_BTREE, nullptr);
    for (int i = 0; i < kRecords; ++i) {
        DBT k{const_cast<char *>(data().keys[i].data()), 16};
        DBT v{const_cast<char *>(data().values[i].data()), 64};
        db->put(db, &k, &v, 0);
    }
    db->close(db);
}

void put_lib(benchmark::State &st) {
    const std::string p = path("put_lib");
    for (auto _ : st)
        fill_lib(p);
    unlink(p.c_str());
}
void put_raw(benchmark::State &st) {
    const std::string p = path("put_raw");
    for (auto _ : st)
        fill_raw(p);
    unlink(p.c_str());
}

void get_lib(benchmark::State &st) {
    const std::string p = path("get_lib");
    fill_lib(p);
    BdbHandle *h = VLIBCBdbOpen(p.c_str(), O_RDONLY, 0);
    void *buf = std::malloc(64);
    size_t size = 64;
    size_t sum = 0;
    for (auto _ : st)
        for (int i = 0; i < kRecords; ++i) {
            VLIBCBdbGet(h, data().keys[i].data(), 16, &buf, &size);
            sum += static_cast<unsigned char *>(buf)[0];
        }
    benchmark::DoNotOptimize(sum);
    if (size != 64 || std::memcmp(buf, data().values[kRecords - 1].data(), 64) != 0)
        st.SkipWithError("wrong value");
    std::free(buf);
    VLIBCBdbClose(h);
    unlink(p.c_str());
}
void get_raw(benchmark::State &st) {
    const std::string p = path("get_raw");
    fill_raw(p);
    DB *db = dbopen(p.c_str(), O_RDONLY, 0644, DB_BTREE, nullptr);
    char buf[64];
    size_t sum = 0;
    for (auto _ : st)
        for (int i = 0; i < kRecords; ++i) {
            DBT k{const_cast<char *>(data().keys[i].data()), 16}, v{};
            db->get(db, &k, &v, 0);
            std::memcpy(buf, v.data, v.size); // what a caller of the raw library does too
            sum += static_cast<unsigned char>(buf[0]);
        }
    benchmark::DoNotOptimize(sum);
    db->close(db);
    unlink(p.c_str());
}

void walk_lib(benchmark::State &st) {
    const std::string p = path("walk_lib");
    fill_lib(p);
    BdbHandle *h = VLIBCBdbOpen(p.c_str(), O_RDONLY, 0);
    void *k = nullptr, *v = nullptr;
    size_t ks = 0, vs = 0;
    int n = 0;
    for (auto _ : st) {
        VLIBCBdbCursorSetType(h, BDB_CURSOR_FIRST);
        n = 0;
        if (VLIBCBdbCursorGet(h, 0, &k, &ks, &v, &vs) == 0) {
            ++n;
            VLIBCBdbCursorSetType(h, BDB_CURSOR_NEXT);
            while (VLIBCBdbCursorGet(h, 0, &k, &ks, &v, &vs) == 0)
                ++n;
        }
    }
    if (n != kRecords)
        st.SkipWithError("wrong count");
    std::free(k);
    std::free(v);
    VLIBCBdbClose(h);
    unlink(p.c_str());
}
void walk_raw(benchmark::State &st) {
    const std::string p = path("walk_raw");
    fill_raw(p);
    DB *db = dbopen(p.c_str(), O_RDONLY, 0644, DB_BTREE, nullptr);
    char kb[16], vb[64];
    for (auto _ : st) {
        DBT k{}, v{};
        int n = 0;
        for (unsigned flag = libdb1::kFirst; db->seq(db, &k, &v, flag) == 0; flag = libdb1::kNext) {
            std::memcpy(kb, k.data, k.size);
            std::memcpy(vb, v.data, v.size);
            ++n;
        }
        benchmark::DoNotOptimize(n);
    }
    db->close(db);
    unlink(p.c_str());
}

// The floor of the scrambler: three table lookups per byte.
struct Tables {
    unsigned char a[256], b[256], c[256];
    Tables() {
        for (int i = 0; i < 256; ++i) {
            a[i] = static_cast<unsigned char>(i * 7 + 1);
            b[i] = static_cast<unsigned char>(i * 13 + 5);
            c[i] = static_cast<unsigned char>(i * 31 + 9);
        }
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
void scramble_tables(benchmark::State &st) {
    static const Tables t;
    std::vector<unsigned char> in(static_cast<size_t>(st.range(0)), 'x'), out(in.size());
    for (auto _ : st) {
        for (size_t i = 0; i < in.size(); ++i)
            out[i] = t.c[t.b[t.a[(in[i] + i) & 0xFF]]];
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
    reg("floor:db_put_10000", put_raw, benchmark::kMillisecond, 0);
    reg("BdbGet_10000", get_lib, benchmark::kMillisecond, 0);
    reg("floor:db_get_10000", get_raw, benchmark::kMillisecond, 0);
    reg("BdbCursorGet_walk_10000", walk_lib, benchmark::kMillisecond, 0);
    reg("floor:db_seq_walk_10000", walk_raw, benchmark::kMillisecond, 0);
    reg("DBTEncode_64B", scramble_lib, benchmark::kNanosecond, 64);
    reg("floor:three_tables_64B", scramble_tables, benchmark::kNanosecond, 64);
    reg("DBTEncode_1MiB", scramble_lib, benchmark::kMicrosecond, 1 << 20);
    reg("floor:three_tables_1MiB", scramble_tables, benchmark::kMicrosecond, 1 << 20);
    vexobench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios({{"BdbSet_10000", "floor:db_put_10000"},
                           {"BdbGet_10000", "floor:db_get_10000"},
                           {"BdbCursorGet_walk_10000", "floor:db_seq_walk_10000"},
                           {"DBTEncode_64B", "floor:three_tables_64B"},
                           {"DBTEncode_1MiB", "floor:three_tables_1MiB"}});
    benchmark::Shutdown();
}
