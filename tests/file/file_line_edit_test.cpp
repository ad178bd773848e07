// The line editors: insert, replace and remove lines by pattern, by text and
// by key list, and replace substrings.
#include <vexocore/error.h>
#include <vexocore/file.h>
#include <vexocore/list.h>

#include "support/test_support.hpp"

#include <dirent.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using vexotest::path_exists;
using vexotest::read_file;
using vexotest::TempDir;
using vexotest::write_file;

// The tests keep one file per directory, so a count of 1 after an edit shows that the editor left
// no working copy beside it.
int entries(const std::string &dir) {
    return static_cast<int>(vexotest::dir_entries(dir).size());
}

// Owns a library list built from string literals for the by-key editors. An empty initializer
// gives a list without items, which those editors treat differently from a list that matches
// nothing. It must not be copied: both objects would hold the same pointer and free it twice.
struct Keys {
    SzList *list = VLIBCSzListAlloc(512);
    Keys(std::initializer_list<const char *> ks) {
        // The push gets the address of the pointer and so may change it; list is to be read only
        // after the pushes.
        for (const char *k : ks)
            VLIBCSzListPush(&list, k);
    }
    ~Keys() { VLIBCSzListFree(list); }
};

// One row of a table: the file's bytes, the edit to run on its path, and the three things checked
// afterwards, namely return value, content and error state.
struct Case {
    const char *id;
    std::string before;
    std::function<int(const char *)> edit;
    // The editor's own return value. It is mostly the number of lines or matches changed, 0 for a
    // miss and -1 for a refusal, but appending by key gives 0 although the file has changed.
    int result;
    std::string after;      // the content afterwards (before when untouched)
    int code;               // the error state afterwards (0: as it was)
    bool rewritten = false; // a miss that still writes a new copy
};

// Each case starts from its file, with the error state cleared.
void run(const std::vector<Case> &cases) {
    TempDir dir;
    std::string f = dir.file("f");
    for (const Case &c : cases) {
        // The file is written afresh for each case, so a row never depends on the one before it.
        write_file(f, c.before);
        struct stat before {};
        // The inode is taken after the write and before the edit. An editor puts a new copy in the
        // file's place, so an unchanged inode proves that no rewrite took place, which equal bytes
        // alone would not.
        stat(f.c_str(), &before);
        // A successful edit is expected to leave the error state alone. Without this reset the
        // code of an earlier miss would show up in a row that expects 0.
        VLIBCErrSet(0);
        EXPECT_EQ(c.edit(f.c_str()), c.result) << c.id;
        EXPECT_EQ(read_file(f), c.after) << c.id;
        EXPECT_EQ(VLIBCErrGet(), c.code) << c.id;
        // Only misses and refusals must leave the inode alone. A positive result with equal
        // content, such as a null line added by key, is not checked, and neither are rows marked
        // as rewritten.
        if (c.after == c.before && c.result <= 0 && !c.rewritten) {
            struct stat after {};
            stat(f.c_str(), &after);
            EXPECT_EQ(after.st_ino, before.st_ino) << c.id << ": rewritten";
        }
        EXPECT_EQ(entries(dir.path()), 1) << c.id << ": copy left";
    }
}

// Without a pattern the line goes to the top, or to the end with LINE_ADD_AFTER; with one it goes
// next to a single matching line, even if several match.
TEST(FileAddLine, Cases) {
    const std::string abc = "a\nb\nc\n";
    auto add = [](const char *pattern, const char *line, int flags) {
        return [=](const char *f) { return VLIBCFileAddLine(f, pattern, line, flags); };
    };
    // The editor ends the new line with an LF of its own. The text "N\n" therefore yields "N\n\n",
    // a line and an empty one, and a line put into a CR LF file gets a bare LF while its
    // neighbours keep their CR.
    run({
        {"before match", abc, add("b", "N", 0), 1, "a\nN\nb\nc\n", 0},
        {"after match", abc, add("b", "N", LINE_ADD_AFTER), 1, "a\nb\nN\nc\n", 0},
        {"no match", abc, add("x", "N", 0), 0, abc, ERR_KEY_NOT_FOUND},
        {"after the last of two", "b1\nx\nb2\ny\n", add("b", "N", 0x201), 1, "b1\nx\nb2\nN\ny\n",
         0},
        {"before the first of two", "b1\nx\nb2\n", add("b", "N", 0), 1, "N\nb1\nx\nb2\n", 0},
        {"no pattern: first", abc, add(nullptr, "N", 0), 1, "N\n" + abc, 0},
        {"no pattern: empty file", "", add(nullptr, "N", 0), 1, "N\n", 0},
        {"no pattern, after: appended", abc, add(nullptr, "N", LINE_ADD_AFTER), 1, abc + "N\n", 0},
        // The last line lacks its LF: the new line is not glued to it.
        {"after a last line without LF", "a\nc", add("c", "N", LINE_ADD_AFTER), 1, "a\nc\nN\n", 0},
        {"appended after a last line without LF", "a\nc", add(nullptr, "N", LINE_ADD_AFTER), 1,
         "a\nc\nN\n", 0},
        {"text ending in LF", abc, add("a", "N\n", 0), 1, "N\n\na\nb\nc\n", 0},
        {"caseless", "Name: x\n", add("name:", "N", LINE_MATCH_CASELESS | LINE_MATCH_PREFIX), 1,
         "N\nName: x\n", 0},
        {"comment lines never match", "#b\n", add("b", "N", 0), 0, "#b\n", ERR_KEY_NOT_FOUND},
        {"CR LF kept", "a\r\nb\r\n", add("b", "N", 0), 1, "a\r\nN\nb\r\n", 0},
        {"negative flags", abc, add("b", "N", -1), -1, abc, ERR_BAD_PARAMETERS},
        {"null line", abc, add("b", nullptr, 0), -1, abc, ERR_BAD_PARAMETERS},
    });
}

// Exactly one matching line is replaced, the first unless the flags ask for the last, and a null
// line deletes it. Negative flags count as a miss here, whereas VLIBCFileAddLine refuses them as
// bad parameters.
TEST(FileSetLine, Cases) {
    auto set = [](const char *pattern, const char *line, int flags) {
        return [=](const char *f) { return VLIBCFileSetLine(f, pattern, line, flags); };
    };
    run({
        {"first match", "k1\nx\nk2\n", set("k", "N", 0), 1, "N\nx\nk2\n", 0},
        {"last match", "k1\nx\nk2\n", set("k", "N", LINE_MATCH_LAST), 1, "k1\nx\nN\n", 0},
        {"delete one", "k1\nx\nk2\n", set("k", nullptr, 0), 1, "x\nk2\n", 0},
        {"delete last", "k1\nx\nk2\n", set("k", nullptr, 1), 1, "k1\nx\n", 0},
        {"last line without LF", "a\nc", set("c", "N", 0), 1, "a\nN\n", 0},
        {"text ending in LF", "a\n", set("a", "N\n", 0), 1, "N\n\n", 0},
        {"no match", "a\n", set("x", "N", 0), 0, "a\n", ERR_KEY_NOT_FOUND},
        {"negative flags are a miss", "a\n", set("a", "N", -1), 0, "a\n", ERR_KEY_NOT_FOUND},
    });
}

// Both editors compare whole lines, without the LF, and unlike the pattern matcher they accept
// comment lines. In "a\na \nab\n#a\na" only the first and the last line equal "a", hence 2
// removed.
TEST(FileRemoveAndReplaceLine, Cases) {
    auto rm = [](const char *text) {
        return [=](const char *f) { return VLIBCFileRemoveLine(f, text); };
    };
    // most limits the replacements from the top: with 2, the lines a, x, a, a become N, x, N, a.
    // With 0 nothing is written and the matches are merely counted, and then finding none is no
    // error. A null new_text removes the lines.
    auto repl = [](const char *old_text, const char *new_text, unsigned most) {
        return [=](const char *f) { return VLIBCFileReplaceLine(f, old_text, new_text, most); };
    };
    const std::string three = "a\nx\na\na\n";
    run({
        {"remove equal lines only", "a\na \nab\n#a\na", rm("a"), 2, "a \nab\n#a\n", 0},
        {"remove a comment line", "#a\nb\n", rm("#a"), 1, "b\n", 0},
        {"remove CR LF needs the CR", "a\r\n", rm("a"), 0, "a\r\n", ERR_KEY_NOT_FOUND},
        {"remove the empty line", "a\n\nb\n", rm(""), 1, "a\nb\n", 0},
        {"remove none", "b\n", rm("a"), 0, "b\n", ERR_KEY_NOT_FOUND},
        {"replace first only", three, repl("a", "N", 1), 1, "N\nx\na\na\n", 0},
        {"replace two", three, repl("a", "N", 2), 2, "N\nx\nN\na\n", 0},
        {"count only", three, repl("a", "N", 0), 3, three, 0},
        {"count none", three, repl("q", "N", 0), 0, three, 0},
        {"replace none", three, repl("q", "N", 5), 0, three, ERR_KEY_NOT_FOUND},
        {"replace by nothing", three, repl("a", nullptr, 9), 3, "x\n", 0},
        {"replace a last line without LF", "x\na", repl("a", "N", 1), 1, "x\nN\n", 0},
        {"case matters", "A\n", repl("a", "N", 1), 0, "A\n", ERR_KEY_NOT_FOUND},
    });
}

// Matching goes left to right within one line and resumes behind the replaced text. "aaaa" holds
// two separate "aa", so it becomes "aa" with a count of 2, and the "aa" just formed is not
// searched again. A missing final LF stays missing, unlike with the editors of whole lines.
TEST(FileReplaceSubStr, Cases) {
    auto sub = [](const char *o, const char *n) {
        return [=](const char *f) { return VLIBCFileReplaceSubStr(f, o, n); };
    };
    run({
        {"no overlap", "aaaa\n", sub("aa", "a"), 2, "aa\n", 0},
        {"new text not searched", "aa\n", sub("a", "aa"), 2, "aaaa\n", 0},
        {"every line", "xa\nb\nax\n", sub("a", "-"), 2, "x-\nb\n-x\n", 0},
        {"comments too", "#a=1\n", sub("a", "b"), 1, "#b=1\n", 0},
        {"LF only at a line end", "a\nb\n", sub("a\n", "A"), 1, "Ab\n", 0},
        {"no cross-line match", "a\nb\n", sub("a\nb", "X"), 0, "a\nb\n", ERR_KEY_NOT_FOUND},
        {"delete", "k=v\n", sub("=", ""), 1, "kv\n", 0},
        {"none", "abc\n", sub("z", "y"), 0, "abc\n", ERR_KEY_NOT_FOUND},
        // The search for the old text meets its last byte everywhere.
        {"near misses", std::string(20000, '=') + "k=\n=k=", sub("k=", "K"), 2,
         std::string(20000, '=') + "K\n=K", 0},
        {"at the very start", "k=\n", sub("k=", "K"), 1, "K\n", 0},
        {"empty old", "abc\n", sub("", "y"), -1, "abc\n", ERR_BAD_PARAMETERS},
        // Lines are C strings to the search; the bytes after a NUL are kept.
        {"NUL ends the search", std::string("a\0a\n", 4), sub("a", "b"), 1,
         std::string("b\0a\n", 4), 0},
    });
}

// A line matches by its fields at the front, split at the given separators. An empty item accepts
// whatever the field holds, so {"", "x"} already matches "root:x:0".
TEST(FileLineByKey, Cases) {
    Keys user({"user"}), none({}), any_then_x({"", "x"});
    auto add = [](const Keys &k, const char *line, int flags) {
        // The list is captured by reference, so the Keys objects must outlive the run; line points
        // to a literal and can be copied as a pointer.
        return [&k, line, flags](const char *f) {
            return VLIBCFileAddLineByKey(f, k.list, line, flags, ":\n");
        };
    };
    auto set = [](const Keys &k, const char *line) {
        return [&k, line](const char *f) { return VLIBCFileSetLineByKey(f, k.list, line, ":\n"); };
    };
    const std::string pw = "root:x:0\nuser:x:1\nuser:y:2\n";
    // Text placed next to a match gets an LF if it lacks one, but appended text is written as it
    // is; an LF is only put before it when the last line has none. Setting replaces each match,
    // here two, and appends when there is none, while adding with a key that is not found is a
    // miss.
    run({
        {"add before, LF added", pw, add(user, "x", 0), 1, "root:x:0\nx\nuser:x:1\nuser:y:2\n", 0},
        {"add after", pw, add(user, "x\n", LINE_ADD_AFTER), 1, "root:x:0\nuser:x:1\nx\nuser:y:2\n",
         0},
        {"add empty line", pw, add(user, "", 0), 1, "root:x:0\n\nuser:x:1\nuser:y:2\n", 0},
        {"add: empty item accepts the first field", pw, add(any_then_x, "x", 0), 1,
         "x\nroot:x:0\nuser:x:1\nuser:y:2\n", 0},
        {"add: no match", "a\n", add(user, "x", 0), 0, "a\n", ERR_KEY_NOT_FOUND, true},
        {"add: empty list first line", pw, add(none, "x", 0), 1, "x\n" + pw, 0},
        {"add: empty list, empty file", "", add(none, "x", 0), 0, "", ERR_KEY_NOT_FOUND, true},
        {"add: append as is", pw, add(none, "x", LINE_ADD_AFTER), 0, pw + "x", 0},
        {"add: append after a last line without LF", "a", add(none, "x", LINE_ADD_AFTER), 0, "a\nx",
         0},
        {"add: after a matching last line without LF", "user:1", add(user, "x", 0x200), 1,
         "user:1\nx\n", 0},
        {"add: null line", pw, add(user, nullptr, 0), 1, pw, 0},
        {"add: bad flags", pw, add(user, "x", 1), -1, pw, ERR_BAD_PARAMETERS},
        {"set every match", pw, set(user, "user:z:3"), 2, "root:x:0\nuser:z:3\nuser:z:3\n", 0},
        {"set: remove", pw, set(user, nullptr), 2, "root:x:0\n", 0},
        {"set: append as is", "root:x:0\n", set(user, "user:n"), 1, "root:x:0\nuser:n", 0},
        {"set: append after a last line without LF", "root", set(user, "user:n\n"), 1,
         "root\nuser:n\n", 0},
        {"set: empty list refused", pw, set(none, "x"), -1, pw, ERR_BAD_PARAMETERS},
    });
}

TEST(FileLineEdit, MissingFiles) {
    TempDir dir;
    // The umask shows in the mode of a created file: 0666 without the bits of 027 is 0640. It
    // belongs to the whole process, so it is restored below.
    mode_t old = umask(027);
    std::string f = dir.file("new");
    // A missing file is created and gets the line even though a pattern was given that nothing
    // could match; this is no miss.
    EXPECT_EQ(VLIBCFileAddLine(f.c_str(), "pattern", "N", 0), 1);
    EXPECT_EQ(read_file(f), "N\n");
    struct stat st;
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    std::string g = dir.file("new2");
    // Deleting from a missing file still succeeds and leaves an empty file behind.
    EXPECT_EQ(VLIBCFileSetLine(g.c_str(), "p", nullptr, 0), 1);
    EXPECT_EQ(read_file(g), "");
    umask(old);
    std::string h = dir.file("new3");
    Keys none({});
    // With an empty list the append creates the file too, returns 0 and adds no LF.
    EXPECT_EQ(VLIBCFileAddLineByKey(h.c_str(), none.list, "x", LINE_ADD_AFTER, ":"), 0);
    EXPECT_EQ(read_file(h), "x");

    // These do not create the file.
    std::string m = dir.file("missing");
    Keys k({"a"});
    for (auto edit : std::vector<std::function<int()>>{
             [&] { return VLIBCFileRemoveLine(m.c_str(), "a"); },
             [&] { return VLIBCFileReplaceLine(m.c_str(), "a", "b", 1); },
             [&] { return VLIBCFileReplaceSubStr(m.c_str(), "a", "b"); },
             [&] { return VLIBCFileAddLineByKey(m.c_str(), k.list, "a", 0, ":"); },
             [&] { return VLIBCFileSetLineByKey(m.c_str(), k.list, "a", ":"); }}) {
        EXPECT_EQ(edit(), -1);
        EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
        EXPECT_FALSE(path_exists(m));
    }
    // A directory is refused.
    EXPECT_EQ(VLIBCFileReplaceSubStr(dir.path().c_str(), "a", "b"), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    // VLIBCFileSetLine creates a missing file, so it is checked separately that a directory does
    // not pass for one.
    EXPECT_EQ(VLIBCFileSetLine(dir.path().c_str(), "a", "b", 0), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    // A dangling link is not followed to create its target.
    std::string link = dir.file("link");
    ASSERT_EQ(symlink(dir.file("target").c_str(), link.c_str()), 0);
    // This editor would create a plain missing file. Here the name exists as a link, and creating
    // through it would make a file at a place the caller never named.
    EXPECT_EQ(VLIBCFileAddLine(link.c_str(), nullptr, "N", 0), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    EXPECT_FALSE(path_exists(dir.file("target")));
}

TEST(FileLineEdit, ModeKeptAndLinkReplaced) {
    TempDir dir;
    std::string f = dir.file("f");
    // 04750 has the set-user-ID bit, which a change of owner clears on an executable file. The
    // mode must therefore reach the new copy after any such change.
    for (mode_t mode : {0600, 0640, 04750}) {
        write_file(f, "a\nb\n");
        ASSERT_EQ(chmod(f.c_str(), mode), 0);
        EXPECT_EQ(VLIBCFileReplaceSubStr(f.c_str(), "a", "c"), 1);
        struct stat st;
        ASSERT_EQ(stat(f.c_str(), &st), 0);
        // The mask 07777 keeps the set-user-ID bit in the comparison; 0777 would hide its loss.
        EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
    }
    // A link is replaced by a regular file; its old target keeps its bytes.
    std::string target = dir.file("target"), link = dir.file("link");
    write_file(target, "a\n");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    // The content is read through the link, but the finished copy takes the place of the link's
    // own name, so the target is never written.
    EXPECT_EQ(VLIBCFileSetLine(link.c_str(), "a", "b", 0), 1);
    EXPECT_EQ(read_file(link), "b\n");
    EXPECT_EQ(read_file(target), "a\n");
    struct stat st;
    // lstat looks at the name itself; stat would follow a link that was still there and report a
    // regular file either way.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

} // namespace
