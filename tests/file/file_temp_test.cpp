/*
 * Checks temporary files, temporary names and the thin wrappers over system calls, on real files
 * inside a TempDir. The first two groups read failures back from the library's error state, while
 * the wrapper test reads errno. Since the name counter runs on from call to call, the name test
 * reads the first number it gets and compares later ones with that instead of expecting a fixed
 * value.
 */
#include <vexocore/error.h>
#include <vexocore/file.h>

#include "support/test_support.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using vexotest::path_exists;
using vexotest::TempDir;

TEST(TempFileOpen, MakesA0600FileFromTheTemplate) {
    TempDir dir;
    std::string tmpl = dir.file("t.XXXXXX");
    // The open writes the chosen name over the six X's in place, so it needs a writable buffer,
    // and tmpl afterwards names the file for stat and read_file.
    FILE *fp = VLIBCFileTempFileOpen(tmpl.data());
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(tmpl.find("XXXXXX"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat(tmpl.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_GT(std::fputs("x", fp), 0);
    EXPECT_EQ(std::fclose(fp), 0);
    EXPECT_EQ(vexotest::read_file(tmpl), "x");
}

TEST(TempFileOpen, Failures) {
    TempDir dir;
    EXPECT_EQ(VLIBCFileTempFileOpen(nullptr), nullptr);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    // Five X's where the template needs six.
    std::string bad = dir.file("t.XXXXX");
    EXPECT_EQ(VLIBCFileTempFileOpen(bad.data()), nullptr);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    EXPECT_STREQ(VLIBCErrorGetFile(), "file_tempfile_open");
    std::string nodir = dir.file("no/t.XXXXXX");
    EXPECT_EQ(VLIBCFileTempFileOpen(nodir.data()), nullptr);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    // rmdir succeeds only on an empty directory, so this shows that neither failed open left a
    // file behind. The directory is then made again so that dir still names an existing one.
    EXPECT_EQ(rmdir(dir.path().c_str()), 0) << "a file was left";
    EXPECT_EQ(mkdir(dir.path().c_str(), 0700), 0);
}

TEST(TmpName, PidAndCounter) {
    char a[64], b[64];
    ASSERT_EQ(VLIBCFileITmpName("/tmp/x.", a, sizeof a), 0);
    ASSERT_EQ(VLIBCFileITmpName("/tmp/x.", b, sizeof b), 0);
    std::string head = "/tmp/x." + std::to_string(getpid()) + "-";
    ASSERT_EQ(std::string(a).rfind(head, 0), 0u) << a;
    ASSERT_EQ(std::string(b).rfind(head, 0), 0u) << b;
    long n = std::stol(a + head.size());
    EXPECT_EQ(std::stol(b + head.size()), n + 1);

    // Too small: all zero, and the number is used up all the same.
    char small[4] = {'q', 'q', 'q', 'q'};
    EXPECT_EQ(VLIBCFileITmpName("ab", small, sizeof small), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_EQ(std::memcmp(small, "\0\0\0\0", 4), 0);
    ASSERT_EQ(VLIBCFileITmpName("", a, sizeof a), 0);
    // a took n, b took n + 1 and the refused call n + 2, which leaves n + 3 for this one.
    EXPECT_EQ(std::string(a), std::to_string(getpid()) + "-" + std::to_string(n + 3));

    EXPECT_EQ(VLIBCFileITmpName(nullptr, a, sizeof a), -1);
    EXPECT_EQ(VLIBCFileITmpName("p", nullptr, 4), -1);
    EXPECT_EQ(VLIBCFileITmpName("p", a, -1), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

TEST(SysWrappers, PassResultsAndErrnoThrough) {
    TempDir dir;
    std::string f = dir.file("f"), g = dir.file("g"), d = dir.file("d");
    // The wrappers report through errno alone: this value must still be in the library's error
    // state after all the calls below, failed ones included.
    VLIBCErrSet(0x1234);
    errno = 0;
    EXPECT_EQ(VLIBCSysFopen(dir.file("missing").c_str(), "r"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    FILE *fp = VLIBCSysFopen(f.c_str(), "w");
    ASSERT_NE(fp, nullptr);
    ASSERT_NE((fp = VLIBCSysFreopen(f.c_str(), "a", fp)), nullptr);
    std::fputs("a", fp);
    std::fclose(fp);
    int fd = open(f.c_str(), O_RDONLY);
    fp = VLIBCSysFdopen(fd, "r");
    ASSERT_NE(fp, nullptr) << "the leading s must not reach the C library";
    EXPECT_EQ(std::fgetc(fp), 'a');
    std::fclose(fp);
    errno = 0;
    EXPECT_EQ(VLIBCSysFdopen(-1, "r"), nullptr);
    EXPECT_EQ(errno, EBADF);

    EXPECT_EQ(VLIBCSysRename(f.c_str(), g.c_str()), 0);
    EXPECT_EQ(VLIBCSysRename(f.c_str(), g.c_str()), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(VLIBCSysUnlink(g.c_str()), 0);
    EXPECT_EQ(VLIBCSysUnlink(g.c_str()), -1);
    ASSERT_EQ(mkdir(d.c_str(), 0700), 0);
    EXPECT_EQ(VLIBCSysUnlink(d.c_str()), -1);
    EXPECT_EQ(VLIBCSysRmdir(d.c_str()), 0);
    EXPECT_EQ(VLIBCSysRmdir(d.c_str()), -1);
    vexotest::write_file(f, "");
    EXPECT_EQ(VLIBCSysRemove(f.c_str()), 0);
    EXPECT_FALSE(path_exists(f));
    EXPECT_EQ(VLIBCErrGet(), 0x1234);
}

} // namespace
