/*
 * Hands back the Unicode comparison's result unchanged, a failure value included.
 */
#include "list/list_impl.hpp"

int VLIBCSzListUTF8StrCasecmp(const char **a, const char **b) {
    return VLIBCUnicodeUTF8StrCaseCmp(*a, *b);
}
