/*
 * Takes pointers to strings, so slot elements can be passed to it directly.
 */
#include "list/list_impl.hpp"

#include <cstring>

int VLIBCSzListStrcmp(const char **a, const char **b) {
    return std::strcmp(*a, *b);
}
