// The carrier mechanism (see LVLcarrier.h). The message loop runs on track
// 0, the sequence on track 2; the carriers run side by side and only
// carrier 3's end ends the sequence.

#include "scripts/levels/LVLcarrier.h"

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFevents.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFmaterial.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFsfx.h"
#include "ai/functions/AIFtime.h"
#include "scripts/enemies/EnemyCommon.h"

namespace
{
using lvl::CarrierVars;
using V = MATH_tdst_Vector;
constexpr const char* kModel = "Carrier_Mechanism";
constexpr const char* kNoOwnerKey =
    "The Owner's Key is not set. The object will not be where it is currently, but will be replace to it's "
    "original position";
constexpr int32_t kRequest = 2, kActivate = 206, kBroadcast = 7, kSave = 1;
constexpr int32_t kMessagesTrack = 0, kSequenceTrack = 2, kLastCarrier = 3;
constexpr int32_t kLayerMaterial = 15, kLayer = 1;
constexpr float kBeamDelay = 2.0f, kArm = 7.0f, kDrop = -15.0f, kMast = 10.0f;
// The line effect's parameters.
constexpr int32_t kBeamType = 1, kBeamFrom = 1200, kBeamTo = 1201, kBeamWidth = 1000, kBeamFade = 1001,
                  kBeamColour = 1100;
constexpr float kBeamFadeValue = 2.0f;
constexpr int32_t kBeamColourValue = 0x4c9b8474;

// Keeps resolved references so that keys are looked up again only when the cache reports a change.
// The references start at 0, so call Refresh before reading any of them, as each user here does.
struct CarrierRefs
{
    AI2C_KeyCache cache;
    uint32_t messages = 0, sequence = 0, material = 0;
    void Refresh()
    {
        if (!cache.Refresh()) return;
        messages = AI_ResolveKey('\'', lvl::kCarrierMessagesKey);
        sequence = AI_ResolveKey('\'', lvl::kCarrierSequenceKey);
        material = AI_ResolveKey('(', lvl::kCarrierBeamMaterialObject);
    }
};
CarrierRefs g_CarrierRefs;

CarrierVars* VarsOf(OBJ_tdst_GameObject* object)
{
    return AI_VariablesAs<CarrierVars>(object);
}

// A reference of 0 means no object and gives null, which callers must test for.
OBJ_tdst_GameObject* Named(uint32_t ref)
{
    return ref ? AI2C_RefToObject(ref) : nullptr;
}

// The table is stored row by row, one row per carrier, so carrier 1 starts at index
// kCarrierColumns. Neither index is checked here; callers must keep both in range.
OBJ_tdst_GameObject* Cell(const CarrierVars& v, int32_t carrier, int32_t column)
{
    return Named(v.ao_Carriers[column + lvl::kCarrierColumns * carrier]);
}

// If the reference gives no function, the track is left as it is.
void ToTrack(int32_t slot, uint32_t functionRef)
{
    if (AI_tdst_Function* f = AI_ValueToFunction(functionRef)) AI_EvalFunc_AITrackChange_C(slot, f);
}

// The factor k scales b before the sum, so -1 gives the point on the opposite side of a.
V Plus(const V& a, const V& b, float k = 1.0f)
{
    return {a.x + k * b.x, a.y + k * b.y, a.z + k * b.z};
}
}  // namespace

// A key of -1 means that none is set: this is reported and nothing is loaded. Otherwise the load
// runs with the mechanism as the scoped target.
void Carrier_Mechanism_fnv_CheckOwnerKey(OBJ_tdst_GameObject* mechanism)
{
    const CarrierVars* v = VarsOf(mechanism);
    if (!v) return;
    if (v->k_OwnerKey == -1)
    {
        enemy::Report(kModel, kNoOwnerKey, mechanism);
        return;
    }
    AI2C_ScopedTarget scope(mechanism);
    AI_EvalFunc_FACTLoadKey_C(v->k_OwnerKey);
}

// Stores the new effect's id in out, then uses that id for every setting that follows. The ends
// are passed on as given, and ShowBeams works them out in world space.
void Carrier_Mechanism_fnv_CreateBeam(OBJ_tdst_GameObject* mechanism, const V* from, const V* to, float width,
                                      int32_t* out)
{
    *out = AI_EvalFunc_SFXCreateOnObjectUpper_C(mechanism, kBeamType);
    const int32_t id = *out;
    AI_EvalFunc_SFXSetFlag_C(mechanism, id, 0, 1);
    AI_EvalFunc_SFXSetFlag_C(mechanism, id, 2, 1);
    AI_EvalFunc_SFXSetVector_C(mechanism, id, kBeamFrom, from);
    AI_EvalFunc_SFXSetVector_C(mechanism, id, kBeamTo, to);
    AI_EvalFunc_SFXSetFloat_C(mechanism, id, kBeamWidth, width);
    AI_EvalFunc_SFXSetFloat_C(mechanism, id, kBeamFade, kBeamFadeValue);
    AI_EvalFunc_SFXSetInt_C(mechanism, id, kBeamColour, kBeamColourValue);
    g_CarrierRefs.Refresh();
    // A missing material object only skips the graphic; the effect and its other settings remain.
    if (OBJ_tdst_GameObject* material = Named(g_CarrierRefs.material))
        AI_EvalFunc_SFXSetGraphic_C(mechanism, id, material, 0);
}

// Does its work once. Until kBeamDelay has passed since f_BeamTime it returns without changing
// anything, so it can be called on every pass of the sequence. The shown flag is then set before
// the effects are made, and later calls stop at the first test.
void Carrier_Mechanism_fnv_ShowBeams(OBJ_tdst_GameObject* mechanism)
{
    CarrierVars* v = VarsOf(mechanism);
    if (!v || v->b_BeamsShown || !AI_EvalFunc_TIMEElapsed_C(v->f_BeamTime, kBeamDelay)) return;
    v->b_BeamsShown = 1;
    OBJ_tdst_GameObject* centre = Named(v->o_BeamCentre);
    V p{0, 0, 0}, x{0, 0, 0}, y{0, 0, 0};
    // The arms are turned with the centre object, so they follow its orientation. Without a
    // centre, the position and both arms stay zero: the four arm beams shrink to no length, and
    // the mast and drops start at the origin.
    if (centre)
    {
        AI_EvalFunc_OBJGetPos_C(centre, &p);
        const V ax{kArm, 0, 0}, ay{0, kArm, 0};
        x = AI_EvalFunc_MATHLocalToWorldVector_C(centre, &ax);
        y = AI_EvalFunc_MATHLocalToWorldVector_C(centre, &ay);
    }
    else
        enemy::Report(kModel, "no beam centre: the beams meet at the origin", mechanism);
    // The drop and the mast are not turned with the centre; they run along the world's z axis
    // whatever its tilt.
    const V d{0, 0, kDrop}, up{0, 0, kMast};
    // One mast, then for each of the two axes a pair of opposite arms and a drop from each arm's
    // end. For an unturned centre at the origin, the first arm runs to (7, 0, 0), its drop goes on
    // to (7, 0, -15), and the mast rises to (0, 0, 10). The array must not hold fewer entries than
    // kCarrierBeams, because the loop below creates that many.
    const struct
    {
        V from, to;
        float width;
    } beams[lvl::kCarrierBeams] = {
        {p, Plus(p, up), 1.0f},
        {p, Plus(p, x), 0.25f},
        {p, Plus(p, x, -1.0f), 0.25f},
        {Plus(p, x), Plus(Plus(p, x), d), 0.25f},
        {Plus(p, x, -1.0f), Plus(Plus(p, x, -1.0f), d), 0.25f},
        {p, Plus(p, y), 0.25f},
        {p, Plus(p, y, -1.0f), 0.25f},
        {Plus(p, y), Plus(Plus(p, y), d), 0.25f},
        {Plus(p, y, -1.0f), Plus(Plus(p, y, -1.0f), d), 0.25f},
    };
    for (int32_t k = 0; k < lvl::kCarrierBeams; ++k)
        Carrier_Mechanism_fnv_CreateBeam(mechanism, &beams[k].from, &beams[k].to, beams[k].width, &v->ai_BeamEffect[k]);
    for (int32_t on : {1, 0})
        for (int32_t c = 0; c < lvl::kCarriers; ++c)
            if (OBJ_tdst_GameObject* layered = Cell(*v, c, lvl::kCarrierLayered))
                AI_EvalFunc_MATLayerEnable_C(layered, kLayerMaterial, kLayer, on);
}

// The state goes from 0 to 1 when the action is set, and from 1 to 3 once the state bit is on. The
// test for the bit waits for a later call, since each call makes at most one change. Without an
// animated object the state stays at 1, which does not hold up the carriers.
void Carrier_Mechanism_fnv_StepAction(OBJ_tdst_GameObject* mechanism)
{
    CarrierVars* v = VarsOf(mechanism);
    if (!v) return;
    OBJ_tdst_GameObject* animated = Named(v->o_Animated);
    if (v->i_ActionState == 0)
    {
        if (animated) AI_EvalFunc_ACTSetAction_C(animated, 1);
        v->i_ActionState = 1;
    }
    else if (v->i_ActionState == 1 && animated && AI_EvalFunc_ACTGetStateBit_C(animated))
        v->i_ActionState = 3;
}

// Advances one carrier and reports 1 in out while it is finished. State 0 attaches the load and
// starts the first track, state 1 waits for that track and then lets the load go, and state 2
// waits for the second track. The checks follow one another without else, so one call can pass
// through several states. A carrier number out of range leaves out at 0.
void Carrier_Mechanism_fnv_StepCarrier(OBJ_tdst_GameObject* mechanism, int32_t carrier, int32_t* out)
{
    *out = 0;
    CarrierVars* v = VarsOf(mechanism);
    if (!v || carrier < 0 || carrier >= lvl::kCarriers) return;
    OBJ_tdst_GameObject* mover = Cell(*v, carrier, lvl::kCarrierMover);
    OBJ_tdst_GameObject* carried = Cell(*v, carrier, lvl::kCarrierCarried);
    // Tracks are used in pairs: a track set of 3 plays 0 and then 1, and a set of 4 plays 2 and
    // then 3.
    const int32_t first = v->i_TrackSet < 4 ? 0 : 2;
    int32_t& state = v->ai_CarrierState[carrier];
    // A missing mover counts as stopped, so such a carrier goes from state 0 to finished in a
    // single call.
    const auto running = [mover] { return mover && !AI_EvalFunc_EVEObjectAllStopped_C(mover); };
    if (state == 0)
    {
        if (carried && mover) AI_EvalFunc_OBJAttachToFather_C(carried, mover);
        if (mover) AI_EvalFunc_EVEObjectStartTrack_C(mover, first);
        state = 1;
    }
    if (state == 1)
    {
        if (running()) return;
        state = 2;
        // The load is detached before the second track starts, so the mover leaves without it.
        if (carried) AI_EvalFunc_OBJDetachFromFather_C(carried);
        if (mover) AI_EvalFunc_EVEObjectStartTrack_C(mover, first + 1);
    }
    if (state == 2) *out = running() ? 0 : 1;
}

// Materials are made unique here, before ShowBeams switches layers on them. The message track is
// started last, and only when b_NoMessages is not set.
int Carrier_Mechanism_Init()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    const CarrierVars* v = VarsOf(self);
    if (!v) return AI_Cl_CompiledDone;
    AI_EvalFunc_MSGEnable_C(self);
    for (int32_t c = 0; c < lvl::kCarriers; ++c)
        if (OBJ_tdst_GameObject* layered = Cell(*v, c, lvl::kCarrierLayered)) AI_EvalFunc_MATMakeUnique_C(layered);
    Carrier_Mechanism_fnv_CheckOwnerKey(self);
    g_CarrierRefs.Refresh();
    if (!v->b_NoMessages) ToTrack(kMessagesTrack, g_CarrierRefs.messages);
    return AI_Cl_CompiledDone;
}

// Empties the queue in one run, taking the last message first. Only broadcasts have an effect.
int Carrier_Mechanism_Messages()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    const CarrierVars* v = VarsOf(self);
    if (!v) return AI_Cl_CompiledDone;
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        // Copied by value, so the fields stay valid whatever later calls do to the queue.
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        if (m.l_Id == kRequest && m.l_Int1 == kActivate)
        {
            // The sender is looked up among the carriers' senders; the
            // message has no further effect.
            continue;
        }
        if (m.l_Id != kBroadcast) continue;
        if (m.l_Int1 == kSave && v->k_OwnerKey != -1)
        {
            // The key is initialised only when loading it returns zero.
            if (!AI_EvalFunc_FACTLoadKey_C(v->k_OwnerKey)) AI_EvalFunc_FACTInitKey_C(v->k_OwnerKey);
        }
        else if (m.l_Int1 == 2 || m.l_Int1 == 3)
        {
            // Drops the messages still waiting, so those not yet taken are never handled.
            AI_EvalFunc_MSGClearAll_C(self);
            break;
        }
    }
    return AI_Cl_CompiledDone;
}

int Carrier_Mechanism_Start()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    const CarrierVars* v = VarsOf(self);
    if (!v) return AI_Cl_CompiledDone;
    if (OBJ_tdst_GameObject* animated = Named(v->o_Animated)) AI_EvalFunc_ACTSetAction_C(animated, 0);
    g_CarrierRefs.Refresh();
    // The sequence needs the last carrier's mover. Without one that carrier would count as
    // finished on the first pass, and the track would be cleared before the others had run.
    if (Cell(*v, kLastCarrier, lvl::kCarrierMover)) ToTrack(kSequenceTrack, g_CarrierRefs.sequence);
    return AI_Cl_CompiledDone;
}

// Makes one pass and returns; the waiting is held in the state variables, so the track must keep
// calling it until it is cleared.
int Carrier_Mechanism_Sequence()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    if (!VarsOf(self)) return AI_Cl_CompiledDone;
    Carrier_Mechanism_fnv_ShowBeams(self);
    Carrier_Mechanism_fnv_StepAction(self);
    int32_t done = 0;
    // Each call resets done before setting it, so only the result of the loop's last carrier is
    // left. Changing the order of the loop would change which carrier ends the sequence.
    for (int32_t c = 0; c < lvl::kCarriers; ++c) Carrier_Mechanism_fnv_StepCarrier(self, c, &done);
    if (done) AI_EvalFunc_AITrackClear_C(kSequenceTrack);
    return AI_Cl_CompiledDone;
}
