/* A stand-in for the module-music library, built as small shared libraries
   for the binding's tests. A "module" is any byte string that starts with
   STUB_MAGIC; anything else fails to open. The bytes after the magic may
   carry a StubOpenArgs record. */
#ifndef OPENMPT_STUB_H
#define OPENMPT_STUB_H

#include <stdint.h>

#define STUB_MAGIC "STUBMOD!"
#define STUB_MAGIC_LEN 8

typedef void (*StubEventFn)(const char* event, void* user);

/* Follows the magic in the module bytes: where to report events. The
   counting library reports "destroy" for each destroyed module and "unload"
   when it is unloaded. */
typedef struct StubOpenArgs {
    StubEventFn on_event;
    void* user;
} StubOpenArgs;

/* What the stub records about one module; the test reads it through the
   module pointer. */
typedef struct StubModule {
    int32_t repeat_count;
    int32_t order;
    int32_t row;
    int32_t seeks;
    int32_t last_rate;
    int log_set;         /* a log function was given */
    int extras_all_null; /* every argument after the log function was null */
} StubModule;

#endif
