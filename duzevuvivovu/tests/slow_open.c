/* A preloaded library for the end-to-end tests that makes the program's
   start-up slow on purpose: every open of a file whose path ends with
   $DUZE_SLOW_OPEN_SUFFIX first waits $DUZE_SLOW_OPEN_MS milliseconds. The
   program itself knows nothing of it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static void wait_if_named(const char* path) {
    const char* suffix = getenv("DUZE_SLOW_OPEN_SUFFIX");
    const char* ms = getenv("DUZE_SLOW_OPEN_MS");
    if (!path || !suffix || !*suffix || !ms) return;
    size_t n = strlen(path), k = strlen(suffix);
    if (n < k || strcmp(path + n - k, suffix) != 0) return;
    long wait = strtol(ms, NULL, 10);
    struct timespec left = {wait / 1000, (wait % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

typedef int (*OpenFn)(const char*, int, ...);

static int forward(const char* name, const char* path, int flags, va_list args) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) mode = (mode_t)va_arg(args, int);
    wait_if_named(path);
    OpenFn real = (OpenFn)dlsym(RTLD_NEXT, name);
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    return real(path, flags, mode);
}

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    int fd = forward("open", path, flags, args);
    va_end(args);
    return fd;
}

int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    int fd = forward("open64", path, flags, args);
    va_end(args);
    return fd;
}
