// SzList against the obvious alternatives on the same data: pushing against
// std::vector<std::string>, sorting against qsort with strcmp on the same
// pointers, sorted lookup against bsearch.  Prints the ratios at the end.
#include <vexocore/list.h>

#include "ratio_report.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kCount = 100000;

// The fixed seed gives all benchmarks of a form the same strings on every run. Random strings have
// 8 to 16 letters (8 + rng() % 9); the other forms format a number below 1,000,000, so duplicates
// are to be expected among 100,000 draws.
std::vector<std::string> make_strings(const std::string &form) {
    std::vector<std::string> v;
    std::mt19937 rng(12345);
    char buf[64];
    for (int i = 0; i < kCount; ++i) {
        if (form == "random") {
            std::string s(8 + rng() % 9, 'a');
            for (auto &c : s)
                c = static_cast<char>('a' + rng() % 26);
            v.push_back(s);
        } else {
            // The item shapes are printf formats named by the benchmark arguments.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
            std::snprintf(buf, sizeof buf, form.c_str(), static_cast<int>(rng() % 1000000));
#pragma GCC diagnostic pop
            v.emplace_back(buf);
        }
    }
    return v;
}

// Pushes in the given order without sorting; the caller frees the list.
SzList *filled(const std::vector<std::string> &strings) {
    SzList *l = VLIBCSzListAlloc(0);
    for (const auto &s : strings)
        VLIBCSzListPush(&l, s.c_str());
    return l;
}

// qsort passes the addresses of two array slots, so each argument needs one more dereference to
// reach the string.
int strcmp_slots(const void *a, const void *b) {
    return std::strcmp(*static_cast<char *const *>(a), *static_cast<char *const *>(b));
}
// bsearch passes the key first and the slot second, and only the slot is a pointer to a pointer.
// Swapping the casts would read string bytes as an address.
int strcmp_key(const void *key, const void *slot) {
    return std::strcmp(static_cast<const char *>(key), *static_cast<char *const *>(slot));
}

void push_list(benchmark::State &st, const std::vector<std::string> &strings) {
    for (auto _ : st) {
        SzList *l = VLIBCSzListAlloc(0);
        for (const auto &s : strings)
            VLIBCSzListPush(&l, s.c_str());
        benchmark::DoNotOptimize(l->nItem);
        VLIBCSzListFree(l);
    }
}

void push_vector(benchmark::State &st, const std::vector<std::string> &strings) {
    for (auto _ : st) {
        std::vector<std::string> v;
        for (const auto &s : strings)
            v.push_back(s.c_str()); // from a C string, as the list gets it
        benchmark::DoNotOptimize(v.data());
    }
}

void sort_list(benchmark::State &st, const std::vector<std::string> &strings) {
    SzList *l = filled(strings);
    // Saves the pointers in push order, not the text. The strings still belong to l, so each
    // iteration can restore the order without pushing again.
    std::vector<char *> unsorted(l->pszItem, l->pszItem + l->nItem);
    for (auto _ : st) {
        st.PauseTiming();
        std::copy(unsorted.begin(), unsorted.end(), l->pszItem);
        // The previous sort left its mode here; it is cleared so that the restored order is not
        // taken for a sorted one.
        l->fMode = 0;
        st.ResumeTiming();
        VLIBCSzListSortItems(l, 1);
    }
    // Checked after the loop, on the outcome of the last sort; equal neighbours pass, since
    // duplicates occur.
    for (int i = 1; i < l->nItem; ++i)
        if (std::strcmp(l->pszItem[i - 1], l->pszItem[i]) > 0)
            st.SkipWithError("not in byte order");
    VLIBCSzListFree(l);
}

// Sorts pointers to the strings of l, so l must live until the loop is done. work is refilled with
// the timer stopped; otherwise qsort would get sorted input from the second iteration on.
void sort_qsort(benchmark::State &st, const std::vector<std::string> &strings) {
    SzList *l = filled(strings);
    std::vector<char *> unsorted(l->pszItem, l->pszItem + l->nItem), work;
    for (auto _ : st) {
        st.PauseTiming();
        work = unsorted;
        st.ResumeTiming();
        std::qsort(work.data(), work.size(), sizeof(char *), strcmp_slots);
    }
    VLIBCSzListFree(l);
}

// Looks up every string once, in a shuffled order.
std::vector<std::string> probes(const std::vector<std::string> &strings) {
    std::vector<std::string> p = strings;
    // With its own fixed seed, the shuffle gives find_list and find_bsearch the same order of
    // lookups.
    std::shuffle(p.begin(), p.end(), std::mt19937(99));
    return p;
}

void find_list(benchmark::State &st, const std::vector<std::string> &strings) {
    SzList *l = filled(strings);
    VLIBCSzListSortItems(l, 1);
    const auto p = probes(strings);
    for (auto _ : st)
        for (const auto &s : p)
            benchmark::DoNotOptimize(VLIBCSzListFind(l, s.c_str()));
    // Every probe is in the list, the empty string is not.
    for (const auto &s : p) {
        // The text is compared, not the index, because with duplicates several indexes are right.
        const int r = VLIBCSzListFind(l, s.c_str());
        if (r < 0 || std::strcmp(l->pszItem[r], s.c_str()) != 0)
            st.SkipWithError("a lookup found no equal item");
    }
    if (VLIBCSzListFind(l, "") != -1)
        st.SkipWithError("the empty string was found");
    st.SetItemsProcessed(st.iterations() * static_cast<long>(p.size()));
    VLIBCSzListFree(l);
}

void find_bsearch(benchmark::State &st, const std::vector<std::string> &strings) {
    SzList *l = filled(strings);
    // bsearch needs the order its comparator uses; mode 1 gives strcmp order, which sort_list
    // checks.
    VLIBCSzListSortItems(l, 1);
    const auto p = probes(strings);
    for (auto _ : st)
        for (const auto &s : p)
            benchmark::DoNotOptimize(
                std::bsearch(s.c_str(), l->pszItem, l->nItem, sizeof(char *), strcmp_key));
    st.SetItemsProcessed(st.iterations() * static_cast<long>(p.size()));
    VLIBCSzListFree(l);
}

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const std::string form :
         {"item%d", "random", "share%05d", "/volume1/homes/user%06d/.profile"}) {
        static std::vector<std::vector<std::string>> keep;
        keep.push_back(make_strings(form));
        const auto &data = keep.back();
        // Registers one benchmark and returns its full name, so that the pair below holds the very
        // string it was registered under, such as SzListSortItems/random.
        auto reg = [&](const std::string &name,
                       void (*fn)(benchmark::State &, const std::vector<std::string> &)) {
            benchmark::RegisterBenchmark((name + "/" + form).c_str(), fn, data)
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(5)
                ->ReportAggregatesOnly(true);
            return name + "/" + form;
        };
        // C++ leaves open which of the two reg calls runs first, so they may register in either
        // order; the pair itself holds the list first and the floor second.
        pairs.emplace_back(reg("SzListPush", push_list),
                           reg("floor:vector_push_back", push_vector));
        pairs.emplace_back(reg("SzListSortItems", sort_list),
                           reg("floor:qsort_strcmp", sort_qsort));
        pairs.emplace_back(reg("SzListFind", find_list), reg("floor:bsearch_strcmp", find_bsearch));
    }
    vexobench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios(pairs);
    benchmark::Shutdown();
}
