// The mirror puzzle (see LVLmirrors.h). The update on track 2 recomputes
// each emitter's facing, casts the beam of each lit emitter, passes the
// light on to a mirror whose reflecting front the beam meets and takes it
// from a mirror no longer reached; then it steps the receivers: switch-off
// a quarter second after the last hit (with auto-off) and the layer fades.

#include "scripts/levels/LVLmirrors.h"

#include <cmath>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFarray.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFmaterial.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjphysics.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFraycast.h"
#include "ai/functions/AIFsfx.h"
#include "ai/functions/AIFtime.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/objects/IOManagerProcs.h"

namespace
{
using lvl::MirrorVars;
using V = MATH_tdst_Vector;
constexpr const char* kModel = "Mirror_Puzzle";
constexpr uint32_t kIoManagerKey = 0xb60024a9u, kBeamMaterialObject = 0x32002e5du;
constexpr int32_t kOn = 110, kOff = 111, kBroadcast = 7, kSave = 1, kRequest = 2, kCompletion = 352;
constexpr int32_t kMessagesTrack = 0, kUpdateTrack = 2;
constexpr int32_t kVisualFlag = 0x4000, kSoundFlag = 0x2000, kSoundModifier = 15, kSavedIntegerFlag = 0x20;
constexpr int32_t kBeamFilterBit = 0x20, kMaterialMask = 0xffff;
// Times are in seconds and lengths in world units; kPastHit is how far the drawn beam runs on
// beyond the point it hits.
constexpr float kAutoOffDelay = 0.25f, kFadeTime = 0.25f, kRayLength = 100.0f, kPastHit = 0.25f;
// The line effect's parameters (those of the carrier's beams but the width).
constexpr int32_t kBeamType = 1, kBeamFrom = 1200, kBeamTo = 1201, kBeamWidth = 1000, kBeamFade = 1001,
                  kBeamColour = 1100;
constexpr float kBeamFadeValue = 2.0f;
constexpr int32_t kBeamColourValue = 0x4c9b8474;
// The per-receiver tables are flat: entry k of receiver j is at k + kT * j.
constexpr int32_t kE = lvl::kMirrorEmitters, kR = lvl::kMirrorReceivers, kT = lvl::kMirrorTargets;

// Holds the two track functions, the manager that event messages go to and the object whose
// graphic the beams use.
struct MirrorRefs
{
    AI2C_KeyCache cache;
    uint32_t messages = 0, update = 0, io = 0, material = 0;
    void Refresh()
    {
        if (!cache.Refresh()) return;
        messages = AI_ResolveKey('\'', lvl::kMirrorMessagesKey);
        update = AI_ResolveKey('\'', lvl::kMirrorUpdateKey);
        io = AI_ResolveKey('(', kIoManagerKey);
        material = AI_ResolveKey('(', kBeamMaterialObject);
    }
};
MirrorRefs g_MirrorRefs;

MirrorVars* VarsOf(OBJ_tdst_GameObject* object)
{
    return AI_VariablesAs<MirrorVars>(object);
}

OBJ_tdst_GameObject* Named(uint32_t ref)
{
    return ref ? AI2C_RefToObject(ref) : nullptr;
}

bool ValidEmitter(int32_t i)
{
    return i >= 0 && i < kE;
}

/// Emitter i's target; one outside the emitters reads as none.
int32_t TargetOf(const MirrorVars& v, int32_t i)
{
    // Only the stored target is range-checked; i itself must already be a valid emitter.
    const int32_t t = v.ai_Target[i];
    return ValidEmitter(t) ? t : -1;
}

void ToTrack(int32_t slot, uint32_t functionRef)
{
    if (AI_tdst_Function* f = AI_ValueToFunction(functionRef)) AI_EvalFunc_AITrackChange_C(slot, f);
}

void StartUpdate(OBJ_tdst_GameObject* puzzle)
{
    g_MirrorRefs.Refresh();
    // The track change names no object, so the puzzle is made the target for it.
    AI2C_ScopedTarget scope(puzzle);
    ToTrack(kUpdateTrack, g_MirrorRefs.update);
}

bool Has(OBJ_tdst_GameObject* object, int32_t flag)
{
    // A null object has no flags, so callers can pass the result of Named directly.
    return object && AI_EvalFunc_OBJTestIdentityFlags_C(object, flag);
}

void SetReceiverLevel(const MirrorVars& v, int32_t j, int32_t level)
{
    OBJ_tdst_GameObject* receiver = Named(v.ao_Receiver[j]);
    if (!receiver) return;
    // Each receiver owns kMirrorReceiverMaterials consecutive entries, and a zero entry is unused.
    // The level goes to layer 0.
    for (int32_t m = 0; m < lvl::kMirrorReceiverMaterials; ++m)
        if (const int32_t material = v.ai_ReceiverMaterial[m + lvl::kMirrorReceiverMaterials * j])
            AI_EvalFunc_MATLayerSetMode_C(receiver, material, 0, level);
}

void SendTo(OBJ_tdst_GameObject* to, int32_t id)
{
    AI_tdst_Message m{};
    m.l_Id = id;
    AI_EvalFunc_MSGSend_C(to, &m);
}

/// Takes the light from emitter i's target (sparing the source when asked).
void DropTarget(OBJ_tdst_GameObject* puzzle, MirrorVars& v, int32_t i, bool spareSource)
{
    const int32_t t = TargetOf(v, i);
    if (t < 0) return;
    // The source is where the chain of light begins. Without this test, a mirror that had been
    // aimed at it could switch the whole puzzle dark on losing its target.
    if (spareSource && v.ao_Emitter[t] == v.o_Source) return;
    Mirror_Puzzle_fnv_ShowLit(puzzle, Named(v.ao_Emitter[t]), v.ai_LitMaterial[t], 0);
    // The target index is left in place. Since the lit flag is now 0, the next hit on the same
    // mirror lights it again.
    v.ab_Lit[t] = 0;
}

/// A lit emitter's beam hit receiver j.
void ReachReceiver(OBJ_tdst_GameObject* puzzle, MirrorVars& v, int32_t j, int32_t& lastId)
{
    // Messages, event and fade belong to the change from off to on. While the beam stays on the
    // receiver, only the hit time and the hit flag below are written.
    if (!v.ab_ReceiverOn[j])
    {
        for (int32_t k = 0; k < kT; ++k)
        {
            OBJ_tdst_GameObject* target = Named(v.ao_Target[k + kT * j]);
            if (!target) continue;
            const int32_t kind = v.ai_MessageKind[k + kT * j];
            // Kind 0 prepares 110 and kind 1 prepares 111. Any other kind keeps the id prepared
            // last, which may come from an earlier receiver in the same update.
            if (kind == 0) lastId = kOn;
            else if (kind == 1) lastId = kOff;
            // This test comes after the id is chosen, so a receiver that sends nothing still
            // changes the id that later targets can inherit.
            if (!v.ab_SendOn[j]) continue;
            AI_tdst_Message m{};
            m.l_Id = lastId;
            const float delay = v.af_MessageDelay[k + kT * j];
            // A delay of zero or less sends at once.
            if (delay > 0.0f)
                AI_EvalFunc_MSGSendDelayed_C(target, &m, delay);
            else
                AI_EvalFunc_MSGSend_C(target, &m);
        }
        // The event goes out even when the receiver's own messages are turned off.
        Mirror_Puzzle_fnv_NotifyEvent(puzzle, j);
        v.ai_FadeState[j] = 1;
        v.ab_ReceiverOn[j] = 1;
    }
    // Renewed on every hit, which keeps the auto-off from expiring while the beam rests here.
    v.af_LastHit[j] = AI_EvalFunc_TIMEGet_C();
    v.ab_ReceiverHit[j] = 1;
}

int32_t ReceiverIndex(const MirrorVars& v, OBJ_tdst_GameObject* object)
{
    for (int32_t j = 0; j < kR; ++j)
        if (OBJ_tdst_GameObject* r = Named(v.ao_Receiver[j]); r && r == object) return j;
    return -1;
}

/// One emitter of the update.
void StepEmitter(OBJ_tdst_GameObject* puzzle, MirrorVars& v, int32_t i, int32_t& lastId)
{
    // The normal must be current before the cast, because CastBeam derives the beam's direction
    // from it.
    Mirror_Puzzle_fnv_UpdateNormal(puzzle, i);
    OBJ_tdst_GameObject* hit = nullptr;
    // Darkness travels along the chain by index. If emitter 0 is dark and its target is 3, emitter
    // 3 loses its light now and is handled as dark later in this same update; a target with a
    // lower index waits for the next update.
    if (!v.ab_Lit[i])
    {
        const int32_t t = TargetOf(v, i);
        if (t >= 0) Mirror_Puzzle_fnv_ShowLit(puzzle, Named(v.ao_Emitter[t]), v.ai_LitMaterial[t], 0);
        Mirror_Puzzle_fnv_CastBeam(puzzle, i, 0, &hit);
        if (t >= 0) v.ab_Lit[t] = 0;
        // Forgetting the target makes this a single switch-off. Otherwise a dark emitter would go
        // on taking the light from a mirror that another emitter now reaches.
        v.ai_Target[i] = -1;
        return;
    }
    Mirror_Puzzle_fnv_CastBeam(puzzle, i, 1, &hit);
    const int32_t filter = hit ? AI_EvalFunc_COLGetReportMaterialFilter_C(hit, kMaterialMask) : 0;
    if (!hit)
    {
        DropTarget(puzzle, v, i, true);
        return;
    }
    // A receiver hit does not end the step: the object is still looked up among the emitters, and
    // if it is none, the old target loses its light.
    if (const int32_t j = ReceiverIndex(v, hit); j >= 0) ReachReceiver(puzzle, v, j, lastId);
    int32_t k = -1;
    Mirror_Puzzle_fnv_FindEmitter(puzzle, hit, &k);
    if (k < 0)
    {
        DropTarget(puzzle, v, i, true);
        return;
    }
    if (filter & lvl::kMirrorReflectingFilter)
    {
        int32_t faces = 0;
        Mirror_Puzzle_fnv_FacesBeam(puzzle, i, k, &faces);
        if (!faces) return;
        // This also drops k when k was already the target, clearing its lit flag. The test below
        // then passes, so the incoming direction is renewed at each update and follows a turning
        // mirror.
        DropTarget(puzzle, v, i, false);
        if (k != v.ai_Target[i] || v.ab_Lit[k] != 1)
        {
            Mirror_Puzzle_fnv_ShowLit(puzzle, hit, v.ai_LitMaterial[k], 1);
            v.ai_Target[i] = k;
            v.ab_Lit[k] = 1;
            // Emitter i's outgoing direction becomes k's incoming one. A k above i uses it in this
            // update, a k below i in the next.
            Mirror_Puzzle_fnv_GetOutDirection(puzzle, i, &v.av_Incoming[k]);
        }
        return;
    }
    DropTarget(puzzle, v, i, true);
    Mirror_Puzzle_fnv_ShowLit(puzzle, hit, v.ai_LitMaterial[k], 0);
}

/// Receiver j's auto-off and fade, after the emitters.
void StepReceiver(OBJ_tdst_GameObject* puzzle, MirrorVars& v, int32_t j)
{
    if (!Named(v.ao_Receiver[j])) return;
    // Receivers are stepped after the emitters, so a hit from this update already counts. With a
    // last hit at 10.0 the receiver switches off once 0.25 seconds have passed, at about 10.25.
    if (v.ab_AutoOff[j] && v.ab_ReceiverOn[j] == 1 && AI_EvalFunc_TIMEElapsed_C(v.af_LastHit[j], kAutoOffDelay))
    {
        for (int32_t k = 0; k < kT; ++k)
            if (OBJ_tdst_GameObject* target = Named(v.ao_Target[k + kT * j])) SendTo(target, kOff);
        // This only requests the fade; the StepFade call below starts it in the same update.
        Mirror_Puzzle_fnv_SetFade(puzzle, j, 0);
        v.ab_ReceiverOn[j] = 0;
    }
    Mirror_Puzzle_fnv_StepFade(puzzle, j);
}
}  // namespace

// ================================================================ procedures

void Mirror_Puzzle_fnv_ShowLit(OBJ_tdst_GameObject*, OBJ_tdst_GameObject* object, int32_t material, int32_t on)
{
    // Objects that are null or lack the visual flag are passed over, so callers need not check
    // either.
    if (Has(object, kVisualFlag)) AI_EvalFunc_MATLayerEnable_C(object, material, 0, on);
}

void Mirror_Puzzle_fnv_SetFade(OBJ_tdst_GameObject* puzzle, int32_t receiver, int32_t in)
{
    MirrorVars* v = VarsOf(puzzle);
    if (!v || receiver < 0 || receiver >= kR) return;
    // 1 and 4 are the start states of the fades in and out; StepFade turns them into running
    // fades.
    v->ai_FadeState[receiver] = in ? 1 : 4;
}

void Mirror_Puzzle_fnv_StepFade(OBJ_tdst_GameObject* puzzle, int32_t j)
{
    MirrorVars* v = VarsOf(puzzle);
    if (!v || j < 0 || j >= kR) return;
    // The states run 0 dark, 1 start in, 2 fading in, 3 full, 4 start out, 5 fading out and back
    // to 0. States 0 and 3 do nothing here. A fade begins at its own end of the range, even when
    // it interrupts the opposite one.
    int32_t& state = v->ai_FadeState[j];
    const auto progress = [&] {
        const float t = (AI_EvalFunc_TIMEGet_C() - v->af_FadeStart[j]) / kFadeTime;
        // Capped at 1, so a late update lands exactly on the final level and does not overshoot.
        return t < 1.0f ? t : 1.0f;
    };
    if (state == 1 || state == 4)
    {
        v->af_FadeStart[j] = AI_EvalFunc_TIMEGet_C();
        // Turns 1 into 2 or 4 into 5, and the matching branch below runs in the same call with
        // progress near 0.
        ++state;
    }
    if (state == 2)
    {
        const float t = progress();
        // Halfway, 0.125 seconds after the start, t is 0.5 and the level is half of
        // kMirrorFullLevel, cut to a whole number.
        SetReceiverLevel(*v, j, int32_t(t * float(lvl::kMirrorFullLevel)));
        if (t >= 1.0f) state = 3;
    }
    else if (state == 5)
    {
        const float t = progress();
        SetReceiverLevel(*v, j, int32_t(float(lvl::kMirrorFullLevel) - t * float(lvl::kMirrorFullLevel)));
        if (t >= 1.0f) state = 0;
    }
}

void Mirror_Puzzle_fnv_NotifyEvent(OBJ_tdst_GameObject* puzzle, int32_t receiver)
{
    const MirrorVars* v = VarsOf(puzzle);
    // An event id of -1 means that the receiver has no event to announce.
    if (!v || receiver < 0 || receiver >= kR || v->ai_EventId[receiver] == -1) return;
    g_MirrorRefs.Refresh();
    AI_tdst_Message m{};
    m.l_Id = kRequest;
    m.l_Int1 = kCompletion;
    m.l_Int2 = v->ai_EventId[receiver];
    m.ul_Sender = enemy::RefOf(puzzle);
    IO_Manager_fnv_NotifyListeners(AI_ValueToObject(g_MirrorRefs.io), &m);
}

void Mirror_Puzzle_fnv_SaveState(OBJ_tdst_GameObject* puzzle)
{
    const MirrorVars* v = VarsOf(puzzle);
    if (!v || v->k_SaveKey == -1) return;
    // Receiver j's on flag is bit 3 - j and its hit flag bit 7 - j, emitter i's lit flag is bit 21
    // - i, and bits 30 and 31 are stopped and running. With receiver 0 on, emitter 0 lit and the
    // puzzle running, the word is 0x80200008. The fields stay apart only up to 4 receivers and 14
    // emitters, and LoadState must use the same layout.
    uint32_t bits = 0;
    for (int32_t j = 0; j < kR; ++j)
    {
        if (v->ab_ReceiverOn[j]) bits |= 1u << (3 - j);
        if (v->ab_ReceiverHit[j]) bits |= 1u << (7 - j);
    }
    for (int32_t i = 0; i < kE; ++i)
        if (v->ab_Lit[i]) bits |= 1u << (21 - i);
    if (v->b_Stopped) bits |= 1u << 30;
    if (v->b_Running) bits |= 1u << 31;
    AI2C_ScopedTarget scope(puzzle);
    if (!AI_EvalFunc_FACTLoadKey_C(v->k_SaveKey)) AI_EvalFunc_FACTInitKey_C(v->k_SaveKey);
    AI_EvalFunc_FACTSetInteger_C(int32_t(bits));
}

void Mirror_Puzzle_fnv_LoadState(OBJ_tdst_GameObject* puzzle)
{
    MirrorVars* v = VarsOf(puzzle);
    if (!v || v->k_SaveKey == -1) return;
    uint32_t bits = 0;
    {
        // The inner block gives the target back before StartUpdate sets its own.
        AI2C_ScopedTarget scope(puzzle);
        // Without a saved integer, everything keeps the values it had before the call.
        if (!AI_EvalFunc_FACTLoadKey_C(v->k_SaveKey) || !AI_EvalFunc_FACTHasFlags_C(kSavedIntegerFlag)) return;
        bits = uint32_t(AI_EvalFunc_FACTGetInteger_C());
    }
    if (bits >> 31)
    {
        v->b_Running = 1;
        // When the puzzle starts running by itself, Init starts the update, so it is not started
        // here as well.
        if (!v->b_StartRunning) StartUpdate(puzzle);
    }
    else
        v->b_Running = 0;
    v->b_Stopped = int32_t(bits >> 30 & 1u);
    for (int32_t j = 0; j < kR; ++j)
    {
        // Set bits switch flags on, but clear bits switch nothing off. The flags therefore rely on
        // Setup having reset them first.
        if (bits >> (3 - j) & 1u) v->ab_ReceiverOn[j] = 1;
        if (bits >> (7 - j) & 1u) v->ab_ReceiverHit[j] = 1;
    }
    for (int32_t i = 0; i < kE; ++i)
        if (bits >> (21 - i) & 1u) v->ab_Lit[i] = 1;
    for (int32_t j = 0; j < kR; ++j)
        if (Named(v->ao_Receiver[j]) && v->ab_ReceiverOn[j] == 1)
        {
            // The hit time is not part of the save. Starting from now gives the beams a quarter
            // second to reach the receiver again before auto-off applies.
            v->af_LastHit[j] = AI_EvalFunc_TIMEGet_C();
            // The receiver's light is not stored either, so a receiver that was on fades in again
            // from dark.
            v->ai_FadeState[j] = 1;
        }
}

void Mirror_Puzzle_fnv_UpdateNormal(OBJ_tdst_GameObject* puzzle, int32_t i)
{
    MirrorVars* v = VarsOf(puzzle);
    if (!v || !ValidEmitter(i)) return;
    OBJ_tdst_GameObject* emitter = Named(v->ao_Emitter[i]);
    // A missing emitter keeps its previous normal.
    if (!emitter) return;
    V sight{0, 0, 0};
    AI_EvalFunc_OBJGetSight_C(emitter, &sight);
    // The tilt turns the sight vector about one of the emitter's own axes, X or Z. The axis is
    // taken to world space first because the sight vector is rotated there.
    const V local = v->ab_TiltAboutX[i] ? V{1, 0, 0} : V{0, 0, 1};
    const V axis = AI_EvalFunc_MATHLocalToWorldVector_C(emitter, &local);
    const V turned = AI_EvalFunc_MATHRotateVectorAroundAxis_C(&sight, &axis, v->af_Tilt[i]);
    v->av_Normal[i] = AI_EvalFunc_MATHNormalizeVector_C(&turned);
}

void Mirror_Puzzle_fnv_GetOutDirection(OBJ_tdst_GameObject* puzzle, int32_t i, V* out)
{
    *out = {0, 0, 0};
    // The output has been zeroed before the incoming vector is read, so `out` must not point at
    // av_Incoming[i].
    MirrorVars* v = VarsOf(puzzle);
    if (!v || !ValidEmitter(i)) return;
    V& n = v->av_Normal[i];
    V& m = v->av_Incoming[i];
    // No incoming direction means that the emitter shines along its own normal, as the source does
    // while nothing lights it. It also keeps a zero vector away from the normalising below.
    if (m.x == 0.0f && m.y == 0.0f && m.z == 0.0f)
    {
        *out = n;
        return;
    }
    // n and m are references, so the stored vectors themselves are normalised.
    n = AI_EvalFunc_MATHNormalizeVector_C(&n);
    m = AI_EvalFunc_MATHNormalizeVector_C(&m);
    // Mirror reflection, m - 2(m·n)n, which needs a unit normal. With m = (1, 0, 0) and n =
    // (-0.707, 0.707, 0) the dot product is -0.707 and d is -1.414, giving (0, 1, 0): a quarter
    // turn.
    const float d = 2.0f * (m.x * n.x + m.y * n.y + m.z * n.z);
    *out = {m.x - d * n.x, m.y - d * n.y, m.z - d * n.z};
}

void Mirror_Puzzle_fnv_FacesBeam(OBJ_tdst_GameObject* puzzle, int32_t i, int32_t k, int32_t* out)
{
    *out = 0;
    MirrorVars* v = VarsOf(puzzle);
    if (!v || !ValidEmitter(i) || !ValidEmitter(k)) return;
    V d{0, 0, 0};
    Mirror_Puzzle_fnv_GetOutDirection(puzzle, i, &d);
    // The beam meets the front when it runs against k's normal. Direction (0, 1, 0) with normal
    // (0, -1, 0) has dot product -1 and gives 1; a beam along the surface has 0 and gives 0. For a
    // k above i the normal is still that of the previous update.
    const V& n = v->av_Normal[k];
    *out = -(d.x * n.x + d.y * n.y + d.z * n.z) > 0.0f ? 1 : 0;
}

void Mirror_Puzzle_fnv_FindEmitter(OBJ_tdst_GameObject* puzzle, OBJ_tdst_GameObject* object, int32_t* out)
{
    *out = -1;
    const MirrorVars* v = VarsOf(puzzle);
    if (!v || !object) return;
    int32_t resolved[kE];
    for (int32_t i = 0; i < kE; ++i)
    {
        OBJ_tdst_GameObject* e = Named(v->ao_Emitter[i]);
        // Each emitter is resolved and turned back into a reference, so both sides of the search
        // are made by the same RefOf call. Missing emitters become 0.
        resolved[i] = e ? int32_t(enemy::RefOf(e)) : 0;
    }
    *out = AI_EvalFunc_MATHFindInArray_C(resolved, kE, int32_t(enemy::RefOf(object)));
    // Whatever the search returns outside the emitter range becomes -1, the only "not found" value
    // callers test for.
    if (!ValidEmitter(*out)) *out = -1;
}

void Mirror_Puzzle_fnv_CastBeam(OBJ_tdst_GameObject* puzzle, int32_t i, int32_t lit, OBJ_tdst_GameObject** out)
{
    *out = nullptr;
    MirrorVars* v = VarsOf(puzzle);
    if (!v || !ValidEmitter(i)) return;
    OBJ_tdst_GameObject* emitter = Named(v->ao_Emitter[i]);
    if (!emitter) return;
    V p{0, 0, 0};
    AI_EvalFunc_OBJGetPos_C(emitter, &p);
    // Setup has already turned the offset to world axes, so it is simply added to the position.
    const V& offset = v->av_BeamOffset[i];
    p = {p.x + offset.x, p.y + offset.y, p.z + offset.z};
    V d{0, 0, 0};
    Mirror_Puzzle_fnv_GetOutDirection(puzzle, i, &d);
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) enemy::Report(kModel, "Math Error", puzzle);
    // The line effect is created at the first cast and reused through its stored id. Setup has to
    // write -1 beforehand, or the effect would never be created.
    if (v->ai_BeamId[i] == -1)
    {
        const int32_t id = AI_EvalFunc_SFXCreateOnObjectUpper_C(puzzle, kBeamType);
        AI_EvalFunc_SFXSetFlag_C(puzzle, id, 0, 1);
        AI_EvalFunc_SFXSetFlag_C(puzzle, id, 2, 1);
        // Both ends begin at the emitter; the far end is moved once the cast is known.
        AI_EvalFunc_SFXSetVector_C(puzzle, id, kBeamTo, &p);
        AI_EvalFunc_SFXSetFloat_C(puzzle, id, kBeamWidth, v->f_BeamWidth);
        AI_EvalFunc_SFXSetFloat_C(puzzle, id, kBeamFade, kBeamFadeValue);
        AI_EvalFunc_SFXSetInt_C(puzzle, id, kBeamColour, kBeamColourValue);
        g_MirrorRefs.Refresh();
        if (OBJ_tdst_GameObject* material = Named(g_MirrorRefs.material))
            AI_EvalFunc_SFXSetGraphic_C(puzzle, id, material, 0);
        v->ai_BeamId[i] = id;
    }
    const int32_t id = v->ai_BeamId[i];
    // Written at every cast, so the beam stays attached to an emitter that moves.
    AI_EvalFunc_SFXSetVector_C(puzzle, id, kBeamFrom, &p);
    const bool sounds = Has(emitter, kSoundFlag);
    if (!lit)
    {
        if (sounds) AI_EvalFunc_MDFDisable_C(emitter, kSoundModifier, -1, 1);
        // A dark beam is kept but shrunk to zero length, with both ends at the same point, so it
        // can be lit again without a new effect.
        AI_EvalFunc_SFXSetVector_C(puzzle, id, kBeamTo, &p);
        return;
    }
    // This end stands when nothing is hit, or when there is no main actor to cast with: the beam
    // is drawn at its full 100 units.
    V end{p.x + kRayLength * d.x, p.y + kRayLength * d.y, p.z + kRayLength * d.z};
    OBJ_tdst_GameObject* hit = nullptr;
    if (OBJ_tdst_GameObject* hero = AI_gpst_MainActors[0])
    {
        // The ray is cast through the main actor with a changed collision filter. The old mask
        // must be put back on every path, so no return may be added between here and the restore.
        const int32_t mask = AI_EvalFunc_COLGetFilterMask_C(hero);
        AI_EvalFunc_COLChangeFilterMask_C(hero, kBeamFilterBit, 0);
        const V ray{kRayLength * d.x, kRayLength * d.y, kRayLength * d.z};
        hit = AI_EvalFunc_COLRayCast_C(hero, &p, &ray, -1, 0, 0, 1);
        AI_EvalFunc_COLSetFilterMask_C(hero, mask);
        if (hit)
        {
            V at{0, 0, 0};
            AI_EvalFunc_COLGetRayHitPoint_C(hit, &at);
            // The drawn end lies a little inside the surface: a hit at x = 10 along (1, 0, 0) ends
            // the beam at 10.25.
            end = {at.x + kPastHit * d.x, at.y + kPastHit * d.y, at.z + kPastHit * d.z};
        }
    }
    AI_EvalFunc_SFXSetVector_C(puzzle, id, kBeamTo, &end);
    if (sounds) AI_EvalFunc_MDFDisable_C(emitter, kSoundModifier, -1, 0);
    *out = hit;
}

// ================================================================ registered

int Mirror_Puzzle_Setup()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    MirrorVars* v = VarsOf(self);
    if (!v) return AI_Cl_CompiledDone;
    AI_EvalFunc_MSGEnable_C(self);
    OBJ_tdst_GameObject* source = Named(v->o_Source);
    for (int32_t i = 0; i < kE; ++i)
    {
        OBJ_tdst_GameObject* emitter = Named(v->ao_Emitter[i]);
        if (!emitter) continue;
        // -1 stands for no target and for no effect yet; index 0 would name a real emitter.
        v->ai_Target[i] = -1;
        v->ai_BeamId[i] = -1;
        // Only the source begins lit; every other emitter has to receive its light from a beam.
        v->ab_Lit[i] = emitter == source ? 1 : 0;
        // The offset is converted in place, from the emitter's axes to world axes. A second run on
        // the same buffer would turn it again.
        v->av_BeamOffset[i] = AI_EvalFunc_MATHLocalToWorldVector_C(emitter, &v->av_BeamOffset[i]);
        if (Has(emitter, kVisualFlag))
        {
            // Done before the layer is first switched, since ShowLit changes the material from
            // here on.
            AI_EvalFunc_MATMakeUnique_C(emitter);
            Mirror_Puzzle_fnv_ShowLit(self, emitter, v->ai_LitMaterial[i], 0);
        }
        if (Has(emitter, kSoundFlag)) AI_EvalFunc_MDFDisable_C(emitter, kSoundModifier, -1, 1);
    }
    for (int32_t j = 0; j < kR; ++j)
    {
        v->ab_ReceiverOn[j] = 0;
        v->ab_ReceiverHit[j] = 0;
        if (!Named(v->ao_Receiver[j])) continue;
        // Level 0 matches fade state 0, so the first fade in starts from what is shown.
        SetReceiverLevel(*v, j, 0);
        v->af_FadeStart[j] = 0.0f;
        v->ai_FadeState[j] = 0;
    }
    return AI_Cl_CompiledDone;
}

int Mirror_Puzzle_Init()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    MirrorVars* v = VarsOf(self);
    if (!v) return AI_Cl_CompiledDone;
    // The load comes first, so that a puzzle set to start running does so even when the save says
    // it was not.
    Mirror_Puzzle_fnv_LoadState(self);
    if (v->b_StartRunning)
    {
        v->b_Running = 1;
        StartUpdate(self);
    }
    g_MirrorRefs.Refresh();
    ToTrack(kMessagesTrack, g_MirrorRefs.messages);
    return AI_Cl_CompiledDone;
}

int Mirror_Puzzle_Messages()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    MirrorVars* v = VarsOf(self);
    if (!v) return AI_Cl_CompiledDone;
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        if (m.l_Id == kOn)
        {
            // A repeated 110 must not start the update track again.
            if (v->b_Running) continue;
            v->b_Running = 1;
            StartUpdate(self);
        }
        else if (m.l_Id == kOff)
        {
            if (v->b_Running) v->b_Stopped = 1;
        }
        else if (m.l_Id == kBroadcast && m.l_Int1 == kSave)
            Mirror_Puzzle_fnv_SaveState(self);
    }
    return AI_Cl_CompiledDone;
}

int Mirror_Puzzle_Update()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    MirrorVars* v = VarsOf(self);
    if (!v) return AI_Cl_CompiledDone;
    // The id of the receivers' last prepared switch-on message.
    int32_t lastId = 0;
    // Ascending order lets light pass through several mirrors in one update when their indices
    // rise along the path.
    for (int32_t i = 0; i < kE; ++i)
        if (Named(v->ao_Emitter[i])) StepEmitter(self, *v, i, lastId);
    for (int32_t j = 0; j < kR; ++j) StepReceiver(self, *v, j);
    return AI_Cl_CompiledDone;
}

int Mirror_Puzzle_Refresh()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    MirrorVars* v = VarsOf(self);
    if (!v) return AI_Cl_CompiledDone;
    for (int32_t i = 0; i < kE; ++i)
    {
        if (!Named(v->ao_Emitter[i])) continue;
        OBJ_tdst_GameObject* hit = nullptr;
        // Only the picture and the emitters' sound are renewed. The hit is discarded, so no mirror
        // gains or loses light and no receiver reacts.
        Mirror_Puzzle_fnv_CastBeam(self, i, v->ab_Lit[i] == 1 ? 1 : 0, &hit);
    }
    return AI_Cl_CompiledDone;
}

int Mirror_Puzzle_Exit()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    MirrorVars* v = VarsOf(self);
    if (!v) return AI_Cl_CompiledDone;
    Mirror_Puzzle_fnv_SaveState(self);
    // The effects were created on the puzzle and are deleted through it. An id of -1 means that
    // the emitter never cast a beam.
    for (int32_t i = 0; i < kE; ++i)
        if (Named(v->ao_Emitter[i]) && v->ai_BeamId[i] != -1) AI_EvalFunc_SFXDelete_C(self, v->ai_BeamId[i]);
    return AI_Cl_CompiledDone;
}

int Mirror_Puzzle_Save()
{
    Mirror_Puzzle_fnv_SaveState(AI_gpst_CurrentGameObject);
    return AI_Cl_CompiledDone;
}
