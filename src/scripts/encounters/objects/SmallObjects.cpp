// The small interactive models: the proximity glow (a marker that lights
// as the hero comes near while he holds its value), the curve preview (an
// editing aid whose drawing is compiled out), the motion sound (one sound
// per contact of a type-18 modifier), the glow fade, the pose follower, the
// message relay, the hover follower, the chance set and the recorder query.
//
// Glows act on layer 0 of sub-material 1 of a material; an object without
// such a material is left alone by the material functions.

#include "scripts/encounters/objects/SmallObjectsProcs.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "ai/AIcompiled.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmaterial.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFmodifier.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFrecorder.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "engine/Sound/SNDinterface.h"
#include "scripts/encounters/objects/MechanismCommon.h"
#include "scripts/encounters/objects/SmallObjectsVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/hero/HeroAliases.h"

namespace mech = encounters::mechanisms;
using V = MATH_tdst_Vector;

namespace
{
constexpr uint32_t kHeroKey = 0xcc000431u;
constexpr uint32_t kGlowTrackKey = 0x33000ffau, kIdleTrackKey = 0x33000ffdu, kDrawTrackKey = 0x0a000447u,
                   kSoundTrackKey = 0x060015dcu, kGlowFadeTrackKey = 0x330057eeu, kHoverUpdateKey = 0x700000fbu;
constexpr int32_t kGlowSubMaterial = 1, kGlowLayer = 0;

// The order here must match KeyIndex below, since entries are looked up by position: swapping two
// lines would silently hand one model another's track. The '(' entry is read as an object, the
// '\'' entries as functions.
auto g_Keys = enemy::Keys(enemy::KeyRef{'(', kHeroKey}, enemy::KeyRef{'\'', kGlowTrackKey},
                          enemy::KeyRef{'\'', kIdleTrackKey}, enemy::KeyRef{'\'', kDrawTrackKey},
                          enemy::KeyRef{'\'', kSoundTrackKey}, enemy::KeyRef{'\'', kGlowFadeTrackKey},
                          enemy::KeyRef{'\'', kHoverUpdateKey});
enum KeyIndex : size_t
{
    kHero,
    kGlowTrack,
    kIdleTrack,
    kDrawTrack,
    kSoundTrack,
    kGlowFadeTrack,
    kHoverUpdate,
};

// There is one check per model, handed to Current by that model's procedures, so a layout is
// tested against its own variable table and size.
enemy::LayoutCheck g_GlowCheck{"IO_ProximityGlow", objects::glow::kVarTable, objects::glow::kBufferSize};
enemy::LayoutCheck g_CurveCheck{"IO_CurvePreview", objects::curve::kVarTable, objects::curve::kBufferSize};
enemy::LayoutCheck g_SoundCheck{"IO_MotionSound", objects::motionsound::kVarTable, objects::motionsound::kBufferSize};
enemy::LayoutCheck g_FadeCheck{"IO_GlowFade", objects::glowfade::kVarTable, objects::glowfade::kBufferSize};
enemy::LayoutCheck g_PoseCheck{"IO_PoseFollower", objects::posefollow::kVarTable, objects::posefollow::kBufferSize};
enemy::LayoutCheck g_RelayCheck{"IO_MessageRelay", objects::relay::kVarTable, objects::relay::kBufferSize};
enemy::LayoutCheck g_HoverCheck{"IO_HoverFollower", objects::hover::kVarTable, objects::hover::kBufferSize};
enemy::LayoutCheck g_ChanceCheck{"IO_ChanceSet", objects::chance::kVarTable, objects::chance::kBufferSize};

/// The current instance's variables, its layout checked first.
template <typename VarsT>
VarsT Current(enemy::LayoutCheck& check)
{
    // Without a current instance the check is skipped and the wrapper is still built, so callers
    // test Valid() before they read or write a field.
    if (AI_gpst_CurrentInstance) check.Check(AI_gpst_CurrentInstance);
    return VarsT(AI_gpst_CurrentInstance);
}

OBJ_tdst_GameObject* Ref(uint32_t ref)
{
    // Reference 0 means no object and gives null without a lookup.
    return ref ? AI2C_RefToObject(ref) : nullptr;
}

/// The squared distance between two objects; infinite when one is missing.
float SquaredDistance(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b)
{
    V pa{}, pb{};
    AI_EvalFunc_OBJGetPos_C(a, &pa);
    AI_EvalFunc_OBJGetPos_C(b, &pb);
    const V d = mech::Sub(pa, pb);
    // No square root is taken, so callers compare with squares: 100 stands for 10 units and 4 for
    // 2 units.
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

// Accepts both forms of the start request: the plain message 110, or the general event message
// whose first integer says activate.
bool IsTrigger(const AI_tdst_Message& m)
{
    return m.l_Id == 110 || (m.l_Id == mech::kEventId && m.l_Int1 == mech::kActivate);
}

// The counterpart of IsTrigger: 111, or the event message with deactivate. A message can match
// neither, and callers then ignore it.
bool IsStop(const AI_tdst_Message& m)
{
    return m.l_Id == 111 || (m.l_Id == mech::kEventId && m.l_Int1 == mech::kDeactivate);
}

/// Moves the object to the position with the sight and up (0, 0, 1).
void Place(OBJ_tdst_GameObject* o, const V& at, const V& sight)
{
    static constexpr V kUp{0, 0, 1};
    AI_EvalFunc_OBJSetPos_C(o, &at);
    AI_EvalFunc_OBJSetSightUp_C(o, &sight, &kUp);
}
}  // namespace

// ============================================================== proximity glow

int IO_ProximityGlow_Init()
{
    // The glow changes the material's layer while it runs. Without a copy of its own, the object
    // would light others that share the material.
    AI_EvalFunc_MATMakeUnique_C(mech::Self());
    return AI_Cl_CompiledDone;
}

int IO_ProximityGlow_IdleTrack()
{
    using namespace objects::glow;
    OBJ_tdst_GameObject* self = mech::Self();
    const Vars v = Current<Vars>(g_GlowCheck);
    // Only some frames get past this test, which keeps an idle object cheap; the glow may
    // therefore start a few frames after the hero arrives.
    if (!v.Valid() || !AI_EvalFunc_AIOneFrameIn11_C(self)) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* hero = g_Keys.Object(kHero);
    // The comparison is negated so that a distance that is no number also counts as too far. The
    // limit is strict: at exactly 10 units the object stays dark.
    if (!hero || !(SquaredDistance(self, hero) < 100.0f)) return AI_Cl_CompiledDone;
    int32_t value = 0;
    Kaelor_fni_GetMatchValue(hero, &value);
    if (value != v.Get(mi_MatchValue)) return AI_Cl_CompiledDone;
    // The layer is switched on at 0, which is also what the glow track computes at 10 units, so
    // the light grows from dark without a jump.
    AI_EvalFunc_MATLayerEnable_C(self, kGlowSubMaterial, kGlowLayer, 1);
    AI_EvalFunc_MATLayerSetMode_C(self, kGlowSubMaterial, kGlowLayer, 0);
    AI_EvalFunc_AITrackCurChange_C(g_Keys.Function(kGlowTrack));
    return AI_Cl_CompiledDone;
}

// Runs in the slot that the idle track gave up. The match value is not read again here: once lit,
// only the distance puts the glow out.
int IO_ProximityGlow_GlowTrack()
{
    OBJ_tdst_GameObject* self = mech::Self();
    OBJ_tdst_GameObject* hero = g_Keys.Object(kHero);
    if (!hero) return AI_Cl_CompiledDone;
    const float s = SquaredDistance(self, hero);
    // A distance that is no number counts as out of reach.
    const float clamped = std::isfinite(s) ? std::clamp(s, 4.0f, 100.0f) : 100.0f;
    // The fall is linear in the squared distance, not in the distance. A squared distance of 52
    // (about 7.2 units) gives 1 - 48/96 = 0.5, and 127.5 is cut to 127; at 6 units the level is
    // still about 170.
    AI_EvalFunc_MATLayerSetMode_C(self, kGlowSubMaterial, kGlowLayer, int32_t((1.0f - (clamped - 4.0f) / 96.0f) * 255.0f));
    // Tests the raw value, not the clamped one, which never exceeds 100. The negation sends a
    // distance that is no number back to idle as well. At exactly 10 units the glow stays on, at
    // level 0.
    if (!(s <= 100.0f))
    {
        AI_EvalFunc_MATLayerEnable_C(self, kGlowSubMaterial, kGlowLayer, 0);
        AI_EvalFunc_AITrackCurChange_C(g_Keys.Function(kIdleTrack));
    }
    return AI_Cl_CompiledDone;
}

// ============================================================== curve preview

int IO_CurvePreview_Start()
{
    using namespace objects::curve;
    OBJ_tdst_GameObject* self = mech::Self();
    AI_EvalFunc_AISetOrder_C(self, 255);
    const Vars v = Current<Vars>(g_CurveCheck);
    // An invalid variable block takes the same path as a cleared flag: nothing is drawn and the
    // running slot is emptied.
    if (v.Valid() && v.Get(mb_ShowCurve))
        AI_EvalFunc_AITrackChange_C(4, g_Keys.Function(kDrawTrack));
    else
        AI_EvalFunc_AITrackCurClear_C();
    return AI_Cl_CompiledDone;
}

int IO_CurvePreview_DrawTrack()
{
    using namespace objects::curve;
    OBJ_tdst_GameObject* self = mech::Self();
    const Vars v = Current<Vars>(g_CurveCheck);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    const V p0 = v.Get(mv_CurveP0), p1 = v.Get(mv_CurveP1), p2 = v.Get(mv_CurveP2);
    // The points go to debug drawing, which this build leaves out: they are
    // computed and dropped.
    for (int step = 0; step < 20; ++step)
    {
        // The parameter runs from 0 at step 0 through 0.5 at step 10 to 0.95 at step 19, so the
        // curve's end at 1 is not sampled. The result is in the object's own axes until the next
        // call converts it.
        const V local = AI_EvalFunc_MATHBezierPoint_C(0.05f * float(step), &p0, &p1, &p2);
        (void)AI_EvalFunc_MATHLocalToWorldPoint_C(self, &local);
        for (const V* control : {&p0, &p1, &p2}) (void)AI_EvalFunc_MATHLocalToWorldPoint_C(self, control);
    }
    return AI_Cl_CompiledDone;
}

// ============================================================== motion sound

int IO_MotionSound_Setup()
{
    using namespace objects::motionsound;
    Vars v = Current<Vars>(g_SoundCheck);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    // The handle must hold the no-sound mark before the frame track runs, or a leftover number
    // would be passed to SND_IsPlaying. The track is therefore installed last, and not at all for
    // an invalid block.
    v.Set(mi_SoundHandle, kNoSound);
    v.Set(mo_Contact, 0u);
    AI_EvalFunc_AITrackChange_C(2, g_Keys.Function(kSoundTrack));
    return AI_Cl_CompiledDone;
}

int IO_MotionSound_FrameTrack()
{
    using namespace objects::motionsound;
    OBJ_tdst_GameObject* self = mech::Self();
    Vars v = Current<Vars>(g_SoundCheck);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* contact = AI_EvalFunc_MDFType18GetContact_C(self);
    if (!contact)
    {
        // Losing the contact arms the sound again. The handle is kept, so a quick new contact
        // still waits for the previous sound to end.
        v.Set(mo_Contact, 0u);
        return AI_Cl_CompiledDone;
    }
    // Any stored contact means this touch has had its sound. Only zero or non-zero matters, so
    // passing straight from one contact to another, with no frame between them without contact,
    // plays nothing new.
    if (v.Get(mo_Contact) != 0u) return AI_Cl_CompiledDone;
    const int32_t handle = v.Get(mi_SoundHandle);
    if (handle != kNoSound && SND_IsPlaying(handle)) return AI_Cl_CompiledDone;
    // A contact that is too slow is not recorded, so it is tested again each frame and can still
    // sound once the motion rises above the threshold. The negated comparison rejects a motion
    // that is no number.
    if (!(AI_EvalFunc_MDFType18GetMeanMotion_C(self) > v.Get(mf_MotionThreshold))) return AI_Cl_CompiledDone;
    v.Set(mi_SoundHandle, AI_EvalFunc_SNDPlayTracked_C(self, 2, v.Get(mk_Sound)));
    // Stored only after the sound was requested; this is what limits a contact to one sound.
    v.Set(mo_Contact, enemy::RefOf(contact));
    return AI_Cl_CompiledDone;
}

// ============================================================== glow fade

int IO_GlowFade_Init()
{
    using namespace objects::glowfade;
    OBJ_tdst_GameObject* self = mech::Self();
    AI_EvalFunc_MSGEnable_C(self);
    Vars v = Current<Vars>(g_FadeCheck);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    if (OBJ_tdst_GameObject* glowing = Ref(v.Get(mo_Glowing)))
    {
        // The level variable and the layer's value start equal, so the first fade step continues
        // from what the layer shows. The layer stays off until the message track gets an
        // activation.
        v.Set(mf_Level, 245.0f);
        AI_EvalFunc_MATLayerSetValue_C(glowing, kGlowSubMaterial, kGlowLayer, 245);
        AI_EvalFunc_MATLayerEnable_C(glowing, kGlowSubMaterial, kGlowLayer, 0);
    }
    AI_EvalFunc_AITrackChange_C(0, g_Keys.Function(kGlowFadeTrack));
    return AI_Cl_CompiledDone;
}

int IO_GlowFade_MessageTrack()
{
    using namespace objects::glowfade;
    OBJ_tdst_GameObject* self = mech::Self();
    Vars v = Current<Vars>(g_FadeCheck);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* glowing = Ref(v.Get(mo_Glowing));
    // The whole queue is emptied before the fade step, so an activation starts fading in the same
    // frame. Other messages are dropped.
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        if (m.l_Id != mech::kEventId || m.l_Int1 != mech::kActivate) continue;
        AI_EvalFunc_MATLayerEnable_C(glowing, kGlowSubMaterial, kGlowLayer, 1);
        // The level is not put back to 245, so a later activation carries on from where the last
        // fade left it.
        v.Set(mi_State, kFading);
    }
    if (v.Get(mi_State) != kFading) return AI_Cl_CompiledDone;
    // At 31 a second the way from 245 down to 40 takes about 6.6 seconds. std::max returns its
    // first argument when that is no number, so the check below is still needed.
    const float level = std::max(v.Get(mf_Level) - 31.0f * AI_EvalFunc_TIMEGetFrameTime_C(), 0.0f);
    // A level that is no number (a corrupt block) ends the fade at 0.
    v.Set(mf_Level, std::isfinite(level) ? level : 0.0f);
    if (glowing) AI_EvalFunc_MATLayerSetValue_C(glowing, kGlowSubMaterial, kGlowLayer, int32_t(v.Get(mf_Level)));
    // The fade ends below 40, not at 0: the layer stays enabled at the last value it was given.
    if (v.Get(mf_Level) < 40.0f) v.Set(mi_State, 0);
    return AI_Cl_CompiledDone;
}

// ============================================================== pose follower

int IO_PoseFollower_Update()
{
    using namespace objects::posefollow;
    const Vars v = Current<Vars>(g_PoseCheck);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    // Copies position and sight but not roll, as Place fixes the up vector. A pair with either
    // object missing is skipped and the others still run.
    auto follow = [](OBJ_tdst_GameObject* source, OBJ_tdst_GameObject* follower) {
        if (!source || !follower) return;
        V at{}, sight{};
        AI_EvalFunc_OBJGetPos_C(source, &at);
        AI_EvalFunc_OBJGetSight_C(source, &sight);
        Place(follower, at, sight);
    };
    // Pairs are handled in order, so a follower that is also a later pair's source passes on its
    // new pose in the same call. An object that follows in both groups ends with the pose from the
    // extra pairs.
    for (int32_t i = 0; i < kFixedPairs; ++i) follow(Ref(v.Get(mao_Source, i)), Ref(v.Get(mao_Follower, i)));
    for (int32_t k = 0; k < kExtraPairs; ++k)
        if (OBJ_tdst_GameObject* follower = Ref(v.Get(mao_FollowerExtra, k)))
            follow(Ref(v.Get(mao_SourceExtra, k)), follower);
    return AI_Cl_CompiledDone;
}

// ============================================================== message relay

int IO_MessageRelay_MessageTrack()
{
    using namespace objects::relay;
    OBJ_tdst_GameObject* self = mech::Self();
    const Vars v = Current<Vars>(g_RelayCheck);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        // Only the first integer is tested, not the message id, so a message of any kind carrying
        // one of these three values goes on.
        if (m.l_Int1 != mech::kDeactivate && m.l_Int1 != 239 && m.l_Int1 != 240) continue;
        OBJ_tdst_GameObject* sender = Ref(m.ul_Sender);
        // The sender's slot picks the output: input 1 answers through output 1. The loop stops at
        // the first match, so an object set in both inputs reaches only output 0.
        for (int32_t i = 0; i < 2; ++i)
        {
            if (!sender || Ref(v.Get(mao_Input, i)) != sender) continue;
            const int32_t id = m.l_Int1 == mech::kDeactivate ? 111 : 110;
            mech::SendTo("IO_MessageRelay", Ref(v.Get(mao_Output, i)), mech::Message(self, id, 0));
            break;
        }
    }
    return AI_Cl_CompiledDone;
}

// ============================================================== recorder query

int IO_RecorderQuery()
{
    (void)AI_EvalFunc_EVEPlayerIsExhausted_C();
    return AI_Cl_CompiledDone;
}

// ============================================================== hover follower

int IO_HoverFollower_MessageTrack()
{
    OBJ_tdst_GameObject* self = mech::Self();
    // Messages are handled one by one, so with a trigger and a stop in the same frame the one
    // taken last decides whether slot 4 runs.
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        if (IsTrigger(m))
            AI_EvalFunc_AITrackChange_C(4, g_Keys.Function(kHoverUpdate));
        else if (IsStop(m))
            AI_EvalFunc_AITrackClear_C(4);
    }
    return AI_Cl_CompiledDone;
}

int IO_HoverFollower_Update()
{
    using namespace objects::hover;
    OBJ_tdst_GameObject* self = mech::Self();
    const Vars v = Current<Vars>(g_HoverCheck);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* anchor = v.Object(mo_Anchor);
    if (!anchor) return AI_Cl_CompiledDone;
    V at{};
    AI_EvalFunc_OBJGetPos_C(anchor, &at);
    // Only the copy of the anchor's position is raised, and only the follower's position is set;
    // its orientation stays as it was. Without an anchor the follower stays where it is.
    at.z += 5.0f;
    AI_EvalFunc_OBJSetPos_C(self, &at);
    return AI_Cl_CompiledDone;
}

// ============================================================== chance set

int IO_ChanceSet_Init()
{
    using namespace objects::chance;
    OBJ_tdst_GameObject* self = mech::Self();
    AI_EvalFunc_MSGEnable_C(self);
    Vars v = Current<Vars>(g_ChanceCheck);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    int32_t count = 0;
    for (int32_t i = 0; i < kMembers; ++i) count += v.Get(mao_Member, i) != 0u;
    // An empty set gets the object itself as member 0, so the stored count is at least 1.
    if (count == 0)
    {
        v.Set(mao_Member, 0, enemy::RefOf(self));
        count = 1;
    }
    // The count also bounds the loop below, so members must fill the array from the front: three
    // members mean entries 0, 1 and 2.
    v.Set(mi_Count, count);
    if (v.Get(mi_Amount) < 0) v.Set(mi_Amount, 0);
    for (int32_t i = 0; i < count; ++i)
    {
        // A percentage of 130 becomes 100 and one of -5 becomes 0; negative values become 0 too.
        // Entries past the count are left untouched.
        v.Set(mai_Percent, i, std::clamp(v.Get(mai_Percent, i), 0, 100));
        v.Set(mai_Value, i, std::max(v.Get(mai_Value, i), 0));
    }
    return AI_Cl_CompiledDone;
}
