/*
 * Writes the interactive models' trace lines to the engine log behind one switch that starts off.
 * Both writers test the switch before they format anything, so a call costs little while the trace
 * is off.
 */
#include "scripts/objects/IOtrace.h"

#include "ai/AIhandles.h"
#include "ai/AIstruct.h"
#include "sdk/ERRors/ERRlog.h"

namespace
{
bool g_On = false;

uint32_t KeyOf(OBJ_tdst_GameObject* object)
{
    return object ? AI_ObjectToValue(object) : 0u;
}
}  // namespace

namespace objects
{
void IO_SetTrace(bool on)
{
    g_On = on;
}

bool IO_TraceOn()
{
    return g_On;
}

void IO_TraceWord(OBJ_tdst_GameObject* object, const char* model, const char* word, double before, double after)
{
    // The comparison is exact, so even a tiny change of a float is logged. A NaN differs from
    // itself and would be logged on each call.
    if (!g_On || before == after) return;
    ERR_LogPrintf("io %08x %s %s %g -> %g\n", KeyOf(object), model, word, before, after);
}

void IO_TraceSend(OBJ_tdst_GameObject* object, const char* model, const AI_tdst_Message& message,
                  OBJ_tdst_GameObject* receiver)
{
    if (!g_On) return;
    // The casts give the variadic call the exact types that %u and %d expect.
    ERR_LogPrintf("io %08x %s sends %u/%u to %08x value4 %d\n", KeyOf(object), model, uint32_t(message.l_Id),
                  uint32_t(message.l_Int1), KeyOf(receiver), int(message.l_Int2));
}
}  // namespace objects
