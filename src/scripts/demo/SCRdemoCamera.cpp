// The demo flow's camera line: what the game camera follows and where it
// stands and looks, read through the camera's own procedures; and the grid
// line of the cell the navigation blocker marks.

#include "scripts/demo/SCRdemo.h"

#include "ai/AIcompiled.h"
#include "ai/functions/AIFgrid.h"
#include "ai/functions/AIFobjposition.h"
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
    static uint32_t s_Zone = 0;
    static bool s_Changed = false;
    OBJ_tdst_GameObject* camera = LoadedObject(kDemoGameCameraKey);
    cam::CameraVars* c = camera ? cam::CameraOf(camera, "Demo camera") : nullptr;
    if (!c)
    {
        // Once when it goes missing, and on a run's first camera line.
        if (pass % kCameraLogPeriod == 0 && (!s_Missing || pass == kCameraLogPeriod))
            ERR_LogPrintf("Demo camera: no game camera %08X\n", kDemoGameCameraKey);
        s_Missing = true;
        s_Zone = 0;
        s_Changed = false;
        return;
    }
    s_Missing = false;
    // Every kCameraLogPeriod passes, and in the pass that shows the camera
    // out of the zone it had and the pass after it, when the new zone's
    // behaviour has placed it (its first zone, taken at start-up, logs
    // nothing more).
    const uint32_t zone = DemoZoneKey(AI2C_RefToObject(c->mo_CurrentZone));
    const bool changed = s_Zone != 0 && zone != s_Zone, after = s_Changed;
    s_Zone = zone;
    s_Changed = changed;
    if (pass % kCameraLogPeriod != 0 && !changed && !after) return;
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
                  AI_EvalFunc_VIEWGetFocale_C(0), zone, c->mf_TrajPos);
}

void scrdemo::LogGrid(uint32_t pass)
{
    static bool s_Logged = false;
    static int32_t s_Value = 0;
    OBJ_tdst_GameObject* blocker = LoadedObject(kDemoNavBlockerKey);
    if (!blocker || AI_EvalFunc_GRIDGetAllGridsCount_C() < 1) return;
    MATH_tdst_Vector at{};
    AI_EvalFunc_OBJGetPos_C(blocker, &at);
    if (!AI_EvalFunc_GRIDIsInside_C(blocker, &at)) return;
    const int32_t value = AI_EvalFunc_GRIDGetCellValue_C(blocker, &at);
    if (s_Logged && value == s_Value) return;
    s_Logged = true;
    s_Value = value;
    ERR_LogPrintf("Demo grid: frame %u value %d\n", pass, value);
}
