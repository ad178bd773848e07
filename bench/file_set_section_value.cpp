// VLIBCFileSetSectionValue of one key of the section in the middle of a
// 4,000-section file (8 keys each, about 750 KiB), against its floor: read
// the file whole, find the section, and write the copy with the new section
// in one writev through mkstemp + fsync + rename + a directory fsync, on the
// disk file system (VEXO_BENCH_DIR, default /var/tmp) and on tmpfs.
#include "ratio_report.hpp"
#include "scratch_file.hpp"

#include <vexocore/file.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace {

using vexobench::disk_base;
using vexobench::Place;

constexpr int kSections = 4000, kKeys = 8;
const char kMiddle[] = "share2000";

std::string text() {
    std::string s;
    char line[64];
    for (int sec = 0; sec < kSections; ++sec) {
        s += "[share" + std::to_string(sec) + "]\n";
        for (int k = 0; k < kKeys; ++k) {
            std::snprintf(line, sizeof line, "key%d=value %d of %d\n", k, k, sec);
            s += line;
        }
    }
    return s;
}

void set_section_value(benchmark::State &state, const char *base) {
    Place p(base, "s.conf");
    p.put(text());
    const char *values[] = {"aaaa", "bbbb"};
    int v = 0;
    for (auto _ : state)
        if (VLIBCFileSetSectionValue(p.file.c_str(), kMiddle, "key3", values[v ^= 1], "%s=%s\n") !=
            0)
            state.SkipWithError("VLIBCFileSetSectionValue failed");
    char got[16];
    if (VLIBCFileGetSectionValue(p.file.c_str(), kMiddle, "key3", got, sizeof got) != 0 ||
        std::strcmp(got, values[v]) != 0)
        state.SkipWithError("wrong value");
}

// The least a crash-safe set of one key does: one read, one scan for the
// header and the body's end, one writev of the copy.
bool floor_set(const std::string &file, int dirfd, std::vector<char> &buf,
               const std::string &section) {
    int in = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    ssize_t n = read(in, buf.data(), buf.size());
    close(in);
    if (n <= 0)
        return false;
    std::string_view t(buf.data(), static_cast<size_t>(n));
    const std::string header = std::string("\n[") + kMiddle + "]\n";
    size_t at = t.find(header);
    if (at == std::string_view::npos)
        return false;
    size_t body = at + header.size(), end = t.find("\n[", body);
    end = end == std::string_view::npos ? t.size() : end + 1;
    char name[4096];
    std::snprintf(name, sizeof name, "%s.XXXXXX", file.c_str());
    int fd = mkostemp(name, O_CLOEXEC);
    if (fd < 0)
        return false;
    iovec iov[3] = {{buf.data(), body},
                    {const_cast<char *>(section.data()), section.size()},
                    {buf.data() + end, t.size() - end}};
    const size_t want = iov[0].iov_len + iov[1].iov_len + iov[2].iov_len;
    return writev(fd, iov, 3) == static_cast<ssize_t>(want) && fsync(fd) == 0 && close(fd) == 0 &&
           rename(name, file.c_str()) == 0 && fsync(dirfd) == 0;
}

void floor_set_value(benchmark::State &state, const char *base) {
    Place p(base, "s.conf");
    const std::string bytes = text();
    p.put(bytes);
    std::vector<char> buf(bytes.size() + 4096);
    int dir = open(p.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string section[2];
    for (int v = 0; v < 2; ++v)
        for (int k = 0; k < kKeys; ++k)
            section[v] +=
                "key" + std::to_string(k) + "=" +
                (k == 3 ? (v ? "bbbb" : "aaaa") : "value " + std::to_string(k) + " of 2000") + "\n";
    int v = 0;
    for (auto _ : state)
        if (!floor_set(p.file, dir, buf, section[v ^= 1]))
            state.SkipWithError("floor failed");
    close(dir);
}

// Interleaved, so that the load of a shared machine falls on both alike.
BENCHMARK_CAPTURE(set_section_value, disk, disk_base())
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(floor_set_value, disk, disk_base())
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(set_section_value, tmpfs, "/dev/shm")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(floor_set_value, tmpfs, "/dev/shm")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

} // namespace

// Goal: within 1.2x of the floor.
int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    vexobench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios({{"set_section_value/disk", "floor_set_value/disk"},
                           {"set_section_value/tmpfs", "floor_set_value/tmpfs"}});
    benchmark::Shutdown();
    return 0;
}
