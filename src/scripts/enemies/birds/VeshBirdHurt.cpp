// The flying creature's hurt handling: the slow, the suspension, the
// knock-down and the deaths, the hit reactions, the wound marks and the hit
// sparks, and the tracks that follow them (the ground, the take-off, the
// split, the dissolving, the falling body).

#include "scripts/enemies/birds/VeshBirdProcs.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFdynforces.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFmaterial.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFmodifier.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjphysics.h"
#include "ai/functions/AIFobjvisual.h"
#include "ai/functions/AIFparticles.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"
#include "scripts/enemies/birds/ObjectParam.h"
#include "scripts/enemies/birds/VeshBirdCommon.h"
#include "scripts/encounters/EncounterAliases.h"

using namespace enemy;
using namespace enemy::bird;

namespace
{
// Turns hurt messages into what happens to the bird: a message is decoded, marks and sparks are
// added, and then the slow, suspension, split, knock-down, hit reaction or death is chosen. Each
// outcome sets the state, starts an action and selects a track that waits for the action or a
// timer before it moves the bird on. Survivors return to the approach or the attack point, while
// the deaths end in vanishing. The stamps written at the start, such as f_PhaseStart, f_SlowStart
// and f_DeathTime, are what those tracks count from, so they have to be set along with the track.
constexpr int32_t kKindSlow = 2, kKindSuspend = 6, kTypeKnockDown = 3, kIgnored = 64;
// A bit mask, not an index: bit 2 is 1 << 2, which is 4.
constexpr int32_t kZone2 = 0x4;
constexpr uint32_t kSparksA = 0x2e004ed2u, kSparksB = 0x2e004edbu;

// The slow lives in three places: the object, the f_TimeFactor that steering reads, and the flag.
// They are reset together so that they cannot disagree.
void NormalTime(OBJ_tdst_GameObject* self, Vars& v)
{
    AI_EvalFunc_OBJSetTimeFactor_C(self, 1.0f);
    v.Set(f_TimeFactor, 1.0f);
    v.Set(i_Flags, v.Get(i_Flags) & ~kSlowed);
}

void KnockDown(OBJ_tdst_GameObject* self, Vars& v)
{
    v.Set(i_State, kHurt);
    v.Set(i_StateCode, 401);
    NormalTime(self, v);
    // A bird hit while banking is still tilted, so it is set upright before it is put on the
    // ground.
    SetUp(self, kUp);
    SetAction(self, 7);
    // VeshBird_Trk_OnGround counts f_GroundTime from here.
    v.Set(f_PhaseStart, Now());
    DropToGround(self, 50.0f);
    // Zone 2 stays off while the bird is down; VeshBird_Trk_TakeOff switches it on again.
    AI_EvalFunc_COLChangeActiveZones_C(self, 0, kZone2);
    // The exact comparison works because TakeHurt clamps life at 0.0.
    if (v.Get(f_Life) == 0.0f)
    {
        OfferRewind("VeshBird_fnb_ProcessHurtMessage");
        // The dissolving track measures its 10 s from this stamp.
        v.Set(f_SlowStart, Now());
        v.Set(i_SubState, kDead);
        StartAbsorbing(v.Object(o_Pelvis));
        AllZonesOff(self);
        PutInSlot2(kDissolvingKey);
        return;
    }
    v.Set(i_SubState, kGrounded);
    SetAction(self, 18);
    PutInSlot2(kOnGroundKey);
}

void FallingDeath(OBJ_tdst_GameObject* self, Vars& v)
{
    // Ends any slow, so the body falls at normal speed.
    NormalTime(self, v);
    // Only a managed bird is registered, and it has to leave both managers. Either manager may be
    // absent, in which case that step is skipped.
    if (v.Get(b_Managed))
    {
        if (OBJ_tdst_GameObject* fight = ObjectOfKey(kFightManagerKey)) Fight_Manager_fnv_RemoveActor(fight, 1, self);
        if (OBJ_tdst_GameObject* actors = ObjectOfKey(kActorManagerKey)) Actor_Manager_fnv_RemoveActor(actors, 1, self);
    }
    // Starts the 3 s after which VeshBird_Trk_FallingBody makes the body vanish.
    v.Set(f_DeathTime, Now());
    AI_EvalFunc_COLChangeActiveZones_C(self, 0, kZone2);
    AI_EvalFunc_DYNChangeFlags_C(self, 0x1004, 0);
    const MATH_tdst_Vector friction{1.5f, 1.5f, 0.0f}, gravity{0, 0, -20.0f};
    AI_EvalFunc_DYNSetFriction_C(self, &friction);
    AI_EvalFunc_DYNSetGravity_C(self, &gravity);
    SetAction(self, 26);
    VeshBird_fnv_LeaveOwner(self);
    PutInSlot2(kFallingBodyKey);
}

/// Flat unit vector (left as it is when its x and y are both 0).
MATH_tdst_Vector Flat(MATH_tdst_Vector d)
{
    d.z = 0.0f;
    return (d.x != 0.0f || d.y != 0.0f) ? Normalised(d) : d;
}

void HitReaction(OBJ_tdst_GameObject* self, Vars& v)
{
    const MATH_tdst_Vector sight = Flat(SightOf(self)), toHero = Flat(Sub(HeroPos(), v.Get(v_Position)));
    // Both vectors are flat and of unit length, so this is the cosine of the angle between the
    // bird's sight and the hero. Below -0.5 the hero is more than 120 degrees off, which is behind
    // the bird.
    const float dot = sight.x * toHero.x + sight.y * toHero.y;
    if (dot < -0.5f)
        SetAction(self, 21);
    else
        SetAction(self, DropToGround(self, 3.0f) ? 22 : 5);
    PutInSlot2(kHitReactionEndKey);
}

/// The hurt after the wound: answers whether the message was taken.
bool TakeHurt(OBJ_tdst_GameObject* self, Vars& v, const AI_tdst_Message& m, int32_t kind, int32_t type)
{
    // The order of these tests matters. A slow comes first and costs no life, and it neither
    // splits a suspended bird nor starts a reaction.
    if (kind == kKindSlow)
    {
        v.Set(i_Flags, v.Get(i_Flags) | kSlowed);
        v.Set(f_SlowStart, Now());
        return false;
    }
    // A suspended bird is split by any hurt but a slow, however small its damage.
    if (v.Get(i_SubState) == kSuspended)
    {
        VeshBird_fnv_LeaveOwner(self);
        PutInSlot2(kSplitKey);
        return false;
    }
    // Suspending also returns before the life is lowered, so it does no damage.
    if (kind == kKindSuspend)
    {
        v.Set(i_SubState, kSuspended);
        v.Set(i_Flags, v.Get(i_Flags) | kSlowed);
        v.Set(f_SlowStart, Now());
        if (OBJ_tdst_GameObject* pelvis = v.Object(o_Pelvis)) AI_EvalFunc_MDF28Request_C(pelvis, 0, 1);
        SetAction(self, 16);
        PutInSlot2(kSuspensionEndKey);
        return true;
    }
    // The message counts as taken but has no further effect on the bird.
    if (v.Get(i_SubState) == kUntouchable) return true;
    // Life never goes below 0: a hit of 5 on a life of 3 leaves 0, the value KnockDown tests for.
    v.Set(f_Life, std::max(v.Get(f_Life) - m.f_Float1, 0.0f));
    // Placed before the kHurt test, so a bird that is already hurt can still be knocked down.
    if (type == kTypeKnockDown) return KnockDown(self, v), true;
    // Other hits on a hurt bird lower its life but do not restart a reaction.
    if (v.Get(i_State) == kHurt) return false;
    if (v.Get(f_Life) > 0.0f) return HitReaction(self, v), false;
    OfferRewind("VeshBird_fnb_ProcessHurtMessage");
    v.Set(i_StateCode, 401);
    v.Set(i_State, kHurt);
    // The falling death answers that the message was taken, the dissolving one that it was not.
    if (!v.Get(b_DissolveOnDeath)) return FallingDeath(self, v), true;
    StartDissolving(self, v);
    return false;
}

// ---------------------------------------------------------------- wound marks
void MarkStep(Vars& v, OBJ_tdst_GameObject* pelvis, int32_t m)
{
    const float now = Now();
    // Mark 0 uses modifier 2, mark 5 modifier 7; AddWoundMark enables the material layer of the
    // same number.
    const int32_t id = m + 2;
    int32_t state = v.Get(ai_WoundMark, m);
    // A mark runs from 1 (requested) through 2, 3 and 4 to 5 (finished), in about 1.7 s. The tests
    // are separate ifs on a local state, so a stage that ends hands over to the next within the
    // same frame.
    if (state == 1)
    {
        AI_EvalFunc_MDFDisable_C(pelvis, 23, id, 0);
        v.Set(af_WoundMarkTime, m, now);
        AI_EvalFunc_MDF23SetParam_C(pelvis, id, 10, 1.0f);
        state = 2;
    }
    if (state == 2)
    {
        // Rises from 0 to 1 in half a second.
        const float p = std::min((now - v.Get(af_WoundMarkTime, m)) / 0.5f, 1.0f);
        AI_EvalFunc_MDF23SetParam_C(pelvis, id, 0, p);
        if (p >= 1.0f) v.Set(af_WoundMarkTime, m, now), state = 3;
    }
    if (state == 3)
    {
        // Restarts at 0.5 rather than 1 and falls to its floor of 0.1 in 0.2 s, since 0.5 - 0.2 /
        // 0.5 is 0.1.
        const float p = std::max(0.5f - (now - v.Get(af_WoundMarkTime, m)) / 0.5f, 0.1f);
        AI_EvalFunc_MDF23SetParam_C(pelvis, id, 0, p);
        if (p <= 0.1f) v.Set(af_WoundMarkTime, m, now), state = 4;
    }
    if (state == 4)
    {
        // Parameter 10, set to 1 when the mark began, fades to 0 over one second.
        const float p = std::max(1.0f - (now - v.Get(af_WoundMarkTime, m)), 0.0f);
        AI_EvalFunc_MDF23SetParam_C(pelvis, id, 10, p);
        // The modifier is switched off at the end. AddWoundMark picks only marks at 0, so one
        // resting at 5 is not picked again.
        if (p <= 0.0f) AI_EvalFunc_MDFDisable_C(pelvis, 23, id, 1), state = 5;
    }
    v.Set(ai_WoundMark, m, state);
}
}  // namespace

void VeshBird_fnb_ProcessHurtMessage(OBJ_tdst_GameObject* bird, const AI_tdst_Message* message, int32_t* out)
{
    *out = 0;
    Scope t = On(bird, "VeshBird_fnb_ProcessHurtMessage");
    if (!t || !message || message->l_Int2 == kIgnored) return;
    AI_EvalFunc_COLChangeFilterMask_C(bird, 0, 0x20);
    const int32_t word = message->l_Int1;
    // The word packs three fields: 0x1301 gives kind 1, type 3 (a knock-down) and direction 1.
    const int32_t kind = word & 0xf, type = (word >> 8) & 0x7, direction = (word >> 12) & 0x7;
    // Marks and sparks come before the outcome is chosen, so hurts that cost no life show them
    // too.
    VeshBird_fnv_AddWoundMark(bird, direction);
    VeshBird_fnv_SpawnHitParticles(bird, direction);
    *out = TakeHurt(bird, t.V(), *message, kind, type) ? 1 : 0;
}

void VeshBird_fnv_AddWoundMark(OBJ_tdst_GameObject* bird, int32_t direction)
{
    Scope t = On(bird, "VeshBird_fnv_AddWoundMark");
    if (!t) return;
    Vars& v = t.V();
    // The marks each direction may use, in order of preference. Directions 1 and 2 try a mark of
    // their own first, 4 or 5, and then share the list 0 to 3.
    static constexpr int32_t kFront[] = {0, 1, 2, 3}, kLeft[] = {0, 1, 4, 5}, kRight[] = {2, 3, 4, 5};
    const int32_t* list = nullptr;
    int32_t first = -1;
    switch (direction)
    {
    case 1: first = 4, list = kFront; break;
    case 2: first = 5, list = kFront; break;
    case 5: list = kLeft; break;
    case 6: list = kRight; break;
    default: return;
    }
    // For direction 1 with marks 4 and 0 in use, first fails, the loop passes over 0 and mark 1 is
    // taken.
    int32_t mark = first >= 0 && v.Get(ai_WoundMark, first) == 0 ? first : -1;
    for (int32_t i = 0; mark < 0 && i < 4; ++i)
        if (v.Get(ai_WoundMark, list[i]) == 0) mark = list[i];
    // With every candidate in use the hit leaves no new mark.
    if (mark < 0) return;
    if (OBJ_tdst_GameObject* pelvis = v.Object(o_Pelvis)) AI_EvalFunc_MATLayerEnable_C(pelvis, mark + 2, 0, 1);
    // State 1 is only a request; the next VeshBird_fnv_UpdateWoundMarks with a pelvis starts the
    // fade.
    v.Set(ai_WoundMark, mark, 1);
}

void VeshBird_fnv_UpdateWoundMarks(OBJ_tdst_GameObject* bird)
{
    Scope t = On(bird, "VeshBird_fnv_UpdateWoundMarks");
    if (!t) return;
    OBJ_tdst_GameObject* pelvis = t.V().Object(o_Pelvis);
    if (!pelvis)
    {
        // Nothing to show the marks on: the steps are skipped.
        Report("VeshBird_fnv_UpdateWoundMarks", "Graphic object (Pelvis) is invalid", bird);
        return;
    }
    for (int32_t m = 0; m < 6; ++m) MarkStep(t.V(), pelvis, m);
}

void VeshBird_fnv_SpawnHitParticles(OBJ_tdst_GameObject* bird, int32_t direction)
{
    Scope t = On(bird, "VeshBird_fnv_SpawnHitParticles");
    if (!t) return;
    MATH_tdst_Vector side{}, sight = SightOf(bird), up = UpOf(bird);
    AI_EvalFunc_OBJGetSide_C(bird, &side);
    // These axes stand for every direction but 1, 2 and 6, which replace them below.
    MATH_tdst_Vector a = side, b = sight;
    if (direction == 1) a = sight, b = side;
    else if (direction == 2) a = Scale(sight, -1.0f), b = Scale(side, -1.0f);
    else if (direction == 6) a = Scale(side, -1.0f), b = Scale(sight, -1.0f);
    MATH_tdst_Vector at = PosOf(bird);
    at.z += 1.0f;
    // Three generators fire from the same point 1 m above the bird's position, two found by key
    // and one of the bird's own. A null one is skipped.
    OBJ_tdst_GameObject* generators[] = {ObjectOfKey(kSparksA), ObjectOfKey(kSparksB), t.V().Object(o_HitParticles)};
    for (OBJ_tdst_GameObject* g : generators)
        if (g) AI_EvalFunc_SFXParticleAddSource_C(g, &at, &a, &b, &up, nullptr);
}

// ---------------------------------------------------------------- tracks after a hurt
int VeshBird_Trk_HitReactionEnd()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid() || !ActionEnded(self)) return 1000;
    v.Set(f_WaitStart, Now());
    v.Set(f_WaitTime, AI_EvalFunc_MATHRandFloat_C(v.Get(f_WaitMin), v.Get(f_WaitMax)));
    VeshBird_fnv_StartApproach(self);
    return 1000;
}

int VeshBird_Trk_OnGround()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid()) return 1000;
    // b_KeepGrounded holds the bird down for as long as it is set, even after f_GroundTime has run
    // out.
    if (Now() - v.Get(f_PhaseStart) < v.Get(f_GroundTime) || v.Get(b_KeepGrounded)) return 1000;
    SetAction(self, 14);
    VeshBird_fnv_ClearHitList(self);
    ChangeTrack(kTakeOffKey);
    return 1000;
}

int VeshBird_Trk_TakeOff()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid() || !ActionEnded(self)) return 1000;
    // This track acts twice. When the first action ends, the bird gets zone 2 and its full life
    // back and plays action 25; when that ends, the substate sends it past this block to the
    // attack point.
    if (v.Get(i_SubState) != kTakingOff)
    {
        v.Set(i_SubState, kTakingOff);
        AI_EvalFunc_COLChangeActiveZones_C(self, kZone2, 0);
        v.Set(f_Life, v.Get(f_LifeMax));
        SetAction(self, 25);
        return 1000;
    }
    HeadForAttackPoint(self, v);
    return 1000;
}

int VeshBird_Trk_SuspensionEnd()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid() || !ActionEnded(self)) return 1000;
    SetUp(self, kUp);
    v.Set(i_SubState, kGrounded);
    // The time on the ground starts now, so the length of the suspension does not shorten it.
    v.Set(f_PhaseStart, Now());
    ChangeTrack(kOnGroundKey);
    return 1000;
}

int VeshBird_Trk_Split()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid()) return 1000;
    // The copy and the bird are both set to this frame, so the two continue from the same moment
    // of the movement.
    const float frame = std::round(AI_EvalFunc_ANIGetFrame_C(self, 0));
    const MATH_tdst_Vector at = PosOf(self);
    OBJ_tdst_GameObject* pelvis = v.Object(o_Pelvis);
    OBJ_tdst_GameObject* copy = nullptr;
    if (OBJ_tdst_GameObject* source = v.Object(o_SplitTemplate))
        copy = AI_EvalFunc_OBJDuplicate_C(source, &at, self);
    else
        Report("VeshBird_Trk_Split", "no split template", self);
    if (copy)
    {
        SetPos(copy, at);
        AI_EvalFunc_COLSetZonesOffset_C(copy, &at);
        AI_EvalFunc_OBJSetInactive_C(copy, 0);
        const MATH_tdst_Vector sight = SightOf(self), up = UpOf(self);
        AI_EvalFunc_OBJSetSightUp_C(copy, &sight, &up);
        AI_EvalFunc_ANISetFrame_C(copy, 0, frame, 3);
        OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIGetBoneObject_C(copy, 3);
        if (pelvis) AI_EvalFunc_MDFDisable_C(pelvis, 23, -1, 1);
        if (bone) AI_EvalFunc_MDFDisable_C(bone, 23, -1, 1);
        AI_EvalFunc_OBJCopyDisplayState_C(bone, pelvis);
    }
    SetAction(self, 27);
    // Set after the action, because the frame has to apply to the action that has just started.
    AI_EvalFunc_ANISetFrame_C(self, 0, frame, 3);
    if (copy)
    {
        AI_tdst_Message m{};
        m.ul_Sender = AI_ObjectToValue(self);
        m.l_Int2 = 1;
        m.f_Float1 = 4.0f;
        m.f_Float2 = v.Get(f_TimeFactor);
        m.l_Int1 = 554;
        m.l_Id = msg::kEvent;
        AI_EvalFunc_MSGSend_C(copy, &m);
        // The parameter is an integer, so the float travels as its bits: 1.0 becomes 0x3f800000. A
        // plain conversion would lose the fraction of a slowed factor.
        fnv_SetObjectParam(copy, std::bit_cast<int32_t>(v.Get(f_TimeFactor)));
    }
    if (pelvis)
    {
        AI_EvalFunc_MDF28Request_C(pelvis, 0, 0);
        AI_EvalFunc_MDF28SetParam_C(pelvis, 0, 0, 1.0f);
    }
    v.Set(i_SubState, kDead);
    PutInSlot2(kSplitEndKey);
    return 1000;
}

int VeshBird_Trk_SplitEnd()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid()) return 1000;
    // Cleared on every frame, so a bird engaged again in the meantime does not stay so while it
    // ends.
    v.Set(b_Engaged, 0);
    if (ActionEnded(self)) VeshBird_fnv_Vanish(self);
    return 1000;
}

int VeshBird_Trk_Dissolving()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid()) return 1000;
    v.Set(b_Engaged, 0);
    // f_SlowStart is stamped by each path that leads here, so the 10 s run from the death, not
    // from an earlier slow.
    if (Now() - v.Get(f_SlowStart) < 10.0f) return 1000;
    AI_EvalFunc_OBJSetInactive_C(self, 1);
    VeshBird_fnv_Vanish(self);
    return 1000;
}

int VeshBird_Trk_FallingBody()
{
    // A body that lands vanishes like one that does not, 3 s after its
    // death: the fall has already taken it out of its managers and away
    // from its owner, so it never takes off again.
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid()) return 1000;
    if (Now() - v.Get(f_DeathTime) >= 3.0f)
    {
        VeshBird_fnv_Vanish(self);
        return 1000;
    }
    const MATH_tdst_Vector up = UpOf(self);
    // Each frame moves the up vector a fixed tenth toward vertical, so the falling body rights
    // itself gradually, faster at higher frame rates.
    const MATH_tdst_Vector blended = Normalised(AI_EvalFunc_MATHBlendVector_C(&up, &kUp, 0.1f));
    if (!IsZero(blended)) SetUp(self, blended);
    return 1000;
}

int VeshBird_Trk_ActionThenSplitEnd()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid() || !ActionEnded(self)) return 1000;
    // With this state set, an ordinary hit no longer starts a hit reaction that would replace the
    // split's end.
    v.Set(i_State, kHurt);
    PutInSlot2(kSplitEndKey);
    return 1000;
}

int VeshBird_Trk_InteractionEnd()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid() || !ActionEnded(self)) return 1000;
    v.Set(i_SubState, kFlying);
    // Enters the attack state and picks a fresh attack point, since the hero may have moved during
    // the interaction.
    VeshBird_fnv_StartApproach(self);
    return 1000;
}
