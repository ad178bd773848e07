/*
 * SzList: a list of strings in one heap block.
 *
 * The block holds, from its start, the header below, the array of item
 * pointers (growing upward) and the bytes of every item string (stored
 * downward from the end of the block).  The header is
 * offsetof(SzList, pszItem) bytes; pszItem runs on past the declared single
 * slot to nItem slots.
 *
 * Invariants:
 *  - nSize is the size of the whole block; nFree is the size of the gap
 *    between &pszItem[nItem] and EndofFree.
 *  - Strings are stored downward: the first string stored ends on the
 *    block's last byte (its NUL is the shared empty string), each later one
 *    just below the one before.  An empty string stored first goes one byte
 *    lower, so that it does not read as a blank slot.
 *  - pszEmpty is the block's last byte and always holds 0.  An item whose
 *    pointer equals pszEmpty is a blank slot: it reads as "", takes no string
 *    storage, is skipped by the linear searches and dropped by
 *    VLIBCSzListClean and before sorting.  An empty string added explicitly
 *    is a copy of its own, not a blank slot.
 *  - fMode is the sort mode: 0 unsorted, 1 ascending byte order (strcmp),
 *    16 ascending caseless UTF-8 order (VLIBCUnicodeUTF8StrCaseCmp).  A
 *    sorted list stays sorted on every insertion and is searched by halving.
 *  - Removing an item closes its slot only; its bytes stay in the block as
 *    dead bytes until the list next grows.  Growth doubles the block (the
 *    size is always the initial size times a power of two) and copies only
 *    the live strings, item 0 ending at the top of the new block.
 *
 * Ownership and lifetime: the caller owns the block from VLIBCSzListAlloc and
 * releases it with VLIBCSzListFree.  Item pointers are absolute addresses in
 * the block; every pointer obtained from a list (VLIBCSzListGet,
 * VLIBCSzListRemove, pszItem) stays valid until the list next grows or is
 * freed, and after VLIBCSzListRemoveAll later insertions overwrite the
 * strings of earlier items.  Functions that may grow a list take the address
 * of the caller's pointer (SzList **) and store the new block's address there.
 * A list has no lock: concurrent readers are safe, any change needs the
 * caller's exclusion.
 */
#ifndef VEXOCORE_LIST_H
#define VEXOCORE_LIST_H

#include <vexocore/defs.h>

VLIBC_BEGIN_DECLS

typedef struct SzList {
    int nSize;        /* bytes in the whole block */
    int nItem;        /* number of items */
    int nFree;        /* bytes between &pszItem[nItem] and EndofFree */
    int fMode;        /* 0, 1 or 16 (see above) */
    char *EndofFree;  /* lowest byte in use by item strings */
    char *pszEmpty;   /* the block's last byte: the shared empty string */
    char *pszItem[1]; /* nItem item pointers, in item order */
} SzList;

/*
 * A new empty unsorted list in a block of size bytes (at least 512; smaller
 * and negative sizes get 512).  Null on ERR_OUT_OF_MEMORY.  Free it with
 * VLIBCSzListFree.
 */
VLIBC_API SzList *VLIBCSzListAlloc(int size);

/* Frees the list's block; a null list is ignored. */
VLIBC_API void VLIBCSzListFree(SzList *list);

/*
 * For the library's own use: a copy of list in a block of twice its size,
 * holding only its live strings, and frees list.  Null on ERR_OUT_OF_MEMORY,
 * the old list then untouched.
 */
VLIBC_API SzList *VLIBCISzListExpand(SzList *list);

/* The item at index, or null with ERR_BAD_PARAMETERS (null list, index out
 * of range).  The string belongs to the list. */
VLIBC_API char *VLIBCSzListGet(const SzList *list, int index);

/*
 * Adds a copy of string.  An unsorted list puts it at index; an index past
 * the end fills the slots between with blank slots.  A sorted list puts it at
 * its sorted place (in front of an equal item) and ignores index, which must
 * still be at least 0.  Returns the index at which the item now stands, or
 * -1: ERR_BAD_PARAMETERS for a null handle, list or string or a negative
 * index; ERR_OUT_OF_MEMORY when the list cannot grow, the handle then holding
 * a good block with the items it had.  string may point into the list itself.
 */
VLIBC_API int VLIBCSzListInsert(SzList **list, int index, const char *string);

/* VLIBCSzListInsert at index nItem (at the sorted place on a sorted list). */
VLIBC_API int VLIBCSzListPush(SzList **list, const char *string);

/* VLIBCSzListInsert at index 0 (at the sorted place on a sorted list). */
VLIBC_API int VLIBCSzListUnshift(SzList **list, const char *string);

/*
 * Removes the item at index and returns its string, which stays readable in
 * the block until the list next grows.  Null with ERR_BAD_PARAMETERS for a
 * null or empty list or an index out of range.
 */
VLIBC_API char *VLIBCSzListRemove(SzList *list, int index);

/* VLIBCSzListRemove of the first item (null list: ERR_BAD_PARAMETERS). */
VLIBC_API char *VLIBCSzListShift(SzList *list);

/* VLIBCSzListRemove of the last item (null list: ERR_BAD_PARAMETERS). */
VLIBC_API char *VLIBCSzListPop(SzList *list);

/* Empties the list; it keeps its block and fMode.  A null list is ignored. */
VLIBC_API void VLIBCSzListRemoveAll(SzList *list);

/* Drops every blank slot, keeping the order of the other items.  list must
 * not be null. */
VLIBC_API void VLIBCSzListClean(SzList *list);

/*
 * The index of an item equal to string by strcmp (halving on a list in mode
 * 1, else a scan that skips blank slots), or -1 when there is none (no error
 * set).  -1 with ERR_BAD_PARAMETERS for a null list or string or a list in
 * mode 16.
 */
VLIBC_API int VLIBCSzListFind(const SzList *list, const char *string);

/*
 * The index of an item equal to string by VLIBCUnicodeUTF8StrCaseCmp
 * (halving on a list in mode 16, else a scan that skips blank slots), or -1
 * when there is none (no error set).  -1 with ERR_BAD_PARAMETERS for a null
 * list or string or a list in mode 1.
 */
VLIBC_API int VLIBCSzListCaseFind(const SzList *list, const char *string);

/*
 * Binary search of string in pszItem[lowest .. highest] of a list sorted by
 * strcmp (caseless 0) or VLIBCUnicodeUTF8StrCaseCmp (caseless not 0), string
 * being the left operand.  Returns the index of a match, or the one's
 * complement of the insertion point (always negative; -1 when highest is -1).
 * A failed caseless comparison ends the search at the current insertion
 * point.  list and string must not be null; the range must lie in the list.
 */
VLIBC_API int VLIBCSzListFindIndex(const SzList *list, int highest, int lowest, const char *string,
                                   int caseless);

/*
 * Sets the sort mode.  Only an unsorted list is sorted: with bit 0x1 of mode
 * by byte order, else with bit 0x10 in caseless order, blank slots being
 * dropped first; equal items may change their order.  A sorted list only gets
 * the new fMode; mode 0 makes a list unsorted without moving anything.  A
 * null list is ignored.
 */
VLIBC_API void VLIBCSzListSortItems(SzList *list, int mode);

/* fMode, or -1 with ERR_BAD_PARAMETERS for a null list. */
VLIBC_API int VLIBCSzListSorted(const SzList *list);

/* qsort comparators over item slots: strcmp and VLIBCUnicodeUTF8StrCaseCmp
 * of the two strings. */
VLIBC_API int VLIBCSzListStrcmp(const char **a, const char **b);
VLIBC_API int VLIBCSzListUTF8StrCasecmp(const char **a, const char **b);

/* A debugging aid: prints the list's address, items and header to standard
 * output; returns the result of the last printf. */
VLIBC_API int VLIBCISzListDump(const SzList *list);

/*
 * The set operations.  mode 0 works in place: the first list is changed
 * (blank slots dropped first) and returned; mode 0x1000 leaves it unchanged
 * and returns a new list that the caller frees with VLIBCSzListFree.  Sorted
 * lists (fMode 1 or 16) are merged in order and searched by halving,
 * unsorted ones scanned; blank slots are skipped.  Each returns null with
 * ERR_BAD_PARAMETERS for a null list or handle or two lists sorted in
 * different modes, with ERR_OUT_OF_MEMORY when the new list or its growth
 * cannot be had, or with the error of a failed caseless comparison (a sorted
 * list in a mode other than 1 or 16 gives null with no code); a new list is
 * then freed, and in place the first list keeps the changes made so far.
 */

/*
 * Union of *ppList and pList2.  Both unsorted: A's items, then the B items A
 * lacks (in place a B item repeated in B is added once; in a new list once
 * per copy).  A unsorted, B sorted: in place A's items not in B, then all of
 * B; a new list has all of B, then A's items not in B; unsorted.  A sorted,
 * B unsorted: the B items not yet in the result are added; in place sorted
 * again, a new list unsorted.  Both sorted: one merge, items equal in both
 * once (A's spelling), sorted.  In place *ppList always holds the current
 * list, which moves when it grows.
 */
VLIBC_API SzList *VLIBCSzListOr(SzList **ppList, const SzList *pList2, int mode);

/*
 * Intersection of pList1 and pList2.  B unsorted: A's items equal by strcmp
 * to some B item (a new list gets one copy per equal B item, unsorted).  A
 * unsorted, B sorted: A's items found in B.  Both sorted: one merge, each B
 * item matching one A item; a new list gets B's spelling and the sort mode.
 */
VLIBC_API SzList *VLIBCSzListAnd(SzList *pList1, const SzList *pList2, int mode);

/*
 * Difference pList1 minus pList2.  A unsorted: A's items that B does not
 * hold.  A sorted, B unsorted: each B item cancels one equal A item (a new
 * list is unsorted, in A's order).  Both sorted: one merge, each B item
 * cancelling at most one equal A item; sorted.
 */
VLIBC_API SzList *VLIBCSzListSub(SzList *pList1, const SzList *pList2, int mode);

/*
 * Replaces item index with a copy of szString (over the old string when it
 * fits, else in new storage, growing the list and updating *ppList).  A
 * sorted list is sorted again.  Returns the index at which the new string
 * now stands, or -1: ERR_BAD_PARAMETERS for a null handle, list or string or
 * an index out of range; ERR_OUT_OF_MEMORY when the list cannot grow (the
 * list then unchanged).
 */
VLIBC_API int VLIBCSzListSet(SzList **ppList, int index, const char *szString);

/*
 * Joins the items (blank slots as empty items) with szSep between them into
 * *pszResult, an existing heap buffer of *pcbResult bytes, enlarged with
 * reallocf when it is too small (*pszResult and *pcbResult then updated).
 * Returns the bytes needed: every item plus a separator each, plus one; 0 for
 * an empty list (the buffer untouched).  -1 with ERR_BAD_PARAMETERS for a
 * null argument or a negative size, or ERR_OUT_OF_MEMORY (after a failed
 * enlargement the buffer is freed and *pszResult is null); both logged.
 */
VLIBC_API int VLIBCSzListJoin(const SzList *pList, const char *szSep, char **pszResult,
                              int *pcbResult);

/*
 * Writes the items with szSep between them into szBuf (cbBuf bytes, zeroed
 * first).  Returns the length of the text, or -1: ERR_BAD_PARAMETERS (logged)
 * for a null argument or cbBuf below 1; ERR_DUMP_TOO_LONG when the text and
 * its NUL do not fit, szBuf then holding the items that did.
 */
VLIBC_API int VLIBCSzListDump2Str(const SzList *pList, const char *szSep, char *szBuf, int cbBuf);
/* ---- List packing ------------------------------------------------------ */

/*
 * A list is stored as one database record (bdb.h): the image of its block,
 * nSize bytes, with 32-bit fields in the machine's byte order, whatever the
 * host's pointer size:
 *
 *   0 nSize, 4 nItem, 8 nFree, 12 fMode (signed); 16 EndofFree and
 *   20 pszEmpty (offsets, unsigned; pszEmpty is nSize - 1); 24 the nItem item
 *   offsets (4 bytes each; a blank slot holds nSize - 1); then the free gap
 *   (nFree bytes, zero when written here, ignored on reading); from
 *   EndofFree to the end the strings with their NULs, the last byte 0.
 *
 * Offsets count from the record's first byte.  On a host with 8-byte
 * pointers a list's own header and slots are larger than the record's, so
 * nFree differs between a list and its record, and a record whose items do
 * not fit the list layout in nSize bytes unpacks into a larger block
 * (doubled until they fit).  A record written on a machine of the other
 * byte order fails the check (its nSize does not read as its length) and
 * is refused with ERR_BDB_FORMAT.
 *
 * The database key of a list is the caller's key upper-cased
 * (VLIBCUnicodeUTF8StrUpper), after a '#' in the normal form, stored with
 * its NUL: 'users' is the key '#USERS' of 7 bytes, or 'USERS' of 6 without
 * the prefix.
 */

struct BdbHandle;

/* A packed copy of list, size bytes (which must be its nSize).  Free it with
 * free.  Null: ERR_BAD_PARAMETERS (null list, size not nSize),
 * ERR_OUT_OF_MEMORY. */
VLIBC_API void *VLIBCListDBPack(const SzList *list, int size);

/*
 * A new list from a packed record of length bytes (free it with
 * VLIBCSzListFree); it keeps the record's fMode and is grown, searched and
 * changed like any other.  The record is checked before use: nSize equal to
 * length, fMode 0, 1 or 16, 24 + 4 * nItem <= EndofFree <= nSize - 1,
 * pszEmpty nSize - 1 over a 0 byte, every item offset from EndofFree to
 * nSize - 1, item strings (blank slots aside) no longer together than the
 * string storage (so that growing the list, which copies each, fits).  Null: ERR_BAD_PARAMETERS
 * (null record, length 0 or less), ERR_BDB_FORMAT (a damaged record), ERR_OUT_OF_MEMORY.
 */
VLIBC_API SzList *VLIBCListDBUnpack(const void *record, int length);

/* Stores list under key (upper-cased, after '#' when prefix is non-zero).
 * Returns 0, or -1: ERR_BAD_PARAMETERS (null handle, key or list),
 * ERR_OUT_OF_MEMORY, the upper-casing's code, VLIBCBdbSet's code. */
VLIBC_API int VLIBCListDBSet1(struct BdbHandle *handle, const char *key, const SzList *list,
                              int prefix);

/* VLIBCListDBSet1 with the prefix. */
VLIBC_API int VLIBCListDBSet(struct BdbHandle *handle, const char *key, const SzList *list);

/* The list stored under key (formed as by VLIBCListDBSet1), as a new list;
 * null when it is absent (ERR_KEY_NOT_FOUND) or on failure:
 * ERR_BAD_PARAMETERS, ERR_OUT_OF_MEMORY, ERR_BDB_FORMAT (a damaged record),
 * the upper-casing's or VLIBCBdbGet's code. */
VLIBC_API SzList *VLIBCListDBGet1(struct BdbHandle *handle, const char *key, int prefix);

/* VLIBCListDBGet1 with the prefix. */
VLIBC_API SzList *VLIBCListDBGet(struct BdbHandle *handle, const char *key);

VLIBC_END_DECLS

#endif
