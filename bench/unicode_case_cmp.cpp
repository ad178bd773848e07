// Caseless comparison of two 20-character names against the floor of ICU's
// own UTF-8 collation at secondary strength (case-blind) on a collator of the
// same locale, and of two ASCII names equal but for case against the floor
// of a SWAR fold walk (the lengths, then 8 bytes at a time folded to lower
// case and compared).  Prints the ratio of each pair to its floor; run with
// --benchmark_enable_random_interleaving=true for one interleaved run.
#include <vexocore/unicode.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unicode/ucol.h>

namespace {

struct Pair {
    const char *label;
    const char *a;
    const char *b;
};
const Pair kAscii{"ascii", "Quarterly_Report_Q3a", "QUARTERLY_REPORT_Q3B"};
const Pair kNonAscii{"non_ascii", "Überweisung_Größe_Ça", "ÜBERWEISUNG_GRÖßE_ÇB"};
const Pair kAsciiEqual{"ascii_equal", "Quarterly_Report_Q3a", "QUARTERLY_REPORT_Q3A"};

constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;

std::uint64_t fold(std::uint64_t x) {
    const std::uint64_t upper = ((x + (0x80 - 'A') * kOnes) ^ (x + (0x7F - 'Z') * kOnes)) & kHigh;
    return x | (upper >> 2);
}

// 1 when a and b are ASCII and equal but for case, else 0.
int swar_fold_equal(const char *a, const char *b) {
    const size_t n = std::strlen(a);
    if (std::strlen(b) != n)
        return 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (((x | y) & kHigh) || fold(x) != fold(y))
            return 0;
    }
    for (; i < n; ++i) {
        const std::uint64_t x = static_cast<unsigned char>(a[i]),
                            y = static_cast<unsigned char>(b[i]);
        if (((x | y) & 0x80) || fold(x) != fold(y))
            return 0;
    }
    return 1;
}

void BM_FloorSwarFold(benchmark::State &state, const Pair *p) {
    for (auto _ : state)
        benchmark::DoNotOptimize(swar_fold_equal(p->a, p->b));
}

UCollator *secondary_collator() {
    static UCollator *coll = [] {
        const char *locale = nullptr;
        VLIBCUnicodeIGetLocale(0, &locale);
        UErrorCode status = U_ZERO_ERROR;
        UCollator *c = ucol_open(locale, &status);
        if (U_FAILURE(status)) {
            std::fprintf(stderr, "ucol_open: %s\n", u_errorName(status));
            std::exit(1);
        }
        ucol_setStrength(c, UCOL_SECONDARY);
        return c;
    }();
    return coll;
}

void BM_CaseCmp(benchmark::State &state, const Pair *p) {
    for (auto _ : state)
        benchmark::DoNotOptimize(VLIBCUnicodeUTF8StrCaseCmp(p->a, p->b));
}

void BM_Floor(benchmark::State &state, const Pair *p) {
    UCollator *coll = secondary_collator();
    for (auto _ : state) {
        UErrorCode status = U_ZERO_ERROR;
        benchmark::DoNotOptimize(ucol_strcollUTF8(coll, p->a, -1, p->b, -1, &status));
    }
}

// Repeated, and the ratios taken of the medians: the machine is shared.
BENCHMARK_CAPTURE(BM_CaseCmp, ascii, &kAscii)->Repetitions(5);
BENCHMARK_CAPTURE(BM_Floor, ascii, &kAscii)->Repetitions(5);
BENCHMARK_CAPTURE(BM_CaseCmp, non_ascii, &kNonAscii)->Repetitions(5);
BENCHMARK_CAPTURE(BM_Floor, non_ascii, &kNonAscii)->Repetitions(5);
BENCHMARK_CAPTURE(BM_CaseCmp, ascii_equal, &kAsciiEqual)->Repetitions(5);
BENCHMARK_CAPTURE(BM_FloorSwarFold, ascii_equal, &kAsciiEqual)->Repetitions(5);

// Keeps the median time per iteration of every benchmark to print the
// ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const auto &r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                times_[r.run_name.str().substr(0, r.run_name.str().find("/repeats:"))] =
                    r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void print_ratios() const {
        for (const char *label : {"ascii", "non_ascii"}) {
            auto ours = times_.find(std::string("BM_CaseCmp/") + label);
            auto floor = times_.find(std::string("BM_Floor/") + label);
            if (ours != times_.end() && floor != times_.end())
                std::printf("ratio %-9s VLIBCUnicodeUTF8StrCaseCmp / ucol_strcollUTF8(secondary) = "
                            "%.2f (goal <= 1.5)\n",
                            label, ours->second / floor->second);
        }
        auto ours = times_.find("BM_CaseCmp/ascii_equal");
        auto floor = times_.find("BM_FloorSwarFold/ascii_equal");
        if (ours != times_.end() && floor != times_.end())
            std::printf(
                "ratio ascii_equal VLIBCUnicodeUTF8StrCaseCmp / SWAR fold walk = %.2f (goal "
                "<= 1.5)\n",
                ours->second / floor->second);
    }

  private:
    std::map<std::string, double> times_;
};

// Both sides must agree on the pairs before their speed means anything.
bool verify() {
    bool ok = true;
    if (VLIBCUnicodeUTF8StrCaseCmp(kAsciiEqual.a, kAsciiEqual.b) != 0 ||
        swar_fold_equal(kAsciiEqual.a, kAsciiEqual.b) != 1 ||
        swar_fold_equal(kAscii.a, kAscii.b) != 0) {
        std::fprintf(stderr, "ascii_equal: the pair is not equal ignoring case\n");
        ok = false;
    }
    for (const Pair *p : {&kAscii, &kNonAscii}) {
        UErrorCode status = U_ZERO_ERROR;
        int floor = ucol_strcollUTF8(secondary_collator(), p->a, -1, p->b, -1, &status);
        int ours = VLIBCUnicodeUTF8StrCaseCmp(p->a, p->b);
        int same = VLIBCUnicodeUTF8StrCaseCmp(p->a, p->a);
        if (ours != floor || same != 0 || U_FAILURE(status)) {
            std::fprintf(stderr, "%s: ours %d, floor %d, self %d\n", p->label, ours, floor, same);
            ok = false;
        }
    }
    return ok;
}

} // namespace

int main(int argc, char **argv) {
    if (!verify())
        return 1;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    benchmark::Shutdown();
    return 0;
}
