// SzHash set+get against std::unordered_map<std::string, std::string> on the
// same keys, at 10,000 and 100,000 keys of three forms.  Prints the ratios
// and the average probe length that the fixed hash function gives.
#include <vexocore/hash.h>

#include "ratio_report.hpp"

#include <cstdio>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// The generator has a fixed seed, so every run times the same keys. The form random8 gives eight
// letters from a to z; any other form is a printf format filled with 0 to n - 1. The keys have to
// differ, since average_probes compares the number of stored pairs with the number of keys.
std::vector<std::string> make_keys(const std::string &form, int n) {
    std::vector<std::string> v;
    std::mt19937 rng(4242);
    char buf[64];
    for (int i = 0; i < n; ++i) {
        if (form == "random8") {
            std::string s(8, 'a');
            for (auto &c : s)
                c = static_cast<char>('a' + rng() % 26);
            v.push_back(s);
        } else {
            // The key shapes are printf formats named by the benchmark arguments.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
            std::snprintf(buf, sizeof buf, form.c_str(), i);
#pragma GCC diagnostic pop
            v.emplace_back(buf);
        }
    }
    return v;
}

// Times the whole life of a table, from an allocation with size 0 through the sets and gets to the
// free, so any growth on the way counts too. The setter takes the address of h, so no second copy
// of the pointer may be kept across the loop.
void hash_set_get(benchmark::State &st, const std::vector<std::string> &keys) {
    for (auto _ : st) {
        SzHash *h = VLIBCSzHashAlloc(0);
        for (const auto &k : keys)
            VLIBCSzHashSetValue(&h, k.c_str(), "value");
        for (const auto &k : keys)
            benchmark::DoNotOptimize(VLIBCSzHashGetValue(h, k.c_str()));
        VLIBCSzHashFree(h);
    }
    // One set plus one get is one item: 10,000 keys make 20,000 calls but 10,000 items an
    // iteration.
    st.SetItemsProcessed(st.iterations() * static_cast<long>(keys.size()));
}

// The map is built and destroyed inside the loop body, to match the allocation and free that
// hash_set_get times.
void map_set_get(benchmark::State &st, const std::vector<std::string> &keys) {
    for (auto _ : st) {
        std::unordered_map<std::string, std::string> m;
        for (const auto &k : keys)
            m[k.c_str()] = "value"; // from C strings, as the hash gets them
        for (const auto &k : keys)
            benchmark::DoNotOptimize(m.find(k.c_str()));
    }
    st.SetItemsProcessed(st.iterations() * static_cast<long>(keys.size()));
}

// Buckets visited by a lookup of each key (1 when found at home), and a check
// that every key reads back.
double average_probes(const std::vector<std::string> &keys, bool *ok) {
    SzHash *h = VLIBCSzHashAlloc(0);
    // Each key is its own value, so a lookup that lands on another key's bucket shows up as a
    // wrong value.
    for (const auto &k : keys)
        VLIBCSzHashSetValue(&h, k.c_str(), k.c_str());
    double total = 0;
    *ok = VLIBCSzHashPairNum(h) == static_cast<int>(keys.size());
    for (const auto &k : keys) {
        const int b = VLIBCGetLookDict(h, k.c_str());
        const char *v = VLIBCSzHashGetValue(h, k.c_str());
        *ok = *ok && b >= 0 && v && k == v;
        const int home = static_cast<int>(VLIBCRadixHashCode(k.c_str(), h->nBucket));
        // A bucket before home means the probe wrapped past the end of the table, hence the added
        // nBucket: with 16 buckets, home 14 and b 1 give (1 - 14 + 16) % 16 + 1 = 4, for buckets
        // 14, 15, 0 and 1.
        total += (b - home + h->nBucket) % h->nBucket + 1;
    }
    VLIBCSzHashFree(h);
    return total / static_cast<double>(keys.size());
}

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    std::vector<std::pair<std::string, std::string>> pairs;
    std::vector<std::string> probe_lines;
    static std::vector<std::vector<std::string>> keep;
    for (int n : {10000, 100000}) {
        for (const std::string form : {"key_%d", "share%05d", "random8"}) {
            keep.push_back(make_keys(form, n));
            const auto &keys = keep.back();
            const std::string tag = form + "/" + std::to_string(n);
            benchmark::RegisterBenchmark(("SzHashSet+Get/" + tag).c_str(), hash_set_get, keys)
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(n == 100000 ? 3 : 5)
                ->ReportAggregatesOnly(true);
            benchmark::RegisterBenchmark(("floor:unordered_map/" + tag).c_str(), map_set_get, keys)
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(n == 100000 ? 3 : 5)
                ->ReportAggregatesOnly(true);
            pairs.emplace_back("SzHashSet+Get/" + tag, "floor:unordered_map/" + tag);
            bool ok = false;
            // Runs during registration, outside the timed loops, and also for forms that a
            // command-line filter leaves out.
            const double probes = average_probes(keys, &ok);
            char line[160];
            std::snprintf(line, sizeof line, "%-28s average probe length %8.1f%s", tag.c_str(),
                          probes, ok ? "" : "  (READ-BACK FAILED)");
            probe_lines.emplace_back(line);
        }
    }
    vexobench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios(pairs);
    std::printf("\n");
    for (const auto &l : probe_lines)
        std::printf("%s\n", l.c_str());
    benchmark::Shutdown();
}
