/* A program built against an installed libvexocore: prints the name of a code. */
#include <vexocore/error.h>

#include <stdio.h>

int main(void) {
    VLIBCErrSetEx(ERR_KEY_NOT_FOUND, "consumer", 1);
    printf("%s %d\n", rgszErrMsg[VLIBCErrGet() >> 8], errNum);
    return 0;
}
