// VLIBCSetPHPConf in a process of its own, for tests that run it under a
// tracer: "php_conf_writer 0|1"; exits 0 on success, 1 on failure.
#include <vexocore/conf.h>

#include <cstdlib>

int main(int argc, char **argv) {
    if (argc != 2)
        return 2;
    return VLIBCSetPHPConf(std::atoi(argv[1])) == 0 ? 0 : 1;
}
