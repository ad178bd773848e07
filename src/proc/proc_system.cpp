/*
 * Runs a command through std::system and returns its status; a null command gives 0 without the
 * call.
 */
#include <vexocore/proc.h>

#include <cstdlib>

int VLIBCSystem(const char *szCommand) {
    return szCommand ? std::system(szCommand) : 0;
}
