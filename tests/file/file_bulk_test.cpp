// Many keys in one pass: SetKeys, GetKeys, MergePairs, GetPair, SetPair,
// Hash2File and the format check.
#include <vexocore/error.h>
#include <vexocore/file.h>
#include <vexocore/hash.h>
#include <vexocore/list.h>

#include "support/fault.hpp"
#include "support/test_hash.hpp"
#include "support/test_support.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using vexotest::read_file;
using vexotest::TempDir;
using vexotest::write_file;
using Pairs = std::map<std::string, std::string>;
using Kv = std::vector<std::pair<std::string, std::string>>;

using Hash = vexotest::PairHash;

// One call of VLIBCFileSetKeys: file text, pairs to set and keys to remove go in; the return
// value, the file text and what is left of the set hash come out.
struct SetKeysCase {
    const char *id;
    std::string before;
    std::vector<std::pair<std::string, std::string>> set;
    std::vector<std::string> remove;
    int result;
    std::string after;
    // A pair leaves the caller's hash when it replaces a line and stays when it is appended:
    // setting b and c on a file with a and b leaves c=4.
    Pairs set_left;
};

TEST(FileSetKeys, Cases) {
    // With b both set and removed on b=1, b=2, the removal takes the first line and is used up, so
    // the second line becomes b=9. A key that stands twice has its first line changed and the next
    // one kept, because the pair is spent by then. A replaced line ends in a bare LF even where
    // the old one had CR LF.
    const SetKeysCase cases[] = {
        {"replace one, append one",
         "a=1\nb=2\n",
         {{"b", "3"}, {"c", "4"}},
         {},
         2,
         "a=1\nb=3\nc=4\n",
         {{"c", "4"}}},
        {"remove", "a=1\nb=2\n", {}, {"a"}, 1, "b=2\n", {}},
        {"second line of a key kept", "b=1\nb=2\n", {{"b", "9"}}, {}, 1, "b=9\nb=2\n", {}},
        {"removal wins over set, then the second line is set",
         "b=1\nb=2\n",
         {{"b", "9"}},
         {"b"},
         2,
         "b=9\n",
         {}},
        {"indented comment kept", "  #b=1\n", {{"b", "2"}}, {}, 1, "  #b=1\nb=2\n", {{"b", "2"}}},
        {"quoted whole line is a key line", "\"b=1\"\n", {{"b", "2"}}, {}, 1, "b=2\n", {}},
        {"key trimmed and unquoted", "  \"b\" = 1\r\n", {{"b", "2"}}, {}, 1, "b=2\n", {}},
        {"no LF at the end: one is written first",
         "a=1",
         {{"b", "2"}},
         {},
         1,
         "a=1\nb=2\n",
         {{"b", "2"}}},
        {"last line without LF replaced, a key appended",
         "#x\nb=2",
         {{"b", "3"}, {"c", "4"}},
         {},
         2,
         "#x\nb=3\nc=4\n",
         {{"c", "4"}}},
        {"last line without LF dropped, a key appended",
         "a=1\nb=2",
         {{"c", "4"}},
         {"b"},
         2,
         "a=1\nc=4\n",
         {{"c", "4"}}},
        {"CR LF, blanks and comments kept",
         "#c\r\n\r\n;x=1\r\na=1\r\n",
         {{"a", "2"}},
         {},
         1,
         "#c\r\n\r\n;x=1\r\na=2\n",
         {}},
        {"nothing to do", "a=1\n", {}, {"z"}, 0, "a=1\n", {}},
    };
    for (const SetKeysCase &c : cases) {
        TempDir dir;
        std::string path = dir.file("f.conf");
        write_file(path, c.before);
        // Built anew for each case, because the call takes entries out of the hashes it is given.
        Hash set(c.set), remove;
        for (const std::string &k : c.remove)
            VLIBCSzHashSetValue(&remove.h, k.c_str(), "");
        // A marker that must survive: success, even with nothing to do, leaves the caller's code
        // untouched.
        VLIBCErrSet(0x1234);
        EXPECT_EQ(VLIBCFileSetKeys(path.c_str(), set.h, remove.h, nullptr), c.result) << c.id;
        EXPECT_EQ(read_file(path), c.after) << c.id;
        EXPECT_EQ(set.pairs(), c.set_left) << c.id;
        EXPECT_EQ(VLIBCErrGet(), 0x1234) << c.id;
    }
}

// Large files: more changed lines than one gathered write takes, a file
// larger than the rewrite reads at once (a line across that border
// included), and a NUL byte that cuts a line short, all as a line walk
// predicts.
TEST(FileSetKeys, LargeFilesAsALineWalkWould) {
    TempDir dir;
    const std::string path = dir.file("big.conf");
    for (const int lines : {50000, 230000}) {
        std::string before, after;
        Hash set, remove;
        for (int i = 0; i < lines; ++i) {
            const std::string key = "setting_" + std::to_string(i);
            const std::string line = key + "=\"value of " + std::to_string(i * 7) + "\"\n";
            before += line;
            // The first branch wins where both numbers divide, as at 0 and 8633, so no key lands
            // in both hashes and the expected text follows one rule per line.
            if (i % 97 == 0) {
                VLIBCSzHashSetValue(&set.h, key.c_str(), "new");
                after += key + "=new\n";
            } else if (i % 89 == 0) {
                VLIBCSzHashSetValue(&remove.h, key.c_str(), "");
            } else {
                after += line;
            }
        }
        // The explicit length 18 keeps the NUL and what follows it; without it the string would
        // end after the first "hidden".
        before += std::string("hidden\0=x\nhidden=y", 18);
        after += "hidden=z\nhidden=y"; // the first line is "hidden" to the key test
        VLIBCSzHashSetValue(&set.h, "hidden", "z");
        // Taken before the call, which uses the hashes up as it goes. Each key has one line to
        // change, so the sum of the sizes is the result to expect.
        const int changed = VLIBCSzHashGetLength(set.h) + VLIBCSzHashGetLength(remove.h);
        write_file(path, before);
        EXPECT_EQ(VLIBCFileSetKeys(path.c_str(), set.h, remove.h, nullptr), changed) << lines;
        const std::string got = read_file(path);
        const auto diff = std::mismatch(got.begin(), got.end(), after.begin(), after.end());
        EXPECT_TRUE(got == after) << lines << " lines: differs from byte "
                                  << (diff.first - got.begin()) << ": "
                                  << got.substr(static_cast<size_t>(diff.first - got.begin()), 40);
    }
}

TEST(FileSetKeys, MissingFileIsCreatedWithMode0644) {
    TempDir dir;
    std::string path = dir.file("new.conf");
    Hash set(Kv{{"x", "1"}, {"y", "2"}, {"z", "3"}});
    const std::string want = set.lines(true);
    // This mask would cut a plainly created 0644 file down to 0600, so finding 0644 shows that the
    // mode is set whatever the mask. The mask applies to the whole process and is put back right
    // after the call.
    mode_t old = umask(0077);
    EXPECT_EQ(VLIBCFileSetKeys(path.c_str(), set.h, nullptr, "%s=\"%s\"\n"), 3);
    umask(old);
    EXPECT_EQ(read_file(path), want);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(st.st_uid, getuid());
}

TEST(FileSetKeys, Failures) {
    TempDir dir;
    Hash set(Kv{{"a", "1"}});
    EXPECT_EQ(VLIBCFileSetKeys(nullptr, set.h, nullptr, nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_EQ(VLIBCFileSetKeys(dir.path().c_str(), set.h, nullptr, nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    EXPECT_STREQ(VLIBCErrorGetFile(), "file_set_keys");
    std::string path = dir.file("f.conf");
    write_file(path, "a=0\n");
    chmod(path.c_str(), 0);
    // Root can read a file of mode 0, so the refusal is checked under other users alone.
    if (geteuid() != 0) {
        EXPECT_EQ(VLIBCFileSetKeys(path.c_str(), set.h, nullptr, nullptr), -1);
        EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    }
}

TEST(FileGetKeys, AllOrWanted) {
    TempDir dir;
    std::string path = dir.file("f.conf");
    write_file(path, "a=1\nb=\n#c=3\na = \"2\"\n");
    {
        Hash h;
        // Three lines match, but the result counts different keys, a and b.
        EXPECT_EQ(VLIBCFileGetKeys(path.c_str(), nullptr, &h.h, "="), 2);
        EXPECT_EQ(h.pairs(), (Pairs{{"a", "2"}, {"b", ""}})); // the last line wins
    }
    {
        // Wanted keys: the first line wins, and reading stops once all are found.
        SzList *want = VLIBCSzListAlloc(0);
        VLIBCSzListPush(&want, "a");
        Hash h;
        EXPECT_EQ(VLIBCFileGetKeys(path.c_str(), want, &h.h, "="), 1);
        EXPECT_EQ(h.pairs(), (Pairs{{"a", "1"}}));
        EXPECT_EQ(want->nItem, 1); // the caller's list is not consumed
        VLIBCSzListFree(want);
    }
    write_file(path, "name  value one\nnovalue\n");
    Hash h;
    // The key ends at the first blank and the rest is trimmed, so the second blank goes and the
    // one inside the value stays. A line without the separator is not counted.
    EXPECT_EQ(VLIBCFileGetKeys(path.c_str(), nullptr, &h.h, " "), 1);
    EXPECT_EQ(h.pairs(), (Pairs{{"name", "value one"}}));
    // A sorted wanted list works as well.
    SzList *sorted = VLIBCSzListAlloc(0);
    VLIBCSzListPush(&sorted, "name");
    VLIBCSzListSortItems(sorted, 16);
    Hash h2;
    EXPECT_EQ(VLIBCFileGetKeys(path.c_str(), sorted, &h2.h, " "), 1);
    VLIBCSzListFree(sorted);

    EXPECT_EQ(VLIBCFileGetKeys(dir.file("missing").c_str(), nullptr, &h.h, "="), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    EXPECT_EQ(VLIBCFileGetKeys(path.c_str(), nullptr, &h.h, nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    {
        vexotest::FailAlloc fail(1);
        EXPECT_EQ(VLIBCFileGetKeys(path.c_str(), nullptr, &h.h, "="), -1);
    }
    EXPECT_EQ(VLIBCErrGet(), ERR_OUT_OF_MEMORY);
}

TEST(FileGetPair, SplitsAtTheFirstEquals) {
    TempDir dir;
    std::string path = dir.file("f.conf");
    write_file(path, "=x\nnovalue\nk = \"v\"\n;c=1\ne=\nx=a=b\nk=w");
    Hash h(Kv{{"old", "1"}});
    // Counts lines, not keys: k, e, x and k again give 4, though the hash gains three keys. The
    // line without a key, the one without an equals sign and the comment are passed over, and
    // "old" stays because the hash is added to, not cleared.
    EXPECT_EQ(VLIBCFileGetPair(path.c_str(), &h.h), 4);
    EXPECT_EQ(h.pairs(), (Pairs{{"old", "1"}, {"k", "w"}, {"e", ""}, {"x", "a=b"}}));
    // A line that does not split leaves the splitter's code.
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    // Success and a leftover code go together here, so a caller must judge by the return value.
    EXPECT_STREQ(VLIBCErrorGetFile(), "string_sep_pair");
    EXPECT_EQ(VLIBCFileGetPair(dir.file("missing").c_str(), &h.h), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
}

TEST(FileMergePairs, OneSetPerKey) {
    TempDir dir;
    std::string path = dir.file("f.conf");
    write_file(path, "a=1\n#x\n");
    Hash h(Kv{{"a", "2"}, {"b", "3"}});
    EXPECT_EQ(VLIBCFileMergePairs(path.c_str(), h.h, nullptr), 0);
    Hash back;
    VLIBCFileGetPair(path.c_str(), &back.h);
    EXPECT_EQ(back.pairs(), (Pairs{{"a", "2"}, {"b", "3"}}));
    Hash empty;
    write_file(path, "a=1\n");
    // An empty hash is refused, in contrast to VLIBCFileSetKeys, which returns 0 when there is
    // nothing to do.
    EXPECT_EQ(VLIBCFileMergePairs(path.c_str(), empty.h, nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OP_FAILURE);
    EXPECT_EQ(read_file(path), "a=1\n");
    // For a directory VLIBCFileSetKeys and VLIBCFileSetPair give ERR_OPEN_FAILED; here the same
    // failure is reported as a write.
    EXPECT_EQ(VLIBCFileMergePairs(dir.path().c_str(), h.h, nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_WRITE_FAILED);
}

TEST(FileSetPair, ReplacesTheWholeFileSafely) {
    TempDir dir;
    std::string path = dir.file("f.conf");
    Hash h(Kv{{"p", "1"}, {"q", "2"}});
    write_file(path, "old=1\n");
    chmod(path.c_str(), 0640);
    EXPECT_EQ(VLIBCFileSetPair(path.c_str(), h.h, nullptr), 0);
    EXPECT_EQ(read_file(path), h.lines());
    struct stat st {};
    stat(path.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A refused format leaves the file as it was: it used to be emptied
    // before the format was looked at.
    write_file(path, "keep=1\n");
    EXPECT_EQ(VLIBCFileSetPair(path.c_str(), h.h, "%s: %s\n"), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_EQ(read_file(path), "keep=1\n");

    std::string fresh = dir.file("fresh.conf");
    EXPECT_EQ(VLIBCFileSetPair(fresh.c_str(), h.h, "%s=\"%s\"\n"), 0);
    EXPECT_EQ(read_file(fresh), h.lines(true));
    EXPECT_EQ(VLIBCFileSetPair(path.c_str(), nullptr, nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_EQ(VLIBCFileSetPair(dir.path().c_str(), h.h, nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
}

TEST(FileHash2File, WritesOrRefuses) {
    TempDir dir;
    std::string path = dir.file("out");
    Hash h(Kv{{"k", "v"}});
    std::FILE *fp = std::fopen(path.c_str(), "w");
    EXPECT_EQ(VLIBCFileHash2File(fp, "name", nullptr, nullptr), 0);
    // The refusal comes before any output: the text compared below has no trace of this call.
    EXPECT_EQ(VLIBCFileHash2File(fp, nullptr, h.h, "%s: %s\n"), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_EQ(VLIBCFileHash2File(fp, "s", h.h, "%s = %s\n"), 0);
    std::fclose(fp);
    EXPECT_EQ(read_file(path), "[name]\n[s]\nk = v\n");
    fp = std::fopen("/dev/full", "w");
    // Without a buffer the write reaches /dev/full inside the call; with one, the bytes could wait
    // until fclose, and the error with them.
    setvbuf(fp, nullptr, _IONBF, 0);
    EXPECT_EQ(VLIBCFileHash2File(fp, "s", h.h, nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_WRITE_FAILED);
    std::fclose(fp);
}

TEST(FileCheckFormat, Table) {
    // A format passes with an equals sign between two %s and an LF at the end; text after the
    // second %s is allowed. Refused are a missing LF, an LF in the middle, a missing equals sign
    // and one that stands before both %s.
    const struct {
        const char *format;
        int ok;
    } cases[] = {{nullptr, 1},   {"%s=%s\n", 1}, {"%s=\"%s\"\n", 1}, {"%s = %s ;\n", 1},
                 {"%s=%s", 0},   {"%s %s\n", 0}, {"=%s%s\n", 0},     {"%s=%s", 0},
                 {"%s=\n%s", 0}, {"", 0}};
    for (const auto &c : cases) {
        VLIBCErrSet(0);
        EXPECT_EQ(VLIBCIFileCheckFormat(c.format), c.ok) << (c.format ? c.format : "null");
        // The check records ERR_FORMAT_ERROR, while VLIBCFileSetPair and VLIBCFileHash2File report
        // a refused format as ERR_BAD_PARAMETERS.
        EXPECT_EQ(VLIBCErrGet(), c.ok ? 0 : ERR_FORMAT_ERROR);
    }
}

TEST(FileHashDump, PrintsNumberedPairs) {
    Hash h(Kv{{"a", "1"}});
    EXPECT_EQ(vexotest::capture_fd(1,
                                   [&] {
                                       // Flushed inside the capture, or the text could still sit
                                       // in the stdio buffer when the capture ends. Numbering
                                       // starts at 0.
                                       VLIBCHashDump(h.h);
                                       std::fflush(stdout);
                                   }),
              "0th item: key=a,value=1\n");
}

} // namespace
