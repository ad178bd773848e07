// The database handle, records, cursor, scrambling and markers, on real files
// of the db(3) library.
#include "bdb/bdb_support.hpp"

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <utility>
#include <vector>

namespace {

using vexotest::Db;
using Records = std::vector<std::pair<std::string, std::string>>;

// Each test gets a new fixture object, and so its own scratch directory and database path. The
// fixture only names the file and creates nothing, so a test decides by its open flags whether
// t.db comes into being.
class Bdb : public ::testing::Test {
  protected:
    vexotest::TempDir dir_;
    // Built from dir_, so it has to stay declared after dir_: members are initialised in
    // declaration order.
    std::string path_ = dir_.file("t.db");
};

// ---- handle --------------------------------------------------------------

TEST_F(Bdb, MissingFileWithoutCreateIsNotFoundAndNotCreated) {
    EXPECT_EQ(VLIBCBdbOpen(path_.c_str(), O_RDWR, 0), nullptr);
    EXPECT_EQ(VLIBCErrGet(), ERR_FILE_NOT_FOUND);
    // An open without O_CREAT must leave no file behind, not even an empty one.
    EXPECT_FALSE(vexotest::path_exists(path_));
}

TEST_F(Bdb, CreateMakesAnEmptyDatabaseWithACursorThatStartsAtNext) {
    // The umask belongs to the whole process, so it is fixed just for the open and put back before
    // the first assertion that could leave the test. With 022 a requested mode of 0666 becomes
    // 0644.
    mode_t old = umask(022);
    Db db(path_);
    umask(old);
    ASSERT_NE(db.h, nullptr);
    EXPECT_EQ(db.h->cursorType, BDB_CURSOR_NEXT);
    struct stat st;
    ASSERT_EQ(stat(path_.c_str(), &st), 0);
    // Root gets 0666 whatever the umask; anyone else the umask's result.
    EXPECT_EQ(st.st_mode & 0777, geteuid() == 0 ? 0666u : 0644u);
    int end = 0;
    // A cursor that has not moved yet starts NEXT at the first record. With no record at all the
    // first step already ends the walk, and the end is told by a code of its own.
    EXPECT_TRUE(db.walk(0, &end).empty());
    EXPECT_EQ(end, ERR_BDB_END_OF_RECORDS);
}

// A failed format check deletes the file, even when it was opened with O_RDONLY. The cases can
// therefore share path_, as each one leaves it free for the next. A file of zero bytes is no
// format error and opens without O_CREAT.
TEST_F(Bdb, MalformedFilesAreRemovedAndAnEmptyFileIsAnEmptyDatabase) {
    struct Case {
        const char *name;
        std::string bytes;
    } cases[] = {{"text", "hostname=nas\nmaxdisks=12\n"}, {"three bytes", "abc"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        vexotest::write_file(path_, c.bytes);
        EXPECT_EQ(VLIBCBdbOpen(path_.c_str(), O_RDONLY, 0), nullptr);
        EXPECT_EQ(VLIBCErrGet(), ERR_BDB_FORMAT);
        EXPECT_FALSE(vexotest::path_exists(path_));
    }
    vexotest::write_file(path_, "");
    Db db(path_, O_RDWR);
    ASSERT_NE(db.h, nullptr);
    // Db::get prints the code in decimal, so 8192 stands for 0x2000.
    EXPECT_EQ(db.get("k"), "<error 8192>");
}

TEST_F(Bdb, ARefusedFlagIsABadParameterAndKeepsTheFile) {
    {
        // The inner scope closes the handle before the file is read below. The db library writes
        // its pages at close, so a copy taken earlier could miss the record.
        Db db(path_);
        ASSERT_EQ(db.set("k", "v"), 0);
    }
    const std::string before = vexotest::read_file(path_);
    // The first entry is refused for its access mode, the others for one flag added to a valid
    // O_RDWR.
    for (int flags : {O_WRONLY, O_RDWR | O_APPEND, O_RDWR | O_SYNC, O_RDWR | O_CLOEXEC}) {
        SCOPED_TRACE(flags);
        EXPECT_EQ(VLIBCBdbOpen(path_.c_str(), flags, 0), nullptr);
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    }
    // Comparing the bytes, not just the file's existence, shows that a refused open neither
    // removes nor rewrites the database.
    EXPECT_EQ(vexotest::read_file(path_), before);
    // The db library's own high bits are accepted.
    Db db(path_, O_RDWR | 0x20000000);
    ASSERT_NE(db.h, nullptr);
    EXPECT_EQ(db.get("k"), "v");
}

TEST_F(Bdb, OpenFailuresByCause) {
    EXPECT_EQ(VLIBCBdbOpen(nullptr, O_RDWR, 0), nullptr);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_EQ(VLIBCBdbOpen("", O_RDWR | O_CREAT, 0), nullptr);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    // A directory fails as an open error and not as a malformed database, so it must still be
    // there afterwards.
    EXPECT_EQ(VLIBCBdbOpen(dir_.path().c_str(), O_RDONLY, 0), nullptr);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    EXPECT_TRUE(vexotest::path_exists(dir_.path()));
    EXPECT_EQ(VLIBCBdbClose(nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

// Duplicates are switched on by exactly 1, not by any non-zero value: 2 behaves like 0. O_TRUNC
// empties the file at the start of each pass, so the counts do not add up over the loop.
TEST_F(Bdb, DuplicatesOnlyWithArgumentOne) {
    for (int dup : {0, 1, 2}) {
        SCOPED_TRACE(dup);
        Db db(path_, O_RDWR | O_CREAT | O_TRUNC, dup);
        ASSERT_NE(db.h, nullptr);
        ASSERT_EQ(db.set("k", "1"), 0);
        ASSERT_EQ(db.set("k", "2"), 0);
        // A marker holds one record even where duplicates are allowed.
        ASSERT_EQ(db.set("#m", "1"), 0);
        ASSERT_EQ(db.set("#m", "2"), 0);
        // With dup 1 the walk finds "#m" once and "k" twice, which makes 3 records; otherwise one
        // of each, which makes 2. "#m" comes first because '#' (0x23) sorts before 'k' (0x6B), and
        // its value "2" shows that the second set replaced the first.
        Records all = db.walk(0);
        EXPECT_EQ(all.size(), dup == 1 ? 3u : 2u);
        EXPECT_EQ(all[0], (std::pair<std::string, std::string>("#m", "2")));
    }
}

// ---- records and scrambling ---------------------------------------------

TEST_F(Bdb, ValuesAreStoredScrambledAndReadBackPlain) {
    {
        Db db(path_);
        ASSERT_EQ(db.set("k", "abc"), 0);
        ASSERT_EQ(db.set("key2", "abcabcabcabc"), 0);
        EXPECT_EQ(db.get("k"), "abc");
    }
    // Read only after the first handle is closed, so that the records are in the file. The value
    // must not appear there in plain form, while the key must.
    const std::string file = vexotest::read_file(path_);
    EXPECT_EQ(file.find("abc"), std::string::npos);
    EXPECT_NE(file.find("key2"), std::string::npos); // keys are stored as given
    Db db(path_, O_RDONLY);
    EXPECT_EQ(db.get("key2"), "abcabcabcabc");
}

TEST(BdbScrambler, IsItsOwnInverseAndDependsOnThePosition) {
    // Long enough for the high position byte to change several times.
    std::string in(70000, 'a');
    for (size_t i = 0; i < in.size(); i += 7)
        in[i] = static_cast<char>(i * 31);
    // The same call is applied twice: once holds the scrambled bytes and twice must equal the
    // input again.
    std::string once(in.size(), '\0'), twice(in.size(), '\0');
    DBT d{in.data(), in.size()};
    // n goes in as the capacity of the output and comes back as the length written. Both are 70000
    // here, so the second call can use it as it stands.
    size_t n = once.size();
    ASSERT_EQ(VLIBCDBTEncode(&d, once.data(), &n), 0);
    EXPECT_EQ(n, in.size());
    DBT e{once.data(), once.size()};
    ASSERT_EQ(VLIBCDBTEncode(&e, twice.data(), &n), 0);
    EXPECT_EQ(twice, in);
    std::string same(512, 'a'), out(512, '\0');
    DBT s{same.data(), same.size()};
    // n still holds 70000 and must be set back to 512. The call clears the output up to the given
    // capacity, so the old value would let it write past the end of out.
    n = out.size();
    ASSERT_EQ(VLIBCDBTEncode(&s, out.data(), &n), 0);
    // The input is a single repeated letter, so equal halves would mean that the result depends on
    // no more than the position modulo 256.
    EXPECT_NE(out.substr(0, 256), out.substr(256));
    // No byte maps to itself at any position: the reflector has no fixed point.
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NE(once[i], in[i]) << i;
}

TEST(BdbScrambler, EncodeClearsTheCapacityAndRefusesBadArguments) {
    char in[] = "xyz";
    DBT d{in, 3};
    char out[8];
    // The filler makes the clearing visible: three bytes are encoded, and the bytes at 3 to 7 must
    // change from 'Q' to 0.
    std::memset(out, 'Q', sizeof out);
    size_t n = sizeof out;
    ASSERT_EQ(VLIBCDBTEncode(&d, out, &n), 0);
    EXPECT_EQ(n, 3u);
    for (int i = 3; i < 8; ++i)
        EXPECT_EQ(out[i], 0);
    n = 2;
    // Reset first, so that the check after the failing call can tell "no code set" from a code
    // left by an earlier test.
    VLIBCErrSet(0);
    EXPECT_EQ(VLIBCDBTEncode(&d, out, &n), -1);
    EXPECT_EQ(VLIBCErrGet(), 0); // too small: logged, no code
    EXPECT_EQ(VLIBCDBTEncode(&d, nullptr, &n), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_EQ(VLIBCDBTEncode(&d, out, nullptr), -1);
    EXPECT_EQ(VLIBCDBTEncode(nullptr, out, &n), -1);
    EXPECT_EQ(VLIBCDBTSet(nullptr, in, 1), -1);
    EXPECT_EQ(VLIBCDBTSet(&d, nullptr, 1), -1);
    // A length of 0 is valid for the set call and leaves an empty DBT, whereas a null DBT or null
    // data is refused.
    EXPECT_EQ(VLIBCDBTSet(&d, in, 0), 0);
    EXPECT_EQ(d.size, 0u);
}

TEST_F(Bdb, ReadBuffersGrowToTheValueAndKeepALargerOne) {
    Db db(path_);
    ASSERT_EQ(db.set("k", "abc"), 0);
    void *buf = nullptr;
    size_t size = 12345; // not read for a null buffer
    ASSERT_EQ(VLIBCBdbGet(db.h, "k", 1, &buf, &size), 0);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(std::string(static_cast<char *>(buf), 3), "abc");
    std::free(buf);

    // A buffer that is already large enough is kept: the pointer stays the same, size drops from
    // the capacity 100 to the length 3, and the other 97 bytes are cleared, so no 'Q' survives.
    void *big = std::malloc(100);
    std::memset(big, 'Q', 100);
    buf = big;
    size = 100;
    ASSERT_EQ(VLIBCBdbGet(db.h, "k", 1, &buf, &size), 0);
    EXPECT_EQ(buf, big);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(std::string(static_cast<char *>(buf), 100), "abc" + std::string(97, '\0'));

    // A non-null buffer of capacity 0 is refused.
    size = 0;
    // buf still points to the block of 100 bytes here. The refusal must leave it valid, as it is
    // freed below.
    EXPECT_EQ(VLIBCBdbGet(db.h, "k", 1, &buf, &size), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    std::free(buf);
}

// Absent keys and wrong arguments both return -1 and differ only in the code. The refused calls
// must also leave the stored record as it was, which the read of "k" after the table checks.
TEST_F(Bdb, MissingKeysAndBadArguments) {
    Db db(path_);
    ASSERT_EQ(db.set("k", "v"), 0);
    void *buf = nullptr;
    size_t size = 0;
    EXPECT_EQ(VLIBCBdbGet(db.h, "x", 1, &buf, &size), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_KEY_NOT_FOUND);
    EXPECT_EQ(VLIBCBdbDelete(db.h, "x", 1), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_KEY_NOT_FOUND);
    // The calls run while the array is being initialised, in the order written, so all of them are
    // done before the loop looks at a result.
    struct Case {
        const char *name;
        int result;
    } cases[] = {
        {"get, key length 0", VLIBCBdbGet(db.h, "k", 0, &buf, &size)},
        {"get, null key", VLIBCBdbGet(db.h, nullptr, 1, &buf, &size)},
        {"get, null handle", VLIBCBdbGet(nullptr, "k", 1, &buf, &size)},
        {"get, null size", VLIBCBdbGet(db.h, "k", 1, &buf, nullptr)},
        {"set, key length 0", VLIBCBdbSet(db.h, "k", 0, "v", 1)},
        {"set, value length 0", VLIBCBdbSet(db.h, "k", 1, "v", 0)},
        {"set, null value", VLIBCBdbSet(db.h, "k", 1, nullptr, 1)},
        {"delete, key length 0", VLIBCBdbDelete(db.h, "k", 0)},
        {"cursor type 0", VLIBCBdbCursorSetType(db.h, 0)},
        {"cursor type 6", VLIBCBdbCursorSetType(db.h, 6)},
        {"cursor, null handle", VLIBCBdbCursorGet(nullptr, 0, &buf, &size, &buf, &size)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.result, -1) << c.name;
    // By now only the code left after the last call of the table can be read; the earlier ones are
    // judged by their result alone.
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    // Still null: none of the refused reads handed out a buffer.
    EXPECT_EQ(buf, nullptr);
    EXPECT_EQ(db.get("k"), "v");
    EXPECT_EQ(VLIBCBdbDelete(db.h, "k", 1), 0);
    EXPECT_EQ(db.get("k"), "<error 8192>");
}

// ---- cursor -------------------------------------------------------------

class BdbCursor : public Bdb {
  protected:
    // The keys go in out of order, so a sorted walk has to come from the database. Two are
    // markers, and "c" is left out as a gap for the search tests. Each value is "v" plus its key,
    // which lets a walk check the pairing.
    void SetUp() override {
        db_.h = VLIBCBdbOpen(path_.c_str(), O_RDWR | O_CREAT, 0);
        ASSERT_NE(db_.h, nullptr);
        for (const char *k : {"#x", "a", "b", "#m", "d", "e"})
            ASSERT_EQ(db_.set(k, std::string("v") + k), 0);
    }
    // One step with the key buffer holding key (for type 1); the key found.
    std::string step(int type, int skip, const std::string &key = "") {
        // Sets the type anew and then moves once; step_on moves with whatever type the previous
        // step left, which is how the tests observe a type that changed by itself.
        EXPECT_EQ(VLIBCBdbCursorSetType(db_.h, type), 0);
        return step_on(skip, key);
    }
    std::string step_on(int skip, const std::string &key = "") {
        // Without a key the buffers start as null with size 0, so the call allocates them.
        size_t ks = key.empty() ? 0 : key.size(), vs = 0;
        // The block comes from malloc because std::free below releases whatever k points to after
        // the call.
        void *k = key.empty() ? nullptr : std::malloc(ks), *v = nullptr;
        if (k)
            std::memcpy(k, key.data(), ks);
        // A failure is returned as text that begins with '<'. No key of the fixture does, so
        // callers can use that character to detect the end.
        std::string r = VLIBCBdbCursorGet(db_.h, skip, &k, &ks, &v, &vs) == 0
                            ? std::string(static_cast<char *>(k), ks)
                            : "<error " + std::to_string(VLIBCErrGet()) + ">";
        std::free(k);
        std::free(v);
        return r;
    }
    // Destroyed before the members of the base class, so the database is closed while dir_ still
    // exists.
    Db db_;
};

TEST_F(BdbCursor, WalksInKeyOrderAndSkipsMarkersOnRequest) {
    int end = 0;
    Records all = db_.walk(0, &end);
    EXPECT_EQ(end, ERR_BDB_END_OF_RECORDS);
    std::vector<std::string> keys;
    for (const auto &[k, v] : all) {
        keys.push_back(k);
        EXPECT_EQ(v, "v" + k);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"#m", "#x", "a", "b", "d", "e"}));
    // The first walk left the cursor at the end, so it has to be placed at the start again.
    // Without skipping, FIRST stays FIRST and such a walk would return the first record without
    // end; here it works because two markers are passed over.
    ASSERT_EQ(VLIBCBdbCursorSetType(db_.h, BDB_CURSOR_FIRST), 0);
    // Skipping the first marker turns FIRST into NEXT, so the walk goes on.
    Records plain = db_.walk(1);
    ASSERT_EQ(plain.size(), 4u);
    EXPECT_EQ(plain[0].first, "a");
    EXPECT_EQ(db_.h->cursorType, BDB_CURSOR_NEXT);
}

// The cases share one cursor and run in order. SET finds the smallest key at or after the given
// one: "c" is absent and gives "d", "f" lies past the last key and fails. With skipping, "#" lands
// on "#m", passes "#x" as well and returns "a".
TEST_F(BdbCursor, EachTypeMoves) {
    struct Case {
        int type, skip;
        const char *key, *want;
        int typeAfter;
    } cases[] = {
        {BDB_CURSOR_FIRST, 0, "", "#m", BDB_CURSOR_FIRST},
        {BDB_CURSOR_FIRST, 1, "", "a", BDB_CURSOR_NEXT},
        {BDB_CURSOR_LAST, 0, "", "e", BDB_CURSOR_LAST},
        {BDB_CURSOR_SET, 0, "b", "b", BDB_CURSOR_SET},
        {BDB_CURSOR_SET, 0, "c", "d", BDB_CURSOR_SET},
        {BDB_CURSOR_SET, 0, "f", "<error 46336>", BDB_CURSOR_SET},
        // A search that lands on a marker goes on forward instead of
        // finding the marker again for ever.
        {BDB_CURSOR_SET, 1, "#m", "a", BDB_CURSOR_NEXT},
        {BDB_CURSOR_SET, 1, "#", "a", BDB_CURSOR_NEXT},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.key);
        EXPECT_EQ(step(c.type, c.skip, c.key), c.want);
        EXPECT_EQ(db_.h->cursorType, c.typeAfter);
    }
    EXPECT_EQ(step_on(1), "b"); // the walk goes on from there
    // Backward from the last record, markers skipped.
    EXPECT_EQ(step(BDB_CURSOR_LAST, 1), "e");
    // Changing the type keeps the position. The cursor stands on "e", so the first backward step
    // gives "d"; "e" is put into the list by hand because the step above already returned it.
    EXPECT_EQ(VLIBCBdbCursorSetType(db_.h, BDB_CURSOR_PREV), 0);
    std::vector<std::string> back{"e"};
    // Before "a" there are only markers, so the next step must fail instead of returning one, and
    // that ends the loop.
    for (std::string k; (k = step_on(1))[0] != '<';)
        back.push_back(k);
    EXPECT_EQ(back, (std::vector<std::string>{"e", "d", "b", "a"}));
}

TEST_F(Bdb, LastMarkerSkippedBackwardEndsTheWalk) {
    Db db(path_);
    ASSERT_EQ(db.set("#a", "1"), 0);
    ASSERT_EQ(db.set("#b", "2"), 0);
    // Both records are markers. The read has to go from "#b" back to "#a" and then off the start;
    // staying on LAST would find "#b" again and again.
    ASSERT_EQ(VLIBCBdbCursorSetType(db.h, BDB_CURSOR_LAST), 0);
    int end = 0;
    EXPECT_TRUE(db.walk(1, &end).empty());
    EXPECT_EQ(end, ERR_BDB_END_OF_RECORDS);
}

// ---- markers ------------------------------------------------------------

TEST_F(Bdb, ConfigurationSyncTimeAndTheRebuildRule) {
    Db db(path_);
    // A database without the marker is an error, not a request to rebuild: -1 stays distinct from
    // the answers 0 and 1.
    EXPECT_EQ(VLIBCBdbIsNeedToRebuild(db.h, 7), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_KEY_NOT_FOUND);
    ASSERT_EQ(VLIBCBdbConfSyncTimeSet(db.h, 5), 0);
    ASSERT_EQ(VLIBCBdbConfSyncTimeSet(db.h, 6), 0);
    void *v = nullptr;
    ASSERT_EQ(VLIBCBdbConfSyncTimeGet(db.h, &v), 0);
    int t = 0;
    // The value is the raw bytes of an int behind a void pointer, hence the copy into t. Reading 6
    // shows that the second set replaced the 5.
    std::memcpy(&t, v, 4);
    EXPECT_EQ(t, 6);
    VLIBCBdbFree(v);
    Records all = db.walk(0);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].first, "#VEXO@SYNC@TIME");
    ASSERT_EQ(VLIBCBdbConfSyncTimeSet(db.h, 7), 0);
    EXPECT_EQ(VLIBCBdbIsNeedToRebuild(db.h, 7), 0);
    EXPECT_EQ(VLIBCBdbIsNeedToRebuild(db.h, 8), 1);
    // A marker value shorter than an int is refused, not read past.
    ASSERT_EQ(db.set("#VEXO@SYNC@TIME", "x"), 0);
    EXPECT_EQ(VLIBCBdbIsNeedToRebuild(db.h, 7), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_READ_FAILED);
    EXPECT_EQ(VLIBCBdbIsNeedToRebuild(nullptr, 7), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

TEST_F(Bdb, FileSyncTimesWithTolerance) {
    Db db(path_);
    const std::string src = dir_.file("src.conf");
    vexotest::write_file(src, "a=1\n");
    // Sets access and modification time to whole seconds, so the differences below are exact. The
    // assertion inside returns from the lambda only, not from the test.
    const auto set_mtime = [&](time_t t) {
        struct timeval tv[2] = {{t, 0}, {t, 0}};
        ASSERT_EQ(utimes(src.c_str(), tv), 0);
    };
    set_mtime(1000000);
    EXPECT_EQ(VLIBCBdbFileIsChanged(db.h, src.c_str(), 0), 1); // never recorded
    ASSERT_EQ(VLIBCBdbFileSyncTimeSet(db.h, src.c_str()), 0);
    int t = 0;
    ASSERT_EQ(VLIBCBdbFileSyncTimeGet(db.h, src.c_str(), &t), 0);
    EXPECT_EQ(t, 1000000);
    EXPECT_EQ(VLIBCBdbFileIsChanged(db.h, src.c_str(), 0), 0);
    set_mtime(1000002);
    // The recorded time is 1000000, so the file is now 2 seconds off: more than a tolerance of 1,
    // but still within a tolerance of 2, as the limit itself counts as unchanged.
    EXPECT_EQ(VLIBCBdbFileIsChanged(db.h, src.c_str(), 1), 1);
    EXPECT_EQ(VLIBCBdbFileIsChanged(db.h, src.c_str(), 2), 0);
    set_mtime(999998);
    // An older file counts as changed too; the difference is taken in both directions.
    EXPECT_EQ(VLIBCBdbFileIsChanged(db.h, src.c_str(), 1), 1);
    // The key is the path with its NUL.
    const std::string key = "#VEXO@SYNC@TIME@" + src + '\0';
    EXPECT_EQ(db.get(key).size(), 4u);

    const std::string missing = dir_.file("missing");
    EXPECT_EQ(VLIBCBdbFileIsChanged(db.h, missing.c_str(), 0), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_STAT_FAILED);
    EXPECT_EQ(VLIBCBdbFileSyncTimeSet(db.h, missing.c_str()), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_STAT_FAILED);
    // Reading a recorded time does not need the file itself, so a missing path gives "key not
    // found" here and not a stat failure as above.
    EXPECT_EQ(VLIBCBdbFileSyncTimeGet(db.h, missing.c_str(), &t), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_KEY_NOT_FOUND);
    EXPECT_EQ(VLIBCBdbFileSyncTimeGet(db.h, src.c_str(), nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_EQ(VLIBCBdbFileIsChanged(nullptr, src.c_str(), 0), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    // A value of the wrong length is a read failure.
    ASSERT_EQ(db.set(key, "12345"), 0);
    EXPECT_EQ(VLIBCBdbFileSyncTimeGet(db.h, src.c_str(), &t), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_READ_FAILED);
    // The file is only 2 seconds off and would pass with a tolerance of 100. The answer 1
    // therefore comes from the unusable marker, which is treated like one never recorded.
    EXPECT_EQ(VLIBCBdbFileIsChanged(db.h, src.c_str(), 100), 1);
}

TEST_F(Bdb, FileMarkerKeysFitTwoHundredFiftySixBytes) {
    Db db(path_);
    const std::string base = dir_.path() + "/";
    // The prefix "#VEXO@SYNC@TIME@" takes 16 bytes and the closing NUL one, so a path of 239 gives
    // 16 + 239 + 1 = 256 and fits, while 240 gives 257 and is refused.
    for (size_t len : {239u, 240u}) {
        SCOPED_TRACE(len);
        ASSERT_LT(base.size(), len);
        const std::string p = base + std::string(len - base.size(), 'p');
        // The file must exist, since setting its sync time reads its modification time.
        vexotest::write_file(p, "x");
        int r = VLIBCBdbFileSyncTimeSet(db.h, p.c_str());
        if (len == 239) {
            EXPECT_EQ(r, 0);
            int t = 0;
            EXPECT_EQ(VLIBCBdbFileSyncTimeGet(db.h, p.c_str(), &t), 0);
        } else {
            EXPECT_EQ(r, -1);
            EXPECT_EQ(VLIBCErrGet(), ERR_NOT_ENOUGH_MEMORY);
        }
    }
}

TEST_F(Bdb, DeprecationFlagAndMarkersHiddenFromSkippingWalks) {
    Db db(path_);
    EXPECT_EQ(VLIBCBdbDeprecatedGet(db.h), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_KEY_NOT_FOUND);
    ASSERT_EQ(VLIBCBdbDeprecatedSet(db.h, 3), 0);
    EXPECT_EQ(VLIBCBdbDeprecatedGet(db.h), 3);
    // 17 is the 16 characters plus the NUL, which is part of this key. The configuration marker,
    // in contrast, is stored without one.
    EXPECT_EQ(db.get(std::string("#VEXO@DEPRECATED", 17)).size(), 4u);
    ASSERT_EQ(VLIBCBdbConfSyncTimeSet(db.h, 1), 0);
    const std::string src = dir_.file("f");
    vexotest::write_file(src, "x");
    ASSERT_EQ(VLIBCBdbFileSyncTimeSet(db.h, src.c_str()), 0);
    ASSERT_EQ(db.set("user", "u"), 0);
    // The file now holds three kinds of marker, and a skipping walk must pass over them all.
    EXPECT_EQ(db.walk(1), (Records{{"user", "u"}}));
    EXPECT_EQ(VLIBCBdbDeprecatedSet(nullptr, 1), -1);
    EXPECT_EQ(VLIBCBdbConfSyncTimeSet(nullptr, 1), -1);
    EXPECT_EQ(VLIBCBdbConfSyncTimeGet(nullptr, nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

} // namespace
