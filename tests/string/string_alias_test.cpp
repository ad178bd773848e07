// Buffers given texts that live in the buffers they change.  Faults here are
// reads of freed memory and overlapping copies, which the asan preset turns
// into failures; the results are checked in both presets.
#include <vexocore/error.h>
#include <vexocore/string.h>

#include "support/test_support.hpp"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

char *heap_copy(const std::string &s, size_t size) {
    char *p = static_cast<char *>(std::calloc(size, 1));
    std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

TEST(StrCatAlias, TextInsideTheBuffer) {
    struct Case {
        const char *what;
        std::string start;
        int size;
        size_t offset; // of the text in the buffer
        std::string want;
    } cases[] = {
        {"itself, room to spare", "abcdefghij", 1024, 0, "abcdefghijabcdefghij"},
        {"its tail", "abcdefghij", 1024, 6, "abcdefghijghij"},
        {"itself, must grow", std::string(1000, 'x'), 1024, 0, std::string(2000, 'x')},
        {"its tail, must grow", std::string(1020, 'y') + "tail", 1025, 1020,
         std::string(1020, 'y') + "tailtail"},
    };
    for (const Case &c : cases) {
        char *buf = heap_copy(c.start, static_cast<size_t>(c.size));
        int size = c.size;
        ASSERT_EQ(VLIBCStrCat(&buf, &size, buf + c.offset), 0) << c.what;
        EXPECT_EQ(std::string(buf), c.want) << c.what;
        EXPECT_GE(size, static_cast<int>(c.want.size()) + 1) << c.what;
        std::free(buf);
    }
}

TEST(StrJoinAlias, EntriesInsideTheResultBuffer) {
    // No growth: the buffer is cleared before the entries are copied.
    char *buf = heap_copy("hello", 64);
    int size = 64;
    const char *entries[] = {buf, "x", buf + 3};
    ASSERT_EQ(VLIBCStrJoin(entries, 3, "-", &buf, &size), 0);
    EXPECT_STREQ(buf, "hello-x-lo");
    EXPECT_EQ(size, 64);
    std::free(buf);

    // Growth: the buffer moves.
    buf = heap_copy("hello", 6);
    size = 6;
    const char *twice[] = {buf, buf};
    ASSERT_EQ(VLIBCStrJoin(twice, 2, ", ", &buf, &size), 0);
    EXPECT_STREQ(buf, "hello, hello");
    EXPECT_EQ(size, 15);
    std::free(buf);
}

TEST(StrInsertAlias, TextInsideTheBase) {
    struct Case {
        const char *what;
        size_t point, text; // offsets in "abc"
        bool to_base;       // out == base rather than null
        const char *want;
    } cases[] = {
        {"tail at the start", 0, 1, false, "bcabc"},
        {"itself at the end", 3, 0, false, "abcabc"},
        {"last byte in the middle", 1, 2, false, "acbc"},
        {"tail at the start, out is base", 0, 1, true, "bcabc"},
        {"empty text", 1, 3, false, "abc"},
    };
    for (const Case &c : cases) {
        char buf[16] = "abc";
        EXPECT_EQ(
            VLIBCStrInsert(buf, buf + c.point, buf + c.text, c.to_base ? buf : nullptr, sizeof buf),
            1)
            << c.what;
        EXPECT_STREQ(buf, c.want) << c.what;
    }
    // The text in the output buffer of a copy.
    char base[] = "abc";
    char out[16] = "XY";
    EXPECT_EQ(VLIBCStrInsert(base, base + 1, out, out, sizeof out), 1);
    EXPECT_STREQ(out, "aXYbc");
    EXPECT_STREQ(base, "abc");
}

} // namespace
