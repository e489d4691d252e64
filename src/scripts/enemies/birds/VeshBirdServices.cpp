// The flying creature's removal and the services the encounter managers
// and the fight manager call.

#include "scripts/enemies/birds/VeshBirdProcs.h"

#include <cmath>
#include <cstring>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynforces.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjflags.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"
#include "scripts/enemies/birds/VeshBirdCommon.h"
#include "scripts/encounters/groups/ActorGroupProcs.h"

using namespace enemy;
using namespace enemy::bird;

// Cuts the tie from both sides: a sector owner is told to remove the bird, then o_Owner is
// emptied. An owner of another model is forgotten without being told. A second call finds no owner
// and does nothing more, so the removal paths may overlap.
void VeshBird_fnv_LeaveOwner(OBJ_tdst_GameObject* bird)
{
    Scope t = On(bird, "VeshBird_fnv_LeaveOwner");
    if (!t) return;
    OBJ_tdst_GameObject* owner = t.V().Object(o_Owner);
    if (owner && HasModel(owner, ModelOfKey(kSectorModelKey)))
    {
        int32_t found = 0;
        Sector_fnb_RemoveActor(owner, &found, bird, 1);
    }
    t.V().Set(o_Owner, 0u);
}

// Takes the bird out of play at once but leaves the object in existence; VeshBird_Trk_Destroy
// deletes it later.
void VeshBird_fnv_Vanish(OBJ_tdst_GameObject* bird)
{
    Scope t = On(bird, "VeshBird_fnv_Vanish");
    if (!t) return;
    Vars& v = t.V();
    v.Set(i_State, kRemoved);
    v.Set(i_StateCode, 600);
    SetAction(bird, 7);
    AI_EvalFunc_OBJSetInactive_C(bird, 1);
    if (AI_EvalFunc_DYNGetFlags_C(bird) & 0x4)
    {
        const MATH_tdst_Vector none{0, 0, 0};
        AI_EvalFunc_DYNSetGravity_C(bird, &none);
    }
    AllZonesOff(bird);
    if (OBJ_tdst_GameObject* actors = ObjectOfKey(kActorManagerKey)) Actor_Manager_fnv_RemoveActor(actors, 1, bird);
    VeshBird_fnv_LeaveOwner(bird);
    // Must be set before the destroy track runs, which measures its delay from this time.
    v.Set(f_DeathTime, Now());
    ChangeTrack(kDestroyKey);
}

// Waits 16 seconds after f_DeathTime: a bird that vanished at 100 is destroyed on the first frame
// at 116 or later.
int VeshBird_Trk_Destroy()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid() || Now() - v.Get(f_DeathTime) < 16.0f) return 1000;
    return AI_EvalFunc_OBJ_Destroy_C(self);
}

// Clears only the owner's record of the bird. The bird's own o_Owner stays set, unlike in
// VeshBird_fnv_LeaveOwner.
void VeshBird_fnv_NotifyOwnerRelease(OBJ_tdst_GameObject* bird)
{
    Scope t = On(bird, "VeshBird_fnv_NotifyOwnerRelease");
    if (!t) return;
    if (OBJ_tdst_GameObject* owner = t.V().Object(o_Owner)) fnv_ReleaseChildSlot(owner);
}

void fnv_ReleaseChildSlot(OBJ_tdst_GameObject* owner)
{
    // A byte offset: word 32 times 4 bytes. The block must therefore hold at least 132 bytes for
    // the write to stay inside it.
    constexpr uint32_t kChildWord = 128;
    AI_tdst_Instance* instance = AI_InstanceOfObject(owner);
    if (!instance || !instance->puc_Variables || instance->ul_VariableSize < kChildWord + 4) return;
    std::memset(instance->puc_Variables + kChildWord, 0, 4);
}

// The rewind is offered before the dissolve test, so it is granted even for a bird that does not
// dissolve. For such a bird nothing else happens, and f_Life is not touched in either case.
void VeshBird_fnv_Kill(OBJ_tdst_GameObject* bird, int32_t grant)
{
    Scope t = On(bird, "VeshBird_fnv_Kill");
    if (!t) return;
    if (grant) OfferRewind("VeshBird_fnv_Kill");
    Vars& v = t.V();
    if (!v.Get(b_DissolveOnDeath)) return;
    v.Set(i_State, kHurt);
    v.Set(i_StateCode, 401);
    StartDissolving(bird, v);
}

// Owner and sector are tested separately because both may refer to the same object. The object
// itself is not notified.
void VeshBird_fnv_ForgetObject(OBJ_tdst_GameObject* bird, OBJ_tdst_GameObject* object)
{
    Scope t = On(bird, "VeshBird_fnv_ForgetObject");
    if (!t || !object) return;
    if (t.V().Object(o_Owner) == object) t.V().Set(o_Owner, 0u);
    if (t.V().Object(o_Sector) == object) t.V().Set(o_Sector, 0u);
}

// A result of 0 is also kFlying, so a caller cannot tell a flying bird from one whose Scope
// failed.
void VeshBird_fni_GetCombatStatus(OBJ_tdst_GameObject* bird, int32_t* out)
{
    *out = 0;
    Scope t = On(bird, "VeshBird_fni_GetCombatStatus");
    if (t) *out = t.V().Get(i_SubState);
}

// Asks o_Sector, not o_Owner, so a bird that has left its owner can still get an answer.
void VeshBird_fnb_IsCloseInOnTarget(OBJ_tdst_GameObject* bird, int32_t* out)
{
    *out = 0;
    Scope t = On(bird, "VeshBird_fnb_IsCloseInOnTarget");
    if (!t) return;
    if (OBJ_tdst_GameObject* sector = t.V().Object(o_Sector)) Sector_fnb_IsCloseIn(sector, out);
}

// Halves round away from zero: 69.5 gives 70, while 0.4 gives 0 although some life is left.
void VeshBird_fni_GetLife(OBJ_tdst_GameObject* bird, int32_t* out)
{
    *out = 0;
    Scope t = On(bird, "VeshBird_fni_GetLife");
    if (t) *out = int32_t(std::lround(t.V().Get(f_Life)));
}
