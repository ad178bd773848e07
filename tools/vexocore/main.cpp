#include "command.hpp"
#include "locks.hpp"

int main(int argc, char **argv) {
    // Before any command: a lock that the calling "vexocore lock" holds is
    // this process's too, for the tool and for the library it calls.
    vexocli::adopt_inherited_locks();
    return vexocli::dispatch(argc, argv);
}
