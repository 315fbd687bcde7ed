/* A shim for bench/measure_idle, preloaded into the game: it counts the
 * game loop's passes as the calls of SDL_PollEvent that find the event
 * queue empty (each pass drains the queue once) and keeps the count in a
 * shared file named by DUZE_LOOP_COUNTER, which the script reads. */
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

static volatile uint64_t* counter;

static void open_counter(void) {
    const char* path = getenv("DUZE_LOOP_COUNTER");
    if (!path) return;
    int fd = open(path, O_RDWR);
    if (fd < 0) return;
    void* p = mmap(NULL, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (p != MAP_FAILED) counter = (volatile uint64_t*)p;
}

int SDL_PollEvent(SDL_Event* event) {
    static int (*real)(SDL_Event*);
    if (!real) {
        real = (int (*)(SDL_Event*))dlsym(RTLD_NEXT, "SDL_PollEvent");
        open_counter();
    }
    int r = real(event);
    if (r == 0 && counter) __atomic_add_fetch(counter, 1, __ATOMIC_RELAXED);
    return r;
}
