// VLIBCFileGetLine with a prefix pattern on a 50,000-line file against a
// read + memchr scan, and VLIBCFileReplaceSubStr on a 2 MB file against the
// least rewrite that does the same job (read, replace, write, fsync, rename,
// directory fsync), on the disk file system (VEXO_BENCH_DIR, default
// /var/tmp).
#include "ratio_report.hpp"
#include "scratch_file.hpp"

#include <vexocore/file.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// A scratch file on the disk file system holding text.
struct Place : vexobench::Place {
    explicit Place(const std::string &text)
        : vexobench::Place(vexobench::disk_base(), "data.conf") {
        put(text);
    }
};

std::string lines_text(int lines, int width) {
    std::string s;
    for (int i = 0; i < lines; ++i)
        s += "setting_" + std::to_string(i) + "=" + std::string(width, 'a' + i % 26) + "\n";
    return s;
}

constexpr char kPattern[] = "setting_49990=";
const std::string kWant = "setting_49990=" + std::string(30, 'a' + 49990 % 26);

void get_line(benchmark::State &state) {
    Place p(lines_text(50000, 30));
    char buf[256];
    for (auto _ : state) {
        if (VLIBCFileGetLine(p.file.c_str(), kPattern, buf, sizeof buf, LINE_MATCH_PREFIX) !=
            static_cast<int>(kWant.size()) + 1)
            state.SkipWithError("VLIBCFileGetLine failed");
    }
    if (kWant != buf)
        state.SkipWithError("wrong line");
}

// The floor: read the file in large blocks and test each line's start.
void floor_scan(benchmark::State &state) {
    Place p(lines_text(50000, 30));
    static char block[65536 + 256];
    char buf[256];
    const size_t plen = std::strlen(kPattern);
    for (auto _ : state) {
        int fd = open(p.file.c_str(), O_RDONLY | O_CLOEXEC);
        size_t kept = 0;
        bool found = false;
        ssize_t n;
        while (!found && (n = ::read(fd, block + kept, 65536)) > 0) {
            char *at = block, *end = block + kept + n;
            char *lf;
            while ((lf = static_cast<char *>(std::memchr(at, '\n', end - at)))) {
                if (static_cast<size_t>(lf - at) >= plen && !std::memcmp(at, kPattern, plen)) {
                    std::memcpy(buf, at, lf - at);
                    buf[lf - at] = '\0';
                    found = true;
                    break;
                }
                at = lf + 1;
            }
            kept = end - at;
            std::memmove(block, at, kept);
        }
        close(fd);
        benchmark::DoNotOptimize(buf);
    }
    if (kWant != buf)
        state.SkipWithError("wrong line");
}

// 2 MB of lines, one in 50 holding the old text.
std::string sub_text(const char *mark) {
    std::string s;
    for (int i = 0; s.size() < 2 * 1024 * 1024; ++i)
        s += "line " + std::to_string(i) + (i % 50 ? " plain text of a line" : mark) +
             std::string(40, 'x') + "\n";
    return s;
}

void replace_sub_str(benchmark::State &state) {
    Place p(sub_text(" OLD "));
    const char *pairs[][2] = {{" OLD ", " NEW "}, {" NEW ", " OLD "}};
    int i = 0;
    for (auto _ : state) {
        if (VLIBCFileReplaceSubStr(p.file.c_str(), pairs[i][0], pairs[i][1]) <= 0)
            state.SkipWithError("VLIBCFileReplaceSubStr failed");
        i ^= 1;
    }
    if (p.get() != sub_text(i ? " NEW " : " OLD "))
        state.SkipWithError("rewritten file differs");
}

void floor_rewrite(benchmark::State &state) {
    Place p(sub_text(" OLD "));
    const std::string olds[] = {" OLD ", " NEW "};
    int i = 0;
    std::string text;
    text.reserve(3 * 1024 * 1024);
    static char block[65536];
    for (auto _ : state) {
        int fd = open(p.file.c_str(), O_RDONLY | O_CLOEXEC);
        text.clear();
        ssize_t n;
        while ((n = ::read(fd, block, sizeof block)) > 0)
            text.append(block, static_cast<size_t>(n));
        close(fd);
        const std::string &from = olds[i], &to = olds[i ^ 1];
        for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
            text.replace(at, from.size(), to);
        // The directory is opened on every rewrite, as the library does.
        int dir = open(p.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (!vexobench::floor_rewrite(p.file, dir, text))
            state.SkipWithError("floor failed");
        close(dir);
        i ^= 1;
    }
}

BENCHMARK(get_line)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(floor_scan)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(replace_sub_str)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(floor_rewrite)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

// Goals: within 1.5x of each floor.
int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    vexobench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios({{"get_line", "floor_scan"}, {"replace_sub_str", "floor_rewrite"}});
    benchmark::Shutdown();
    return 0;
}
