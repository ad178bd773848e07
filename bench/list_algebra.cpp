// Union, intersection and difference of two sorted 100,000-item lists (mode
// 1), into a new list and in place, against their floor: std::set_union,
// std::set_intersection and std::set_difference on the same item pointers.
#include "ratio_report.hpp"

#include <vexocore/list.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kItems = 100000;

// A holds every even number, B every third one, as zero-padded keys: they
// share a sixth of their items.
SzList *sorted_list(int step) {
    SzList *l = VLIBCSzListAlloc(0);
    char buf[32];
    for (int i = 0; i < kItems; ++i) {
        // The largest number is 99,999 * 3 = 299,997, so nine digits suffice and byte order equals
        // number order; without the padding item_10 would sort before item_9.
        std::snprintf(buf, sizeof buf, "item_%09d", i * step);
        VLIBCSzListPush(&l, buf);
    }
    // The items are already in order; the call puts the list into mode 1, which same() also
    // demands of results.
    VLIBCSzListSortItems(l, 1);
    return l;
}

// Owns both lists. A runs to 199,998 and B to 299,997, so they share the multiples of 6 up to
// 199,998: the intersection has 33,334 items, the union 166,666 and the difference 66,666.
struct Lists {
    SzList *a = sorted_list(2), *b = sorted_list(3);
    ~Lists() {
        VLIBCSzListFree(a);
        VLIBCSzListFree(b);
    }
};

// Built on the first call and shared by the benchmarks, so none may change the lists; in_place
// works on a copy for that reason.
const Lists &lists() {
    static const Lists l;
    return l;
}

// Compares the text; without it the std algorithms would compare the pointers themselves.
bool less(const char *x, const char *y) {
    return std::strcmp(x, y) < 0;
}

enum Op { kOr, kAnd, kSub };

// Callers pass mode 0x1000 for a new list, which they free, and 0 to change *a. Only the union
// takes the address of the pointer, so only there can the call replace it.
SzList *run(Op op, SzList **a, const SzList *b, int mode) {
    switch (op) {
    case kOr:
        return VLIBCSzListOr(a, b, mode);
    case kAnd:
        return VLIBCSzListAnd(*a, b, mode);
    case kSub:
        return VLIBCSzListSub(*a, b, mode);
    }
    return nullptr;
}

std::vector<const char *> floor_of(Op op, std::vector<const char *> &out) {
    const SzList *a = lists().a, *b = lists().b;
    const char *const *pa = a->pszItem, *const *pb = b->pszItem;
    // Clearing keeps the capacity, so the space floor_op reserves lasts over its iterations.
    out.clear();
    auto it = std::back_inserter(out);
    switch (op) {
    case kOr:
        std::set_union(pa, pa + a->nItem, pb, pb + b->nItem, it, less);
        break;
    case kAnd:
        std::set_intersection(pa, pa + a->nItem, pb, pb + b->nItem, it, less);
        break;
    case kSub:
        std::set_difference(pa, pa + a->nItem, pb, pb + b->nItem, it, less);
        break;
    }
    return out;
}

// The result checked once against the floor's: the same strings in order.
bool same(const SzList *r, const std::vector<const char *> &want) {
    // The sizes are compared first, so the loop never reads past want; a result that has lost mode
    // 1 fails too.
    if (!r || r->nItem != static_cast<int>(want.size()) || r->fMode != 1)
        return false;
    for (int i = 0; i < r->nItem; ++i)
        if (std::strcmp(r->pszItem[i], want[static_cast<size_t>(i)]) != 0)
            return false;
    return true;
}

void new_list(benchmark::State &state, Op op) {
    SzList *a = lists().a;
    std::vector<const char *> want;
    floor_of(op, want);
    SzList *first = run(op, &a, lists().b, 0x1000);
    if (!same(first, want))
        state.SkipWithError("result differs from the floor's");
    VLIBCSzListFree(first);
    for (auto _ : state) {
        SzList *r = run(op, &a, lists().b, 0x1000);
        benchmark::DoNotOptimize(r);
        VLIBCSzListFree(r);
    }
}

void in_place(benchmark::State &state, Op op) {
    std::vector<const char *> want;
    floor_of(op, want);
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh copy of A: its union with an empty list.
        SzList *empty = VLIBCSzListAlloc(0);
        // The empty list is put into mode 1 as well, so that both inputs of the union are sorted
        // the same way.
        VLIBCSzListSortItems(empty, 1);
        SzList *a = VLIBCSzListOr(&empty, lists().a, 0x1000);
        VLIBCSzListFree(empty);
        state.ResumeTiming();
        // Afterwards only a is freed: in place, r is not a separate list, and freeing both would
        // release it twice.
        SzList *r = run(op, &a, lists().b, 0);
        state.PauseTiming();
        if (!same(r, want))
            state.SkipWithError("result differs from the floor's");
        VLIBCSzListFree(a);
        state.ResumeTiming();
    }
}

void floor_op(benchmark::State &state, Op op) {
    std::vector<const char *> out;
    // Room for a union with no shared items, so the vector does not grow while timed.
    out.reserve(2 * kItems);
    for (auto _ : state) {
        floor_of(op, out);
        benchmark::DoNotOptimize(out.data());
    }
}

#define VEXO_BENCH(fn, op, name)                                                                   \
    BENCHMARK_CAPTURE(fn, name, op)                                                                \
        ->Unit(benchmark::kMicrosecond)                                                            \
        ->Repetitions(5)                                                                           \
        ->ReportAggregatesOnly(true)

// The tokens or and and are operators in C++ and cannot be identifiers, but here they only become
// text in the benchmark name, such as new_list/or.
VEXO_BENCH(new_list, kOr, or);
VEXO_BENCH(in_place, kOr, or);
VEXO_BENCH(floor_op, kOr, set_union);
VEXO_BENCH(new_list, kAnd, and);
VEXO_BENCH(in_place, kAnd, and);
VEXO_BENCH(floor_op, kAnd, set_intersection);
VEXO_BENCH(new_list, kSub, sub);
VEXO_BENCH(in_place, kSub, sub);
VEXO_BENCH(floor_op, kSub, set_difference);

} // namespace

// Goal: within 2x of the floor.
int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    vexobench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios({{"new_list/or", "floor_op/set_union"},
                           {"in_place/or", "floor_op/set_union"},
                           {"new_list/and", "floor_op/set_intersection"},
                           {"in_place/and", "floor_op/set_intersection"},
                           {"new_list/sub", "floor_op/set_difference"},
                           {"in_place/sub", "floor_op/set_difference"}});
    benchmark::Shutdown();
    return 0;
}
