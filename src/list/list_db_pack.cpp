#include <vexocore/list.h>

#include "internal/vlibc.hpp"
#include "list/list_impl.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void put32(unsigned char *at, std::uint32_t v) {
    std::memcpy(at, &v, sizeof v);
}

} // namespace

void *VLIBCListDBPack(const SzList *list, int size) {
    using namespace vlibc::list;
    // The record is the block's image: any size but the block's own would
    // read past it or cut its strings off.
    if (!list || size <= 0 || size != list->nSize) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return nullptr;
    }
    auto *out = static_cast<unsigned char *>(std::calloc(static_cast<std::size_t>(size), 1));
    if (!out) {
        VLIBC_ERR(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    const char *base = reinterpret_cast<const char *>(list);
    const auto offset = [base](const char *p) { return static_cast<std::uint32_t>(p - base); };
    const std::uint32_t endOfFree = offset(list->EndofFree);
    put32(out + 0, static_cast<std::uint32_t>(list->nSize));
    put32(out + 4, static_cast<std::uint32_t>(list->nItem));
    put32(out + 8,
          endOfFree - static_cast<std::uint32_t>(kPackedHeader + kPackedSlot * list->nItem));
    put32(out + 12, static_cast<std::uint32_t>(list->fMode));
    put32(out + 16, endOfFree);
    put32(out + 20, offset(list->pszEmpty));
    char *const *items = slots(list);
    for (int i = 0; i < list->nItem; ++i)
        put32(out + kPackedHeader + kPackedSlot * i, offset(items[i]));
    // The string storage keeps its offsets; the gap stays zero rather than
    // carrying stale heap bytes into the file.
    std::memcpy(out + endOfFree, list->EndofFree, static_cast<std::size_t>(size) - endOfFree);
    return out;
}
