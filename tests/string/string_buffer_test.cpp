/*
 * Checks functions that build text or grow memory in buffers the caller hands over, with the
 * stress on who owns the buffer after each outcome. A failed formatting, join or data-buffer
 * growth releases the block, while a failed append leaves it with the caller, so the cleanup at
 * the end of a test differs from case to case. Most failure checks clear the library's error code,
 * make the call, then read back the code and sometimes the reporting name or the captured syslog
 * text. Growth failures come from a scoped fault on realloc, kept in an inner block so that it has
 * ended before the results are examined.
 */
#include <vexocore/error.h>
#include <vexocore/string.h>

#include "support/fault.hpp"
#include "support/test_support.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

using vexotest::Call;
using vexotest::Inject;

// Makes the next realloc call fail while it lives.
struct FailNextRealloc : Inject {
    // Picks the first realloc call after construction, one failure, and the errno it leaves.
    // ENOMEM shows up again in the tests below, as errno after reallocf and as errno=12 in a log
    // line.
    FailNextRealloc() : Inject(Call::Realloc, 1, vexotest::Repeat::Once, ENOMEM) {}
};

using vexotest::capture_syslog;

// The block comes from malloc because the function under test may realloc it and the test frees
// it. The size must exceed the text length: the zero fill supplies the terminating NUL, since the
// copy takes the text bytes alone. A 1020-byte text in 1024 bytes leaves four zeros at the end.
char *heap_copy(const std::string &s, size_t size) {
    char *p = static_cast<char *>(std::malloc(size));
    std::memset(p, 0, size);
    std::memcpy(p, s.data(), s.size());
    return p;
}

// ---- Formatting -------------------------------------------------------------

TEST(StrGet, FormatsIntoANewBuffer) {
    char *s = VLIBCStrGet("%s=%d", "key", 42);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "key=42");
    VLIBCStrPut(s);
    // A null string is accepted, so a caller may release the result of a failed format without a
    // check.
    VLIBCStrPut(nullptr);
}

// A text of 255 characters and its NUL fill the first 256 bytes exactly. One of 256 needs 257, so
// the buffer grows to the length plus one, with no rounding: 257 and 5001.
TEST(StrGet, GrowsOnlyPastTheFirst256Bytes) {
    for (size_t len : {255u, 256u, 5000u}) {
        std::string text(len, 'x');
        char *s = VLIBCStrGet("%s", text.c_str());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s, text);
        std::free(s);
        size_t size = 0;
        int length = 0;
        // With a null buffer the incoming size of 0 is not an error; it is overwritten with the
        // allocated size. The same 0 beside a real buffer is refused, as a later table shows.
        s = VLIBCStrGetEx(nullptr, &size, &length, "%s", text.c_str());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(size, len < 256 ? 256 : len + 1) << len;
        EXPECT_EQ(length, static_cast<int>(len));
        std::free(s);
    }
}

TEST(StrGetEx, KeepsOrGrowsTheCallersBuffer) {
    size_t size = 16;
    int length = 0;
    char *buf = static_cast<char *>(std::malloc(size));
    // Ten digits and the NUL take 11 of the 16 bytes, so the same pointer and the same size come
    // back.
    char *s = VLIBCStrGetEx(buf, &size, &length, "%010d", 7);
    EXPECT_EQ(s, buf);
    EXPECT_STREQ(s, "0000000007");
    EXPECT_EQ(size, 16u);
    EXPECT_EQ(length, 10);

    std::string forty(40, 'y');
    // Forty characters need 41 bytes, so the block may move. From here the returned pointer is the
    // one to use and free; buf may be stale.
    s = VLIBCStrGetEx(s, &size, &length, "%s", forty.c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s, forty);
    EXPECT_EQ(size, 41u);
    EXPECT_EQ(length, 40);
    // Size and length outputs are optional for a fresh buffer.
    char *t = VLIBCStrGetEx(nullptr, nullptr, nullptr, "%c", 'z');
    EXPECT_STREQ(t, "z");
    std::free(t);
    std::free(s);
}

// A refused call still takes the buffer: the result is null and the loop does not free buf. The
// table gives a null format with and without a buffer, a missing size address, and a real buffer
// whose recorded size is 0.
TEST(StrGetEx, RefusedArgumentsAreLoggedAndReleaseTheBuffer) {
    const struct {
        bool with_buffer;
        bool with_size;
        size_t size;
        const char *format;
        const char *condition;
    } cases[] = {
        {false, true, 16, nullptr, "((void *)0) != format"},
        {true, true, 16, nullptr, "((void *)0) != format"},
        {true, false, 16, "%d", "((void *)0) != pcbAlloc"},
        {true, true, 0, "%d", "0 != *pcbAlloc"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.condition);
        // Under ASan a buffer that stayed allocated shows up as a leak.
        char *buf = c.with_buffer ? static_cast<char *>(std::malloc(16)) : nullptr;
        size_t size = c.size;
        // Starting from buf means that, in the cases with a buffer, a null result must have come
        // from the call.
        char *result = buf;
        // The code stays set until changed, so without this reset the previous case's
        // ERR_BAD_PARAMETERS would satisfy the check below.
        VLIBCErrSet(0);
        std::string log = capture_syslog([&] {
        // The format is a case of the table: a null one is what is tested.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
            result = VLIBCStrGetEx(buf, c.with_size ? &size : nullptr, nullptr, c.format, 1);
#pragma GCC diagnostic pop
        });
        EXPECT_EQ(result, nullptr);
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
        EXPECT_STREQ(VLIBCErrorGetFile(), "string_get_set");
        EXPECT_NE(log.find("string_get_set:"), std::string::npos) << log;
        // The log is matched byte for byte, including the text of the failed condition, so a
        // reworded check or message in the library breaks this line.
        EXPECT_NE(log.find(std::string(" Invaild Argument (") + c.condition + ")=[0]"),
                  std::string::npos)
            << log;
    }
    VLIBCErrSet(0);
    // The short form runs into the same format check, as the logged condition shows.
    std::string log = capture_syslog([] { EXPECT_EQ(VLIBCStrGet(nullptr), nullptr); });
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_NE(log.find("Invaild Argument (((void *)0) != format)=[0]"), std::string::npos) << log;
}

// A wide character that the C locale cannot encode makes vsnprintf fail.
TEST(StrGetEx, UnformattableTextReleasesTheBuffer) {
    VLIBCErrSet(0);
    EXPECT_EQ(VLIBCStrGet("%lc", static_cast<wint_t>(0x20AC)), nullptr);
    EXPECT_EQ(VLIBCErrGet(), ERR_USAGE);
    size_t size = 32;
    int length = 0;
    char *buf = static_cast<char *>(std::malloc(size));
    // The two plain characters before the bad conversion do not rescue the call. The buffer is
    // released here as well, so nothing frees buf afterwards.
    EXPECT_EQ(VLIBCStrGetEx(buf, &size, &length, "ab%lc", static_cast<wint_t>(0x20AC)), nullptr);
    EXPECT_EQ(VLIBCErrGet(), ERR_USAGE);
    // The length output is overwritten with -1 on this failure, so a caller must test the returned
    // pointer before using the length as a count.
    EXPECT_EQ(length, -1);
}

TEST(StrGetExReliability, FailedGrowthReleasesTheBuffer) {
    size_t size = 16;
    char *buf = static_cast<char *>(std::malloc(size));
    std::string forty(40, 'y');
    char *result;
    {
        // The fault lasts for this block, so the checks after it run with a working realloc.
        FailNextRealloc fail;
        result = VLIBCStrGetEx(buf, &size, nullptr, "%s", forty.c_str());
    }
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(VLIBCErrGet(), ERR_OUT_OF_MEMORY);
    // The size already holds the wanted 41 (40 characters and the NUL) although the buffer is
    // gone. After a null result it describes no memory.
    EXPECT_EQ(size, 41u);
}

// ---- Appending --------------------------------------------------------------

TEST(StrCat, StartsAndGrowsInSteps) {
    char *buf = nullptr;
    int size = 0;
    // A null buffer with size 0 is the normal way to start. Ten characters would need 11 bytes,
    // but the first allocation is a whole step of 1024.
    EXPECT_EQ(VLIBCStrCat(&buf, &size, "0123456789"), 0);
    ASSERT_NE(buf, nullptr);
    EXPECT_EQ(size, 1024);
    EXPECT_STREQ(buf, "0123456789");
    EXPECT_EQ(VLIBCStrCat(&buf, &size, "ab"), 0);
    EXPECT_STREQ(buf, "0123456789ab");
    std::free(buf);

    buf = heap_copy(std::string(1020, 'c'), 1024);
    size = 1024;
    EXPECT_EQ(VLIBCStrCat(&buf, &size, "abc"), 0);
    EXPECT_EQ(size, 1024) << "1020 + 3 + 1 fits";
    // The text is now 1023 long, so one more character and the NUL need 1025 bytes. That is one
    // too many, and a further step of 1024 is added.
    EXPECT_EQ(VLIBCStrCat(&buf, &size, "d"), 0);
    EXPECT_EQ(size, 2048);
    EXPECT_EQ(std::string(buf), std::string(1020, 'c') + "abcd");
    // A text longer than the step grows the buffer by its own length.
    std::string big(3000, 'e');
    EXPECT_EQ(VLIBCStrCat(&buf, &size, big.c_str()), 0);
    // The old size plus 3000 characters and a NUL gives 5049. The growth is added to the full old
    // size, not to the 1024 characters in use, so some slack remains.
    EXPECT_EQ(size, 2048 + 3001);
    EXPECT_EQ(std::strlen(buf), 1024u + 3000u);
    std::free(buf);

    buf = nullptr;
    size = 0;
    EXPECT_EQ(VLIBCStrCat(&buf, &size, big.c_str()), 0);
    // Starting from nothing, 3001 bytes exceed the 1024 step, so the size is exactly the text and
    // its NUL.
    EXPECT_EQ(size, 3001);
    std::free(buf);
}

// A null or empty text counts as success and allocates nothing. A caller that began with a null
// buffer can therefore still hold null after a return of 0.
TEST(StrCat, NothingToAppendChangesNothing) {
    char *buf = nullptr;
    int size = 0;
    EXPECT_EQ(VLIBCStrCat(&buf, &size, nullptr), 0);
    EXPECT_EQ(VLIBCStrCat(&buf, &size, ""), 0);
    EXPECT_EQ(buf, nullptr);
    EXPECT_EQ(size, 0);
}

TEST(StrCat, RefusesMissingAddresses) {
    char *buf = nullptr;
    int size = 0;
    VLIBCErrSet(0);
    EXPECT_EQ(VLIBCStrCat(nullptr, &size, "a"), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    // Cleared again so that the second refusal has to set the code itself.
    VLIBCErrSet(0);
    EXPECT_EQ(VLIBCStrCat(&buf, nullptr, "a"), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_STREQ(VLIBCErrorGetFile(), "string_cat");
}

// The promise callers rely on: a buffer that cannot grow is still theirs,
// unchanged, with its recorded size.
TEST(StrCatReliability, FailedGrowthKeepsTheOldBuffer) {
    // With 1020 characters in 1024 bytes, the four appended below need 1025, which forces a
    // realloc. Three would fit and the injected fault would not be reached.
    const std::string old(1020, 'c');
    char *buf = heap_copy(old, 1024);
    char *const before = buf;
    int size = 1024;
    int r;
    {
        FailNextRealloc fail;
        r = VLIBCStrCat(&buf, &size, "abcd");
    }
    EXPECT_EQ(r, -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OUT_OF_MEMORY);
    EXPECT_STREQ(VLIBCErrorGetFile(), "string_cat");
    // Pointer, size and contents are checked separately, since a caller goes on using all three
    // after the failure. This is the opposite of the formatting and joining calls, which release
    // the buffer.
    EXPECT_EQ(buf, before);
    EXPECT_EQ(size, 1024);
    EXPECT_EQ(std::string(buf), old);
    // And it still works once memory is back.
    EXPECT_EQ(VLIBCStrCat(&buf, &size, "abcd"), 0);
    EXPECT_EQ(std::string(buf), old + "abcd");
    std::free(buf);
}

// ---- Joining ----------------------------------------------------------------

TEST(StrJoin, JoinsNonNullEntries) {
    const char *entries[] = {"a", nullptr, "b"};
    char *buf = nullptr;
    int size = 0;
    EXPECT_EQ(VLIBCStrJoin(entries, 3, ", ", &buf, &size), 0);
    EXPECT_STREQ(buf, "a, b");
    // The need counts a separator after each non-null entry, the last one included: 1 + 2 + 1 + 2,
    // plus the NUL, is 7. The null entry adds neither text nor separator.
    EXPECT_EQ(size, 7);
    // A large enough buffer is kept, with its size, and cleared whole first.
    std::memset(buf, 'z', 7);
    const char *one[] = {"x"};
    char *const before = buf;
    EXPECT_EQ(VLIBCStrJoin(one, 1, ", ", &buf, &size), 0);
    EXPECT_EQ(buf, before);
    EXPECT_EQ(size, 7);
    // Only the first byte of the last separator is cut.
    EXPECT_EQ(std::string(buf, 7), std::string("x\0 \0\0\0\0", 7));
    // A smaller one grows to exactly the need.
    const char *more[] = {"alpha", "beta", "gamma"};
    EXPECT_EQ(VLIBCStrJoin(more, 3, "", &buf, &size), 0);
    EXPECT_STREQ(buf, "alphabetagamma");
    // The texts are 5 + 4 + 5 characters and the separator is empty, so the need is 14 plus the
    // NUL. With no separator to cut, the last letter must survive.
    EXPECT_EQ(size, 15);
    // Empty entries still bring their separator.
    const char *empties[] = {"", "", "q"};
    EXPECT_EQ(VLIBCStrJoin(empties, 3, "/", &buf, &size), 0);
    EXPECT_STREQ(buf, "//q");
    std::free(buf);
}

// Two messages are told apart here: bad arguments, and arrays that yield no bytes at all because
// the entries are null or both they and the separator are empty. Both give the same error code.
TEST(StrJoin, RefusedArgumentsAreLogged) {
    const char *entries[] = {"a"};
    const char *nulls[] = {nullptr, nullptr};
    const char *blanks[] = {"", ""};
    char *none = nullptr;
    // A real buffer with a recorded size of 0 is refused, whereas a null buffer with size 0 is a
    // valid start.
    char *some = static_cast<char *>(std::malloc(8));
    int size = 0, zero = 0;
    const struct {
        const char **strings;
        int count;
        const char *separator;
        char **buf;
        int *size;
        const char *message;
    } cases[] = {
        {nullptr, 1, ",", &none, &size, "Bad parameters!!"},
        {entries, 1, nullptr, &none, &size, "Bad parameters!!"},
        {entries, 1, ",", nullptr, &size, "Bad parameters!!"},
        {entries, 0, ",", &none, &size, "Bad parameters!!"},
        {entries, 1, ",", &none, nullptr, "Bad parameters!!"},
        {entries, 1, ",", &some, &zero, "Bad parameters!!"},
        {nulls, 2, ",", &none, &size, "The input array is empty!!"},
        {blanks, 2, "", &none, &size, "The input array is empty!!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        VLIBCErrSet(0);
        int r = 0;
        std::string log = capture_syslog(
            [&] { r = VLIBCStrJoin(c.strings, c.count, c.separator, c.buf, c.size); });
        EXPECT_EQ(r, -1);
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
        EXPECT_NE(log.find(std::string("string_join:")), std::string::npos) << log;
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
    }
    // No refused call may leave an allocation behind in the null buffer.
    EXPECT_EQ(none, nullptr);
    // A refusal does not release the caller's buffer here, unlike in the formatting call, so the
    // test frees it.
    std::free(some);
}

TEST(StrJoinReliability, FailedGrowthReleasesTheBuffer) {
    const char *entries[] = {"longer than four bytes"};
    // The entry has 22 characters and needs 24 bytes with its separator and NUL, so four bytes
    // force the growth that is made to fail.
    char *buf = static_cast<char *>(std::malloc(4));
    int size = 4, r = 0;
    std::string log = capture_syslog([&] {
        FailNextRealloc fail;
        r = VLIBCStrJoin(entries, 1, ",", &buf, &size);
    });
    EXPECT_EQ(r, -1);
    // The pointer is set to null along with the release, so a caller that frees it out of habit
    // does no harm.
    EXPECT_EQ(buf, nullptr);
    EXPECT_EQ(VLIBCErrGet(), ERR_OUT_OF_MEMORY);
    EXPECT_NE(log.find("Out of memory!!"), std::string::npos) << log;
}

// ---- Data buffers -----------------------------------------------------------

TEST(CheckAndRealloc, GrowsToExactlyTheNeed) {
    void *data = nullptr;
    size_t size = 0;
    EXPECT_EQ(VLIBCCheckAndRealloc(&data, &size, 100), 0);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 100u);
    // Freshly allocated memory is zeroed, which callers can see as 100 NUL bytes.
    EXPECT_EQ(std::string(static_cast<char *>(data), 100), std::string(100, '\0'));
    std::memset(data, 'k', 100);
    void *const before = data;
    // A need equal to or below the recorded size changes neither the pointer nor the size; the
    // buffer does not shrink.
    EXPECT_EQ(VLIBCCheckAndRealloc(&data, &size, 100), 0);
    EXPECT_EQ(VLIBCCheckAndRealloc(&data, &size, 1), 0);
    EXPECT_EQ(data, before);
    EXPECT_EQ(size, 100u);
    EXPECT_EQ(VLIBCCheckAndRealloc(&data, &size, 5000), 0);
    EXPECT_EQ(size, 5000u);
    // The old bytes must survive the growth, wherever the block ends up. The contents of the added
    // 4900 bytes are not checked.
    EXPECT_EQ(std::string(static_cast<char *>(data), 100), std::string(100, 'k'));
    std::free(data);
}

// Besides missing addresses, a need of 0 is refused, and so is a real buffer whose recorded size
// is 0.
TEST(CheckAndRealloc, RefusesBadArguments) {
    void *none = nullptr;
    void *some = std::malloc(8);
    size_t size = 8, zero = 0;
    const struct {
        void **data;
        size_t *size;
        size_t need;
    } cases[] = {{nullptr, &size, 4}, {&none, nullptr, 4}, {&none, &size, 0}, {&some, &zero, 4}};
    for (const auto &c : cases) {
        VLIBCErrSet(0);
        EXPECT_EQ(VLIBCCheckAndRealloc(c.data, c.size, c.need), -1);
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
        EXPECT_STREQ(VLIBCErrorGetFile(), "bsd_check_and_realloc");
    }
    // Refused arguments leave the block with the caller; it is a failed growth that releases it.
    std::free(some);
}

TEST(CheckAndReallocReliability, FailedGrowthReleasesTheBufferAndLogs) {
    void *data = std::malloc(10);
    size_t size = 10;
    int r = 0;
    std::string log = capture_syslog([&] {
        FailNextRealloc fail;
        r = VLIBCCheckAndRealloc(&data, &size, 100);
    });
    EXPECT_EQ(r, -1);
    // The block has been released and the pointer cleared, so there is nothing left to free.
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(VLIBCErrGet(), ERR_OUT_OF_MEMORY);
    EXPECT_NE(log.find("NULL != *ppData, cbNeed=[100] > *pcbAlloc=[10]. errno=12/"),
              std::string::npos)
        << log;
}

TEST(Reallocf, ResizesOrFrees) {
    // A null pointer makes the call act as a plain allocation.
    char *p = static_cast<char *>(reallocf(nullptr, 4));
    ASSERT_NE(p, nullptr);
    // Four bytes include the NUL, so the string comparison after the growth also proves that the
    // contents were carried over.
    std::memcpy(p, "abc", 4);
    // Assigning over p is fine with this function, because a failure frees the old block rather
    // than leaving it without an owner.
    p = static_cast<char *>(reallocf(p, 4096));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "abc");
    // Size 0 frees the block (ASan would report the leak otherwise).
    EXPECT_EQ(reallocf(p, 0), nullptr);
    // Null is returned here without any failure, so with size 0 a null result does not mean lack
    // of memory.
    EXPECT_EQ(reallocf(nullptr, 0), nullptr);
}

TEST(ReallocfReliability, FailureFreesTheBlockAndKeepsErrno) {
    void *p = std::malloc(16);
    void *q;
    errno = 0;
    {
        FailNextRealloc fail;
        q = reallocf(p, 64);
    }
    EXPECT_EQ(q, nullptr);
    // The old block is freed between the failed realloc and the return, and that step must not
    // change errno.
    EXPECT_EQ(errno, ENOMEM);
}

// ---- Inserting --------------------------------------------------------------

TEST(StrInsert, IntoAnOutputBufferOrInPlace) {
    const struct {
        const char *base;
        size_t at;
        const char *text;
        const char *expected;
    } cases[] = {
        {"hello world", 5, ",", "hello, world"},
        {"world", 0, "hello ", "hello world"},
        {"hello", 5, "!", "hello!"}, // at the terminating NUL: appends
        {"", 0, "x", "x"},
        {"same", 2, "", "same"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        char base[32], out[32];
        std::strcpy(base, c.base);
        // The smallest size that can work, the result and its NUL: "hello, world" gives 13. Each
        // call below must succeed with no spare byte.
        const int exact = static_cast<int>(std::strlen(c.expected)) + 1;
        EXPECT_EQ(VLIBCStrInsert(base, base + c.at, c.text, out, exact), 1);
        EXPECT_STREQ(out, c.expected);
        EXPECT_STREQ(base, c.base) << "the base is unchanged";
        // A null output means the base itself is rewritten, so the base is copied in afresh before
        // the next call.
        EXPECT_EQ(VLIBCStrInsert(base, base + c.at, c.text, nullptr, exact), 1);
        EXPECT_STREQ(base, c.expected);
        // An output buffer that is the base works in place as well.
        std::strcpy(base, c.base);
        EXPECT_EQ(VLIBCStrInsert(base, base + c.at, c.text, base, exact), 1);
        EXPECT_STREQ(base, c.expected);
    }
}

// The size must hold the result: "abc" with "xy" needs 6 bytes, so 5 is refused, and 0 is reported
// as too small rather than as a bad parameter. A negative size is a bad parameter.
TEST(StrInsert, ErrorsWriteNothing) {
    char base[16] = "abc";
    char out[16] = "untouched";
    const struct {
        char *base;
        char *point;
        const char *text;
        int size;
        int code;
    } cases[] = {
        {nullptr, base, "x", 16, ERR_BAD_PARAMETERS},
        {base, nullptr, "x", 16, ERR_BAD_PARAMETERS},
        {base, base, nullptr, 16, ERR_BAD_PARAMETERS},
        {base, base, "x", -1, ERR_BAD_PARAMETERS},
        {base, base + 4, "x", 16, ERR_BAD_PARAMETERS}, // one past the NUL
        {base + 1, base, "x", 16, ERR_BAD_PARAMETERS}, // before the base
        {base, base + 1, "xy", 5, ERR_NOT_ENOUGH_MEMORY},
        {base, base + 1, "xy", 0, ERR_NOT_ENOUGH_MEMORY},
    };
    for (const auto &c : cases) {
        VLIBCErrSet(0);
        EXPECT_EQ(VLIBCStrInsert(c.base, c.point, c.text, out, c.size), -1);
        EXPECT_EQ(VLIBCErrGet(), c.code);
        EXPECT_STREQ(VLIBCErrorGetFile(), "string_insert");
        // The same refusal in place. The comparisons after the loop then show that neither the
        // output nor the base was touched by any case.
        EXPECT_EQ(VLIBCStrInsert(c.base, c.point, c.text, nullptr, c.size), -1);
    }
    EXPECT_STREQ(out, "untouched");
    EXPECT_STREQ(base, "abc");
}

TEST(StrInsertAfterBefore, InsertNextToTheFirstOccurrence) {
    char base[32] = "key=value=more";
    char out[32];
    EXPECT_EQ(VLIBCStrInsertAfter(base, "=", "\"", out, sizeof out), 1);
    EXPECT_STREQ(out, "key=\"value=more");
    EXPECT_EQ(VLIBCStrInsertBefore(base, "=", " ", out, sizeof out), 1);
    EXPECT_STREQ(out, "key =value=more");
    // This call and the next edit the base itself, so the later calls work on the changed text.
    EXPECT_EQ(VLIBCStrInsertBefore(base, "more", "no", nullptr, sizeof base), 1);
    EXPECT_STREQ(base, "key=value=nomore");
    // An empty search text matches at the start, so inserting after it puts the new text in front.
    EXPECT_EQ(VLIBCStrInsertAfter(base, "", "<", nullptr, sizeof base), 1);
    EXPECT_STREQ(base, "<key=value=nomore");
    // Not found: 0, and the After form does not look at the other arguments.
    EXPECT_EQ(VLIBCStrInsertAfter(base, "zzz", nullptr, nullptr, -5), 0);
    EXPECT_EQ(VLIBCStrInsertBefore(base, "zzz", "x", nullptr, sizeof base), 0);
    // Found, but the insertion fails as VLIBCStrInsert fails.
    VLIBCErrSet(0);
    EXPECT_EQ(VLIBCStrInsertAfter(base, "key", "x", out, 3), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_NOT_ENOUGH_MEMORY);
    // Now that the text to find is present, the null insertion is looked at and refused. The code
    // is not cleared first, but it differs from the one before, so the check still tells them
    // apart.
    EXPECT_EQ(VLIBCStrInsertAfter(base, "key", nullptr, out, 32), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

TEST(StrInsertAfterBefore, ArgumentChecks) {
    char base[8] = "abc";
    const struct {
        char *base;
        const char *find;
        const char *text;
        int size;
        bool before_only;
    } cases[] = {
        {nullptr, "a", "x", 8, false},
        {base, nullptr, "x", 8, false},
        {base, "zzz", nullptr, 8, true}, // Before checks before it searches
        {base, "zzz", "x", -1, true},
    };
    for (const auto &c : cases) {
        VLIBCErrSet(0);
        EXPECT_EQ(VLIBCStrInsertBefore(c.base, c.find, c.text, nullptr, c.size), -1);
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
        EXPECT_STREQ(VLIBCErrorGetFile(), "string_insert_before");
        VLIBCErrSet(0);
        // This form searches first, so with "zzz" absent it returns 0 before the null text or
        // negative size matters, and the error code stays 0. A null base or search text is refused
        // by both forms.
        EXPECT_EQ(VLIBCStrInsertAfter(c.base, c.find, c.text, nullptr, c.size),
                  c.before_only ? 0 : -1);
        EXPECT_EQ(VLIBCErrGet(), c.before_only ? 0 : ERR_BAD_PARAMETERS);
    }
}

} // namespace
