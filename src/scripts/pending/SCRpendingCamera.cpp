// Recorded stand-ins of the camera models' procedures.

#include "scripts/pending/SCRpendingCamera.h"

#include "scripts/pending/SCRpending.h"

using namespace scr::pending;

void Camera_fnv_SetFocusFlag(OBJ_tdst_GameObject* camera, int32_t on)
{
    Record("Camera_fnv_SetFocusFlag", {Ref(camera), double(on)});
}
