/* See openmpt_stub.h. Built three times: complete, without
   openmpt_module_get_duration_seconds (STUB_NO_DURATION), and with event
   reports (STUB_COUNTING). */
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include "openmpt_stub.h"

#ifdef _WIN32
#define EXPORT __declspec(dllexport)
#else
#define EXPORT __attribute__((visibility("default")))
#endif

/* One record per loaded library, not per module: the latest open that carries a full record
   decides where later events go. Zeroed at load, so report stays silent until then. */
static StubOpenArgs g_events;

static void report(const char* event) {
    if (g_events.on_event) g_events.on_event(event, g_events.user);
}

EXPORT void* openmpt_module_create_from_memory2(const void* data, size_t size, void* logfunc,
                                                void* loguser, void* errfunc, void* erruser,
                                                int* error, const char** error_message,
                                                const void* ctls) {
    if (size < STUB_MAGIC_LEN || memcmp(data, STUB_MAGIC, STUB_MAGIC_LEN) != 0) return NULL;
    /* Shorter data still opens and leaves an earlier record in place. The copy goes through memcpy
       because the bytes after the magic may not be aligned for a struct. */
    if (size >= STUB_MAGIC_LEN + sizeof(StubOpenArgs)) {
        memcpy(&g_events, (const char*)data + STUB_MAGIC_LEN, sizeof g_events);
    }
    StubModule* m = (StubModule*)calloc(1, sizeof *m);
    if (!m) return NULL;
    /* Non-zero, so a count that was not set differs from one set to 0. */
    m->repeat_count = -100;
    m->log_set = logfunc != NULL;
    m->extras_all_null = !loguser && !errfunc && !erruser && !error && !error_message && !ctls;
    return m;
}

EXPORT void openmpt_module_destroy(void* mod) {
    /* The module is already freed when the callback runs, so the callback must not read it. */
    free(mod);
    report("destroy");
}

EXPORT size_t openmpt_module_read_interleaved_stereo(void* mod, int32_t rate, size_t count,
                                                     int16_t* out) {
    StubModule* m = (StubModule*)mod;
    m->last_rate = rate;
    for (size_t i = 0; i < count; ++i) {
        /* Left counts up and right mirrors it: frames 0 and 1 give 1, -1, 2, -2. The buffer needs
           2 * count samples. */
        out[2 * i] = (int16_t)(i + 1);
        out[2 * i + 1] = (int16_t)-(int16_t)(i + 1);
    }
    return count;
}

EXPORT int openmpt_module_set_repeat_count(void* mod, int32_t count) {
    ((StubModule*)mod)->repeat_count = count;
    return 1;
}

EXPORT double openmpt_module_set_position_order_row(void* mod, int32_t order, int32_t row) {
    StubModule* m = (StubModule*)mod;
    m->order = order;
    m->row = row;
    m->seeks++;
    return 0.0;
}

EXPORT int32_t openmpt_module_get_num_orders(void* mod) {
    (void)mod;
    return 1;
}

#ifndef STUB_NO_DURATION
EXPORT double openmpt_module_get_duration_seconds(void* mod) {
    (void)mod;
    return 1.0;
}
#endif

EXPORT int32_t openmpt_module_get_current_order(void* mod) {
    (void)mod;
    return 0;
}

#ifdef STUB_COUNTING
/* Also runs at normal process exit, so the callback and its user data must outlive the library. */
__attribute__((destructor)) static void on_unload(void) { report("unload"); }
#endif
