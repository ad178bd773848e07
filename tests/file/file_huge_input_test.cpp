// Inputs whose sizes do not fit an int: the functions that return a size or
// length as an int fail with their size code instead of wrapping.  The
// strings are over 2 GiB long but cost little memory: one 1 MiB block of
// 'a' mapped again and again, then a page of zeros for the NUL.
#include <vexocore/error.h>
#include <vexocore/file.h>
#include <vexocore/string.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

class HugeString {
  public:
    static constexpr std::size_t kBlock = std::size_t{1} << 20;
    static constexpr std::size_t kBlocks = 2049; // 2 GiB and 1 MiB

    HugeString() {
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        size_ = kBlock * kBlocks + page;
        void *area =
            mmap(nullptr, size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (area == MAP_FAILED)
            return;
        base_ = static_cast<char *>(area);
        int fd = memfd_create("huge", MFD_CLOEXEC);
        bool ok = fd >= 0 && ftruncate(fd, kBlock) == 0;
        if (ok) {
            void *fill = mmap(nullptr, kBlock, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            ok = fill != MAP_FAILED;
            if (ok) {
                std::memset(fill, 'a', kBlock);
                munmap(fill, kBlock);
            }
        }
        for (std::size_t i = 0; ok && i < kBlocks; ++i)
            ok = mmap(base_ + i * kBlock, kBlock, PROT_READ, MAP_SHARED | MAP_FIXED, fd, 0) !=
                 MAP_FAILED;
        ok = ok && mmap(base_ + kBlocks * kBlock, page, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED;
        if (fd >= 0)
            close(fd);
        ready_ = ok;
    }
    ~HugeString() {
        if (base_)
            munmap(base_, size_);
    }
    HugeString(const HugeString &) = delete;
    HugeString &operator=(const HugeString &) = delete;

    bool ready() const { return ready_; }
    // A string of kBlock * kBlocks bytes (read-only: a function that wrote
    // to it would crash the test).
    char *data() const { return base_; }

  private:
    char *base_ = nullptr;
    std::size_t size_ = 0;
    bool ready_ = false;
};

TEST(HugeInputHostile, LengthsPastIntMaxFailInsteadOfWrapping) {
    if (PTRDIFF_MAX <= INT_MAX)
        GTEST_SKIP() << "no object is longer than PTRDIFF_MAX, which is INT_MAX here: such a "
                        "length cannot arise, and the compiler relies on it";
    HugeString s;
    ASSERT_TRUE(s.ready()) << "cannot map the string";
    ASSERT_GT(HugeString::kBlock * HugeString::kBlocks, static_cast<std::size_t>(INT_MAX));
    char out[16];
    std::memset(out, '#', sizeof out);

    VLIBCErrSet(0);
    EXPECT_EQ(VLIBCStrTrimSpace(s.data(), out), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_NOT_ENOUGH_MEMORY);
    VLIBCErrSet(0);
    EXPECT_EQ(VLIBCStrTrim(s.data(), out, nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_NOT_ENOUGH_MEMORY);
    VLIBCErrSet(0);
    EXPECT_EQ(VLIBCStrDecodeColon(s.data(), out, UINT_MAX), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(std::string(out, sizeof out), std::string(sizeof out, '#'));

    // A caseless match upper-cases the line into a block whose size is an int.
    VLIBCErrSet(0);
    EXPECT_EQ(VLIBCILineMatch(s.data(), "A", LINE_MATCH_CASELESS), 0);
    EXPECT_EQ(VLIBCErrGet(), ERR_OUT_OF_MEMORY);
}

} // namespace
