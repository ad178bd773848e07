// ucol_open for the tests that link ICU themselves; kept apart so that the
// other tests need no ICU.
#include "support/fault.hpp"

#include <dlfcn.h>
#include <unicode/ucol.h>

// ICU renames its entry points by version (ucol_open_72): the macro gives
// the name the library links against.
#define VEXO_STR2(x) #x
#define VEXO_STR(x) VEXO_STR2(x)

extern "C" UCollator *ucol_open(const char *locale, UErrorCode *status) {
    using Open = UCollator *(*)(const char *, UErrorCode *);
    static Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, VEXO_STR(ucol_open)));
    if (vexotest::detail::fail_now(vexotest::Call::UcolOpen)) {
        *status = U_MISSING_RESOURCE_ERROR;
        return nullptr;
    }
    return real(locale, status);
}
