// VLIBCFileGetKeyValue of a key in the middle of a settings file, beside the
// floor for the same lookup: read() of the whole file and a memchr/memcmp
// scan for the key line, and beside the same scan of the file mapped (mmap
// + memchr, a reference the library does not take: its readers take no
// lock, and a file cut short while mapped would raise SIGBUS).  Prints the
// ratio of each size to both.
#include <vexocore/file.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <map>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct Settings {
    std::string path;
    std::string key; // a key of the middle line
    std::string value;
    std::size_t size; // of the file
};

std::string g_dir;

// A settings file of `lines` lines as the appliance writes them: key="value"
// lines in sections that begin with a comment line.
const Settings &settings(int lines) {
    static std::map<int, Settings> made;
    auto it = made.find(lines);
    if (it != made.end())
        return it->second;
    Settings s;
    s.path = g_dir + "/vexoinfo." + std::to_string(lines) + ".conf";
    std::string text;
    for (int i = 0; i < lines; ++i) {
        if (i % 25 == 0) {
            text += "# section " + std::to_string(i / 25) + "\n";
            continue;
        }
        std::string key = "setting_" + std::to_string(i) + "_name";
        std::string value = "value of " + std::to_string(i);
        text += key + "=\"" + value + "\"\n";
        if (i == lines / 2 + 1) {
            s.key = key;
            s.value = value;
        }
    }
    s.size = text.size();
    std::FILE *f = std::fopen(s.path.c_str(), "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f)) {
        std::perror(s.path.c_str());
        std::exit(1);
    }
    return made.emplace(lines, s).first->second;
}

// The floor: the least any lookup must do, with the read buffer allocated
// once outside the loop.
int scan(const Settings &s, const char *p, std::size_t len, char *value, int cbValue) {
    const char *end = p + len;
    const std::size_t klen = s.key.size();
    while (p < end) {
        const char *lf = static_cast<const char *>(std::memchr(p, '\n', end - p));
        const char *eol = lf ? lf : end;
        if (static_cast<std::size_t>(eol - p) > klen && !std::memcmp(p, s.key.data(), klen) &&
            p[klen] == '=') {
            const char *v = p + klen + 1;
            if (eol - v >= 2 && *v == '"' && eol[-1] == '"')
                ++v, --eol;
            int size = static_cast<int>(eol - v) + 1;
            if (size > cbValue)
                return -1;
            std::memcpy(value, v, size - 1);
            value[size - 1] = '\0';
            return size;
        }
        p = eol + 1;
    }
    return 0;
}

int floor_lookup(const Settings &s, std::vector<char> &buf, char *value, int cbValue) {
    int fd = ::open(s.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    std::size_t len = 0;
    ssize_t n;
    while ((n = ::read(fd, buf.data() + len, buf.size() - len)) > 0)
        len += static_cast<std::size_t>(n);
    ::close(fd);
    return scan(s, buf.data(), len, value, cbValue);
}

int mmap_lookup(const Settings &s, char *value, int cbValue) {
    int fd = ::open(s.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    void *map = MAP_FAILED;
    if (::fstat(fd, &st) == 0)
        map = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED)
        return -1;
    int r = scan(s, static_cast<const char *>(map), static_cast<std::size_t>(st.st_size), value,
                 cbValue);
    ::munmap(map, static_cast<std::size_t>(st.st_size));
    return r;
}

void BM_GetKeyValue(benchmark::State &state) {
    const Settings &s = settings(static_cast<int>(state.range(0)));
    char value[256];
    int want = static_cast<int>(s.value.size()) + 1;
    if (VLIBCFileGetKeyValue(s.path.c_str(), s.key.c_str(), value, sizeof value, 0) != want ||
        s.value != value) {
        state.SkipWithError("VLIBCFileGetKeyValue returned a wrong value");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(
            VLIBCFileGetKeyValue(s.path.c_str(), s.key.c_str(), value, sizeof value, 0));
}

void BM_Floor(benchmark::State &state) {
    const Settings &s = settings(static_cast<int>(state.range(0)));
    std::vector<char> buf(s.size + 4096);
    char value[256];
    int want = static_cast<int>(s.value.size()) + 1;
    if (floor_lookup(s, buf, value, sizeof value) != want || s.value != value) {
        state.SkipWithError("the floor found a wrong value");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(floor_lookup(s, buf, value, sizeof value));
}

void BM_Mmap(benchmark::State &state) {
    const Settings &s = settings(static_cast<int>(state.range(0)));
    char value[256];
    int want = static_cast<int>(s.value.size()) + 1;
    if (mmap_lookup(s, value, sizeof value) != want || s.value != value) {
        state.SkipWithError("the mapped scan found a wrong value");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(mmap_lookup(s, value, sizeof value));
}

// Repeated, and compared by their medians: a shared machine makes single
// runs of the large file differ by half their time.
BENCHMARK(BM_GetKeyValue)->Arg(500)->Arg(50000)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_Floor)->Arg(500)->Arg(50000)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_Mmap)->Arg(500)->Arg(50000)->Repetitions(9)->ReportAggregatesOnly(true);

// Collects the median real time per iteration of each benchmark so that
// the ratios can be printed once all runs are done.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            if (r.error_occurred || r.run_type != Run::RT_Aggregate || r.aggregate_name != "median")
                continue;
            times_[{r.run_name.function_name, std::atoi(r.run_name.args.c_str())}] =
                r.GetAdjustedRealTime();
        }
    }
    void print_ratios() const {
        for (int lines : {500, 50000})
            for (const char *ref : {"BM_Floor", "BM_Mmap"}) {
                auto m = times_.find({"BM_GetKeyValue", lines}), f = times_.find({ref, lines});
                if (m != times_.end() && f != times_.end() && f->second > 0)
                    std::printf("%d lines: VLIBCFileGetKeyValue / %s = %.2fx\n", lines, ref + 3,
                                m->second / f->second);
            }
    }

  private:
    std::map<std::pair<std::string, int>, double> times_;
};

} // namespace

int main(int argc, char **argv) {
    const char *base = std::getenv("TMPDIR");
    std::string t = std::string(base && *base ? base : "/tmp") + "/bench_kv.XXXXXX";
    std::vector<char> dir(t.begin(), t.end());
    dir.push_back('\0');
    if (!mkdtemp(dir.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    g_dir = dir.data();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    benchmark::Shutdown();
    nftw(
        g_dir.c_str(),
        [](const char *p, const struct stat *, int, struct FTW *) { return ::remove(p); }, 8,
        FTW_DEPTH | FTW_PHYS);
    return 0;
}
