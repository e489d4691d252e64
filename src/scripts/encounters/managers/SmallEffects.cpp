// Small placed-object models: a screen flash, frame counters, a bone
// attachment, an actor registration, a back-and-forth mover and a soldier
// watch. Their objects and start-up slots come from content.

#include "scripts/encounters/managers/SmallEffectsProcs.h"

#include <cmath>

#include "ai/AIcompiled.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFmaterial.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFsfx.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFview.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "scripts/encounters/managers/SmallEffectsVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"

namespace
{
// Runs six small, independent behaviours, each on the current object. The flash, the counters, the
// mover and the watch keep state in the object's variables and check that block before use; the
// bone attachment and the registration keep none, act once and clear their track. Objects, tracks
// and the soldier model are looked up by position in one shared key table. The mover is set up by
// a one-time track that registers a frame event, and that event then turns it around at each end.
constexpr int32_t kFlashEffect = 17, kFollowFlag = 0x20000, kBone = 20, kMoving = 1, kFrameEvent = 2;
constexpr uint32_t kDestroyKey = 0x33000b9du, kAttachmentKey = 0x057cc7ffu, kActorManagerKey = 0x080003b6u,
                   kMoverFrameKey = 0x0a00018fu;
// Positions matter: 0 is the flash's destroy track, 1 the object to attach, 2 the actor manager, 3
// the mover's frame track and 4 the soldier model.
auto g_Keys = enemy::Keys(enemy::KeyRef{'\'', kDestroyKey}, enemy::KeyRef{'(', kAttachmentKey},
                          enemy::KeyRef{'(', kActorManagerKey}, enemy::KeyRef{'\'', kMoverFrameKey},
                          enemy::KeyRef{'*', enemy::kVeshManModelKey});
enemy::LayoutCheck g_FlashCheck{"Screen_Flash", encounters::flash::kVarTable, encounters::flash::kBufferSize};
enemy::LayoutCheck g_CounterCheck{"Frame_Counters", encounters::counters::kVarTable,
                                  encounters::counters::kBufferSize};
enemy::LayoutCheck g_MoverCheck{"PingPong_Mover", encounters::pingpong::kVarTable,
                                encounters::pingpong::kBufferSize};
enemy::LayoutCheck g_WatchCheck{"Soldier_Watch", encounters::watch::kVarTable, encounters::watch::kBufferSize};

OBJ_tdst_GameObject* Self()
{
    return AI_gpst_CurrentGameObject;
}

// An absent instance skips the layout check but still yields a block, so each caller tests Valid()
// first.
template <typename VarsT>
VarsT SmallVars(enemy::LayoutCheck& check)
{
    if (AI_gpst_CurrentInstance) check.Check(AI_gpst_CurrentInstance);
    return VarsT(AI_gpst_CurrentInstance);
}

// Passing 0 for on switches the whole effect off, as the fade does once its pulse is over.
void FlashParam(int32_t param, float value, int32_t on = 1)
{
    AI_EvalFunc_SFXSetPostEffect_C(kFlashEffect, on, param, value);
}

/// The flash's layer value (layer 0 of sub-material 0).
void Layer(OBJ_tdst_GameObject* self, int32_t value)
{
    AI_EvalFunc_MATLayerSetMode_C(self, 0, 0, value);
}

/// The mover's speed along the current leg.
void LegSpeed(OBJ_tdst_GameObject* self, const encounters::pingpong::Vars& v)
{
    using namespace encounters::pingpong;
    // Scales the direction from A to B to length f_Speed. With A at the origin, B at (3, 4, 0) and
    // a speed of 10, the length is 5, k is 2 and the result is (6, 8, 0).
    MATH_tdst_Vector d = v.Get(v_PointB);
    const MATH_tdst_Vector a = v.Get(v_PointA);
    d = {d.x - a.x, d.y - a.y, d.z - a.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Coinciding points would divide by zero; they give a zero speed instead.
    const float k = length > 0.0f ? v.Get(f_Speed) / length : 0.0f;
    const MATH_tdst_Vector speed{d.x * k, d.y * k, d.z * k};
    AI_EvalFunc_DYNSetSpeed_C(self, &speed);
}
}  // namespace

// Prepares the flash with its layer at 0 and the screen effect centred on the object. Without the
// identity flag the track clears itself and leaves everything untouched.
int Screen_Flash_trk_Follow()
{
    using namespace encounters::flash;
    OBJ_tdst_GameObject* self = Self();
    if (!AI_EvalFunc_OBJTestIdentityFlags_C(self, kFollowFlag)) return AI_EvalFunc_AITrackCurClear_C();
    Vars v = SmallVars<Vars>(g_FlashCheck);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    Layer(self, 0);
    const MATH_tdst_Vector two{2.0f, 2.0f, 2.0f};
    OBJ_SetScale(self, &two);
    MATH_tdst_Vector at{}, screen{v.Get(af_ScreenPos, 0), v.Get(af_ScreenPos, 1), v.Get(af_ScreenPos, 2)};
    AI_EvalFunc_OBJGetPos_C(self, &at);
    AI_EvalFunc_VIEWPointToScreen_C(0, &at, &screen);
    v.Set(af_ScreenPos, 0, screen.x);
    v.Set(af_ScreenPos, 1, screen.y);
    v.Set(af_ScreenPos, 2, screen.z);
    // Pairs of parameter number and value. Positions are taken relative to mid-screen, so a screen
    // x of 0.75 is sent as 0.25. Parameter 5 starts at 0, ready for the fade to move it.
    const float params[][2] = {{0, 10.0f},  {1, 0.0f},  {2, 0.0f}, {3, screen.x - 0.5f}, {4, screen.y - 0.5f},
                               {5, 0.0f},   {6, 0.3f},  {7, 1.0f}, {9, 255.0f}};
    for (const auto& p : params) FlashParam(int32_t(p[0]), p[1]);
    return AI_Cl_CompiledDone;
}

// Plays the flash from the stored time, which advances by the frame time after drawing. The screen
// pulse and the layer value run on separate schedules: the pulse is over at 0.15, while the layer
// peaks at 0.3 and is gone at 0.5.
int Screen_Flash_trk_Fade()
{
    using namespace encounters::flash;
    OBJ_tdst_GameObject* self = Self();
    Vars v = SmallVars<Vars>(g_FlashCheck);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    const float t = v.Get(f_FlashTime);
    // Parameter 5 drops to -0.5 at 0.1 and is back at 0 by 0.15: both 0.05 and 0.125 give -0.25.
    if (t < 0.1f) FlashParam(5, -0.5f * t / 0.1f);
    else if (t < 0.15f) FlashParam(5, -0.5f * (1.0f - (t - 0.1f) / 0.05f));
    else FlashParam(0, 0.0f, 0);
    // Rises to 255 over 0.3, then falls to 0 over the next 0.2. The cast drops the fraction, so
    // 127.5 at t = 0.15 becomes 127.
    Layer(self, int32_t(t < 0.3f ? 255.0f * t / 0.3f : 255.0f - 255.0f * (t - 0.3f) / 0.2f));
    const float next = t + AI_EvalFunc_TIMEGetFrameTime_C();
    v.Set(f_FlashTime, next);
    if (next > 0.5f)
    {
        // Destruction is left to the next track, so the layer is zeroed here to keep a last faint
        // value from lingering.
        Layer(self, 0);
        AI_EvalFunc_AITrackCurChange_C(g_Keys.Function(0));
    }
    return AI_Cl_CompiledDone;
}

int Screen_Flash_trk_Destroy()
{
    // The result of the destroy call is passed on as the track's own.
    return AI_EvalFunc_OBJ_Destroy_C(Self());
}

int Frame_Counters_trk_Count()
{
    using namespace encounters::counters;
    Vars v = SmallVars<Vars>(g_CounterCheck);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    // Adds one to each counter per run; nothing here resets or limits them.
    for (int32_t i = 0; i < kCounters; ++i) v.Set(ai_Counters, i, v.Get(ai_Counters, i) + 1);
    return AI_Cl_CompiledDone;
}

// Duplicates the keyed object at the bone, gives the copy the bone's orientation and then makes it
// the bone's child. The track clears itself whatever happens, so a missing bone or source is not
// tried again; only the missing source is reported.
int Bone_Attachment_trk_Attach()
{
    OBJ_tdst_GameObject* self = Self();
    if (OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIGetBoneObject_C(self, kBone))
    {
        OBJ_tdst_GameObject* source = g_Keys.Object(1);
        MATH_tdst_Vector at{}, up{}, sight{};
        AI_EvalFunc_OBJGetPos_C(bone, &at);
        AI_EvalFunc_OBJGetUp_C(bone, &up);
        AI_EvalFunc_OBJGetSight_C(bone, &sight);
        if (!source) enemy::ReportMissing("Bone_Attachment_trk_Attach", kAttachmentKey);
        else if (OBJ_tdst_GameObject* copy = AI_EvalFunc_OBJDuplicate_C(source, &at, self))
        {
            AI_EvalFunc_OBJSetUp_C(copy, &up);
            AI_EvalFunc_OBJSetSight_C(copy, &sight);
            AI_EvalFunc_OBJAttachToFather_C(copy, bone);
        }
    }
    return AI_EvalFunc_AITrackCurClear_C();
}

int Actor_Registration_trk_Register()
{
    // The track is cleared even when the manager is missing, so registration is attempted once and
    // a failure is only reported.
    if (OBJ_tdst_GameObject* manager = g_Keys.Object(2)) Actor_Manager_fnv_AddActor(manager, 1, Self());
    else enemy::ReportMissing("Actor_Registration_trk_Register", kActorManagerKey);
    return AI_EvalFunc_AITrackCurClear_C();
}

// Sets up the first leg from the object's present place along its sight, then leaves the motion to
// the registered frame event, since this track clears itself. With an invalid block no event is
// registered and the object is not set moving.
int PingPong_Mover_trk_Start()
{
    using namespace encounters::pingpong;
    OBJ_tdst_GameObject* self = Self();
    Vars v = SmallVars<Vars>(g_MoverCheck);
    if (!v.Valid()) return AI_EvalFunc_AITrackCurClear_C();
    AI_EvalFunc_OBJSetDesignFlags_C(self, kMoving, 0);
    MATH_tdst_Vector a{}, sight{};
    AI_EvalFunc_OBJGetPos_C(self, &a);
    AI_EvalFunc_OBJGetSight_C(self, &sight);
    const float d = v.Get(f_Distance);
    v.Set(v_PointA, a);
    // B lies f_Distance times the sight away: from (1, 0, 0) with distance 5 and sight (0, 1, 0)
    // it is (1, 5, 0). Both points must be stored before LegSpeed, which reads them back.
    v.Set(v_PointB, MATH_tdst_Vector{a.x + d * sight.x, a.y + d * sight.y, a.z + d * sight.z});
    LegSpeed(self, v);
    AI_EvalFunc_AIRegisterEvent_C(self, self, kFrameEvent, g_Keys.Function(3));
    return AI_EvalFunc_AITrackCurClear_C();
}

// Turns the mover around once it is farther than f_Distance from the start of the leg. With A at
// 0, B at 10 and the object at 10.2, the points swap and the new distance is 0.2, so the next
// frame does not swap them back.
int PingPong_Mover_trk_OnFrame()
{
    using namespace encounters::pingpong;
    OBJ_tdst_GameObject* self = Self();
    Vars v = SmallVars<Vars>(g_MoverCheck);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    MATH_tdst_Vector at{};
    AI_EvalFunc_OBJGetPos_C(self, &at);
    const MATH_tdst_Vector a = v.Get(v_PointA);
    const float dx = at.x - a.x, dy = at.y - a.y, dz = at.z - a.z;
    if (std::sqrt(dx * dx + dy * dy + dz * dz) > v.Get(f_Distance))
    {
        // The old A survives in the local copy, so overwriting the variable first loses nothing.
        // The speed is set after the swap because it follows the new A to B.
        v.Set(v_PointA, v.Get(v_PointB));
        v.Set(v_PointB, a);
        LegSpeed(self, v);
    }
    return AI_Cl_CompiledDone;
}

int Soldier_Watch_trk_Clear()
{
    using namespace encounters::watch;
    Vars v = SmallVars<Vars>(g_WatchCheck);
    // A zero handle stands for nobody watched, and the check then does nothing.
    if (v.Valid()) v.Set(o_Watched, 0u);
    return AI_Cl_CompiledDone;
}

int Soldier_Watch_trk_Check()
{
    using namespace encounters::watch;
    // Reports only when the watched object has the soldier model; another model or an empty handle
    // passes silently.
    Vars v = SmallVars<Vars>(g_WatchCheck);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    // The check only traces: nothing of the soldier changes.
    if (OBJ_tdst_GameObject* watched = v.Object(o_Watched))
        if (enemy::HasModel(watched, g_Keys.Model(4))) enemy::Report("Soldier_Watch_trk_Check", "soldier watched", watched);
    return AI_Cl_CompiledDone;
}
