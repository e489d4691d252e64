// Recorded stand-ins of the camera models' procedures.

#include "scripts/pending/SCRpendingCamera.h"

#include "scripts/pending/SCRpending.h"

using namespace scr::pending;

void Camera_fnv_SetFocusFlag(OBJ_tdst_GameObject* camera, int32_t on)
{
    Record("Camera_fnv_SetFocusFlag", {Ref(camera), double(on)});
}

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

void Camera_fnb_StepTransition(OBJ_tdst_GameObject* camera, int32_t* out, float speed)
{
    *out = int32_t(Record("Camera_fnb_StepTransition", {Ref(camera), double(speed)}));
}
