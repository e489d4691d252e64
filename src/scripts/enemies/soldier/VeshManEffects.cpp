// The soldier's effects placed at a hit or a death: the slice beam laid
// along the body for a slice (its flash runs with the beam-flash step), the
// death effect duplicated from content at the soldier's place with its
// particles tied to the body, and the hit particles by action.

#include "scripts/enemies/soldier/VeshManProcs.h"

#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFmodifier.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjphysics.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFparticles.h"
#include "scripts/enemies/soldier/VeshManCommon.h"
#include "scripts/enemies/soldier/VeshManVector.h"

using namespace enemy;
using namespace enemy::soldier;

namespace
{
// The soldier's variables carry the effect state between calls. The slice beam is an object found
// by key and moved onto the body, while the death effect and its extra object are copied from
// templates, kept by reference and moved on later starts. Hit particles store nothing on the
// soldier: a generator found by key gets one more source, with axes picked from the action number.
constexpr uint32_t kSliceBeamKey = 0x32003524u, kHitParticlesKey = 0x33000baau;
constexpr int32_t kBeamType = 23;
constexpr float kQuarterTurn = 1.570796f;
constexpr int32_t kStartMessage = 110;

void PlaceAt(OBJ_tdst_GameObject* object, const Vector& at)
{
    AI_EvalFunc_OBJSetPos_C(object, &at);
    AI_EvalFunc_COLSetZonesOffset_C(object, &at);
}

/// A copy of the content object at the position, in the default world list.
OBJ_tdst_GameObject* CopyAt(OBJ_tdst_GameObject* self, OBJ_tdst_GameObject* source, const Vector& at)
{
    OBJ_tdst_GameObject* copy = AI_EvalFunc_OBJDuplicate_C(source, &at, self);
    if (copy) AI_EvalFunc_OBJResetWorld_C(copy);
    return copy;
}

/// The death effect's copy, its three bones kept and its particles set up.
void MakeDeathEffect(OBJ_tdst_GameObject* self, Vars& v, OBJ_tdst_GameObject* source)
{
    OBJ_tdst_GameObject* effect = CopyAt(self, source, v.Get(v_Pos));
    v.Set(o_DeathEffect, RefOf(effect));
    if (!effect) return;
    v.Set(o_DeathColumn, RefOf(AI_EvalFunc_ANIGetBoneObject_C(effect, 1)));
    v.Set(o_DeathGlow, RefOf(AI_EvalFunc_ANIGetBoneObject_C(effect, 2)));
    OBJ_tdst_GameObject* particles = AI_EvalFunc_ANIGetBoneObject_C(effect, 3);
    v.Set(o_DeathParticles, RefOf(particles));
    if (!particles) return;
    // The particles are made unique before any flag or parameter is set, so that the settings
    // below belong to this copy alone.
    AI_EvalFunc_SFXParticleMakeUnique_C(particles);
    AI_EvalFunc_SFXParticleSetFlags_C(particles, 0x2000000, 0x1);
    AI_EvalFunc_SFXParticleSetParam_C(particles, 32, 2.0f);
    AI_EvalFunc_SFXParticleSetSourceObject_C(particles, v.Object(o_BodyBone));
    AI_EvalFunc_SFXParticleSetParam_C(particles, 1, v.Get(f_DeathParticleValue1));
    AI_EvalFunc_SFXParticleSetParam_C(particles, 33, v.Get(f_DeathParticleValue2));
    AI_EvalFunc_SFXParticleSetParam_C(particles, 34, v.Get(f_DeathParticleValue3));
}

/// The extra object of the death, made or moved to the soldier; null without one.
OBJ_tdst_GameObject* PlaceDeathExtra(OBJ_tdst_GameObject* self, Vars& v)
{
    OBJ_tdst_GameObject* extra = v.Object(o_DeathExtra);
    OBJ_tdst_GameObject* source = v.Object(o_DeathExtraTemplate);
    // An extra that already exists is moved even without a template; with neither extra nor
    // template the result stays null and the caller sends no message.
    if (source && !extra)
    {
        extra = CopyAt(self, source, v.Get(v_Pos));
        v.Set(o_DeathExtra, RefOf(extra));
    }
    else if (extra)
        PlaceAt(extra, v.Get(v_Pos));
    return extra;
}
}  // namespace

void VeshMan_fnv_PlaceSliceBeam(OBJ_tdst_GameObject* soldier, int32_t direction)
{
    const char* const name = "VeshMan_fnv_PlaceSliceBeam";
    Target t(soldier, name);
    if (!t) return;
    Vars& v = t.V();
    // The key set is built on the first call and shared by every soldier. No copy of the beam is
    // made: the object under the key is itself moved and turned.
    static auto keys = Keys(KeyRef{'(', kSliceBeamKey});
    OBJ_tdst_GameObject* beam = keys.Object(0);
    if (!beam) ReportMissing(name, kSliceBeamKey);
    if (v.Get(o_SliceBeam) != 0) Report(name, "AI Error: Slice Beam already used");
    // Directions 1, 2, 3 and 5 place a beam; with another value, such as 4, the call ends here and
    // o_SliceBeam and the flash start stay as they were.
    if (direction != 1 && direction != 2 && direction != 3 && direction != 5) return;
    v.Set(o_SliceBeam, RefOf(beam));
    if (!beam) return;
    AI_EvalFunc_OBJCopyMatrix_C(beam, v.Object(o_BodyBone));
    // The turn comes after the matrix copy, which would otherwise overwrite it. Directions 1 and 2
    // get 1.570796 radians, or 90 degrees, about Y; 3 and 5 keep the bone's orientation.
    if (direction == 1 || direction == 2) AI_EvalFunc_OBJRotateY_C(beam, kQuarterTurn);
    AI_EvalFunc_MDF23SetParam_C(beam, 0, 10, 0.0f);
    AI_EvalFunc_MDF23SetParam_C(beam, 0, 0, 0.0f);
    AI_EvalFunc_MDF23SetParam_C(beam, 0, 3, 0.2f);
    AI_EvalFunc_MDFDisable_C(beam, kBeamType, -1, 0);
    v.Set(f_BeamFlashStart, Now());
}

void VeshMan_fnv_StartDeathEffects(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_StartDeathEffects");
    if (!t) return;
    Vars& v = t.V();
    v.Set(b_DeathEffectsOn, 1);
    v.Set(f_DeathEffectTime, Now());
    OBJ_tdst_GameObject* source = v.Object(o_DeathTemplate);
    // While an earlier copy still exists no second one is made; a later start only moves it.
    if (source && !v.Object(o_DeathEffect)) MakeDeathEffect(soldier, v, source);
    if (OBJ_tdst_GameObject* effect = v.Object(o_DeathEffect))
    {
        // A fresh copy goes through this too, because CopyAt gives it a position but sets no zone
        // offset.
        PlaceAt(effect, v.Get(v_Pos));
        AI_EvalFunc_OBJSetInactive_C(v.Object(o_DeathColumn), 0);
        AI_EvalFunc_OBJSetInactive_C(v.Object(o_DeathGlow), 0);
        AI_EvalFunc_SFXParticleSetFlags_C(v.Object(o_DeathParticles), 0, 0x40000);
    }
    // The start message goes to a new extra and to a moved one alike, so a repeated start sends it
    // again.
    if (OBJ_tdst_GameObject* extra = PlaceDeathExtra(soldier, v)) AI_EvalFunc_MSGSendId_C(extra, kStartMessage, 0);
}

void VeshMan_fnv_AddHitParticles(OBJ_tdst_GameObject* soldier, int32_t action)
{
    const char* const name = "VeshMan_fnv_AddHitParticles";
    Target t(soldier, name);
    if (!t) return;
    static auto keys = Keys(KeyRef{'(', kHitParticlesKey});
    OBJ_tdst_GameObject* generator = keys.Object(0);
    if (!generator)
    {
        ReportMissing(name, kHitParticlesKey);
        return;
    }
    Vector side{}, up{};
    AI_EvalFunc_OBJGetSide_C(soldier, &side);
    AI_EvalFunc_OBJGetUp_C(soldier, &up);
    const Vector sight = t.V().Get(v_Sight);
    Vector a = side, b = sight;
    // For 24, 124 and 125 both axes are reversed, a half turn about up; 27 swaps side and sight;
    // 28 swaps and reverses them, so a is minus sight and b is minus side. Other actions keep side
    // and sight as read.
    if (action == 24 || action == 124 || action == 125) a = Scale(side, -1.0f), b = Scale(sight, -1.0f);
    else if (action == 27) a = sight, b = side;
    else if (action == 28) a = Scale(sight, -1.0f), b = Scale(side, -1.0f);
    const Vector at = Add(PosOf(soldier), Vector{0.0f, 0.0f, 1.0f});
    AI_EvalFunc_SFXParticleAddSource_C(generator, &at, &a, &b, &up, nullptr);
}
