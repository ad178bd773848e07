// Hex codes of 1 MiB: encoding and decoding must each run at 1 GB/s or more
// (bytes of the plain side per second); memcpy of the same bytes is the
// floor whose ratio is shown.  The run first checks that a round trip gives
// the bytes back.
#include "ratio_report.hpp"

#include <vexocore/string.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr size_t kSize = 1 << 20;

struct Data {
    std::string plain; // no NUL: the encoder reads a C string
    std::vector<char> hex, back, copy;
    Data() : hex(2 * kSize + 1), back(kSize + 1), copy(2 * kSize + 1) {
        std::mt19937 rng(1);
        for (size_t i = 0; i < kSize; ++i)
            plain += static_cast<char>(1 + rng() % 255);
        VLIBCStringToHexCode(plain.c_str(), hex.data(), static_cast<unsigned>(hex.size()));
    }
};

Data &data() {
    static Data d;
    return d;
}

void encode(benchmark::State &st) {
    Data &d = data();
    for (auto _ : st)
        benchmark::DoNotOptimize(VLIBCStringToHexCode(d.plain.c_str(), d.copy.data(),
                                                      static_cast<unsigned>(d.copy.size())));
    st.SetBytesProcessed(st.iterations() * static_cast<long>(kSize));
}

void decode(benchmark::State &st) {
    Data &d = data();
    for (auto _ : st)
        benchmark::DoNotOptimize(VLIBCStrHexCodeToString(d.hex.data(), d.back.data(),
                                                         static_cast<unsigned>(d.hex.size())));
    st.SetBytesProcessed(st.iterations() * static_cast<long>(kSize));
}

void copy(benchmark::State &st) {
    Data &d = data();
    for (auto _ : st) {
        std::memcpy(d.copy.data(), d.hex.data(), 2 * kSize);
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed(st.iterations() * static_cast<long>(kSize));
}

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    Data &d = data();
    if (VLIBCStrHexCodeToString(d.hex.data(), d.back.data(), static_cast<unsigned>(d.hex.size())) !=
            static_cast<int>(kSize) ||
        d.plain != d.back.data()) {
        std::fprintf(stderr, "bench_hex_code: the round trip lost bytes\n");
        return 1;
    }
    using Fn = void (*)(benchmark::State &);
    const std::pair<const char *, Fn> runs[] = {{"StringToHexCode/1MiB", encode},
                                                {"StrHexCodeToString/1MiB", decode},
                                                {"floor:memcpy/2MiB", copy}};
    for (auto [name, fn] : runs)
        benchmark::RegisterBenchmark(name, fn)
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(7)
            ->ReportAggregatesOnly(true);
    vexobench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios({{"StringToHexCode/1MiB", "floor:memcpy/2MiB"},
                           {"StrHexCodeToString/1MiB", "floor:memcpy/2MiB"}});
    std::printf("goal: 1 GB/s or more each (bytes_per_second above: plain bytes)\n");
    return 0;
}
