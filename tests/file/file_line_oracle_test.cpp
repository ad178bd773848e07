// Awkward files through the line readers and editors, and grep and sed as
// oracles for line matches and substring replacement where their rules and
// the library's coincide.
#include <vexocore/error.h>
#include <vexocore/file.h>
#include <vexocore/list.h>

#include "support/test_support.hpp"

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using vexotest::read_file;
using vexotest::run_shell;
using vexotest::shell_quote;
using vexotest::TempDir;
using vexotest::write_file;

const std::string kX3000 = "a=" + std::string(2998, 'x');
const std::string kX100k = "a=" + std::string(100000, 'x');

struct Awkward {
    const char *id;
    std::string bytes;
    const char *get_a;   // content of the first line beginning "a=", or null
    int pieces;          // items VLIBCFileReadLines gives
    int line_no;         // VLIBCFileMatchLineNo of "b=2"
    std::string sub;     // after VLIBCFileReplaceSubStr "=" -> ":" (bytes when none)
    std::string append;  // after VLIBCFileAddLine(null, "z", LINE_ADD_AFTER)
    std::string inverse; // after VLIBCFileIInverse
};

std::vector<Awkward> awkward_files() {
    const std::string nul("a=1\0x\nb=2\n", 10);
    return {
        {"CR LF", "a=1\r\nb=2\r\n", "a=1\r", 2, 0, "a:1\r\nb:2\r\n", "a=1\r\nb=2\r\nz\n",
         "b=2\r\na=1\r\n"},
        {"no final LF", "a=1\nb=2", "a=1", 2, 2, "a:1\nb:2", "a=1\nb=2\nz\n", "b=2\na=1\n"},
        {"NUL byte", nul, "a=1", 2, 2, std::string("a:1\0x\nb:2\n", 10), nul + "z\n",
         std::string("b=2\na=1\0x\n", 10)},
        {"3000-byte line", kX3000 + "\nb=2\n", kX3000.c_str(), 4, 4,
         "a:" + kX3000.substr(2) + "\nb:2\n", kX3000 + "\nb=2\nz\n", "b=2\n" + kX3000 + "\n"},
        {"100000-byte line", kX100k + "\nb=2\n", kX100k.c_str(), 99, 99,
         "a:" + kX100k.substr(2) + "\nb:2\n", kX100k + "\nb=2\nz\n", "b=2\n" + kX100k + "\n"},
        {"BOM",
         "\xEF\xBB\xBF"
         "a=1\nb=2\n",
         nullptr, 2, 2,
         "\xEF\xBB\xBF"
         "a:1\nb:2\n",
         "\xEF\xBB\xBF"
         "a=1\nb=2\nz\n",
         "b=2\n\xEF\xBB\xBF"
         "a=1\n"},
        {"empty", "", nullptr, 0, 0, "", "z\n", ""},
    };
}

TEST(AwkwardFiles, ReadersAndEditors) {
    TempDir dir;
    std::string f = dir.file("f");
    std::vector<char> buf(200000);
    for (const Awkward &a : awkward_files()) {
        write_file(f, a.bytes);
        int n = VLIBCFileGetLine(f.c_str(), "a=", buf.data(), static_cast<int>(buf.size()),
                                 LINE_MATCH_PREFIX);
        if (a.get_a) {
            EXPECT_EQ(n, static_cast<int>(std::strlen(a.get_a)) + 1) << a.id;
            EXPECT_STREQ(buf.data(), a.get_a) << a.id;
        } else {
            EXPECT_EQ(n, 0) << a.id;
            EXPECT_EQ(VLIBCErrGet(), ERR_KEY_NOT_FOUND) << a.id;
        }
        SzList *list = VLIBCSzListAlloc(512);
        EXPECT_EQ(VLIBCFileReadLines(f.c_str(), &list), 0) << a.id;
        EXPECT_EQ(list->nItem, a.pieces) << a.id;
        for (int i = 0; i < list->nItem; ++i)
            EXPECT_LE(std::strlen(list->pszItem[i]), 1023u) << a.id;
        VLIBCSzListFree(list);
        EXPECT_EQ(VLIBCFileMatchLineNo(f.c_str(), "b=2"), a.line_no) << a.id;

        EXPECT_EQ(VLIBCFileReplaceSubStr(f.c_str(), "=", ":"), a.bytes.empty() ? 0 : 2) << a.id;
        EXPECT_TRUE(read_file(f) == a.sub) << a.id;
        write_file(f, a.bytes);
        EXPECT_EQ(VLIBCFileAddLine(f.c_str(), nullptr, "z", LINE_ADD_AFTER), 1) << a.id;
        EXPECT_TRUE(read_file(f) == a.append) << a.id;
        write_file(f, a.bytes);
        EXPECT_EQ(VLIBCFileIInverse(f.c_str()), 0) << a.id;
        EXPECT_TRUE(read_file(f) == a.inverse) << a.id;
        // Every line survives a rewrite that changes nothing in it.
        write_file(f, "q\n" + a.bytes);
        EXPECT_EQ(VLIBCFileRemoveLine(f.c_str(), "q"), 1) << a.id;
        EXPECT_TRUE(read_file(f) == a.bytes) << a.id;
    }
}

// Files of lines drawn from a small alphabet, so that patterns hit often,
// with CR LF endings and missing final LFs among them.  No NULs: grep and
// sed see past them, C strings do not.
std::vector<std::string> oracle_files() {
    static const char *const pieces[] = {"a", "b", "ab", "ba", "a b", "aab", "#a", ";b", "", "bb"};
    std::mt19937 rng(13);
    std::vector<std::string> files;
    for (int i = 0; i < 24; ++i) {
        std::string text;
        int lines = 1 + static_cast<int>(rng() % 40);
        for (int l = 0; l < lines; ++l) {
            int words = static_cast<int>(rng() % 4);
            for (int w = 0; w < words; ++w)
                text += pieces[rng() % 10];
            if (i % 3 == 1)
                text += '\r';
            if (l + 1 < lines || i % 4 != 3)
                text += '\n';
        }
        files.push_back(text);
    }
    return files;
}

int shell_int(const std::string &command) {
    std::string out;
    run_shell(command, &out);
    return std::stoi(out.empty() ? "0" : out);
}

// grep -c counts the lines that match; comment lines are taken out first,
// since the line matcher never accepts them.
TEST(LineOracles, GrepCountsLineMatches) {
    TempDir dir;
    std::string f = dir.file("f");
    const std::string q = shell_quote(f);
    for (const std::string &text : oracle_files()) {
        write_file(f, text);
        SzList *all = VLIBCSzListAlloc(4096);
        ASSERT_EQ(VLIBCFileGetLineByKey(f.c_str(), nullptr, &all, "\n"), all->nItem);
        for (const char *pattern : {"a", "ab", "ba", "b a", "aa", "A", "BA"}) {
            struct Mode {
                int flags;
                std::string grep;
            } modes[] = {
                {0, "grep -F -c -- " + shell_quote(pattern)},
                {LINE_MATCH_PREFIX, "grep -c -- " + shell_quote(std::string("^") + pattern)},
                {LINE_MATCH_SUFFIX, "grep -c -- " + shell_quote(pattern + std::string("$"))},
                {LINE_MATCH_CASELESS, "grep -i -F -c -- " + shell_quote(pattern)},
                {LINE_MATCH_CASELESS | LINE_MATCH_PREFIX,
                 "grep -i -c -- " + shell_quote(std::string("^") + pattern)},
            };
            for (const Mode &m : modes) {
                int ours = 0;
                for (int i = 0; i < all->nItem; ++i)
                    ours += VLIBCILineMatch(all->pszItem[i], pattern, m.flags);
                // grep reads a CR as the last byte of the content too.
                int theirs = shell_int("grep -v '^[#;]' " + q + " | LC_ALL=C " + m.grep);
                EXPECT_EQ(ours, theirs) << m.grep << " on " << shell_quote(text);
            }
        }
        // Whole-line equality, comment lines included, is grep -x.
        for (const char *line : {"a", "ab", "#a", ""}) {
            int theirs = shell_int("LC_ALL=C grep -x -F -c -- " + shell_quote(line) + " " + q);
            EXPECT_EQ(VLIBCFileReplaceLine(f.c_str(), line, "x", 0), theirs) << line;
        }
        VLIBCSzListFree(all);
    }
}

// sed's s///g replaces left to right without overlap and keeps a missing
// final LF, as the substring replacement does.
TEST(LineOracles, SedReplacesSubstrings) {
    TempDir dir;
    std::string f = dir.file("f"), g = dir.file("g");
    for (const std::string &text : oracle_files()) {
        for (auto [from, to] : {std::pair{"a", "xyz"},
                                {"ab", "b"},
                                {"aa", "a"},
                                {"b a", ""},
                                {"#", ";"},
                                {"ba", "ab"}}) {
            write_file(f, text);
            int theirs =
                shell_int("grep -o -F -- " + shell_quote(from) + " " + shell_quote(f) + " | wc -l");
            ASSERT_EQ(run_shell("LC_ALL=C sed " +
                                shell_quote(std::string("s/") + from + "/" + to + "/g") + " " +
                                shell_quote(f) + " > " + shell_quote(g)),
                      0);
            int ours = VLIBCFileReplaceSubStr(f.c_str(), from, to);
            EXPECT_EQ(ours, theirs) << from << " on " << shell_quote(text);
            EXPECT_TRUE(read_file(f) == read_file(g)) << from << " on " << shell_quote(text);
        }
    }
}

} // namespace
