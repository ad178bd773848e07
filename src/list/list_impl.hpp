// Private helpers of the string-list family: the block geometry and the
// pieces that several list functions share.
#pragma once

#include <vexocore/list.h>
#include <vexocore/unicode.h>

#include <cstddef>
#include <cstdint>

namespace vlibc::list {

// The sort modes that fMode holds.  A mode asked of VLIBCSzListSortItems is
// read by its bits: kByteOrder's bit sorts in byte order, else kCaseless's
// bit sorts without regard to case.
inline constexpr int kUnsorted = 0;
inline constexpr int kByteOrder = 1; // ascending, by strcmp
inline constexpr int kCaseless = 16; // ascending, by VLIBCUnicodeUTF8StrCaseCmp

// Bytes before the item-pointer array: nFree of an empty list is nSize minus
// this.
inline constexpr int kHeader = static_cast<int>(offsetof(SzList, pszItem));
inline constexpr int kSlot = static_cast<int>(sizeof(char *));

// The item-pointer array, which runs past the single slot the record
// declares; addressed from the block so that no bound applies.
inline char **slots(SzList *l) noexcept {
    return reinterpret_cast<char **>(reinterpret_cast<char *>(l) + kHeader);
}
inline char *const *slots(const SzList *l) noexcept {
    return reinterpret_cast<char *const *>(reinterpret_cast<const char *>(l) + kHeader);
}

// Lays out an empty list header over a block of size bytes.
void init(SzList *l, int size) noexcept;

// A compacted copy of l in a block of twice its size; l itself is kept (the
// caller frees it once nothing it holds is needed any more).  Null when the
// block cannot be allocated or would exceed the int size field.  Sets no
// error.
SzList *expand_keep(const SzList *l) noexcept;

// Bytes that storing a string of length len takes beyond len + 1.  The
// block's last byte is the shared empty string, and the first string stored
// ends on it; an empty string stored first would be that very byte and so
// read as a blank slot, so it goes one byte lower.
inline int extra_for(const SzList *l, std::size_t len) noexcept {
    return len == 0 && l->EndofFree == reinterpret_cast<const char *>(l) + l->nSize;
}

} // namespace vlibc::list

namespace vlibc::list {

// The packed form of a list (a database record): the block with every
// pointer an offset from its start, in 32-bit fields of the machine's byte
// order, whatever the host's pointer size.
inline constexpr int kPackedHeader = 24; // nSize, nItem, nFree, fMode, EndofFree, pszEmpty
inline constexpr int kPackedSlot = 4;

// Why a record is not a packed list, or null when it is one: nSize is the
// record's length, fMode 0, 1 or 16, the offsets array ends at or below
// EndofFree, EndofFree and every item offset lie in the string storage, the
// empty-string offset is the last byte and that byte is 0 (so every string
// ends inside the record).
const char *packed_fault(const unsigned char *record, std::size_t length) noexcept;

// The database key of a list: the key upper-cased, behind a '#' when prefix
// is set, with its NUL counted in *length.  Null when upper-casing fails (its
// code stands) or with ERR_OUT_OF_MEMORY recorded for source.  Free it.
char *db_key(const char *key, bool prefix, std::size_t *length, const char *source) noexcept;

} // namespace vlibc::list
