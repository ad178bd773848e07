/*
 * Turns a packed database record back into a list block. packed_fault checks the whole record
 * first, and the rebuilding code relies on the bounds it proves. The strings are then copied in
 * one piece to the top of a block that may be larger than the record, and each offset becomes a
 * pointer moved up by the difference in size.
 */
#include <vexocore/list.h>

#include "internal/vlibc.hpp"
#include "list/list_impl.hpp"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Goes through memcpy because a record may start at an address not aligned for 32-bit reads.
std::uint32_t get32(const unsigned char *at) {
    std::uint32_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

} // namespace

namespace vlibc::list {

const char *packed_fault(const unsigned char *r, std::size_t length) noexcept {
    // The extra byte is the shared empty string, which even a list without items carries.
    if (length < static_cast<std::size_t>(kPackedHeader) + 1 || length > INT_MAX)
        return "length";
    const std::int64_t nSize = static_cast<std::int32_t>(get32(r));
    const std::int64_t nItem = static_cast<std::int32_t>(get32(r + 4));
    const std::int32_t fMode = static_cast<std::int32_t>(get32(r + 12));
    // Offsets stay unsigned in 64 bits, so one above INT_MAX fails the range checks instead of
    // turning negative.
    const std::int64_t endOfFree = get32(r + 16), empty = get32(r + 20);
    if (nSize != static_cast<std::int64_t>(length))
        return "nSize";
    if (fMode != 0 && fMode != 1 && fMode != 16)
        return "fMode";
    if (nItem < 0 || kPackedHeader + kPackedSlot * nItem > endOfFree || endOfFree > nSize - 1)
        return "EndofFree";
    // This has to pass before the loop below runs: the final zero byte is what stops strlen inside
    // the record.
    if (empty != nSize - 1 || r[nSize - 1] != 0)
        return "pszEmpty";
    // Items of a list own their bytes: strings that overlap would outgrow
    // the block when the list is next grown, which copies each one.
    std::int64_t live = 0;
    for (std::int64_t i = 0; i < nItem; ++i) {
        const std::int64_t off = get32(r + kPackedHeader + kPackedSlot * i);
        if (off < endOfFree || off > nSize - 1)
            return "pszItem";
        // Blank slots all share the last byte, so they are not counted as storage of their own.
        if (off != nSize - 1)
            live +=
                static_cast<std::int64_t>(std::strlen(reinterpret_cast<const char *>(r) + off)) + 1;
    }
    // Two items that both point at one 5-character string count 12 bytes, so with only 10 bytes of
    // storage the record is refused.
    if (live > nSize - endOfFree)
        return "overlapping items";
    return nullptr;
}

} // namespace vlibc::list

SzList *VLIBCListDBUnpack(const void *record, int length) {
    using namespace vlibc::list;
    if (!record || length <= 0) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return nullptr;
    }
    const auto *r = static_cast<const unsigned char *>(record);
    if (packed_fault(r, static_cast<std::size_t>(length))) {
        VLIBC_ERR(ERR_BDB_FORMAT);
        return nullptr;
    }
    const int nItem = static_cast<int>(get32(r + 4));
    const std::int64_t endOfFree = get32(r + 16);
    const std::int64_t storage = length - endOfFree;
    // Host pointers are wider than the record's offsets: a list that fills
    // its record needs a larger block, doubled as growth would.
    std::int64_t size = length;
    // For example, with kHeader 32 and kSlot 8, a 64-byte record with 5 items and 20 bytes of
    // storage needs 32 + 40 + 20 = 92 bytes and gets a block of 128.
    while (kHeader + std::int64_t{kSlot} * nItem + storage > size)
        size *= 2;
    if (size > INT_MAX) {
        VLIBC_ERR(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    auto *l = static_cast<SzList *>(std::malloc(static_cast<std::size_t>(size)));
    if (!l) {
        VLIBC_ERR(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    char *base = reinterpret_cast<char *>(l);
    // Strings keep their distance from the end of the block, so an offset to the record's last
    // byte lands on the new block's last byte and blank slots stay blank.
    const std::int64_t shift = size - length;
    init(l, static_cast<int>(size));
    l->nItem = nItem;
    l->fMode = static_cast<int>(get32(r + 12));
    l->EndofFree = base + endOfFree + shift;
    std::memcpy(l->EndofFree, r + endOfFree, static_cast<std::size_t>(storage));
    char **items = slots(l);
    for (int i = 0; i < nItem; ++i)
        items[i] = base + get32(r + kPackedHeader + kPackedSlot * i) + shift;
    // Recomputed rather than read from the record, because the header and slots here differ in
    // size from the packed ones. In the example above, 44 + 64 - 32 - 40 leaves 36 bytes.
    l->nFree = static_cast<int>(endOfFree + shift - kHeader - std::int64_t{kSlot} * nItem);
    return l;
}
