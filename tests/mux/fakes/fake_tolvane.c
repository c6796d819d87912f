/* A stand-in multiplexer component: its context tells which copy was loaded (FAKE_ID) and what
 * option value the configuration carried; encoding pulls nothing and writes nothing. */
#include <stddef.h>
#include <stdint.h>

#include "tolvane.h"

static _tagMuxContext g_context;

MUX_API _tagMuxContext* MUX_CALL mux_initialize(_tagMuxConfig* config)
{
    g_context.reserved8 = (void*)(intptr_t)FAKE_ID;
    g_context.reserved12 = (void*)(intptr_t)(config->option ? config->option->value : 0);
    return &g_context;
}

MUX_API int MUX_CALL mux_encode(_tagMuxContext* context) { return context == &g_context ? 0 : 1; }

#ifndef FAKE_WITHOUT_DEINITIALIZE
MUX_API int MUX_CALL mux_deinitialize(_tagMuxContext* context) { return context == &g_context ? 0 : 1; }
#endif
