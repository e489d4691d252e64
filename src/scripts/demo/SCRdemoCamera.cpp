// The demo flow's camera line: what the game camera follows and where it
// stands and looks, read through the camera's own procedures.

#include "scripts/demo/SCRdemo.h"

#include "ai/AIcompiled.h"
#include "ai/functions/AIFview.h"
#include "scripts/camera/CAMcommon.h"
#include "scripts/camera/CAMprocs.h"
#include "sdk/ERRors/ERRlog.h"

namespace
{
/// The demo zone's key of the object, 0 for none, 0xFFFFFFFF for another.
uint32_t DemoZoneKey(OBJ_tdst_GameObject* zone)
{
    if (!zone) return 0;
    for (uint32_t key : scrdemo::kDemoZoneKeys)
        if (scrdemo::LoadedObject(key) == zone) return key;
    return 0xFFFFFFFFu;
}
}  // namespace

void scrdemo::LogCamera(uint32_t pass)
{
    static bool s_Missing = false;
    OBJ_tdst_GameObject* camera = LoadedObject(kDemoGameCameraKey);
    cam::CameraVars* c = camera ? cam::CameraOf(camera, "Demo camera") : nullptr;
    if (!c)
    {
        // Once when it goes missing, and on a run's first camera line.
        if (!s_Missing || pass == kCameraLogPeriod) ERR_LogPrintf("Demo camera: no game camera %08X\n", kDemoGameCameraKey);
        s_Missing = true;
        return;
    }
    s_Missing = false;
    MATH_tdst_Vector point{}, offset{};
    {
        // The procedures run on the camera's instance, as its own scripts do.
        AI2C_ScopedTarget scope(camera);
        Camera_fnv_GetActorPosition(camera, &point, c->mo_TrackedActor);
        Camera_fnv_GetTargetOffset(camera, &offset, &c->mv_DefaultTargetOffset);
    }
    point = {point.x + offset.x, point.y + offset.y, point.z + offset.z};
    const MATH_tdst_Vector at = cam::PosOf(camera), sight = cam::SightOf(camera);
    ERR_LogPrintf("Demo camera: frame %u point %.4f %.4f %.4f camera %.4f %.4f %.4f sight %.5f %.5f %.5f focale %.4f "
                  "zone %08X trajpos %.4f\n",
                  pass, point.x, point.y, point.z, at.x, at.y, at.z, sight.x, sight.y, sight.z,
                  AI_EvalFunc_VIEWGetFocale_C(0), DemoZoneKey(AI2C_RefToObject(c->mo_CurrentZone)), c->mf_TrajPos);
}
