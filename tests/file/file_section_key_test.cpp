// VLIBCFileSetSectionKey and VLIBCFileRemoveSectionKey: one key edited in
// place.  crudini is the oracle (tests/file/section_key_oracle.txt, see
// section_key_oracle.py), but where the fixtures say we depart from it.
#include <vexocore/error.h>
#include <vexocore/file.h>
#include <vexocore/hash.h>

#include "support/test_support.hpp"

#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using vexotest::read_file;
using vexotest::TempDir;
using vexotest::write_file;

// A quoted fixture string with \n, \r, \t, \\ and \" escapes.
std::string unescape(const std::string &quoted) {
    // The bounds drop the surrounding quotes, and writing i + 1 < size() rather than subtracting
    // from the unsigned size keeps an empty string from wrapping: it gives an empty result.
    std::string out;
    for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
        if (quoted[i] != '\\') {
            out += quoted[i];
            continue;
        }
        // The backslash takes the next character with it, so an escaped quote or backslash falls
        // to the last branch and stands for itself: the five characters "k\n" with their quotes
        // become k and one LF.
        const char c = quoted[++i];
        out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
    }
    return out;
}

// departs tells a case whose own expected text is empty from one that has no "ours" line at all.
struct OracleCase {
    std::string name, op, before, crudini, ours;
    bool departs = false;
};

// Each "case" line opens a new record and the lines after it fill the last one, so "case" must
// come first in a record. Lines with another tag are passed over.
std::vector<OracleCase> oracle_cases() {
    std::ifstream in(VEXO_SOURCE_DIR "/tests/file/section_key_oracle.txt");
    std::vector<OracleCase> cases;
    for (std::string line; std::getline(in, line);) {
        // On a line without a blank, sp is npos and sp + 1 wraps to 0, so tag and rest both get
        // the whole line and substr does not throw.
        const std::size_t sp = line.find(' ');
        const std::string tag = line.substr(0, sp), rest = line.substr(sp + 1);
        if (tag == "case") {
            cases.emplace_back();
            cases.back().name = rest;
        } else if (tag == "op")
            cases.back().op = rest;
        else if (tag == "before")
            cases.back().before = unescape(rest);
        else if (tag == "crudini")
            cases.back().crudini = unescape(rest);
        else if (tag == "ours") {
            cases.back().ours = unescape(rest);
            cases.back().departs = true;
        }
    }
    return cases;
}

TEST(FileSectionKey, AsCrudiniButWhereTheFixturesDepart) {
    const std::vector<OracleCase> cases = oracle_cases();
    // A fixture that cannot be opened gives no cases, and the loop below would then pass without
    // checking anything.
    ASSERT_GE(cases.size(), 15u);
    TempDir dir;
    const std::string f = dir.file("f.ini");
    for (const OracleCase &c : cases) {
        SCOPED_TRACE(c.name);
        write_file(f, c.before);
        // The words are split at blanks, so a set with no fourth word sets the empty value, and a
        // value holding blanks cannot be given in the fixture.
        std::istringstream words(c.op);
        std::string verb, section, key, value;
        words >> verb >> section >> key >> value;
        const std::string &after = c.departs ? c.ours : c.crudini;
        if (verb == "set") {
            EXPECT_EQ(
                VLIBCFileSetSectionKey(f.c_str(), section.c_str(), key.c_str(), value.c_str()), 1);
            // The readers read the value just written.
            char got[64] = "";
            EXPECT_EQ(
                VLIBCFileGetSectionValue(f.c_str(), section.c_str(), key.c_str(), got, sizeof got),
                0);
            EXPECT_EQ(got, value);
        } else {
            // The fixture does not say whether a removed key exists; it follows from the texts. If
            // the expected file equals the one before, nothing was removed, and the call must
            // return 0 with ERR_KEY_NOT_FOUND.
            const bool there = after != c.before;
            VLIBCErrSet(0);
            EXPECT_EQ(VLIBCFileRemoveSectionKey(f.c_str(), section.c_str(), key.c_str()),
                      there ? 1 : 0);
            if (!there) {
                EXPECT_EQ(VLIBCErrGet(), ERR_KEY_NOT_FOUND);
            }
        }
        EXPECT_EQ(read_file(f), after);
        EXPECT_EQ(vexotest::dir_entries(dir.path()).size(), 1u) << "a temporary copy was left";
    }
}

TEST(FileSectionKey, ValuesThatNeedQuotesReadBack) {
    TempDir dir;
    const std::string f = dir.file("f.ini");
    for (const char *value : {" padded ", "\"q\"", "", "a=b", "#x"}) {
        SCOPED_TRACE(value);
        // Every value starts from the same file, so the text checked after the loop comes from the
        // last value alone.
        write_file(f, "[s]\nk=1\n");
        ASSERT_EQ(VLIBCFileSetSectionKey(f.c_str(), "s", "k", value), 1);
        // The buffer starts non-empty so that the empty value passes only if the reader really
        // writes it.
        char got[64] = "x";
        ASSERT_EQ(VLIBCFileGetSectionValue(f.c_str(), "s", "k", got, sizeof got), 0);
        EXPECT_EQ(std::string(got), value);
    }
    // A leading '#' in a value needs no quotes: it is stored as given.
    EXPECT_EQ(read_file(f), "[s]\nk=#x\n");
}

TEST(FileSectionKey, CreatesAMissingFileAndLeavesAnUnchangedOneAlone) {
    TempDir dir;
    const std::string f = dir.file("new.ini");
    ASSERT_EQ(VLIBCFileSetSectionKey(f.c_str(), "s", "k", "v"), 1);
    EXPECT_EQ(read_file(f), "[s]\nk=v\n");
    struct stat before {
    }, after{};
    ASSERT_EQ(::stat(f.c_str(), &before), 0);
    // Setting the value already held counts as success but must not replace the file. A new copy
    // renamed over the path would show as another inode number below.
    EXPECT_EQ(VLIBCFileSetSectionKey(f.c_str(), "s", "k", "v"), 1);
    EXPECT_EQ(VLIBCFileRemoveSectionKey(f.c_str(), "s", "nokey"), 0);
    EXPECT_EQ(VLIBCFileRemoveSectionKey(f.c_str(), "nosection", "k"), 0);
    EXPECT_EQ(VLIBCErrGet(), ERR_KEY_NOT_FOUND);
    ASSERT_EQ(::stat(f.c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
    // Unlike a set, a remove does not create a missing file.
    EXPECT_EQ(VLIBCFileRemoveSectionKey(dir.file("none").c_str(), "s", "k"), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    EXPECT_FALSE(vexotest::path_exists(dir.file("none")));
}

TEST(FileSectionKey, Refusals) {
    TempDir dir;
    const std::string f = dir.file("f.ini");
    write_file(f, "[s]\nk=1\n");
    // Each row spoils one argument. A key holding '=' would be read back as a shorter key, as the
    // readers split at the first '='; a line break in any of the three would start a new line in
    // the file. Commented keys such as "#k" are refused here, though VLIBCFileSetSectionValue
    // takes them.
    const struct {
        const char *section, *key, *value;
    } refused[] = {
        {"s", "", "v"},      {"s", "a=b", "v"},   {"s", "[k", "v"},    {"s", "#k", "v"},
        {"s", ";k", "v"},    {"s", " k", "v"},    {"s", "\"k\"", "v"}, {"s", "a\nb", "v"},
        {"s", "k", "a\nb"},  {"s", "k", "a\rb"},  {"a\nb", "k", "v"},  {nullptr, "k", "v"},
        {"s", nullptr, "v"}, {"s", "k", nullptr},
    };
    for (const auto &r : refused) {
        VLIBCErrSet(0);
        EXPECT_EQ(VLIBCFileSetSectionKey(f.c_str(), r.section, r.key, r.value), -1);
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    }
    EXPECT_EQ(VLIBCFileRemoveSectionKey(f.c_str(), "s", "#k"), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_EQ(read_file(f), "[s]\nk=1\n");
    // The arguments are good here and only the target is wrong, so the code is that of a failed
    // open, not of bad parameters.
    EXPECT_EQ(VLIBCFileSetSectionKey(dir.path().c_str(), "s", "k", "v"), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
}

} // namespace

namespace {

// The rewrite goes through the writers' target rules: a link planted in a
// directory that anyone may write is refused, and what it points to stays.
TEST(FileSectionKeyHostile, RefusesALinkInAWorldWritableDirectory) {
    TempDir dir;
    const std::string shared = dir.file("shared"), real = dir.file("real.ini");
    ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
    // The umask can take bits from the mode given to mkdir, so chmod sets the world-writable and
    // sticky bits exactly.
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    write_file(real, "[s]\na=1\n");
    const std::string link = shared + "/f.ini";
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    EXPECT_EQ(VLIBCFileSetSectionKey(link.c_str(), "s", "a", "2"), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    EXPECT_EQ(VLIBCFileRemoveSectionKey(link.c_str(), "s", "a"), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    EXPECT_EQ(read_file(real), "[s]\na=1\n");
    struct stat st {};
    // lstat looks at the link itself, where stat would follow it: the link must still be there,
    // not replaced by a regular file.
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(vexotest::dir_entries(shared).size(), 1u);
}

} // namespace
