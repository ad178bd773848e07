/*
 * Releases a list with a single free, since header, slots and strings share one block.
 */
#include "list/list_impl.hpp"

#include <cstdlib>

void VLIBCSzListFree(SzList *list) {
    std::free(list);
}
