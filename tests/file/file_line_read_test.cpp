// The line matchers and the line readers.
#include <vexocore/error.h>
#include <vexocore/file.h>
#include <vexocore/list.h>

#include "support/test_support.hpp"

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace {

using vexotest::TempDir;
using vexotest::write_file;

// Copies the strings out, so that one EXPECT_EQ can compare a whole list, its order included.
std::vector<std::string> items(const SzList *l) {
    std::vector<std::string> v;
    for (int i = 0; i < l->nItem; ++i)
        v.emplace_back(l->pszItem[i]);
    return v;
}

// Owns one list for the length of a test. Calls that add to it get the address of the member, so
// the destructor frees whatever pointer they leave there. A copied holder would free the same list
// twice.
struct ListHolder {
    SzList *list = VLIBCSzListAlloc(512);
    ~ListHolder() { VLIBCSzListFree(list); }
};

// Fills the holder and returns its pointer, read after the last push. The holder keeps ownership
// and must outlive every use of the result.
SzList *keys(ListHolder &h, std::initializer_list<const char *> ks) {
    for (const char *k : ks)
        VLIBCSzListPush(&h.list, k);
    return h.list;
}

TEST(LineMatch, Cases) {
    struct Case {
        const char *id, *line, *pattern;
        int flags, result;
    } cases[] = {
        {"comment #", "#name=x", "", 0, 0},
        {"comment ;", ";name", "name", 0, 0},
        {"blank then # is no comment", " #name", "name", 0, 1},
        {"substring", "a name=x", "name", 0, 1},
        {"substring miss", "a nam=x", "name", 0, 0},
        {"empty pattern", "x", "", LINE_MATCH_SUFFIX, 1},
        {"empty line, empty pattern", "", "", 0, 1},
        {"prefix", "Name: smbd\n", "Name:", LINE_MATCH_PREFIX, 1},
        {"prefix not at start", "x Name:", "Name:", LINE_MATCH_PREFIX, 0},
        {"prefix wins over suffix", "abc\n", "ab", LINE_MATCH_PREFIX | LINE_MATCH_SUFFIX, 1},
        {"suffix before LF", "abc\n", "bc", LINE_MATCH_SUFFIX, 1},
        {"suffix without LF", "abc", "bc", LINE_MATCH_SUFFIX, 1},
        {"suffix longer than content", "abc\n", "xabc", LINE_MATCH_SUFFIX, 0},
        {"suffix ends at the first LF", "ab\ncd", "ab", LINE_MATCH_SUFFIX, 1},
        {"suffix CR is content", "abc\r\n", "bc", LINE_MATCH_SUFFIX, 0},
        {"case matters", "NAME: smbd", "Name:", LINE_MATCH_PREFIX, 0},
        {"caseless", "NAME: smbd", "Name:", LINE_MATCH_PREFIX | LINE_MATCH_CASELESS, 1},
        {"caseless UTF-8", "Größe=1", "GRÖSSE", LINE_MATCH_CASELESS, 1},
        {"caseless longer upper form", "STRASSE", "straße", LINE_MATCH_CASELESS | 4, 1},
        {"caseless longer upper form, line", "straße", "STRASSE", LINE_MATCH_CASELESS, 1},
        {"directory bits ignored", "abc", "b", ENUM_DIR_DIRS | ENUM_DIR_FILES, 1},
    };
    for (const Case &c : cases) {
        // Cleared before each case, so that the check below shows that neither a match nor a miss
        // sets a code.
        VLIBCErrSet(0);
        EXPECT_EQ(VLIBCILineMatch(c.line, c.pattern, c.flags), c.result) << c.id;
        EXPECT_EQ(VLIBCErrGet(), 0) << c.id;
    }
    // Bad arguments give 0, the same as a plain miss; only the error code tells the two apart.
    EXPECT_EQ(VLIBCILineMatch("a", "a", -1), 0);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_STREQ(VLIBCErrorGetFile(), "file_line_match");
    // Without this, the code left by the call above would satisfy the next check.
    VLIBCErrSet(0);
    EXPECT_EQ(VLIBCILineMatch(nullptr, "a", 0), 0);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

TEST(FileGetLine, StatusFileAndBufferSizes) {
    TempDir dir;
    std::string f = dir.file("status");
    write_file(f, "Name:\tsmbd\nState:\tS (sleeping)\nTgid:\t42\nName:\tother\n");
    char buf[384];
    // The result counts the terminating zero but not the LF, which is dropped: 5 for "Name:", 1
    // for the tab and 4 for "smbd" make 10, plus 1 is 11.
    EXPECT_EQ(VLIBCFileGetLine(f.c_str(), "Name:", buf, sizeof buf, LINE_MATCH_PREFIX), 11);
    EXPECT_STREQ(buf, "Name:\tsmbd");
    // With bit 1 added, the later of the two "Name:" lines is returned: 11 characters and the
    // zero.
    EXPECT_EQ(VLIBCFileGetLine(f.c_str(), "Name:", buf, sizeof buf, LINE_MATCH_PREFIX | 1), 12);
    EXPECT_STREQ(buf, "Name:\tother");
    // A caseless pattern, and one that is found only by its suffix.
    EXPECT_EQ(VLIBCFileGetLine(f.c_str(), "tgid:", buf, sizeof buf, LINE_MATCH_CASELESS), 9);
    EXPECT_STREQ(buf, "Tgid:\t42");
    // 19 characters and the zero. The LF after "(sleeping)" does not stop the suffix from
    // matching.
    EXPECT_EQ(VLIBCFileGetLine(f.c_str(), "(sleeping)", buf, sizeof buf, LINE_MATCH_SUFFIX), 20);

    // Exactly the size fits; one byte less leaves the buffer all zero.
    char small[11];
    EXPECT_EQ(VLIBCFileGetLine(f.c_str(), "smbd", small, 11, 0), 11);
    EXPECT_STREQ(small, "Name:\tsmbd");
    // Filled with a visible byte, so that zeros found afterwards must come from the call.
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(VLIBCFileGetLine(f.c_str(), "smbd", small, 10, 0), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(std::string(small, 10), std::string(10, '\0'));
    // The array has 11 bytes but the call was told 10, so the last one must stay as it was.
    EXPECT_EQ(small[10], 'x');

    // The last match decides the size: an earlier one that fitted is gone.
    std::memset(small, 'x', sizeof small);
    // The first "Name:" line needs 11 bytes and would fit, the last needs 12 and does not. The
    // call fails and leaves no trace of the first.
    EXPECT_EQ(VLIBCFileGetLine(f.c_str(), "Name:", small, 11, LINE_MATCH_LAST), -1);
    EXPECT_EQ(std::string(small, 11), std::string(11, '\0'));

    // No matching line gives 0 with a code of its own, while a file that cannot be opened gives
    // -1.
    EXPECT_EQ(VLIBCFileGetLine(f.c_str(), "Nope", buf, sizeof buf, 0), 0);
    EXPECT_EQ(VLIBCErrGet(), ERR_KEY_NOT_FOUND);
    EXPECT_STREQ(VLIBCErrorGetFile(), "file_get_line");
    EXPECT_EQ(VLIBCFileGetLine(dir.file("none").c_str(), "", buf, sizeof buf, 0), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    // Each row breaks one argument: no pattern, no buffer, size 0, negative flags. The first row
    // spells out the tuple, and its cast fixes the pattern's type, so that the braced rows after
    // it can convert.
    for (auto [pattern, b, n, flags] : {std::tuple{(const char *)nullptr, buf, 4, 0},
                                        {"a", nullptr, 4, 0},
                                        {"a", buf, 0, 0},
                                        {"a", buf, 4, -2}}) {
        VLIBCErrSet(0);
        EXPECT_EQ(VLIBCFileGetLine(f.c_str(), pattern, b, n, flags), -1);
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    }
}

TEST(FileGetLine, LongLineAndCommentLines) {
    TempDir dir;
    std::string f = dir.file("f");
    std::string long_line = "key=" + std::string(100000, 'v');
    // Both comment lines contain "key" and come first, so a reader that did not skip them would
    // return one of them.
    write_file(f, "#key=commented\n;key=too\n" + long_line + "\nlast key");
    // 4 + 100000 characters and the terminating zero: 100005 bytes, an exact fit.
    std::vector<char> buf(long_line.size() + 1);
    EXPECT_EQ(VLIBCFileGetLine(f.c_str(), "key", buf.data(), static_cast<int>(buf.size()), 0),
              static_cast<int>(buf.size()));
    EXPECT_EQ(std::string(buf.data()), long_line);
    // A last line without LF is found whole.
    EXPECT_EQ(VLIBCFileGetLine(f.c_str(), "key", buf.data(), static_cast<int>(buf.size()), 1), 9);
    EXPECT_STREQ(buf.data(), "last key");
}

TEST(FileMatchLineNo, Cases) {
    TempDir dir;
    std::string f = dir.file("f");
    write_file(f, "#c\nalpha\nbeta\n" + std::string(1500, 'x') + "\nlast");
    // Comment lines can be matched here, unlike in VLIBCFileGetLine.
    EXPECT_EQ(VLIBCFileMatchLineNo(f.c_str(), "#c"), 1);
    EXPECT_EQ(VLIBCFileMatchLineNo(f.c_str(), "beta"), 3);
    // The whole line must be equal; a prefix of "beta" is a miss, which gives 0 and not -1.
    EXPECT_EQ(VLIBCFileMatchLineNo(f.c_str(), "bet"), 0);
    // The long line counts as two pieces, so "last" is piece 6.
    EXPECT_EQ(VLIBCFileMatchLineNo(f.c_str(), std::string(477, 'x').c_str()), 5);
    EXPECT_EQ(VLIBCFileMatchLineNo(f.c_str(), "last"), 6);
    EXPECT_EQ(VLIBCFileMatchLineNo(dir.file("none").c_str(), "a"), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    EXPECT_EQ(VLIBCFileMatchLineNo(nullptr, "a"), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

TEST(FileMatch, KeyLists) {
    ListHolder any_x, none, two;
    // The empty first item accepts whatever the first field holds; the second field must be
    // exactly "x".
    keys(any_x, {"", "x"});
    struct Case {
        const char *id, *line;
        const SzList *keys;
        const char *seps;
        int result;
    } cases[] = {
        {"empty item accepts, extra field ignored", "a:x:z", any_x.list, ":", 1},
        {"too few fields", "a", any_x.list, ":", 0},
        {"LF stays in the last field", "b:x\n", any_x.list, ":", 0},
        {"LF as separator", "b:x\n", any_x.list, ":\n", 1},
        {"separator runs", "a::x", any_x.list, ":", 1},
        {"differs", "a:y", any_x.list, ":", 0},
        {"comment", "#:x", any_x.list, ":", 0},
        {"null list matches comments", "#c", nullptr, ":", 1},
        {"empty list matches comments", ";c", none.list, ":", 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VLIBCFileMatch(c.line, c.keys, c.seps), c.result) << c.id;
    // A null list accepts lines, but null separators are an error even then.
    EXPECT_EQ(VLIBCFileMatch("a", nullptr, nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

TEST(FileReadLines, PiecesOf1023AndAppending) {
    TempDir dir;
    std::string f = dir.file("f");
    // 3000 = 1023 + 1023 + 954, the sizes checked below.
    write_file(f, std::string(3000, 'a'));
    ListHolder h;
    // An item that is there beforehand shows that the reader appends and does not start the list
    // afresh.
    VLIBCSzListPush(&h.list, "before");
    ASSERT_EQ(VLIBCFileReadLines(f.c_str(), &h.list), 0);
    std::vector<std::string> got = items(h.list);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], "before");
    EXPECT_EQ(got[1].size(), 1023u);
    EXPECT_EQ(got[2].size(), 1023u);
    EXPECT_EQ(got[3].size(), 954u);

    write_file(f, "a\r\n\nb");
    ListHolder h2;
    ASSERT_EQ(VLIBCFileReadLines(f.c_str(), &h2.list), 0);
    // Each piece keeps its line end, CR included; an empty line is "\n", and the last line gets no
    // LF added.
    EXPECT_EQ(items(h2.list), (std::vector<std::string>{"a\r\n", "\n", "b"}));
    EXPECT_EQ(VLIBCFileReadLines(dir.file("none").c_str(), &h2.list), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    // The address is valid but the list behind it is null, which is refused as a bad parameter.
    SzList *null_list = nullptr;
    EXPECT_EQ(VLIBCFileReadLines(f.c_str(), &null_list), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

TEST(FileGetLineByKey, Cases) {
    TempDir dir;
    std::string f = dir.file("passwd");
    write_file(f, "#comment\nroot:x:0\nuser:x:1000\nroot:y:0");
    ListHolder none, root, result;
    VLIBCSzListPush(&result.list, "old");
    // An empty key list takes every line, the comment too. The result is the length of the list
    // after the call, not the number of lines added: "old" and 4 lines make 5.
    EXPECT_EQ(VLIBCFileGetLineByKey(f.c_str(), none.list, &result.list, ":"), 5);
    EXPECT_EQ(items(result.list), (std::vector<std::string>{"old", "#comment\n", "root:x:0\n",
                                                            "user:x:1000\n", "root:y:0"}));
    keys(root, {"root", "", "0"});
    ListHolder r2;
    // The LF must be among the separators: with ":" alone the last field of "root:x:0\n" would be
    // "0\n" and differ from "0". The empty second key lets both "x" and "y" through.
    EXPECT_EQ(VLIBCFileGetLineByKey(f.c_str(), root.list, &r2.list, ":\n"), 2);
    EXPECT_EQ(items(r2.list), (std::vector<std::string>{"root:x:0\n", "root:y:0"}));
    // A null path is reported as a failed open, whereas VLIBCFileMatchLineNo calls it a bad
    // parameter.
    EXPECT_EQ(VLIBCFileGetLineByKey(nullptr, root.list, &r2.list, ":"), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    EXPECT_EQ(VLIBCFileGetLineByKey(f.c_str(), root.list, nullptr, ":"), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

} // namespace
