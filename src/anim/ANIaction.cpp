// The action player: actions item by item, transitions with a cross-fade
// from the old pose, secondary actions over a subset of the tracks, and the
// per-object animation step with its root motion.

#include "anim/ANIplayer.h"

#include "ai/AIpass.h"
#include "anim/EVEplay.h"
#include "anim/EVErecord.h"
#include "collision/DYNdynamics.h"
#include "engine/ENGine/ENGmain.h"
#include "anim/TIMErecorder.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/WORld/WORtables.h"
#include "engine/WORld/WORworld.h"
#include "modifier/MDFik.h"
#include "pc/TIMframe.h"
#include "sdk/ARRays/ARRtable.h"
#include "sdk/ERRors/ERRlog.h"
#include "sdk/MATHs/MATHmatrix.h"
#include "sdk/MATHs/MATHquaternion.h"
#include "sdk/MATHs/MATHvector.h"

#include <cmath>

uint32_t ANI_gul_ActionChanged = 0;
bool ANI_gb_Transitions = true;

namespace
{
constexpr uint8_t kMainActive = 0x01, kBlending = 0x02, kSecondaryActive = 0x10;

ACT_tdst_ActionItem* Item(ANI_tdst_Anim* anim, uint32_t index)
{
    ACT_tdst_Action* a = anim->pst_CurrentAction;
    return (a && index < a->uc_NbItems) ? &a->pst_Items[index] : nullptr;
}

/// Puts item index of the current action on the main player. Its bone map is
/// applied to the bones when it differs from the current one, or always with
/// applyMap (a new action).
void ApplyItem(OBJ_tdst_GameObject* object, ANI_tdst_Anim* anim, ANI_tdst_ActionPlayer* main, uint32_t index, bool sameTest,
               bool applyMap = false)
{
    ACT_tdst_ActionItem* item = Item(anim, index);
    if (!item) return;
    ANI_Player_SetLists(&main->st_Player, item->apst_TrackList, true, false, sameTest);
    ANI_tdst_BoneMap* map = item->pst_BoneMap ? item->pst_BoneMap : anim->pst_DefaultBoneMap;
    applyMap = applyMap || map != anim->pst_CurrentBoneMap;
    anim->pst_CurrentBoneMap = map;
    if (applyMap && map) ANI_ApplyBoneMap(object);
    anim->uc_CurrentItem = uint8_t(index);
    anim->uc_RepetitionsLeft = item->uc_Repetitions;
    if ((object->ul_IdentityFlags & OBJ_C_IdentityFlag_Dyna) && object->pst_Base && object->pst_Base->pst_Dynamics)
    {
        uint32_t& f = object->pst_Base->pst_Dynamics->ul_Flags;
        f = (f & ~(7u << 18)) | (uint32_t(item->uc_Mode & 7u) << 18);
    }
    main->uw_Flags = uint16_t(item->uc_Mode & ANI_C_PlayerFlag_ModeMask);
    ANI_Player_SetFrequency(&main->st_Player, item->f_Frequency);
}

/// The matrix a bone's pose lives in: its local matrix when attached, else its global one.
MATH_tdst_Matrix* PoseMatrix(OBJ_tdst_GameObject* bone)
{
    MATH_tdst_Matrix* local = OBJ_GetFather(bone) ? OBJ_GetLocalMatrix(bone) : nullptr;
    return local ? local : bone->pst_Matrices;
}

/// The bone poses of the object's group (at most 64) and the object's own,
/// in a buffer of one matrix per bone and the owner's in the last slot.
struct BonePose
{
    MATH_tdst_Matrix am_Bones[ANI_C_MaxBones + 1];
    int32_t l_Count = 0;

    void Save(OBJ_tdst_GameObject* object, ANI_tdst_Anim* anim)
    {
        GRP_tdst_Group* g = anim->pst_Skeleton;
        l_Count = g ? (g->l_Count < int32_t(ANI_C_MaxBones) ? g->l_Count : int32_t(ANI_C_MaxBones)) : 0;
        for (int32_t i = 0; i < l_Count; i++)
            if (OBJ_tdst_GameObject* bone = g->ppst_Objects[i]) am_Bones[i] = *PoseMatrix(bone);
        am_Bones[ANI_C_MaxBones] = *PoseMatrix(object);
    }

    // Each pose goes from the saved one towards the one it has now by w:
    // rotations spherically, translations linearly.
    void MixBack(OBJ_tdst_GameObject* object, ANI_tdst_Anim* anim, float w)
    {
        GRP_tdst_Group* g = anim->pst_Skeleton;
        for (int32_t i = 0; i <= l_Count; i++)
        {
            OBJ_tdst_GameObject* o = i == l_Count ? object : g->ppst_Objects[i];
            if (!o) continue;
            const MATH_tdst_Matrix& saved = am_Bones[i == l_Count ? ANI_C_MaxBones : uint32_t(i)];
            MATH_tdst_Matrix* now = PoseMatrix(o);
            MATH_tdst_Matrix mixed = *now;
            MATH_InterpolateMatrixRotation(&mixed, &saved, now, w, true);
            MATH_InitVector(&mixed.T, saved.T.x + (now->T.x - saved.T.x) * w, saved.T.y + (now->T.y - saved.T.y) * w,
                            saved.T.z + (now->T.z - saved.T.z) * w);
            *now = mixed;
            if (now != o->pst_Matrices) OBJ_ComputeGlobalMatrix(o);
        }
    }
};

/// The blend-out player ended a cycle of its item: its own repetitions, next
/// item and loop item, as the main player's. False when the old action has
/// run out (the player then holds).
bool BlendOutNextItem(ANI_tdst_Anim* anim, ANI_tdst_ActionPlayer* out)
{
    ACT_tdst_ActionKit* kit = anim->pst_ActionKit;
    if (!kit || out->w_Action < 0 || uint32_t(out->w_Action) >= kit->uw_NbActions) return false;
    ACT_tdst_Action* a = kit->apst_Actions[out->w_Action];
    if (!a || !a->uc_NbItems || !a->pst_Items) return false;
    if (out->uc_Repetitions > 1)
    {
        out->uc_Repetitions--;
        return true;
    }
    uint32_t next = uint32_t(out->uc_Item) + 1;
    if (next >= a->uc_NbItems)
    {
        if (a->uc_LoopItem == ACT_C_NoLoop) return false;
        next = a->uc_LoopItem < a->uc_NbItems ? a->uc_LoopItem : a->uc_NbItems - 1u;
    }
    ACT_tdst_ActionItem* item = &a->pst_Items[next];
    ANI_Player_SetLists(&out->st_Player, item->apst_TrackList, true, false, next == out->uc_Item);
    ANI_Player_SetFrequency(&out->st_Player, item->f_Frequency);
    out->uc_Item = uint8_t(next);
    out->uc_Repetitions = item->uc_Repetitions;
    return true;
}

/// While the time recorder records, a new action (or secondary action) is an event of its track.
void NotifyRecorder(OBJ_tdst_GameObject* object, bool secondary)
{
    CTimeRecorder* r = ENG_gpst_TimeRecorder;
    if (!r || !r->IsRecording()) return;
    if (secondary)
        r->OnSecondaryActionChanged(object);
    else
        r->OnActionChanged(object);
}

float Fraction(ANI_tdst_ActionPlayer* main)
{
    if (!main || !ANI_Player_ChannelCount(&main->st_Player)) return 0.0f;
    float e = 0.0f, t = 0.0f;
    EVE_GetTrackTime(&main->st_Player.pst_Channels[0].st_List, 0, &e, &t);
    return t > 0.0f ? e / t : 0.0f;
}

void SetMask(uint32_t mask[2], const EVE_tdst_TrackListData* data)
{
    mask[0] = mask[1] = 0;
    for (uint32_t t = 0; data && t < data->uw_NumTracks; t++)
    {
        uint16_t bone = data->pst_AllTracks[t].uw_Gizmo;
        if (bone < 64) mask[bone >> 5] |= 1u << (bone & 31);
    }
}

float BlendLength(uint8_t blend) { return float((blend & 0x3F) + 1) / 60.0f; }

// A start frame a script left for the next action: the main player's time
// becomes frame / 60, and the frame is used up.
void ApplyStartFrame(ANI_tdst_Anim* anim, ANI_tdst_ActionPlayer* main)
{
    uint16_t frame = anim->uw_PendingFrame;
    if (!main || frame == 0 || frame == 0xFFFF) return;
    anim->uw_PendingFrame = 0;
    ANI_Player_SetTime(&main->st_Player, float(frame) / 60.0f);
}
}  // namespace

ANI_tdst_Anim* ANI_GetAnim(OBJ_tdst_GameObject* object)
{
    if (!object || !(object->ul_IdentityFlags & OBJ_C_IdentityFlag_Anims) || !object->pst_Base) return nullptr;
    return static_cast<ANI_tdst_Anim*>(object->pst_Base->p_VisualOrAnim);
}

float ANI_ShapeBlend(float v, bool easeIn, bool easeOut)
{
    if (easeIn && easeOut) return v < 0.5f ? 2.0f * v * v : 1.0f - 2.0f * (1.0f - v) * (1.0f - v);
    if (easeIn) return v * v;
    if (easeOut) return 1.0f - (1.0f - v) * (1.0f - v);
    return v;
}

void ANI_SetActionKit(OBJ_tdst_GameObject* object, ACT_tdst_ActionKit* kit)
{
    ANI_tdst_Anim* anim = ANI_GetAnim(object);
    if (!anim) return;
    if (kit) ACT_AddRefActionKit(kit);
    ACT_FreeActionKit(&anim->pst_ActionKit, false);
    anim->pst_ActionKit = kit;
    ANI_ResetActionState(object);
}

void ANI_ResetActionState(OBJ_tdst_GameObject* object)
{
    ANI_tdst_Anim* anim = ANI_GetAnim(object);
    if (!anim) return;
    anim->pst_CurrentAction = nullptr;
    anim->uw_CurrentAction = 0xFFFF;
    anim->uc_CurrentItem = 255;
    anim->w_TransitionAction = -1;
    anim->uw_PendingAction = 0xFFFF;
}

void ANI_StopBlending(OBJ_tdst_GameObject* object)
{
    if (ANI_tdst_Anim* anim = ANI_GetAnim(object)) anim->uc_Players &= uint8_t(~kBlending);
}

void ACT_Action_Set(OBJ_tdst_GameObject* object, int32_t action, bool restart, ACT_tdst_Transition* transition)
{
    ANI_tdst_Anim* anim = ANI_GetAnim(object);
    if (!anim) return;
    if (!anim->pst_ActionKit)
    {
        // Content that animates the object without a kit: nothing to play.
        ERR_LogPrintf("ACT_Action_Set: object of AI key 0x%08x has no action kit: action %d refused\n",
                      object->st_Keys.ul_AI, int(action & 0x7FFF));
        return;
    }
    ACT_tdst_ActionKit* kit = anim->pst_ActionKit;
    bool forced = action < 0;
    uint32_t n = forced ? uint32_t(action & 0x7FFF) : uint32_t(action);
    ANI_tdst_ActionPlayer* main = anim->apst_Players[0];
    bool current = n == anim->uw_CurrentAction;
    if (!forced && !restart && current && main && !(main->uw_Flags & ANI_C_PlayerFlag_Finished)) return;
    if (EVE_gb_WorldPass)
    {
        // Deferred to the animation step, so the event player is never re-entered.
        anim->uc_DeferredAction = 255;
        anim->f_DeferredTime = EVE_gf_ConsumedBefore + EVE_gf_EventConsumed;
        anim->uw_PendingAction = uint16_t(forced ? (n | 0x8000u) : n);
        return;
    }
    if (n >= kit->uw_NbActions) return;

    ACT_tdst_Transition* t = nullptr;
    if (ANI_gb_Transitions && anim->uw_CurrentAction != 0xFFFF)
    {
        bool inProgress = anim->w_TransitionAction != -1;
        if (inProgress && anim->uw_PendingAction == n) return;
        uint8_t oldFlags = anim->uc_TransitionFlags;
        bool ledElsewhere = inProgress && anim->uw_PendingAction != n;
        anim->w_TransitionAction = -1;
        anim->uw_PendingAction = 0xFFFF;
        if (transition)
            t = transition->w_Action == int16_t(n) ? nullptr : transition;
        else
        {
            t = ACT_FindTransition(kit, anim->uw_CurrentAction, anim->uc_CurrentItem, n);
            if (t && current && (t->uc_Flags & 0x10)) t = nullptr;
        }
        if (!t && (!inProgress || (oldFlags & 0x40) || ledElsewhere))
        {
            ACT_tdst_Transition* own = ACT_FindTransition(kit, int32_t(n), 0, n);
            if (own && (own->uc_Flags & 0x10) && (forced || !current || (own->uc_Flags & 0x40))) t = own;
        }
        if (!t) anim->uc_Players &= uint8_t(~kBlending);
    }

    uint32_t started = n;
    float fraction = -1.0f;
    if (t)
    {
        if (t->uc_Flags & 0x03) fraction = Fraction(main);
        if ((t->uc_Blend & 0x3F) && main)
        {
            ANI_tdst_ActionPlayer*& out = anim->apst_Players[1];
            bool wasBlending = (anim->uc_Players & kBlending) != 0;
            if (!out) out = ANI_ActionPlayer_Create(object);
            // The blocks are swapped: the old lists keep playing, with their
            // params, on the blend-out player.
            if (ANI_Player_ChannelCount(&out->st_Player) == ANI_Player_ChannelCount(&main->st_Player))
            {
                out->st_Player.pst_Channels = ANI_Player_SwapBlock(&main->st_Player, out->st_Player.pst_Channels);
                out->st_Player.f_Frequency = main->st_Player.f_Frequency;
            }
            else
                ANI_Player_Copy(&out->st_Player, &main->st_Player);
            out->w_Action = int16_t(anim->uw_CurrentAction);
            out->uc_Item = anim->uc_CurrentItem;
            out->uc_Repetitions = anim->uc_RepetitionsLeft;
            out->uc_Flags = uint8_t(t->uc_Flags | (wasBlending ? 0x80u : 0u));
            out->uc_Blend = t->uc_Blend;
            out->uw_BlendProgress = 0;
            out->uw_Flags = main->uw_Flags & uint16_t(~ANI_C_PlayerFlag_Finished);
            if (main->uw_Flags & ANI_C_PlayerFlag_Finished)
            {
                out->uc_Flags |= 0x04;
                out->uc_State = 0x02;
            }
            // A held old action holds the object where it stands; one that
            // plays on goes on from the reference it was playing in.
            const MATH_tdst_Matrix* extra = OBJ_GetExtraMatrix(object);
            out->st_Matrix = extra && !(out->uc_State & 0x02) ? *extra : *object->pst_Matrices;
            anim->uc_Players |= kBlending;
            anim->uc_BlendFlags &= uint8_t(~0x01);  // AI event 3 not sent yet for this blend
        }
        if (t->w_Action >= 0 && uint32_t(t->w_Action) < kit->uw_NbActions)
        {
            anim->uw_PendingAction = uint16_t(n);
            anim->w_TransitionAction = t->w_Action;
            anim->uc_TransitionFlags = t->uc_Flags;
            anim->uc_TransitionBlend = t->uc_Blend;
            started = uint32_t(t->w_Action);
        }
    }

    ACT_tdst_Action* a = kit->apst_Actions[started];
    anim->pst_CurrentAction = a;
    anim->uw_CurrentAction = uint16_t(started);
    if (!a || !a->uc_NbItems)
    {
        anim->uc_Players &= uint8_t(~(kMainActive | kBlending));
        return;
    }
    if (!main) main = anim->apst_Players[0] = ANI_ActionPlayer_Create(object);
    // Only a change of action may keep lists it shares with the old one
    // playing; the same action asked again after its end starts over.
    ApplyItem(object, anim, main, 0, !(forced || restart || current), true);
    anim->uc_Players |= kMainActive;
    ANI_gul_ActionChanged = 1;
    NotifyRecorder(object, false);
    if (fraction >= 0.0f)
    {
        float f = (t->uc_Flags & 0x01) ? fraction : 1.0f - fraction;
        float total = 0.0f;
        EVE_GetTrackTime(&main->st_Player.pst_Channels[0].st_List, 0, nullptr, &total);
        ANI_Player_SetTime(&main->st_Player, f * total);
        ANI_Player_ScaleTimes(&main->st_Player, f * total);
        ANI_ApplyActionPlayersNow(object, 1);
    }
    if (started == anim->uw_PendingAction)
    {
        anim->w_TransitionAction = -1;
        anim->uw_PendingAction = 0xFFFF;
    }
    if (ENG_gb_AIRunning) ApplyStartFrame(anim, main);
    if (ANI_Player_ChannelCount(&main->st_Player) == 1) ANI_UpdateObjectNow(object);
}

void ACT_SetActionTime(OBJ_tdst_GameObject* object, ANI_tdst_Anim* anim, float t)
{
    ACT_tdst_Action* a = anim ? anim->pst_CurrentAction : nullptr;
    ANI_tdst_ActionPlayer* main = anim ? anim->apst_Players[0] : nullptr;
    if (!a || !a->uc_NbItems || !a->pst_Items || !main) return;
    auto length = [](const ACT_tdst_ActionItem& item) {
        const float f = item.f_Frequency > 0.0f ? item.f_Frequency : 60.0f;
        return float(EVE_GetTrackDuration(item.apst_TrackList[0], 0)) / f;
    };
    auto repetitions = [](const ACT_tdst_ActionItem& item) { return item.uc_Repetitions ? uint32_t(item.uc_Repetitions) : 1u; };
    const uint32_t loop = a->uc_LoopItem;
    float loopLength = 0.0f;
    for (uint32_t i = loop; i < a->uc_NbItems; ++i) loopLength += length(a->pst_Items[i]) * float(repetitions(a->pst_Items[i]));
    const bool loops = loop != ACT_C_NoLoop && loop < a->uc_NbItems && loopLength > 0.0f;

    t = t > 0.0f ? t : 0.0f;
    uint32_t index = 0, passes = 0, reps = 0;
    for (;;)
    {
        const ACT_tdst_ActionItem& item = a->pst_Items[index];
        const float d = length(item);
        const uint32_t total = repetitions(item);
        for (reps = 0; d > 0.0f && reps < total && t >= d; ++reps) t -= d;
        if (d > 0.0f && reps < total) break;
        if (index + 1u < a->uc_NbItems)
        {
            ++index;
            continue;
        }
        if (!loops)
        {
            // No loop: the last repetition of the last item, at its end.
            reps = total - 1;
            t = d;
            break;
        }
        // Whole passes through the loop at once, then the walk goes on from the loop item.
        const float whole = std::floor(t / loopLength);
        passes += 1u + uint32_t(whole);
        t -= whole * loopLength;
        index = loop;
    }
    const ACT_tdst_ActionItem& item = a->pst_Items[index];
    if (index != anim->uc_CurrentItem) ApplyItem(object, anim, main, index, true);
    main->uw_Flags = uint16_t((main->uw_Flags & ~ANI_C_PlayerFlag_ModeMask) | (item.uc_Mode & ANI_C_PlayerFlag_ModeMask));
    const EVE_tdst_BlendRestore blend = EVE_gst_BlendRestore;
    EVE_gst_BlendRestore = EVE_tdst_BlendRestore{};
    const bool recordsBlend = object->pst_Extended && (object->pst_Extended->uw_RecordFlags & 0x0080);
    if (recordsBlend && blend.pf_Weights)
        for (uint32_t i = 7; i >= 1; --i)
        {
            const float next = blend.pf_Next ? blend.pf_Next[i - 1] : blend.pf_Weights[i - 1];
            if (i < ANI_Player_ChannelCount(&main->st_Player))
                ANI_SetChannelWeight(&main->st_Player, i, blend.f_Fraction * blend.pf_Weights[i - 1] + (1.0f - blend.f_Fraction) * next);
        }
    ANI_StepObject(object, anim, t, nullptr);
    anim->uc_RepetitionsLeft = uint8_t(std::min<uint32_t>(255u, repetitions(item) - reps + passes));
}

void ACT_NextItem(OBJ_tdst_GameObject* object, ANI_tdst_Anim* anim, float step)
{
    ACT_tdst_Action* a = anim->pst_CurrentAction;
    ANI_tdst_ActionPlayer* main = anim->apst_Players[0];
    if (!a || !main || !a->uc_NbItems) return;
    if (anim->uc_RepetitionsLeft > 1)
    {
        anim->uc_RepetitionsLeft--;
        return;
    }
    int32_t next = int32_t(anim->uc_CurrentItem) + (step < 0.0f ? -1 : 1);
    if (next < 0 || next >= a->uc_NbItems)
    {
        if (step >= 0.0f && anim->w_TransitionAction != -1 && anim->uw_PendingAction != 0xFFFF)
        {
            int32_t pending = anim->uw_PendingAction;
            anim->w_TransitionAction = -1;
            anim->uw_PendingAction = 0xFFFF;
            ACT_Action_Set(object, pending, true, nullptr);
            return;
        }
        if (a->uc_LoopItem == ACT_C_NoLoop)
        {
            main->uw_Flags |= ANI_C_PlayerFlag_Finished;
            anim->uc_RepetitionsLeft = 0;
            return;
        }
        ANI_gul_ActionChanged++;
        next = a->uc_LoopItem < a->uc_NbItems ? a->uc_LoopItem : a->uc_NbItems - 1;
    }
    bool changed = uint32_t(next) != anim->uc_CurrentItem;
    ApplyItem(object, anim, main, uint32_t(next), !changed);
    if (changed) ANI_gul_ActionChanged = 1;
    if (step < 0.0f) ANI_Player_SetEnds(&main->st_Player);
}

void ANI_PlayMainAction(OBJ_tdst_GameObject* object, ANI_tdst_Anim* anim, ANI_tdst_ActionPlayer* main, float step)
{
    if (anim->uc_DeferredAction)
    {
        uint8_t byte = anim->uc_DeferredAction;
        anim->uc_DeferredAction = 0;
        uint16_t pending = anim->uw_PendingAction;
        anim->uw_PendingAction = 0xFFFF;
        MATH_tdst_Matrix kept = *object->pst_Matrices;
        if (pending != 0xFFFF)
            ACT_Action_Set(object, (pending & 0x8000u) ? int32_t(0x80000000u | (pending & 0x7FFFu)) : int32_t(pending), false,
                           nullptr);
        *object->pst_Matrices = kept;
        main = anim->apst_Players[0];
        if (!main) return;
        ApplyStartFrame(anim, main);
        if (byte != 255) ANI_Player_SetFrequency(&main->st_Player, float(byte));
        float left = step - anim->f_DeferredTime;
        step = left > 0.0f ? left : 0.0f;
        anim->f_DeferredTime = 0.0f;
    }
    // A blend from a held pose starts from the poses the bones have now.
    ANI_tdst_ActionPlayer* out = anim->apst_Players[1];
    const bool heldBlend = (anim->uc_Players & kBlending) && out && (out->uc_Flags & 0x80);
    BonePose held;  // on the stack: starting an action may step the object again from inside
    if (heldBlend) held.Save(object, anim);
    const float frameStep = step;

    ANI_tdst_ActionPlayer* second = anim->pst_SecondaryPlayer;
    uint32_t savedMask[2] = {EVE_gaul_HiddenTracks[0], EVE_gaul_HiddenTracks[1]};
    if (second && (anim->uc_Players & kSecondaryActive))
    {
        EVE_gaul_HiddenTracks[0] |= second->aul_TrackMask[0];
        EVE_gaul_HiddenTracks[1] |= second->aul_TrackMask[1];
    }
    // Each pass ends an item cycle or uses the step up; a bounded count keeps
    // items of zero length from spinning.
    for (int pass = 0; pass < 64 && !(main->uw_Flags & ANI_C_PlayerFlag_Finished); pass++)
    {
        ANI_tdst_PlayRequest r{object, anim, main, step, ANI_C_Play_Main};
        if (!ANI_Player_Play(&main->st_Player, &r)) break;
        step = r.f_Step;
        ACT_NextItem(object, anim, step);
        main = anim->apst_Players[0];
        if (step == 0.0f || !main) break;
    }
    EVE_gaul_HiddenTracks[0] = savedMask[0];
    EVE_gaul_HiddenTracks[1] = savedMask[1];

    if (!heldBlend || !(anim->uc_Players & kBlending)) return;
    if (!(anim->uc_BlendFlags & 0x01))
    {
        MDF_IK_SaveChainPoses(object, held.l_Count);
        AI_TriggerEvent(object, 3);
        anim->uc_BlendFlags |= 0x01;
    }
    // The held poses are mixed back over the blend length: each frame takes
    // s / (s + what is left), so the new pose is reached at the end.
    float factor = object->pst_Extended ? object->pst_Extended->f_TimeFactor : 1.0f;
    float s = frameStep * factor;
    float length = BlendLength(out->uc_Blend);
    float p = float(out->uw_BlendProgress) / 15360.0f + s;
    if (p < length && s > 0.0f)
    {
        out->uw_BlendProgress = uint16_t(p * 15360.0f);
        held.MixBack(object, anim, s / (s + (length - p)));
    }
    else if (p >= length)
    {
        anim->uc_Players &= uint8_t(~kBlending);
        anim->uc_BlendFlags &= uint8_t(~0x01);
    }
    else
        held.MixBack(object, anim, 0.0f);  // no time passed: the held pose stays
}

float ANI_SecondaryPlayer_ComputeWeight(ANI_tdst_ActionPlayer* player, float step)
{
    if (!player || !ANI_Player_ChannelCount(&player->st_Player)) return 0.0f;
    float f = player->st_Player.f_Frequency;
    float e = 0.0f, total = 0.0f;
    EVE_GetTrackTime(&player->st_Player.pst_Channels[0].st_List, 0, &e, &total);
    float scale = f > 0.0f ? 60.0f / f : 0.0f;
    e *= scale;
    total *= scale;
    float c = e + step;
    if (c <= 0.0f) return 0.0f;
    float fadeIn = BlendLength(player->uc_FadeIn);
    if (c < fadeIn)
    {
        if (player->uc_Flags & 0x80) return step / (step + (fadeIn - c));
        return ANI_ShapeBlend(c / fadeIn, player->uc_FadeIn & 0x40, player->uc_FadeIn & 0x80);
    }
    float r = total - c;
    float fadeOut = BlendLength(player->uc_FadeOut);
    if (r <= 0.0f) return 0.0f;
    if (r >= fadeOut)
    {
        player->uc_Flags &= uint8_t(~0x80u);
        return 1.0f;
    }
    return ANI_ShapeBlend(r / fadeOut, player->uc_FadeOut & 0x80, player->uc_FadeOut & 0x40);
}

void ANI_SetSecondaryAction(OBJ_tdst_GameObject* object, int32_t action, bool restart)
{
    ANI_tdst_Anim* anim = ANI_GetAnim(object);
    if (!anim || !anim->pst_ActionKit) return;
    bool forced = action < 0;
    uint32_t n = forced ? uint32_t(action & 0x7FFF) : uint32_t(action);
    ACT_tdst_ActionKit* kit = anim->pst_ActionKit;
    if (n >= kit->uw_NbActions) return;
    ANI_tdst_ActionPlayer*& p = anim->pst_SecondaryPlayer;
    if (!p) p = ANI_SecondaryPlayer_Create();
    if (!forced && !restart && p->w_Action == int16_t(n) && (anim->uc_Players & kSecondaryActive) &&
        !(p->uw_Flags & ANI_C_PlayerFlag_Finished) && p->st_Player.pst_Channels[0].st_List.pst_Data)
        return;
    ACT_tdst_Action* a = kit->apst_Actions[n];
    if (!a || !a->uc_NbItems)
    {
        anim->uc_Players &= uint8_t(~kSecondaryActive);
        return;
    }
    ACT_tdst_ActionItem* item = &a->pst_Items[0];
    ANI_Player_SetLists(&p->st_Player, item->apst_TrackList, true, false, false);
    SetMask(p->aul_TrackMask, item->apst_TrackList[0]);
    ACT_tdst_Transition* in = ACT_FindTransition(kit, int32_t(n), 0, 0xFFFFFFFEu);
    ACT_tdst_Transition* out = ACT_FindTransition(kit, int32_t(n), 0, 0xFFFFFFFDu);
    p->uc_FadeIn = in ? in->uc_Blend : 0;
    p->uc_FadeOut = out ? out->uc_Blend : 0;
    p->uc_Repetitions = item->uc_Repetitions;
    p->uw_Flags = uint16_t(item->uc_Mode & ANI_C_PlayerFlag_ModeMask);
    p->w_Action = int16_t(n);
    p->uc_Item = 0;
    p->uc_Flags = 0;
    if (anim->apst_Players[1] && (anim->apst_Players[1]->uc_State & 0x02)) p->uc_Flags |= 0x80;
    ANI_Player_SetFrequency(&p->st_Player, item->f_Frequency);
    anim->uc_Players |= kSecondaryActive;
    NotifyRecorder(object, true);
}

bool ANI_SecondaryActionActive(const ANI_tdst_Anim* anim)
{
    return anim && (anim->uc_Players & kSecondaryActive) && anim->pst_SecondaryPlayer;
}

void ANI_StopSecondaryAction(OBJ_tdst_GameObject* object)
{
    ANI_tdst_Anim* anim = ANI_GetAnim(object);
    if (!anim || !(anim->uc_Players & kSecondaryActive)) return;
    anim->uc_Players &= uint8_t(~kSecondaryActive);
    NotifyRecorder(object, true);
}

void ANI_SecondaryPlayer_Play(ANI_tdst_ActionPlayer* player, OBJ_tdst_GameObject* object, ANI_tdst_Anim* anim, float step)
{
    if (!player) return;
    float weight = ANI_SecondaryPlayer_ComputeWeight(player, step);
    uint32_t saved[2] = {EVE_gaul_HiddenTracks[0], EVE_gaul_HiddenTracks[1]};
    // At no weight the tracks advance without their events being taken.
    if (weight <= 0.0f)
    {
        EVE_gaul_HiddenTracks[0] = player->aul_TrackMask[0];
        EVE_gaul_HiddenTracks[1] = player->aul_TrackMask[1];
    }
    ANI_tdst_PlayRequest r{object, anim, player, step, ANI_C_Play_Secondary};
    if (ANI_Player_Play(&player->st_Player, &r))
    {
        player->uw_Flags |= ANI_C_PlayerFlag_Finished;
        anim->uc_Players &= uint8_t(~kSecondaryActive);
    }
    EVE_gaul_HiddenTracks[0] = saved[0];
    EVE_gaul_HiddenTracks[1] = saved[1];
}

void ANI_StepObject(OBJ_tdst_GameObject* object, ANI_tdst_Anim* anim, float step, MATH_tdst_Vector* velocity)
{
    if (!object || !anim) return;
    MATH_tdst_Matrix* local = OBJ_GetFather(object) ? OBJ_GetLocalMatrix(object) : nullptr;
    MATH_tdst_Vector origin = local ? local->T : object->pst_Matrices->T;
    ANI_tdst_ActionPlayer* main = anim->apst_Players[0];
    if (main && (main->uw_Flags & ANI_C_PlayerFlag_ModeMask) == 2 && velocity)
        ANI_Player_SetFrequencyFromSpeed(&main->st_Player, nullptr, velocity);
    if (main && (!(main->uw_Flags & ANI_C_PlayerFlag_Finished) || anim->uc_DeferredAction))
        ANI_PlayMainAction(object, anim, main, step);
    main = anim->apst_Players[0];

    // Cross-fade from the previous action's pose.
    ANI_tdst_ActionPlayer* out = anim->apst_Players[1];
    if ((anim->uc_Players & kBlending) && out && main && !(out->uc_Flags & 0x80))
    {
        float length = BlendLength(out->uc_Blend);
        float p = float(out->uw_BlendProgress) / 15360.0f + step;
        if (p >= length)
            anim->uc_Players &= uint8_t(~kBlending);
        else
        {
            out->uw_BlendProgress = uint16_t(p * 15360.0f);
            float factor = ANI_ShapeBlend(p / length, out->uc_Blend & 0x40, out->uc_Blend & 0x80);
            MATH_tdst_Matrix result = *object->pst_Matrices;
            float left = step;
            // The old action plays on, item by item; each pass ends a cycle or uses the step up.
            for (int pass = 0; pass < 64 && !(out->uc_State & 0x02); pass++)
            {
                ANI_tdst_PlayRequest r{object, anim, out, left, ANI_C_Play_BlendOut};
                if (!ANI_Player_Play(&out->st_Player, &r)) break;
                left = r.f_Step;
                if (!BlendOutNextItem(anim, out))
                {
                    // Run out: hold where it stands, moving on at the speed the
                    // animation left off with for what is left of the step.
                    out->uw_Flags |= ANI_C_PlayerFlag_Finished;
                    out->uc_State |= 0x02;
                    out->uc_Flags |= 0x04;
                    out->st_Matrix = *object->pst_Matrices;
                    break;
                }
                if (left == 0.0f) break;
            }
            MATH_tdst_Vector speed;
            if ((out->uc_State & 0x02) && left > 0.0f && ANI_GetEndRootMotion(&out->st_Player, &speed))
            {
                MATH_tdst_Vector move;
                MATH_RotateVector(&move, &result, &speed);
                MATH_InitVector(&out->st_Matrix.T, out->st_Matrix.T.x + move.x * left, out->st_Matrix.T.y + move.y * left,
                                out->st_Matrix.T.z + move.z * left);
            }
            MATH_tdst_Vector old = (out->uc_State & 0x02) ? out->st_Matrix.T : object->pst_Matrices->T;
            *object->pst_Matrices = result;
            MATH_InitVector(&object->pst_Matrices->T, old.x + (result.T.x - old.x) * factor,
                            old.y + (result.T.y - old.y) * factor, old.z + (result.T.z - old.z) * factor);
        }
    }

    ANI_tdst_ActionPlayer* second = anim->pst_SecondaryPlayer;
    if (second && (anim->uc_Players & kSecondaryActive) && !(ENG_gpst_TimeRecorder && ENG_gpst_TimeRecorder->IsRewinding()))
        ANI_SecondaryPlayer_Play(second, object, anim, step);

    // Root motion. Mode 6 always, and mode 0 when a velocity is asked for,
    // hand the move (in the father's space for an attached object) to the
    // dynamics and collision code: the object goes back to the origin and the
    // move over the step becomes its dynamics speed, which the collision pass
    // moves it by. Mode 6 on an object without dynamics keeps the move, having
    // nothing to hand it to.
    uint16_t mode = main ? uint16_t(main->uw_Flags & ANI_C_PlayerFlag_ModeMask) : 0xFFFFu;
    if (step != 0.0f && (mode == 6 || (mode == 0 && velocity)))
    {
        MATH_tdst_Vector* now = local ? &local->T : &object->pst_Matrices->T;
        MATH_tdst_Vector speed;
        MATH_InitVector(&speed, (now->x - origin.x) / step, (now->y - origin.y) / step, (now->z - origin.z) / step);
        DYN_tdst_Dynamics* dyn = (object->ul_IdentityFlags & OBJ_C_IdentityFlag_Dyna) ? DYN_GetObjectDynamics(object) : nullptr;
        if (dyn || mode == 0)
        {
            // The dynamics step carries the reference matrix along with the
            // object it moves: the reference goes back by the handed move
            // too, so that the next key is again a move from where the
            // object stands and not the whole way since the cycle began.
            MATH_tdst_Matrix* extra = dyn && !local ? OBJ_GetExtraMatrix(object) : nullptr;
            if (extra) MATH_InitVector(&extra->T, extra->T.x - (now->x - origin.x), extra->T.y - (now->y - origin.y),
                                       extra->T.z - (now->z - origin.z));
            *now = origin;
            if (local) OBJ_ComputeGlobalMatrix(object);
            if (dyn) DYN_SetSpeedVector(dyn, &speed);
        }
        if (velocity) *velocity = speed;
    }
}

void ANI_UpdateObjectNow(OBJ_tdst_GameObject* object)
{
    ANI_tdst_Anim* anim = ANI_GetAnim(object);
    if (!anim) return;
    float saved = TIM_gf_FrameTime;
    uint32_t changed = ANI_gul_ActionChanged;
    ANI_StepObject(object, anim, 0.0f, nullptr);
    ANI_gul_ActionChanged = changed;
    TIM_gf_FrameTime = saved;
}

void ANI_ApplyActionPlayersNow(OBJ_tdst_GameObject* object, int which)
{
    ANI_tdst_Anim* anim = ANI_GetAnim(object);
    if (!anim || !(object->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtraMatrix)) return;
    float saved = TIM_gf_FrameTime;
    if ((which & 1) && anim->apst_Players[0])
    {
        // A main action that hands its move to the dynamics (mode 6) leaves
        // the object where the animation step put it back: applied again
        // here it would move the object by the move the dynamics makes too.
        // Where the object was placed since (a script setting its position),
        // the reference goes along, so that the next step hands only the
        // animation's own move and not the way back to the old place.
        ANI_tdst_ActionPlayer* main = anim->apst_Players[0];
        const bool handed = (main->uw_Flags & ANI_C_PlayerFlag_ModeMask) == 6 &&
                            (object->ul_IdentityFlags & OBJ_C_IdentityFlag_Dyna) && !OBJ_GetFather(object);
        const MATH_tdst_Vector kept = object->pst_Matrices->T;
        ANI_tdst_PlayRequest r{object, anim, main, 0.0f, ANI_C_Play_Main};
        ANI_Player_Play(&main->st_Player, &r);
        if (handed)
        {
            if (MATH_tdst_Matrix* extra = OBJ_GetExtraMatrix(object))
            {
                const MATH_tdst_Vector& played = object->pst_Matrices->T;
                MATH_InitVector(&extra->T, extra->T.x + (kept.x - played.x), extra->T.y + (kept.y - played.y),
                                extra->T.z + (kept.z - played.z));
            }
            object->pst_Matrices->T = kept;
        }
    }
    if ((which & 2) && anim->pst_SecondaryPlayer && (anim->uc_Players & kSecondaryActive))
    {
        ANI_tdst_PlayRequest r{object, anim, anim->pst_SecondaryPlayer, 0.0f, ANI_C_Play_Secondary};
        ANI_Player_Play(&anim->pst_SecondaryPlayer->st_Player, &r);
    }
    TIM_gf_FrameTime = saved;
}

void ANI_ApplyPlayersAtPresent(OBJ_tdst_GameObject* object, int which)
{
    ANI_tdst_Anim* anim = ANI_GetAnim(object);
    if (!anim) return;
    const float saved = TIM_gf_FrameTime;
    TIM_gf_FrameTime = 0.0f;
    if ((which & 1) && anim->apst_Players[0])
    {
        ANI_tdst_PlayRequest r{object, anim, anim->apst_Players[0], 0.0f, ANI_C_Play_Main};
        ANI_Player_Play(&anim->apst_Players[0]->st_Player, &r);
    }
    // At no weight the secondary action's tracks give nothing, as in its play.
    ANI_tdst_ActionPlayer* second = anim->pst_SecondaryPlayer;
    if ((which & 2) && second && (anim->uc_Players & kSecondaryActive) &&
        ANI_SecondaryPlayer_ComputeWeight(second, 0.0f) > 0.0f)
    {
        ANI_tdst_PlayRequest r{object, anim, second, 0.0f, ANI_C_Play_Secondary};
        ANI_Player_Play(&second->st_Player, &r);
    }
    TIM_gf_FrameTime = saved;
}

void OBJ_World_AnimationStep(WOR_tdst_World* world)
{
    if (!world) return;
    WOR_ForEachObject(&world->st_EngineTables.st_Anims, [](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) {
        if (!(o->ul_ControlFlags & OBJ_C_ControlFlag_Live)) return;
        ANI_tdst_Anim* anim = ANI_GetAnim(o);
        if (!anim) return;
        // Content the object file named is attached before the object's first step.
        if (!(anim->uc_Flags & 0x04)) ANI_AttachAnimation(o, o->pst_World);
        ANI_StepObject(o, anim, TIM_gf_FrameTime, nullptr);
    });
}
