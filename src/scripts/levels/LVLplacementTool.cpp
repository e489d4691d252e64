// The companion placement tool (see LVLplacementTool.h).

#include "scripts/levels/LVLplacementTool.h"

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFinput.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/companion/TalweProcs.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/hero/HeroProcs.h"

namespace
{
using lvl::PlacementToolVars;
// Lets a tester step through the companion's places with the pad. Init stores both main actors and
// places the companion once. Each enabled Update first holds the hero and the level objects still,
// then handles at most one input, which changes i_Selection, places the companion again or starts
// her next action through Select. Place and Select share i_Selection as their index and do nothing
// when it is out of range.
constexpr uint32_t kHeroObjectKey = 0xcc000431u;
constexpr int32_t kPad = 0, kSelect = 0, kReplace = 1, kNext = 2, kPrevious = 3;

// The order matters: Update switches off indices 0 to 3 in a loop, and index 4 is the hero object
// it teleports.
auto g_Keys = enemy::Keys(enemy::KeyRef{'(', lvl::kPlacementInactive[0]}, enemy::KeyRef{'(', lvl::kPlacementInactive[1]},
                          enemy::KeyRef{'(', lvl::kPlacementInactive[2]}, enemy::KeyRef{'(', lvl::kPlacementInactive[3]},
                          enemy::KeyRef{'(', kHeroObjectKey});
constexpr size_t kHeroObject = 4;

PlacementToolVars* VarsOf(OBJ_tdst_GameObject* object)
{
    return AI_VariablesAs<PlacementToolVars>(object);
}

OBJ_tdst_GameObject* Named(uint32_t ref)
{
    return ref ? AI2C_RefToObject(ref) : nullptr;
}

bool InRange(int32_t selection)
{
    return selection >= 0 && selection < lvl::kPlacementPlaces;
}
}  // namespace

void Companion_Placement_Tool_fnv_Place(OBJ_tdst_GameObject* tool, int32_t selection)
{
    const PlacementToolVars* v = VarsOf(tool);
    OBJ_tdst_GameObject* companion = v ? Named(v->o_Companion) : nullptr;
    if (!companion || !InRange(selection)) return;
    Talwe_fnv_ReleaseObjects(companion);
    Talwe_fnv_Reset(companion);
    // Comes after the release and the reset, so that she is moved without held objects or an
    // action still under way.
    Talwe_fnv_TeleportToObject(companion, Named(v->ao_Place[selection].o_Place));
    const MATH_tdst_Vector along{1.0f, 0.0f, 0.0f};
    AI_EvalFunc_OBJSetSight_C(companion, &along);
}

void Companion_Placement_Tool_fnv_Select(OBJ_tdst_GameObject* tool, int32_t selection)
{
    const PlacementToolVars* v = VarsOf(tool);
    OBJ_tdst_GameObject* companion = v ? Named(v->o_Companion) : nullptr;
    if (!companion || !InRange(selection)) return;
    // Selecting starts from the place again, so the action begins at the same spot however far she
    // has wandered.
    Companion_Placement_Tool_fnv_Place(tool, selection);
    const uint32_t interact[] = {v->o_Interact3, v->o_Interact4, v->o_Interact5, v->o_Interact6};
    // Selections 3 to 6 index the four objects from zero: selection 5 uses interact[2], which is
    // o_Interact5. The others walk to their o_Next.
    if (selection >= 3 && selection <= 6) Talwe_fnv_InteractWith(companion, Named(interact[selection - 3]));
    else Talwe_fnv_GoToObject(companion, Named(v->ao_Place[selection].o_Next));
}

int Companion_Placement_Tool_Init()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    PlacementToolVars* v = VarsOf(self);
    if (!v) return AI_Cl_CompiledDone;
    v->o_Hero = enemy::RefOf(AI_EvalFunc_AIGetMainActor_C(0));
    v->o_Companion = enemy::RefOf(AI_EvalFunc_AIGetMainActor_C(1));
    // Needs o_Companion from the line above, and places her even when the tool is not enabled.
    Companion_Placement_Tool_fnv_Place(self, v->i_Selection);
    return AI_Cl_CompiledDone;
}

int Companion_Placement_Tool_Update()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    PlacementToolVars* v = VarsOf(self);
    if (!v || !v->b_Enabled) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* hero = Named(v->o_Hero);
    // Repeated on each enabled run, so an object switched back on elsewhere is switched off again.
    if (hero) AI_EvalFunc_OBJSetInactive_C(hero, 1);
    for (size_t k = 0; k < 4; ++k)
        if (OBJ_tdst_GameObject* o = g_Keys.Object(k)) AI_EvalFunc_OBJSetInactive_C(o, 1);
    OBJ_tdst_GameObject* companion = Named(v->o_Companion);
    if (OBJ_tdst_GameObject* heroObject = g_Keys.Object(kHeroObject); heroObject && companion)
    {
        MATH_tdst_Vector pos, sight;
        AI_EvalFunc_OBJGetPos_C(companion, &pos);
        AI_EvalFunc_OBJGetSight_C(companion, &sight);
        // Uses the companion's position before this run's input, so after a new placement the hero
        // object follows one run later.
        Kaelor_fnv_TeleportTo(heroObject, &pos, &sight);
    }
    const MATH_tdst_Vector zero{0.0f, 0.0f, 0.0f};
    if (hero) AI_EvalFunc_MSGSendFull_C(hero, 2, self, self, &zero, &zero, 0.0f, 0.0f, 0, 0);
    // A selection from content outside 0..8 is taken back into range first.
    if (!InRange(v->i_Selection)) v->i_Selection = 0;
    // The chain handles one action per run, with select before next, replace and previous when
    // several are pressed together.
    if (AI_EvalFunc_INOIsActionJustPressed_C(kPad, kSelect)) Companion_Placement_Tool_fnv_Select(self, v->i_Selection);
    else if (AI_EvalFunc_INOIsActionJustPressed_C(kPad, kNext))
    {
        // Wraps at both ends: next after 8 gives 0, and previous before 0 gives 8.
        v->i_Selection = v->i_Selection + 1 > 8 ? 0 : v->i_Selection + 1;
        Companion_Placement_Tool_fnv_Place(self, v->i_Selection);
    }
    else if (AI_EvalFunc_INOIsActionJustPressed_C(kPad, kReplace)) Companion_Placement_Tool_fnv_Place(self, v->i_Selection);
    else if (AI_EvalFunc_INOIsActionJustPressed_C(kPad, kPrevious))
    {
        v->i_Selection = v->i_Selection - 1 < 0 ? 8 : v->i_Selection - 1;
        Companion_Placement_Tool_fnv_Place(self, v->i_Selection);
    }
    return AI_Cl_CompiledDone;
}
