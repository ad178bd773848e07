// Python's configparser as an oracle: files made by a fixed series of
// section writes (as written here) are read back by the section readers and
// must give the sections and pairs that configparser read from the same
// bytes (tests/file/section_oracle.txt; see section_oracle.py).
//
// With VEXO_ORACLE_DUMP=DIR set, the test writes each case's file to
// DIR/case-N.conf for section_oracle.py to read.
#include <vexocore/file.h>
#include <vexocore/hash.h>
#include <vexocore/list.h>

#include "support/test_support.hpp"

#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Sections = std::vector<std::pair<std::string, std::map<std::string, std::string>>>;

// Cases from here on start from a file whose sections hold comment lines,
// some of them holding a pair ("#c1_s2=x", read as the pair "#c1_s2" = "x"
// by the readers, and by configparser without comment prefixes), and their
// writes set commented keys too.
constexpr int kFirstCommented = 60;

// Each comment line of a case's file is distinct when written: the writers
// never write one twice.
void expect_comment_lines_once(const std::string &path, int n) {
    std::map<std::string, int> seen;
    std::istringstream in(vexotest::read_file(path));
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && (line[0] == '#' || line[0] == ';')) {
            EXPECT_EQ(++seen[line], 1) << "case " << n << ": " << line;
        }
}

// The same pseudo-random series of writes on every run.  Only files on which
// configparser and the readers agree by design: unquoted values without
// blanks, no indented lines, no section twice, none named DEFAULT, a header
// before any pair.
void write_case(int n, const std::string &path) {
    std::mt19937 rng(static_cast<unsigned>(1000 + n));
    auto pick = [&](int k) { return static_cast<int>(rng() % static_cast<unsigned>(k)); };
    auto word = [&](const char *prefix) {
        std::string w = prefix;
        for (int i = pick(4); i >= 0; --i)
            w += "abcxyz019_."[pick(11)];
        return w;
    };
    const char *formats[] = {"%s=%s\n", "%s = %s\n", "%s =%s\n"};
    const bool commented = n >= kFirstCommented;
    std::string seed;
    for (int s = 0; commented && s < 5; ++s) {
        if (!pick(3))
            continue;
        const std::string name = "s" + std::to_string(s);
        seed += "[" + name + "]\n";
        for (int i = pick(4); i >= 0; --i) {
            const std::string c = std::to_string(i) + "_" + name;
            switch (pick(4)) {
            case 0:
                seed += "#c" + c + "=" + word("v") + "\n";
                break;
            case 1:
                seed += ";c" + c + " = " + word("v") + "\n";
                break;
            case 2:
                seed += "# note " + c + "\n";
                break;
            default:
                seed += word("K");
                seed += "=" + word("v") + "\n";
            }
        }
    }
    vexotest::write_file(path, seed);
    for (int op = 0; op < 8; ++op) {
        std::string section = "s" + std::to_string(pick(5));
        SzHash *h = VLIBCSzHashAlloc(0);
        // The draws are sequenced: the order in which a call's arguments
        // are evaluated differs between compilers' targets.
        for (int i = pick(5); i > 0; --i) {
            const std::string value = pick(6) ? word("v") : "";
            const std::string key = word("K");
            VLIBCSzHashSetValue(&h, key.c_str(), value.c_str());
        }
        const char *format = formats[pick(3)];
        switch (pick(4)) {
        case 0:
        case 1:
            VLIBCFileAddSection(path.c_str(), section.c_str(), h, format);
            break;
        case 2:
            VLIBCFileSetSection(path.c_str(), section.c_str(), nullptr, h, format);
            break;
        case 3:
            if (pick(2))
                VLIBCFileRemoveSection(path.c_str(), section.c_str());
            else {
                const std::string value = word("v");
                const std::string key = commented && pick(2)
                                            ? "#c" + std::to_string(pick(4)) + "_" + section
                                            : word("K");
                if (VLIBCFileSetSectionValue(path.c_str(), section.c_str(), key.c_str(),
                                             value.c_str(), format) == 0) {
                    char got[64] = "";
                    EXPECT_EQ(VLIBCFileGetSectionValue(path.c_str(), section.c_str(), key.c_str(),
                                                       got, sizeof got),
                              0);
                    EXPECT_EQ(got, value) << "case " << n << ", the set of " << key;
                }
            }
            break;
        }
        VLIBCSzHashFree(h);
    }
    expect_comment_lines_once(path, n);
}

Sections read_back(const std::string &path) {
    Sections out;
    SzList *names = VLIBCSzListAlloc(0);
    VLIBCFileEnumSection(path.c_str(), &names);
    for (int i = 0; i < names->nItem; ++i) {
        SzHash *h = VLIBCSzHashAlloc(0);
        VLIBCFileGetSection(path.c_str(), names->pszItem[i], &h);
        std::map<std::string, std::string> pairs;
        for (int b = 0; b < h->nBucket; ++b)
            if (h->rgBucket[b].pszKey)
                pairs[h->rgBucket[b].pszKey] = h->rgBucket[b].pszValue;
        out.emplace_back(names->pszItem[i], pairs);
        VLIBCSzHashFree(h);
    }
    VLIBCSzListFree(names);
    return out;
}

// The fixture: "case N" lines, each followed by "[name]" and "key<TAB>value"
// lines as configparser read the case's file.
std::map<int, Sections> read_fixture() {
    std::ifstream in(VEXO_SOURCE_DIR "/tests/file/section_oracle.txt");
    std::map<int, Sections> cases;
    Sections *cur = nullptr;
    for (std::string line; std::getline(in, line);) {
        // Comment lines head the file; after them, keys may begin with '#'.
        if (line.empty() || (!cur && line[0] == '#'))
            continue;
        if (line.rfind("case ", 0) == 0)
            cur = &cases[std::stoi(line.substr(5))];
        else if (line[0] == '[')
            cur->emplace_back(line.substr(1, line.size() - 2),
                              std::map<std::string, std::string>{});
        else
            cur->back().second[line.substr(0, line.find('\t'))] = line.substr(line.find('\t') + 1);
    }
    return cases;
}

constexpr int kCases = 80;

TEST(FileSectionOracle, ConfigparserReadsWhatTheWritersWrite) {
    vexotest::TempDir dir;
    const char *dump = std::getenv("VEXO_ORACLE_DUMP");
    std::map<int, Sections> fixture = read_fixture();
    if (!dump) {
        ASSERT_EQ(fixture.size(), static_cast<size_t>(kCases));
    }
    int nonempty = 0;
    for (int n = 0; n < kCases; ++n) {
        std::string path = dump ? std::string(dump) + "/case-" + std::to_string(n) + ".conf"
                                : dir.file("case.conf");
        write_case(n, path);
        Sections got = read_back(path);
        if (!dump) {
            EXPECT_EQ(got, fixture[n]) << "case " << n << ":\n" << vexotest::read_file(path);
        }
        nonempty += !got.empty();
    }
    EXPECT_GT(nonempty, kCases / 2); // the series does write sections
}

} // namespace
