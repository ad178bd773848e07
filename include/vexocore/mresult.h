/*
 * Multi-result records: the outcome of an operation on several items, one
 * core error code per item and one flag for any failed plugin part.
 *
 * An MResult is one heap block: the three fields below, then nItems codes
 * (rgCoreErr runs on past its declared single element).  A new record has
 * room for 17 codes in its 80 bytes (cbSize); VLIBCMResultInit grows it when
 * 16 + 4 x nItems bytes are more than cbSize.  cbSize keeps its creation
 * value when the record grows, so every VLIBCMResultInit for more than 16
 * items resizes the block again.
 *
 * Ownership: the caller owns the record and frees it with VLIBCMResultFree.
 * A function that may move the record returns its new address; the old one
 * must not be used after the call, and a null result from such a function
 * means the record is gone (it has been freed).  A record has no lock.
 *
 * Every function that takes a record fails on a null one with
 * ERR_BAD_PARAMETERS and a LOG_ERR line naming "((void *)0) != pMResult".
 */
#ifndef VEXOCORE_MRESULT_H
#define VEXOCORE_MRESULT_H

#include <vexocore/defs.h>

VLIBC_BEGIN_DECLS

typedef struct MResult {
    unsigned int nItems; /* number of items */
    int cbSize;          /* size of the block at creation: 80 */
    int fPluginErr;      /* 1 once a plugin error was reported */
    int rgCoreErr[1];    /* nItems core error codes, 0 for success */
} MResult;

/* A new record with no items and no plugin error (the codes are not
 * cleared).  Null with ERR_OUT_OF_MEMORY. */
VLIBC_API MResult *VLIBCMResultAlloc(void);

/* Frees the record; a null record is ignored. */
VLIBC_API void VLIBCMResultFree(MResult *pMResult);

/*
 * Sizes the record for count items, each with the code, and clears the
 * plugin error.  Returns the record, possibly moved, or null: ERR_BAD_PARAMETERS
 * (null record; logged), ERR_OUT_OF_MEMORY (the growth failed, or 16 + 4 x
 * count does not fit in 32 bits; the old record has then been freed).
 */
VLIBC_API MResult *VLIBCMResultInit(MResult *pMResult, unsigned int count, int code);

/*
 * Resizes the block to needed rounded down to a multiple of 8, plus 8 bytes
 * (80 gives 88, 87 gives 88); cbSize is left as it was.  Returns the moved
 * record, or null: ERR_BAD_PARAMETERS (null record; logged),
 * ERR_OUT_OF_MEMORY (no memory, or a size that does not fit in 32 bits; the
 * old record has then been freed).
 */
VLIBC_API MResult *VLIBCMResultExpand(MResult *pMResult, unsigned int needed);

/* Records a plugin error.  Returns 0, or -1 for a null record (logged). */
VLIBC_API int VLIBCMResultSetPluginError(MResult *pMResult);

/* Stores code for item idx.  Returns 0, or -1 with ERR_BAD_PARAMETERS: null
 * record, or idx not below nItems ("idx < pMResult->nItems"; logged). */
VLIBC_API int VLIBCMResultSetCoreError(MResult *pMResult, unsigned int idx, int code);

/* The first of the nItems codes, or null: no items (no error set), or a null
 * record (ERR_BAD_PARAMETERS; logged). */
VLIBC_API int *VLIBCMResultCoreErrorsGet(MResult *pMResult);

/* Stores item idx's code in *pRet.  Returns 0, or -1 with
 * ERR_BAD_PARAMETERS, checked in this order and logged: null record, idx not
 * below nItems, null pRet ("NULL != pRet"). */
VLIBC_API int VLIBCMResultGetCoreErrorByIndex(MResult *pMResult, unsigned int idx, int *pRet);

/* 1 when the record has items and every code is 0, else 0 (also for a null
 * record, with ERR_BAD_PARAMETERS; logged). */
VLIBC_API int VLIBCMResultCoreSuccess(MResult *pMResult);

/* 1 when no plugin error was reported, else 0 (also for a null record, with
 * ERR_BAD_PARAMETERS; logged). */
VLIBC_API int VLIBCMResultPluginSuccess(MResult *pMResult);

VLIBC_END_DECLS

#endif
