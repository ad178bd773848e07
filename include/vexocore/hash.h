/*
 * SzHash: a string-to-string hash in one heap block.
 *
 * The block holds, from its start, the header below, nBucket buckets
 * (rgBucket runs on past its declared single element) and a data area of
 * cbData bytes that holds every key and value string.  It is zero-filled when
 * created.  Collisions are resolved by open addressing with linear probing
 * from the home bucket VLIBCRadixHashCode(key, nBucket).
 *
 * A bucket is empty (pszKey and pszValue null), live (both set) or deleted
 * (pszKey null, pszValue the old value).  nPair counts the live buckets.
 *
 * The data area is filled upward from its start; pNextFree only moves up and
 * cbFree goes down by the same amounts.  A new pair stores its key and then
 * its value, each with its NUL.  Strings never move inside a block: removing
 * a pair or lengthening a value leaves dead bytes, which are dropped only
 * when the hash is rebuilt.
 *
 * Growth: before a pair is added or a value lengthened, a hash whose free
 * buckets are fewer than a quarter is rebuilt with 4 x nBucket - 5 buckets
 * (31, 119, 471, 1879, ...: 24 pairs fit in the first 31 buckets, the 25th
 * rebuilds), and one whose data area lacks the room is rebuilt with a larger
 * data area.  A rebuild copies the live pairs in bucket order into a new
 * block and frees the old one.  Enumeration is in bucket order, so the hash
 * function, the growth rule and the order of insertions and removals decide
 * the order of everything written from a hash; none of them may change.
 *
 * SzHash suits configuration-sized sets (up to some ten thousand pairs):
 * the hash function sums 4-byte groups, so large sets of similar keys share
 * few sums (100,000 keys "key_0" ... "key_99999" give about 28,000), and
 * lookups there probe hundreds of buckets.
 *
 * Ownership and lifetime: the caller owns the block from VLIBCSzHashAlloc and
 * releases it with VLIBCSzHashFree.  Keys and values are copied in.  A value
 * returned by the hash points into the block and stays valid until the next
 * change that stores a value or moves the hash.  Functions that may move the
 * hash take the address of the caller's pointer (SzHash **) and store the new
 * address there.  A hash has no lock: concurrent readers are safe, any change
 * needs the caller's exclusion.
 */
#ifndef VEXOCORE_HASH_H
#define VEXOCORE_HASH_H

#include <vexocore/defs.h>
#include <vexocore/list.h>

VLIBC_BEGIN_DECLS

typedef struct SzHashBucket {
    char *pszKey;   /* the key; null in an empty or deleted bucket */
    char *pszValue; /* the value; null only in an empty bucket */
} SzHashBucket;

typedef struct SzHash {
    int cbData;               /* bytes in the data area */
    int cbFree;               /* bytes of the data area not yet handed out */
    int nBucket;              /* number of buckets */
    int nPair;                /* number of live buckets */
    char *pNextFree;          /* first free byte of the data area */
    SzHashBucket rgBucket[1]; /* nBucket buckets, then the data area */
} SzHash;

/*
 * A new empty hash with 31 buckets and a data area of size bytes (at least
 * 512; smaller and negative sizes get 512).  Null on ERR_OUT_OF_MEMORY.  Free
 * it with VLIBCSzHashFree.
 */
VLIBC_API SzHash *VLIBCSzHashAlloc(int size);

/* For the library's own use: a new empty hash of nBucket buckets (at least
 * 1) and a data area of size bytes.  Null on ERR_OUT_OF_MEMORY
 * (ERR_BAD_PARAMETERS for a bucket count below 1). */
VLIBC_API SzHash *VLIBCIHashAllocator(int nBucket, int size);

/* Frees the hash's block; a null hash is ignored. */
VLIBC_API void VLIBCSzHashFree(SzHash *hash);

/*
 * The hash function: the sum, wrapping at 32 bits, of the string's 4-byte
 * groups read big-endian (a last short group padded with zero bytes at its
 * low end), modulo nBucket.  "" gives 0; a null string or nBucket 0 gives
 * 0xFFFFFFFF.  With 31 buckets "a" gives 2, "abc" 29, "abcd" 5.
 */
VLIBC_API unsigned int VLIBCRadixHashCode(const char *string, int nBucket);

/* For the library's own use: the live bucket holding key, or -1 (also for a
 * null hash or key). */
VLIBC_API int VLIBCGetLookDict(const SzHash *hash, const char *key);

/* For the library's own use: the live bucket holding key, else the bucket
 * where it is to be stored (its home bucket when that is empty, otherwise
 * the first deleted or empty bucket after it: a deleted home bucket is never
 * reused), or -1 (also for a null hash or key). */
VLIBC_API int VLIBCSetLookDict(const SzHash *hash, const char *key);

/* The value of key, pointing into the hash; null for a null hash or key or
 * an absent key (no error set). */
VLIBC_API char *VLIBCSzHashGetValue(const SzHash *hash, const char *key);

/*
 * Stores a copy of key and value, replacing the value of an existing key (in
 * place when the new value is not longer).  Returns the bucket now holding
 * the pair, or -1: for a null handle, hash, key or value (no error set), or
 * with ERR_OUT_OF_MEMORY when the hash must be rebuilt and cannot be, the
 * handle and the hash then unchanged.  key and value may point into the hash.
 */
VLIBC_API int VLIBCSzHashSetValue(SzHash **hash, const char *key, const char *value);

/* Removes key; returns its value, readable in the block until the hash is
 * changed or rebuilt, or null for a null hash or key or an absent key (no
 * error set). */
VLIBC_API char *VLIBCSzHashRemoveKey(SzHash *hash, const char *key);

/* Removes every pair (live buckets become deleted ones) and hands the data
 * area out again from its start; the block and its bucket count stay.  A
 * value read before stays readable until the next change that stores one,
 * and may itself be stored again (as a key or a value).  A null hash is
 * ignored. */
VLIBC_API void VLIBCHashRemoveAll(SzHash *hash);

/*
 * The number of live keys, pushing a copy of each onto *list in bucket order
 * when list is not null; 0 for an empty hash (the list untouched).  -1 for a
 * null hash (no error set) or when a push fails (the error of the push; the
 * keys pushed so far stay).
 */
VLIBC_API int VLIBCSzHashEnumKey(const SzHash *hash, SzList **list);

/* nPair, or -1 with ERR_BAD_PARAMETERS for a null hash. */
VLIBC_API int VLIBCSzHashPairNum(const SzHash *hash);

/* nPair, or -1 for a null hash (no error set). */
VLIBC_API int VLIBCSzHashGetLength(const SzHash *hash);

/*
 * The growth steps, for the library's own use.  Each function that returns
 * a hash returns either the hash it was given or a rebuilt one (the old block
 * then freed), or null with ERR_OUT_OF_MEMORY, the old hash intact
 * (ERR_BAD_PARAMETERS instead when a rebuild would have fewer than 1 bucket).
 */

/* Makes room for one more pair or value of needed bytes (see Growth). */
VLIBC_API SzHash *VLIBCICheckSpace(SzHash *hash, int needed);

/* Rebuilds hash with nBucket buckets and a data area of size bytes. */
VLIBC_API SzHash *VLIBCVLIBIReSizeHash(SzHash *hash, int nBucket, int size);

/* Stores every live pair of from in to, which must have the room; returns 0. */
VLIBC_API int VLIBCCopyHash(const SzHash *from, SzHash *to);

/* Stores a new pair at *bucket (as VLIBCSetLookDict gave it), making room
 * first; *bucket is updated when the hash is rebuilt.  Null with
 * ERR_BAD_PARAMETERS, the hash unchanged, when *bucket is still no bucket of
 * the hash after that. */
VLIBC_API SzHash *VLIBCInsertNewPair(SzHash *hash, const char *key, const char *value, int *bucket);

/* Stores a new pair at bucket without any check; returns 0. */
VLIBC_API int VLIBCInsertPair(SzHash *hash, const char *key, const char *value, int bucket);

/* Replaces the value of the live bucket *bucket, making room first when the
 * value is longer; *bucket is updated when the hash is rebuilt. */
VLIBC_API SzHash *VLIBCVLIBIUpdateValue(SzHash *hash, const char *key, const char *value,
                                        int *bucket);

/* ---- String hash set --------------------------------------------------- */

/*
 * SzHashSet: a set of strings in the block layout of SzHash, with the same
 * hash function, 31 first buckets and linear probing.  Only keys are stored
 * in the data area.  pszValue is no string: it holds the marker 1 in every
 * live bucket and keeps it when the bucket is deleted, so the three bucket
 * states are those of SzHash; a set must not be passed to the SzHash
 * functions that hand values out (VLIBCSzHashGetValue, VLIBCSzHashRemoveKey),
 * whose results would be the marker.  nPair counts the keys.
 *
 * Growth differs from SzHash's: before a key is added, a set whose free
 * buckets are fewer than a quarter is rebuilt with 4 x nBucket - 5 buckets,
 * and one whose data area has no more than the key's bytes free is rebuilt
 * with its bucket count; the new data area is the larger of (buckets x the
 * average stored key size + the key's bytes) and the old one.  Both tests
 * come before the lookup, so adding a key already present may rebuild.
 *
 * Ownership: the caller owns the block from VLIBCSzHashSetAlloc and frees it
 * with VLIBCSzHashSetFree.  VLIBCSzHashSetAdd may replace the block and
 * stores the new address in the caller's handle; keys read from the set stay
 * valid until the set is next rebuilt, emptied or freed.
 */
typedef SzHash SzHashSet;

/* A new empty set with 31 buckets and a data area of size bytes (at least
 * 512).  Null with ERR_OUT_OF_MEMORY. */
VLIBC_API SzHashSet *VLIBCSzHashSetAlloc(int size);

/* A new empty set of nBucket buckets and a data area of size bytes.  Null
 * with ERR_OUT_OF_MEMORY (ERR_BAD_PARAMETERS for fewer than 1 bucket). */
VLIBC_API SzHashSet *VLIBCSzHashSetAllocator(int nBucket, int size);

/* Frees the set's block; a null set is ignored. */
VLIBC_API void VLIBCSzHashSetFree(SzHashSet *set);

/* The live bucket holding key, else the bucket where it would be stored (as
 * VLIBCSetLookDict), or -1 (also for a null set or key; no error set). */
VLIBC_API int VLIBCSzHashSetLookDict(const SzHashSet *set, const char *key);

/*
 * Adds a copy of key (nothing changes when it is present, but the set may
 * still be rebuilt, see Growth).  Returns 0, or -1: ERR_BAD_PARAMETERS for a
 * null handle, set or key (or a set of fewer than four buckets with no
 * place left), ERR_OUT_OF_MEMORY when the rebuild cannot be allocated, the
 * old set then intact and still in the handle.  key may point into the set.
 */
VLIBC_API int VLIBCSzHashSetAdd(SzHashSet **set, const char *key);

/* 1 when key is in the set, else 0 (also for a null set or key; no error
 * set). */
VLIBC_API int VLIBCSzHashSetContains(const SzHashSet *set, const char *key);

/* Removes key: its bucket becomes deleted and its bytes stay in the data
 * area until a rebuild.  Returns 0, whether or not key was present, or -1
 * with ERR_BAD_PARAMETERS for a null set or key. */
VLIBC_API int VLIBCSzHashSetRemove(SzHashSet *set, const char *key);

/* Removes every key: the whole block is zero-filled (every bucket becomes
 * empty, none deleted) and the data area is handed out again from its
 * start.  A null set is ignored. */
VLIBC_API void VLIBCSzHashSetRemoveAll(SzHashSet *set);

/* nPair, or -1 with ERR_BAD_PARAMETERS for a null set. */
VLIBC_API int VLIBCSzHashSetItemNum(const SzHashSet *set);

/* Pushes a copy of every key onto *list in bucket order.  Returns 0 (not the
 * number of keys), or -1: ERR_BAD_PARAMETERS for a null set, handle or list,
 * or the push's error (the keys pushed so far stay). */
VLIBC_API int VLIBCSzHashSetToList(const SzHashSet *set, SzList **list);

VLIBC_END_DECLS

#endif
