// Pulse_Zone: an object that feeds the pulse manager a level while the hero
// stands within 3 m of it, as a swinging sine (mode 1) or by distance
// (mode 2), between its start and stop messages.

#include <algorithm>
#include <cmath>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "scripts/levels/LVLpulse.h"

using lvl::PulseZoneVars;

namespace
{
// Turns the hero's distance from the object into levels for the pulse manager. Init enables
// messages and fills in default levels; Start puts Listen on track 0 and, if the zone starts on,
// Update on track 2. From then on Listen switches track 2 on and off as messages arrive, and
// Update measures the distance and passes on what it computes. The four share the instance's
// PulseZoneVars, while the resolved functions and the manager sit in g_ZoneRefs, which must be
// refreshed before it is read.
constexpr uint32_t kListenKey = 0x32003649u, kUpdateKey = 0x32003653u;
// Decides whether the zone acts at all; a distance of exactly 3 already counts as outside. It is
// separate from f_Radius, which only scales the level.
constexpr float kReach = 3.0f;

// Object and function values looked up from content keys, all 0 until the first Refresh.
struct ZoneRefs
{
    AI2C_KeyCache cache;
    uint32_t manager = 0, listen = 0, update = 0;
    void Refresh()
    {
        // The three lookups are repeated only when the cache asks for it, so calling Refresh at
        // the top of every run stays cheap.
        if (!cache.Refresh()) return;
        manager = AI_ResolveKey('(', lvl::kPulseManagerKey);
        listen = AI_ResolveKey('\'', kListenKey);
        update = AI_ResolveKey('\'', kUpdateKey);
    }
};
// One copy serves every zone, since the keys are constants and nothing in it depends on the
// instance.
ZoneRefs g_ZoneRefs;

PulseZoneVars* ZoneVars()
{
    return AI_VariablesAs<PulseZoneVars>(AI_gpst_CurrentInstance);
}

/// A filter word: the id in the low 16 bits and, when the high 16 bits are
/// not 0, the value the message's third value must have.
bool ZoneMatches(const AI_tdst_Message& m, uint32_t word)
{
    // The shift is unsigned: 0x00050012 asks for id 0x12 with value 5, 0x00000012 takes id 0x12
    // with any value, and 0xFFFF0012 asks for 65535, not -1.
    const int32_t value = int32_t(word >> 16);
    return m.l_Id == int32_t(word & 0xFFFFu) && (value == 0 || m.l_Int1 == value);
}

// Also false when the update key gives no function. It reads g_ZoneRefs without refreshing it, so
// the caller must have done that.
bool UpdateRuns()
{
    AI_tdst_Function* update = AI_ValueToFunction(g_ZoneRefs.update);
    return update && AI_EvalFunc_AITrackIs_C(2, update);
}

MATH_tdst_Vector ZonePos(OBJ_tdst_GameObject* o)
{
    MATH_tdst_Vector p{0, 0, 0};
    AI_EvalFunc_OBJGetPos_C(o, &p);
    return p;
}

/// The part of the radius the distance covers; a zone without a radius is
/// at its edge everywhere.
float ZoneReach(const PulseZoneVars& v, float distance)
{
    // Gives 0 at the centre and 1 from the radius outwards: with radius 3, distance 1.5 gives 0.5
    // and distance 5 gives 1. Testing the radius first also keeps a zero out of the division.
    return v.f_Radius > 0.0f ? std::min(distance, v.f_Radius) / v.f_Radius : 1.0f;
}
}  // namespace

int Pulse_Zone_Listen()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    PulseZoneVars* v = ZoneVars();
    if (!self || !v) return AI_Cl_CompiledDone;
    g_ZoneRefs.Refresh();
    // Empties the whole queue in one run; messages that match neither word are taken out and
    // dropped.
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        // Asking UpdateRuns keeps a repeated start from restarting the track. It also makes a zone
        // whose start and stop words are equal work as a toggle: the message starts an idle zone
        // and, when Update runs, falls through to the stop test.
        if (ZoneMatches(m, v->ul_StartMessage) && !UpdateRuns())
        {
            if (AI_tdst_Function* update = AI_ValueToFunction(g_ZoneRefs.update)) AI_EvalFunc_AITrackChange_C(2, update);
        }
        else if (ZoneMatches(m, v->ul_StopMessage) && UpdateRuns())
            AI_EvalFunc_AITrackClear_C(2);
    }
    return AI_Cl_CompiledDone;
}

int Pulse_Zone_Init()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    PulseZoneVars* v = ZoneVars();
    if (!self || !v) return AI_Cl_CompiledDone;
    AI_EvalFunc_MSGEnable_C(self);
    // With these defaults the level rises from 32 at the centre to 64 at the edge in mode 2. The
    // mode and the output choice are not set here.
    v->i_CentreLevel = 32;
    v->i_EdgeLevel = 64;
    v->f_Radius = 3.0f;
    return AI_Cl_CompiledDone;
}

int Pulse_Zone_Start()
{
    if (!ZoneVars()) return AI_Cl_CompiledDone;
    g_ZoneRefs.Refresh();
    // A zone that does not start on leaves track 2 alone until Listen sees the start message.
    if (ZoneVars()->b_StartOn)
        if (AI_tdst_Function* update = AI_ValueToFunction(g_ZoneRefs.update)) AI_EvalFunc_AITrackChange_C(2, update);
    // Installed in both cases, because a zone that is already on still needs Listen for its stop
    // message.
    if (AI_tdst_Function* listen = AI_ValueToFunction(g_ZoneRefs.listen)) AI_EvalFunc_AITrackChange_C(0, listen);
    return AI_Cl_CompiledDone;
}

int Pulse_Zone_Update()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    PulseZoneVars* v = ZoneVars();
    OBJ_tdst_GameObject* hero = AI_gpst_MainActors[0];
    if (!self || !v || !hero) return AI_Cl_CompiledDone;
    g_ZoneRefs.Refresh();
    const MATH_tdst_Vector at = ZonePos(self), h = ZonePos(hero);
    const float dx = h.x - at.x, dy = h.y - at.y, dz = h.z - at.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Outside the reach the phase is held at the start of the sine, so each visit begins its swing
    // from there. The last switch and level are left as they were.
    if (distance >= kReach)
        v->f_Phase = 0.0f;
    else
    {
        // Output 0 sends the switch, 1 the level, 2 both; any other value sends neither.
        const bool switches = v->i_ZoneOutput == 0 || v->i_ZoneOutput == 2;
        const bool levels = v->i_ZoneOutput == 1 || v->i_ZoneOutput == 2;
        float swing = 0.0f, level = 0.0f;
        const int32_t mode = v->i_ZoneMode;
        if (mode == 1)
        {
            swing = switches ? 1.0f : 0.0f;
            if (levels)
            {
                // Sorting the two levels keeps hi - lo from going negative when the centre level
                // is the larger one.
                const int32_t lo = std::min(v->i_CentreLevel, v->i_EdgeLevel);
                const int32_t hi = std::max(v->i_CentreLevel, v->i_EdgeLevel);
                level = float(lo) + std::trunc(std::fabs(std::sin(v->f_Phase) * (v->f_Radius - ZoneReach(*v, distance)) *
                                                         float(hi - lo)));
            }
        }
        else if (mode == 2)
        {
            // A hero who has not moved gets the previous results again, read from the whole-number
            // copies saved at the end of the last run inside the reach.
            if (AI2C_VectorsEqual(&h, &v->v_LastHeroPos))
            {
                swing = float(v->i_LastSwitch);
                level = float(v->i_LastLevel);
            }
            else
            {
                swing = switches ? 1.0f : 0.0f;
                // A straight blend from centre to edge: with levels 32 and 64, radius 3 and
                // distance 0.75 the reach is 0.25 and the level 40. A centre level above the edge
                // level simply makes it fall with distance.
                if (levels)
                    level = float(v->i_CentreLevel) +
                            float(v->i_EdgeLevel - v->i_CentreLevel) * ZoneReach(*v, distance);
                v->v_LastHeroPos = h;
            }
        }
        // Any other mode sends nothing, and zeros are saved below.
        if (mode == 1 || mode == 2)
        {
            OBJ_tdst_GameObject* manager = AI2C_RefToObject(g_ZoneRefs.manager);
            // The switch goes out with second argument 0 and the level with 1; a value of 0 is not
            // sent.
            if (swing != 0.0f) Pulse_Manager_fnv_AddLevel(manager, 0, mode, swing, 0);
            if (level != 0.0f) Pulse_Manager_fnv_AddLevel(manager, 1, mode, level, v->i_EdgeLevel);
        }
        // Saved for mode 2, which reads them back on the next run if the hero stands still.
        v->i_LastSwitch = AI_FloatToInt(swing);
        v->i_LastLevel = AI_FloatToInt(level);
    }
    // Scaling by the frame time keeps the swing's pace independent of the frame rate. The step is
    // added inside and outside the reach alike, so the first run after entering sees the phase one
    // step past 0.
    v->f_Phase += 5.0f * AI_EvalFunc_TIMEGetFrameTime_C();
    return AI_Cl_CompiledDone;
}
