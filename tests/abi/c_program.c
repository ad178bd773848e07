/*
 * A C99 program using the library the way the appliance's C callers do: the
 * error state, the exported name table and the error log.  Exit 0 when all
 * checks hold; otherwise each failed check is printed and the status is 1.
 */
#define _POSIX_C_SOURCE 200809L

#include <vexocore/error.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int failures;

/* Counts a failure and carries on, so code that depends on a checked value must test it again
   itself. The do/while wrapper makes the macro a single statement, usable in an unbraced if. */
#define CHECK(cond)                                                                                \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);               \
            ++failures;                                                                            \
        }                                                                                          \
    } while (0)

static void check_error_state(void) {
    static const char file[] = "c_program";

    VLIBCErrSetEx(ERR_LOCK_FAILED, file, 42);
    CHECK(VLIBCErrGet() == 0x0400);
    CHECK(vexoerrno == 0x0400);
    /* Compares pointers, not text: the error state has to hand back the very pointer it was given. */
    CHECK(VLIBCErrorGetFile() == file);
    CHECK(VLIBCErrorGetLine() == 42);

    VLIBCErrSet(ERR_FILE_NOT_FOUND);
    CHECK(VLIBCErrGet() == 0x0700);
    /* The plain setter must also clear the file and line left by the VLIBCErrSetEx call above. */
    CHECK(VLIBCErrorGetFile() == NULL);
    CHECK(VLIBCErrorGetLine() == 0);
    CHECK(VLIBCErrGetErrno() == 0);
    CHECK(strcmp(VLIBCErrName(ERR_FORK_FAILED), "ERR_FORK_FAILED") == 0);
    /* A code with a nonzero low byte has no name, although 0x0400 beside it does. */
    CHECK(VLIBCErrName(0x0401) == NULL);
}

static void check_name_table(void) {
    CHECK(errNum == 145);
    CHECK(strcmp(rgszErrMsg[0], "ERR_SUCCESS") == 0);
    /* The table is indexed by the code's high byte: 0x0400 >> 8 is 4. With 145 entries the last
       index is 144. */
    CHECK(strcmp(rgszErrMsg[ERR_LOCK_FAILED >> 8], "ERR_LOCK_FAILED") == 0);
    CHECK(strcmp(rgszErrMsg[144], "ERR_YP_BIND") == 0);
    CHECK(strcmp(rgszErrMsg[0x2F], "") == 0); /* between two named codes */
}

static void check_error_log(void) {
    const char *base = getenv("TMPDIR");
    char path[4096];
    /* An empty TMPDIR counts as unset. mkstemp replaces the X's in place, so path then holds the
       real name. */
    snprintf(path, sizeof path, "%s/vexo_c_program.XXXXXX", base && *base ? base : "/tmp");
    int fd = mkstemp(path);
    CHECK(fd >= 0);
    if (fd < 0)
        return;
    /* Only the name is needed from here on, as the log is given a path. */
    close(fd);

    CHECK(VLIBCErrLogSet(path, "first") == 0);
    /* The second call must append on a new line, not overwrite the first. */
    CHECK(VLIBCErrLogSet(path, "second line") == 0);
    char text[64] = {0};
    FILE *f = fopen(path, "r");
    CHECK(f != NULL);
    if (f) {
        /* Reading one byte less than the zeroed buffer holds keeps text terminated for strcmp. The
           expected content is 6 + 12 = 18 bytes. */
        size_t n = fread(text, 1, sizeof text - 1, f);
        CHECK(n == strlen("first\nsecond line\n"));
        fclose(f);
    }
    CHECK(strcmp(text, "first\nsecond line\n") == 0);

    /* Clears the state so that the code checked next can only come from the failing call. */
    VLIBCErrSet(ERR_SUCCESS);
    CHECK(VLIBCErrLogSet(NULL, "text") == -1);
    CHECK(VLIBCErrGet() == ERR_BAD_PARAMETERS);
    CHECK(VLIBCErrorGetFile() != NULL && strcmp(VLIBCErrorGetFile(), "error_log_set") == 0);
    CHECK(VLIBCErrorGetLine() > 0);
    CHECK(VLIBCErrLogSet("/nonexistent-dir/log", "text") == -1);
    CHECK(VLIBCErrGet() == ERR_OPEN_FAILED);
    unlink(path);
}

int main(void) {
    check_error_state();
    check_name_table();
    check_error_log();
    if (failures)
        fprintf(stderr, "%d check(s) failed\n", failures);
    /* The count itself is not returned: an exit status keeps only 8 bits, so 256 failures would
       look like success. */
    return failures ? 1 : 0;
}
