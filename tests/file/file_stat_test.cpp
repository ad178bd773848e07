// File metadata: the stat family with create times and caseless lookups,
// setting times, touching, directory tests and listings.
#include <vexocore/error.h>
#include <vexocore/file.h>
#include <vexocore/list.h>

#include "support/test_support.hpp"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>
#include <vector>

// What the stand-in for the kernel's statx reports as the birth time.
enum class Btime { kReal, kNone, kZero };
// Read by the statx replacement below after each successful real call. Tests change it through
// BtimeAs, so that kReal is back in force when a test ends.
static Btime g_btime = Btime::kReal;
// Counts all calls that reach the replacement, failed ones and the tests' own included, so a test
// must set it to 0 just before the call it measures.
static int g_statx_calls = 0;

// C linkage gives this definition the same symbol name as the C library's statx, so calls from the
// library under test land here as well. The real call is still made, and only a successful result
// is altered.
extern "C" int statx(int dirfd, const char *path, int flags, unsigned mask, struct statx *buf) {
    using Real = int (*)(int, const char *, int, unsigned, struct statx *);
    // RTLD_NEXT looks past this object for the next definition of the symbol. A plain call to
    // statx would come straight back here and recurse without end. The static keeps the lookup to
    // one.
    static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "statx"));
    ++g_statx_calls;
    int r = real(dirfd, path, flags, mask, buf);
    // Only the mask bit goes and stx_btime keeps its value, so code that read the field without
    // checking the mask would still see a real birth time and fail the derived-time test.
    if (r == 0 && g_btime == Btime::kNone)
        buf->stx_mask &= ~STATX_BTIME;
    // The opposite case: the mask says that a birth time is present, but the time itself is zero.
    // Checking the mask alone is not enough to catch this.
    if (r == 0 && g_btime == Btime::kZero) {
        buf->stx_mask |= STATX_BTIME;
        buf->stx_btime = {};
    }
    return r;
}

namespace {

using vexotest::capture_syslog;
using vexotest::path_exists;
using vexotest::read_file;
using vexotest::TempDir;
using vexotest::write_file;

// Scoped override of g_btime. The destructor runs even when a failed ASSERT returns early from the
// test. It sets kReal and not the previous value, so two of these must not be nested.
struct BtimeAs {
    explicit BtimeAs(Btime b) { g_btime = b; }
    ~BtimeAs() { g_btime = Btime::kReal; }
};

bool same(const struct timespec &a, const struct timespec &b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The nanoseconds differ, 100 for access and 200 for modification, so a check can tell which of
// the two times was picked. A failed ASSERT here leaves only this helper and the calling test goes
// on. The change time cannot be set this way: the kernel moves it to the present.
void set_times(const std::string &f, time_t atime, time_t mtime) {
    struct timespec ts[2] = {{atime, 100}, {mtime, 200}};
    ASSERT_EQ(utimensat(AT_FDCWD, f.c_str(), ts, 0), 0);
}

TEST(FileStat, CreateTimeIsTheBirthTime) {
    TempDir dir;
    std::string f = dir.file("f");
    write_file(f, "x");
    struct statx sx;
    ASSERT_EQ(statx(AT_FDCWD, f.c_str(), 0, STATX_BTIME, &sx), 0);
    // These are the two conditions that kNone and kZero imitate. On such a file system the create
    // time would be a derived one and the comparison below would mean nothing.
    if (!(sx.stx_mask & STATX_BTIME) || sx.stx_btime.tv_sec == 0)
        GTEST_SKIP() << "no birth times on this file system";
    // Both times now lie far before the file's birth. If the create time were derived here, it
    // would come out as 1000 and not as the birth time read above.
    set_times(f, 1000, 2000);
    ExtStat st;
    ASSERT_EQ(VLIBCFileStat(f.c_str(), VEXOST_STD | VEXOST_CRTIME, &st), 0);
    EXPECT_EQ(st.tsCreate.tv_sec, sx.stx_btime.tv_sec);
    // The statx field is an unsigned 32-bit value and tv_nsec is a long; the cast keeps the
    // comparison between equal types.
    EXPECT_EQ(st.tsCreate.tv_nsec, static_cast<long>(sx.stx_btime.tv_nsec));
    EXPECT_EQ(st.stStat.st_size, 1);
    EXPECT_EQ(st.stStat.st_atim.tv_sec, 1000);
    EXPECT_EQ(st.stStat.st_mtim.tv_nsec, 200);
    // statx gives the device as separate major and minor numbers while struct stat has a single
    // st_dev, so the standard fields are held against what plain stat reports.
    struct stat plain;
    ASSERT_EQ(stat(f.c_str(), &plain), 0);
    EXPECT_EQ(st.stStat.st_ino, plain.st_ino);
    EXPECT_EQ(st.stStat.st_dev, plain.st_dev);
    EXPECT_EQ(st.stStat.st_mode, plain.st_mode);
}

// A birth time that is absent and one that is zero must lead to the same results, so the whole
// sequence runs once for each. The change time is the present throughout, as each utimensat call
// renews it, and so it is never the earliest of a file's times here.
TEST(FileStat, DerivedCreateTime) {
    TempDir dir;
    std::string f = dir.file("f");
    write_file(f, "x");
    for (Btime b : {Btime::kNone, Btime::kZero}) {
        BtimeAs as(b);
        // The earliest of the three times: here the access time.
        set_times(f, 1000, 2000);
        ExtStat st;
        ASSERT_EQ(VLIBCFileStat(f.c_str(), VEXOST_STD | VEXOST_CRTIME, &st), 0);
        EXPECT_TRUE(same(st.tsCreate, {1000, 100}));
        // An unset access time gives way to the earlier of the other two.
        set_times(f, 0, 2000);
        ASSERT_EQ(VLIBCFileStat(f.c_str(), VEXOST_STD | VEXOST_CRTIME, &st), 0);
        // The access time is now {0, 100}: zero seconds count as unset even though the nanoseconds
        // are not zero. Of {2000, 200} and the present change time, the modification time is the
        // earlier.
        EXPECT_TRUE(same(st.tsCreate, {2000, 200}));
        // The same nanoseconds decide between equal seconds.
        struct timespec ts[2] = {{3000, 9}, {3000, 5}};
        ASSERT_EQ(utimensat(AT_FDCWD, f.c_str(), ts, 0), 0);
        // The lstat variant gets its turn here. The path is a regular file, so following links or
        // not makes no difference to the times.
        ASSERT_EQ(VLIBCFileLStat(f.c_str(), VEXOST_STD | VEXOST_CRTIME, &st), 0);
        EXPECT_TRUE(same(st.tsCreate, {3000, 5}));

        // The create time alone: a second call fills a record of its own,
        // and the caller's standard fields stay as the first call left them.
        set_times(f, 1000, 2000);
        // The fill pattern makes a stray write visible: any byte of stStat that the call touches
        // would differ from the untouched record compared below.
        std::memset(&st, 0xAB, sizeof st);
        g_statx_calls = 0;
        ASSERT_EQ(VLIBCFileStat(f.c_str(), VEXOST_CRTIME, &st), 0);
        EXPECT_EQ(g_statx_calls, 2);
        EXPECT_TRUE(same(st.tsCreate, {1000, 100}));
        ExtStat untouched;
        std::memset(&untouched, 0xAB, sizeof untouched);
        // Only the stStat part is compared, since tsCreate has just been filled in on purpose.
        EXPECT_EQ(std::memcmp(&st.stStat, &untouched.stStat, sizeof st.stStat), 0);

        // Opening without reading leaves the access time at 1000, so the descriptor variant has to
        // derive the same result as the path variant.
        int fd = open(f.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(VLIBCFileFStat(fd, VEXOST_CRTIME, &st), 0);
        EXPECT_TRUE(same(st.tsCreate, {1000, 100}));
        close(fd);

        // Without the create-time bit nothing is derived.
        std::memset(&st, 0, sizeof st);
        ASSERT_EQ(VLIBCFileStat(f.c_str(), VEXOST_STD, &st), 0);
        EXPECT_EQ(st.tsCreate.tv_sec, 0);

        // A record of the caller's own gives the times.
        struct timespec t;
        // These times, 50, 60 and 70, are all earlier than the file's own 1000 and 2000. A result
        // of {50, 1} can therefore only come from the record passed in, while the null record
        // further down falls back to the file.
        ExtStat mine{};
        mine.stStat.st_atim = {50, 1};
        mine.stStat.st_mtim = {60, 1};
        mine.stStat.st_ctim = {70, 1};
        ASSERT_EQ(VLIBCFileCreateTimeGet(f.c_str(), &mine, 0, &t), 0);
        EXPECT_TRUE(same(t, {50, 1}));
        ASSERT_EQ(VLIBCFileCreateTimeGet(f.c_str(), nullptr, 0, &t), 0);
        EXPECT_TRUE(same(t, {1000, 100}));
    }
}

// Argument errors are told apart from failed system calls by the error code and by the log. The
// log texts are matched letter for letter, spelling included, so a change of wording in the
// library must be made here too.
TEST(FileStat, ArgumentChecksAndFailures) {
    TempDir dir;
    std::string f = dir.file("f");
    write_file(f, "x");
    ExtStat st;
    int r = 0;
    std::string log =
        capture_syslog([&] { r = VLIBCFileStat(f.c_str(), VEXOST_STD | VEXOST_IS_CASELESS, &st); });
    EXPECT_EQ(r, -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_NE(log.find("file_stat:"), std::string::npos) << log;
    EXPECT_NE(log.find("Invaild Argument (!(flags & VEXOST_IS_CASELESS))=[0]"), std::string::npos)
        << log;
    // Descriptor 0 passes the range check, so it is the flag that is refused. Unlike the path
    // variant above, this refusal logs nothing and has its own error code.
    log = capture_syslog([&] { r = VLIBCFileFStat(0, VEXOST_IS_CASELESS, &st); });
    EXPECT_EQ(r, -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_NOT_SUPPORTED);
    EXPECT_EQ(log, "");
    log = capture_syslog([&] { r = VLIBCFileFStat(-1, VEXOST_STD, &st); });
    EXPECT_EQ(r, -1);
    EXPECT_NE(log.find("Invaild Argument (0 <= fd)=[0]"), std::string::npos) << log;
    log = capture_syslog([&] { r = VLIBCFileCaselessStat(f.c_str(), VEXOST_STD, nullptr); });
    EXPECT_NE(log.find("Invaild Argument (NULL != pSt)=[0]"), std::string::npos) << log;
    log = capture_syslog([&] { r = VLIBCFileLStat(nullptr, VEXOST_STD, &st); });
    // In this message NULL appears in its expanded form, unlike in the pSt check above, so the two
    // expected texts cannot be made alike.
    EXPECT_NE(log.find("Invaild Argument (((void *)0) != szFilePath)=[0]"), std::string::npos);
    log = capture_syslog([&] { r = VLIBCFileCreateTimeGet(f.c_str(), nullptr, 0, nullptr); });
    EXPECT_NE(log.find("(NULL != pTimeSpec)"), std::string::npos) << log;

    // Clearing errno first shows that ENOENT stems from this call: the caller gets the library's
    // error code and the system's errno side by side.
    errno = 0;
    EXPECT_EQ(VLIBCFileStat(dir.file("none").c_str(), VEXOST_STD, &st), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_READ_FAILED);
    EXPECT_EQ(errno, ENOENT);
    // 999 satisfies 0 <= fd and is expected not to be open, so the failure comes from the system
    // call and gives a read error, where -1 above was stopped by the argument check.
    EXPECT_EQ(VLIBCFileFStat(999, VEXOST_STD, &st), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_READ_FAILED);
    struct timespec t;
    // With no record given the times must be read from the path, so a missing file fails here as
    // it does for a stat.
    EXPECT_EQ(VLIBCFileCreateTimeGet(dir.file("none").c_str(), nullptr, 0, &t), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_READ_FAILED);
}

TEST(FileStat, CaselessLookup) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("Share").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.file("Share/Größe").c_str(), 0755), 0);
    // Each regular file has a different length, 5, 1, 3 and 7 bytes, so that st_size alone tells
    // which one a lookup chose.
    write_file(dir.file("Share/Größe/ReadMe.TXT"), "12345");
    write_file(dir.file("Share/Größe/readme.txt"), "1");
    write_file(dir.file("Share/Größe/README.txt"), "123");
    write_file(dir.file("Share/Größe/Only.Txt"), "1234567");
    ASSERT_EQ(symlink("Only.Txt", dir.file("Share/Größe/Link").c_str()), 0);
    // In the tie case "Readme.txt" equals none of the three names exactly but matches all of them
    // without case. README.txt comes first in byte order, because R sorts before r and E before e,
    // hence size 3. The sharp s folds to "ss", which is why GRÖSSE finds Größe.
    struct Case {
        const char *id, *path;
        long size; // -1: not found
    } cases[] = {
        {"exact wins", "Share/Größe/readme.txt", 1},
        {"exact wins over others", "Share/Größe/ReadMe.TXT", 5},
        {"ties: lowest in byte order", "Share/GRÖSSE/Readme.txt", 3},
        {"folding: sharp s", "share/grösse/ONLY.txt", 7},
        {"dot components", "SHARE/./größe/../Größe/only.TXT", 7},
        {"double slashes", "share//größe//only.txt", 7},
        {"link followed", "share/größe/link", 7},
        {"missing", "share/größe/none.txt", -1},
        {"a file is no directory", "share/größe/only.txt/x", -1},
    };
    for (const Case &c : cases) {
        std::string path = dir.path() + "/" + c.path;
        ExtStat st;
        int r = VLIBCFileCaselessStat(path.c_str(), VEXOST_STD | VEXOST_CRTIME, &st);
        EXPECT_EQ(r, c.size < 0 ? -1 : 0) << c.id;
        if (r == 0) {
            EXPECT_EQ(st.stStat.st_size, c.size) << c.id;
            // Whether the create time is a birth time or a derived one depends on the file system,
            // so only its presence is checked.
            EXPECT_NE(st.tsCreate.tv_sec, 0) << c.id;
        } else {
            EXPECT_EQ(VLIBCErrGet(), ERR_READ_FAILED) << c.id;
        }
    }
    // Without the case rule the same path is not found.
    ExtStat st;
    // Only the first component differs in case from what is on disk, which is enough to make the
    // exact lookup fail. The same path serves below to tell the caseless values 1 and 2 apart.
    std::string upper = dir.path() + "/SHARE/größe/only.txt";
    EXPECT_EQ(VLIBCFileStat(upper.c_str(), VEXOST_STD, &st), -1);
    // lstat does not follow the final link.
    ASSERT_EQ(VLIBCFileCaselessLStat((dir.path() + "/share/größe/LINK").c_str(), VEXOST_STD, &st),
              0);
    EXPECT_TRUE(S_ISLNK(st.stStat.st_mode));
    // Only caseless 1 resolves without regard to case.
    struct timespec t;
    EXPECT_EQ(VLIBCFileCreateTimeGet(upper.c_str(), nullptr, 1, &t), 0);
    EXPECT_EQ(VLIBCFileCreateTimeGet(upper.c_str(), nullptr, 2, &t), -1);
    // A relative path starts at the working directory.
    char cwd[4096];
    // The working directory belongs to the whole process, so it is saved here and put back at the
    // end. The checks in between are EXPECTs, which let the restore run even when one of them
    // fails.
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    EXPECT_EQ(VLIBCFileCaselessStat("SHARE/GRÖSSE/only.txt", VEXOST_STD, &st), 0);
    EXPECT_EQ(st.stStat.st_size, 7);
    ASSERT_EQ(chdir(cwd), 0);
}

TEST(FileUTime, Cases) {
    TempDir dir;
    std::string f = dir.file("f");
    write_file(f, "x");
    // The first entry is the access time and the second the modification time, as the checks below
    // confirm.
    FileTimes times{{1000, 1}, {2000, 2}, {3000, 3}};
    ASSERT_EQ(VLIBCFileUTime(f.c_str(), FILE_UTIME_AMTIME, &times), 0);
    struct stat st;
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_TRUE(same(st.st_atim, {1000, 1}));
    EXPECT_TRUE(same(st.st_mtim, {2000, 2}));
    // No record: now.
    ASSERT_EQ(VLIBCFileUTime(f.c_str(), FILE_UTIME_AMTIME, nullptr), 0);
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    // A minute of slack allows for a slow run, while the 2000 set before is far outside it.
    EXPECT_GT(st.st_mtim.tv_sec, time(nullptr) - 60);
    // UTIME_OMIT keeps a time.
    FileTimes omit{{5, UTIME_OMIT}, {6000, 0}, {}};
    ASSERT_EQ(VLIBCFileUTime(f.c_str(), FILE_UTIME_AMTIME, &omit), 0);
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_GT(st.st_atim.tv_sec, 6000);
    EXPECT_EQ(st.st_mtim.tv_sec, 6000);
    // NOFOLLOW sets the link's own times.
    std::string link = dir.file("link");
    ASSERT_EQ(symlink("f", link.c_str()), 0);
    ASSERT_EQ(VLIBCFileUTime(link.c_str(), FILE_UTIME_AMTIME | FILE_UTIME_NOFOLLOW, &times), 0);
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 2000);
    // The target still has the 6000 from the previous step, so the 2000 went to the link and not
    // through it.
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 6000);

    // This kernel cannot set a create time.
    int r = 0;
    std::string log = capture_syslog([&] { r = VLIBCFileUTime(f.c_str(), 0x2003, &times); });
    EXPECT_EQ(r, -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_NOT_SUPPORTED);
    EXPECT_NE(log.find("failed to VEXOUtime [" + f + "], err: Function not implemented"),
              std::string::npos)
        << log;
    // The modification time went from 6000 to 2000 although the call returned -1: a failure to set
    // the create time does not undo the times already set.
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 2000); // the first call was made
    // A null record means the present for access and modification times, but it is refused as a
    // bad parameter for a create time.
    EXPECT_EQ(VLIBCFileUTime(f.c_str(), FILE_UTIME_CRTIME, nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    // A failed first call: the errno rule, and the create time not tried.
    std::string none = dir.file("none");
    log = capture_syslog([&] { r = VLIBCFileUTime(none.c_str(), 0x2003, &times); });
    EXPECT_EQ(r, -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_SYS_UNKNOWN);
    EXPECT_NE(log.find("failed to __NR_utimensat [" + none + "]"), std::string::npos) << log;
    EXPECT_EQ(log.find("VEXOUtime"), std::string::npos) << log;
    // The same missing file with the access and modification flag alone still fails, but without a
    // log line.
    log = capture_syslog([&] { r = VLIBCFileUTime(none.c_str(), FILE_UTIME_AMTIME, &times); });
    EXPECT_EQ(log, "");
    // With no flags there is nothing to set, so the call succeeds even for a missing file and a
    // null record.
    EXPECT_EQ(VLIBCFileUTime(none.c_str(), 0, nullptr), 0);
}

// Touching creates a missing file empty. An existing file keeps both its content and its
// modification time, unlike with the shell's touch.
TEST(FileTouch, Cases) {
    TempDir dir;
    std::string f = dir.file("f");
    EXPECT_EQ(VLIBCFileTouch(f.c_str()), 0);
    EXPECT_EQ(read_file(f), "");
    write_file(f, "keep");
    struct timespec ts[2] = {{1000, 0}, {2000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, f.c_str(), ts, 0), 0);
    EXPECT_EQ(VLIBCFileTouch(f.c_str()), 0);
    struct stat st;
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 2000);
    EXPECT_EQ(read_file(f), "keep");

    // The parent directory "no" does not exist, so the file cannot be created.
    std::string missing = dir.file("no/f");
    int r = 0;
    std::string log = capture_syslog([&] { r = VLIBCFileTouch(missing.c_str()); });
    EXPECT_EQ(r, -1);
    EXPECT_NE(log.find("file exist: " + missing + ", errno="), std::string::npos) << log;
    // Not through a dangling link, not on a FIFO (and without hanging), not
    // on a directory.
    std::string link = dir.file("link"), fifo = dir.file("fifo");
    ASSERT_EQ(symlink(dir.file("target").c_str(), link.c_str()), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Each path exists as a name but is not a regular file. The capture keeps the messages out of
    // the system log; the texts are not checked here.
    for (const std::string &p : {link, fifo, dir.path()})
        capture_syslog([&] { EXPECT_EQ(VLIBCFileTouch(p.c_str()), -1) << p; });
    EXPECT_FALSE(path_exists(dir.file("target")));
    EXPECT_EQ(VLIBCFileTouch(nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

TEST(FileCheckDir, Cases) {
    TempDir dir;
    std::string link = dir.file("link");
    ASSERT_EQ(symlink(dir.path().c_str(), link.c_str()), 0);
    write_file(dir.file("f"), "");
    // Cleared so that the check after the four calls proves something: a regular file or a missing
    // path is a plain "no" and sets no error.
    VLIBCErrSet(0);
    EXPECT_EQ(VLIBCFileCheckDir("/tmp"), 1);
    EXPECT_EQ(VLIBCFileCheckDir(link.c_str()), 1);
    EXPECT_EQ(VLIBCFileCheckDir(dir.file("f").c_str()), 0);
    EXPECT_EQ(VLIBCFileCheckDir(dir.file("none").c_str()), 0);
    EXPECT_EQ(VLIBCErrGet(), 0);
    // The root, a relative path, an empty string and null are rejected as parameters, although "/"
    // is a directory. The cast on nullptr is needed because all elements of the braced list must
    // have one type.
    for (const char *bad : {"/", "tmp", "", (const char *)nullptr}) {
        std::string log = capture_syslog([&] { EXPECT_EQ(VLIBCFileCheckDir(bad), 0); });
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
        EXPECT_NE(log.find("Parameters error. [0x0D00 file_check_dir:"), std::string::npos) << log;
    }
}

// Directory entries come in no fixed order, so names are sorted before comparing. The strings are
// copied, so the result stays valid after the list is freed.
std::vector<std::string> sorted_items(const SzList *l) {
    std::vector<std::string> v;
    for (int i = 0; i < l->nItem; ++i)
        v.emplace_back(l->pszItem[i]);
    std::sort(v.begin(), v.end());
    return v;
}

// Links are sorted into files and directories by what they point to: to_dir counts as a directory
// and to_file as a file. The dangling link and the FIFO appear in no listing, not even the one
// without a filter.
TEST(FileEnumDir, Cases) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.file("sub.conf").c_str(), 0755), 0);
    write_file(dir.file("a.conf"), "");
    write_file(dir.file("B.CONF"), "");
    write_file(dir.file("#x.conf"), "");
    ASSERT_EQ(symlink("a.conf", dir.file("to_file").c_str()), 0);
    ASSERT_EQ(symlink("sub", dir.file("to_dir").c_str()), 0);
    ASSERT_EQ(symlink("none", dir.file("dangling").c_str()), 0);
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    using V = std::vector<std::string>;
    // The names must be written in byte order, as they are compared with a sorted list: # comes
    // before capitals and capitals before small letters. Note that #x.conf is listed without a
    // pattern but is absent from the suffix results, although it ends in "conf".
    struct Case {
        const char *id, *pattern;
        int flags;
        V names;
    } cases[] = {
        {"both", nullptr, 0,
         V{"#x.conf", "B.CONF", "a.conf", "sub", "sub.conf", "to_dir", "to_file"}},
        {"dirs", nullptr, ENUM_DIR_DIRS, V{"sub", "sub.conf", "to_dir"}},
        {"files", nullptr, ENUM_DIR_FILES, V{"#x.conf", "B.CONF", "a.conf", "to_file"}},
        {"suffix", "conf", LINE_MATCH_SUFFIX, V{"a.conf", "sub.conf"}},
        {"suffix caseless files", "conf", 0x484, V{"B.CONF", "a.conf"}},
        {"prefix", "to", LINE_MATCH_PREFIX | ENUM_DIR_DIRS, V{"to_dir"}},
    };
    for (const Case &c : cases) {
        SzList *list = VLIBCSzListAlloc(512);
        // An entry from before the call shows that the listing appends and does not start the list
        // afresh. The tilde sorts after all the other names, so it can simply be pushed to the end
        // of the expected ones.
        VLIBCSzListPush(&list, "~old");
        int n = VLIBCFileEnumDir(dir.path().c_str(), c.pattern, &list, c.flags);
        // The return value is the length of the whole list, earlier entries included: the "dirs"
        // case finds 3 names and returns 4.
        EXPECT_EQ(n, static_cast<int>(c.names.size()) + 1) << c.id;
        V want = c.names;
        want.push_back("~old");
        EXPECT_EQ(sorted_items(list), want) << c.id;
        VLIBCSzListFree(list);
    }
    SzList *list = VLIBCSzListAlloc(512);
    EXPECT_EQ(VLIBCFileEnumDir(dir.file("none").c_str(), nullptr, &list, 0), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    EXPECT_EQ(VLIBCFileEnumDir(dir.path().c_str(), nullptr, &list, -1), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    // Both failed calls leave the list with the caller, who still has to free it.
    VLIBCSzListFree(list);
}

} // namespace
