// VLIBCFileGetSection of the section in the middle of a 2,000-section file
// (8 keys each), against its floor: read the file, search the header, split
// the section's lines at '='.
#include "ratio_report.hpp"

#include <vexocore/file.h>
#include <vexocore/hash.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

// A section takes at most 196 bytes, so the file stays below 392,000 bytes and fits the 2 MiB
// buffer of floor_scan.
constexpr int kSections = 2000, kKeys = 8;

// The first call writes the file and later calls return the same path, so both benchmarks read the
// same bytes. It lies in /dev/shm, which keeps disk speed out of the comparison.
const std::string &path() {
    static const std::string p = [] {
        // mkdtemp replaces the X characters in place, so tmpl then holds the real directory name.
        std::string tmpl = "/dev/shm/vexobench.XXXXXX";
        if (!mkdtemp(tmpl.data()))
            std::exit(1);
        std::string file = tmpl + "/s.conf";
        FILE *f = std::fopen(file.c_str(), "we");
        for (int s = 0; s < kSections; ++s) {
            std::fprintf(f, "[share%d]\n", s);
            for (int k = 0; k < kKeys; ++k)
                std::fprintf(f, "key%d = value %d of %d\n", k, k, s);
        }
        std::fclose(f);
        return file;
    }();
    return p;
}

const char kMiddle[] = "share1000";

void get_section(benchmark::State &state) {
    SzHash *h = VLIBCSzHashAlloc(1024);
    for (auto _ : state) {
        // Emptied on each pass so that every call fills an empty table; this cost counts in the
        // measured time.
        VLIBCHashRemoveAll(h);
        if (VLIBCFileGetSection(path().c_str(), kMiddle, &h) != kKeys)
            state.SkipWithError("VLIBCFileGetSection failed");
    }
    const char *v = VLIBCSzHashGetValue(h, "key3");
    // The file has "key3 = value 3 of 1000", so this match also shows that the space after '=' was
    // dropped.
    if (!v || std::strcmp(v, "value 3 of 1000") != 0)
        state.SkipWithError("wrong value");
    VLIBCSzHashFree(h);
}

void floor_scan(benchmark::State &state) {
    static char buf[1 << 21];
    // The leading newline ties the match to the start of a line. It would miss the first section
    // of the file, but share1000 is never first.
    const std::string header = std::string("\n[") + kMiddle + "]\n";
    for (auto _ : state) {
        int fd = open(path().c_str(), O_RDONLY | O_CLOEXEC);
        ssize_t n = 0, r;
        while ((r = read(fd, buf + n, sizeof buf - static_cast<size_t>(n))) > 0)
            n += r;
        close(fd);
        std::string_view text(buf, static_cast<size_t>(n));
        size_t at = text.find(header);
        int pairs = 0;
        // Stops at the '[' of the next section or at the end of the text. If the file can't be
        // read, the text is empty, pairs stays 0 and the check below reports it.
        for (size_t pos = at + header.size(); pos < text.size() && text[pos] != '[';) {
            size_t nl = text.find('\n', pos);
            std::string_view line = text.substr(pos, nl - pos);
            size_t eq = line.find('=');
            // The pieces are views into buf, untrimmed and not copied: "key3 " and " value 3 of
            // 1000".
            benchmark::DoNotOptimize(line.substr(0, eq));
            benchmark::DoNotOptimize(line.substr(eq + 1));
            pairs += eq != std::string_view::npos;
            pos = nl + 1;
        }
        if (pairs != kKeys)
            state.SkipWithError("floor failed");
    }
}

BENCHMARK(get_section)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(floor_scan)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

// Goal: within 1.5x of the floor.
int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    vexobench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios({{"get_section", "floor_scan"}});
    // The file goes before its directory, since rmdir removes only an empty one.
    std::string dir = path().substr(0, path().rfind('/'));
    std::remove(path().c_str());
    rmdir(dir.c_str());
    benchmark::Shutdown();
    return 0;
}
