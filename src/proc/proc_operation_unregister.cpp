#include <vexocore/proc.h>

#include "internal/vlibc.hpp"
#include "proc/proc_registry_impl.hpp"

int VLIBCOperationUnregister(int iOpId) {
    int budget = 2000;
    vlibc::proc::RegistrySession s(&budget, false);
    const int i = vlibc::proc::own_entry(s, iOpId, VLIBC_SOURCE);
    if (i < 0)
        return i;
    s.remove(i);
    return 0;
}
