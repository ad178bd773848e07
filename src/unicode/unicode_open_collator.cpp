#include <vexocore/unicode.h>

#include "internal/vlibc.hpp"

extern "C" {
// Never closed at exit: other code may still compare while the process
// winds down, and the kernel reclaims the memory anyway.
UCollator *pucollSysCollator = nullptr;
}

UCollator *VLIBCUnicodeIOpenCollator(void) {
    if (pucollSysCollator)
        return pucollSysCollator;
    const char *locale = nullptr;
    if (VLIBCUnicodeIGetLocale(0, &locale) == -1)
        return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    pucollSysCollator = ucol_open(locale, &status);
    if (!pucollSysCollator) {
        VLIBC_ERR(ERR_OPEN_FAILED);
        return nullptr;
    }
    return pucollSysCollator;
}

int VLIBCUnicodeOpenCollator(void) {
    return 1;
}

int VLIBCUnicodeCloseCollator(void) {
    return 1;
}

int VLIBCUnicodeReInitLocale(void) {
    iGotSysLocale = 0;
    if (pucollSysCollator) {
        ucol_close(pucollSysCollator);
        pucollSysCollator = nullptr;
    }
    return 1;
}
