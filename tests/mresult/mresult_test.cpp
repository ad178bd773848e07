/*
 * Exercises the life of an MResult record: allocation, sizing by Init, growth by Expand, reading
 * and writing of codes, and release. A record is one heap block with 16 bytes ahead of its 4-byte
 * codes, so Init and Expand may hand back a different pointer, and the tests go on with the
 * returned one. When growth fails the old block is already freed and null comes back, so nothing
 * is left for the caller to release. Failures are read through the process's error code and
 * recorded file name, which is why the code is reset before a call whose effect on it matters.
 */
#include <vexocore/error.h>
#include <vexocore/mresult.h>

#include "support/fault.hpp"
#include "support/test_support.hpp"

#include <malloc.h>

#include <functional>
#include <string>

namespace {

TEST(MResult, ANewRecordHasNoItemsAndNoPluginError) {
    MResult *r = VLIBCMResultAlloc();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->nItems, 0u);
    EXPECT_EQ(r->cbSize, 80);
    EXPECT_GE(malloc_usable_size(r), 80u);
    EXPECT_EQ(VLIBCMResultCoreSuccess(r), 0);
    EXPECT_EQ(VLIBCMResultPluginSuccess(r), 1);
    // Cleared first to show that a null result for an empty record is not an error: the code must
    // still be 0 afterwards.
    VLIBCErrSet(0);
    EXPECT_EQ(VLIBCMResultCoreErrorsGet(r), nullptr);
    EXPECT_EQ(VLIBCErrGet(), 0);
    VLIBCMResultFree(r);
    VLIBCMResultFree(nullptr);
}

TEST(MResult, CodesAndPluginErrorsThroughInit) {
    MResult *r = VLIBCMResultInit(VLIBCMResultAlloc(), 3, 0);
    ASSERT_NE(r, nullptr);
    // Three zero codes count as success, whereas the record without items above does not.
    EXPECT_EQ(VLIBCMResultCoreSuccess(r), 1);
    EXPECT_EQ(VLIBCMResultSetCoreError(r, 1, 0x0900), 0);
    EXPECT_EQ(VLIBCMResultCoreSuccess(r), 0);
    int v = -1;
    EXPECT_EQ(VLIBCMResultGetCoreErrorByIndex(r, 1, &v), 0);
    EXPECT_EQ(v, 0x0900);
    EXPECT_EQ(VLIBCMResultCoreErrorsGet(r), r->rgCoreErr);
    EXPECT_EQ(VLIBCMResultSetPluginError(r), 0);
    EXPECT_EQ(VLIBCMResultPluginSuccess(r), 0);
    // Initialising again drops the plugin error set above and overwrites the old codes, 0x0900 at
    // index 1 included, with 7.
    r = VLIBCMResultInit(r, 2, 7);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(VLIBCMResultPluginSuccess(r), 1);
    EXPECT_EQ(r->rgCoreErr[0], 7);
    EXPECT_EQ(r->rgCoreErr[1], 7);
    VLIBCMResultFree(r);
}

TEST(MResult, SeventeenItemsGrowTheBlockTo88Bytes) {
    MResult *r = VLIBCMResultAlloc();
    MResult *same = VLIBCMResultInit(r, 16, 0);
    EXPECT_EQ(same, r); // 16 + 64 = 80 fits
    // 16 + 17 x 4 = 84 bytes no longer fit in 80, and the size is rounded up to 88.
    r = VLIBCMResultInit(r, 17, 5);
    ASSERT_NE(r, nullptr);
    EXPECT_GE(malloc_usable_size(r), 88u);
    EXPECT_EQ(r->cbSize, 80); // left as created
    EXPECT_EQ(r->rgCoreErr[16], 5);
    // Under ASan a write past 88 bytes is reported.
    r = VLIBCMResultInit(r, 18, 1); // 16 + 72 = 88: 96 bytes
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->rgCoreErr[17], 1);
    VLIBCMResultFree(r);
    // Sizes go to the next multiple of 8 strictly above the need, so 80 gives 88 and not 80. The
    // usable size may exceed what was requested, hence only a lower bound is checked.
    const struct { unsigned needed, size; } rounding[] = {{80, 88}, {87, 88}, {88, 96}, {1, 8}};
    for (const auto &c : rounding) {
        MResult *m = VLIBCMResultExpand(VLIBCMResultAlloc(), c.needed);
        ASSERT_NE(m, nullptr);
        EXPECT_GE(malloc_usable_size(m), c.size) << c.needed;
        VLIBCMResultFree(m);
    }
}

TEST(MResult, LoggedArgumentChecks) {
    // With three items, index 3 is the first one out of range.
    MResult *r = VLIBCMResultInit(VLIBCMResultAlloc(), 3, 0);
    int v = 0;
    const struct {
        const char *id;
        std::function<bool()> fails; // the call returned its failure value
        const char *condition;
        const char *file;
    } cases[] = {
        {"set_index", [&] { return VLIBCMResultSetCoreError(r, 3, 1) == -1; },
         "idx < pMResult->nItems", "mresult_set_core_error"},
        {"get_index", [&] { return VLIBCMResultGetCoreErrorByIndex(r, 3, &v) == -1; },
         "idx < pMResult->nItems", "mresult_get_core_error_by_index"},
        {"get_null_ret", [&] { return VLIBCMResultGetCoreErrorByIndex(r, 0, nullptr) == -1; },
         "NULL != pRet", "mresult_get_core_error_by_index"},
        {"init", [] { return VLIBCMResultInit(nullptr, 1, 0) == nullptr; },
         "((void *)0) != pMResult", "mresult_init"},
        {"expand", [] { return VLIBCMResultExpand(nullptr, 1) == nullptr; },
         "((void *)0) != pMResult", "mresult_expand"},
        {"plugin_error", [] { return VLIBCMResultSetPluginError(nullptr) == -1; },
         "((void *)0) != pMResult", "mresult_set_plugin_error"},
        {"errors_get", [] { return VLIBCMResultCoreErrorsGet(nullptr) == nullptr; },
         "((void *)0) != pMResult", "mresult_get_core_error"},
        {"core_success", [] { return VLIBCMResultCoreSuccess(nullptr) == 0; },
         "((void *)0) != pMResult", "mresult_core_success"},
        {"plugin_success", [] { return VLIBCMResultPluginSuccess(nullptr) == 0; },
         "((void *)0) != pMResult", "mresult_plugin_success"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        // Reset for each case, so that a code left by the previous one cannot satisfy the check.
        VLIBCErrSet(0);
        bool failed = false;
        std::string log = vexotest::capture_syslog([&] { failed = c.fails(); });
        EXPECT_TRUE(failed);
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
        EXPECT_STREQ(VLIBCErrorGetFile(), c.file);
        EXPECT_NE(log.find(std::string(c.file) + ":"), std::string::npos) << log;
        // The spelling "Invaild" is part of the message being matched; correcting it here alone
        // would make the test fail.
        EXPECT_NE(log.find(std::string("Invaild Argument (") + c.condition + ")=[0]"),
                  std::string::npos)
            << log;
    }
    VLIBCMResultFree(r);
}

// In 32 bits 16 + 4 x 0x40000000 wraps to 16: no growth would happen and the
// codes would be written far past the block.  Such a count is a growth that
// cannot be had.
TEST(MResultReliability, CountsWhoseSizeWrapsFailAsAFailedGrowth) {
    // In 32 bits the other two wrap as well: 0xFFFFFFFF items give 12 bytes and 0x3FFFFFFC give 0.
    for (unsigned count : {0x40000000u, 0xFFFFFFFFu, 0x3FFFFFFCu}) {
        SCOPED_TRACE(count);
        VLIBCErrSet(0);
        EXPECT_EQ(VLIBCMResultInit(VLIBCMResultAlloc(), count, 0),
                  nullptr); // freed: ASan sees a leak otherwise
        EXPECT_EQ(VLIBCErrGet(), ERR_OUT_OF_MEMORY);
    }
    VLIBCErrSet(0);
    // Here the byte count itself is near the limit: rounding 0xFFFFFFFF up to a multiple of 8
    // passes 32 bits.
    EXPECT_EQ(VLIBCMResultExpand(VLIBCMResultAlloc(), 0xFFFFFFFFu), nullptr);
    EXPECT_EQ(VLIBCErrGet(), ERR_OUT_OF_MEMORY);
    EXPECT_STREQ(VLIBCErrorGetFile(), "mresult_expand");
}

TEST(MResultReliability, AFailedGrowthFreesTheRecord) {
    MResult *r = VLIBCMResultAlloc();
    ASSERT_NE(r, nullptr);
    VLIBCErrSet(0);
    {
        // Created after the record, so the first allocation it counts is the growth: 100 items
        // need 416 bytes, more than the 80 at hand.
        vexotest::FailAlloc fail(1);
        EXPECT_EQ(VLIBCMResultInit(r, 100, 0), nullptr);
        EXPECT_TRUE(fail.fired());
    }
    // r is gone: ASan would report a leak had it been kept.
    EXPECT_EQ(VLIBCErrGet(), ERR_OUT_OF_MEMORY);
    {
        vexotest::FailAlloc fail(1);
        EXPECT_EQ(VLIBCMResultAlloc(), nullptr);
    }
    EXPECT_STREQ(VLIBCErrorGetFile(), "mresult_alloc");
}

} // namespace
