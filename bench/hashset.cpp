// The string set against the string hash on the same keys: SzHashSet shares
// SzHash's layout and probing and stores no values, so adding and testing
// 10,000 keys must cost no more than 1.2x setting and getting them in an
// SzHash (the floor).  The run first checks that the set holds every key.
#include "ratio_report.hpp"

#include <vexocore/hash.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<std::string> make_keys(int n) {
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i)
        v.push_back("key_" + std::to_string(i));
    return v;
}

void set_add_contains(benchmark::State &st, const std::vector<std::string> &keys) {
    for (auto _ : st) {
        SzHashSet *s = VLIBCSzHashSetAlloc(0);
        for (const auto &k : keys)
            VLIBCSzHashSetAdd(&s, k.c_str());
        for (const auto &k : keys)
            benchmark::DoNotOptimize(VLIBCSzHashSetContains(s, k.c_str()));
        VLIBCSzHashSetFree(s);
    }
    st.SetItemsProcessed(st.iterations() * static_cast<long>(keys.size()));
}

void hash_set_get(benchmark::State &st, const std::vector<std::string> &keys) {
    for (auto _ : st) {
        SzHash *h = VLIBCSzHashAlloc(0);
        for (const auto &k : keys)
            VLIBCSzHashSetValue(&h, k.c_str(), "");
        for (const auto &k : keys)
            benchmark::DoNotOptimize(VLIBCSzHashGetValue(h, k.c_str()));
        VLIBCSzHashFree(h);
    }
    st.SetItemsProcessed(st.iterations() * static_cast<long>(keys.size()));
}

bool holds_every_key(const std::vector<std::string> &keys) {
    SzHashSet *s = VLIBCSzHashSetAlloc(0);
    for (const auto &k : keys)
        VLIBCSzHashSetAdd(&s, k.c_str());
    bool ok = VLIBCSzHashSetItemNum(s) == static_cast<int>(keys.size());
    for (const auto &k : keys)
        ok = ok && VLIBCSzHashSetContains(s, k.c_str()) == 1;
    ok = ok && VLIBCSzHashSetContains(s, "key_-1") == 0;
    VLIBCSzHashSetFree(s);
    return ok;
}

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    static const std::vector<std::string> keys = make_keys(10000);
    if (!holds_every_key(keys)) {
        std::fprintf(stderr, "bench_hashset: the set lost keys\n");
        return 1;
    }
    benchmark::RegisterBenchmark("SzHashSetAdd+Contains/10000", set_add_contains, keys)
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(7)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("floor:SzHashSetValue+GetValue/10000", hash_set_get, keys)
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(7)
        ->ReportAggregatesOnly(true);
    vexobench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios({{"SzHashSetAdd+Contains/10000", "floor:SzHashSetValue+GetValue/10000"}});
    std::printf("goal: ratio at most 1.2\n");
    return 0;
}
