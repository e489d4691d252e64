// Recorded stand-ins of the camera models' procedures.

#include "scripts/pending/SCRpendingCamera.h"

#include "scripts/pending/SCRpending.h"

using namespace scr::pending;

// The conversion cuts the fraction, so a scripted 0.9 reads as 0; tests should script whole
// numbers.
int32_t ScriptedPath_fnb_IsPlaying(OBJ_tdst_GameObject* path)
{
    return int32_t(Record("ScriptedPath_fnb_IsPlaying", {Ref(path)}));
}

int32_t ScriptedPath_fnb_IsFinished(OBJ_tdst_GameObject* path)
{
    return int32_t(Record("ScriptedPath_fnb_IsFinished", {Ref(path)}));
}

int32_t ScriptedPath_fnb_CanStart(OBJ_tdst_GameObject* path)
{
    return int32_t(Record("ScriptedPath_fnb_CanStart", {Ref(path)}));
}

// Writes through out without a check, so the caller must pass a valid pointer; with nothing
// scripted it stores 0.
void ScriptedPath_fnf_GetFocale(OBJ_tdst_GameObject* path, float* out)
{
    *out = float(Record("ScriptedPath_fnf_GetFocale", {Ref(path)}));
}
