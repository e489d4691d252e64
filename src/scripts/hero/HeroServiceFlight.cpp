// Free flight (the stick flies the hero without gravity until input 10 is
// pressed again), the ground-probe track, the teleport the level scripts
// use, and the game-state flag bits the hero sets.

#include <cmath>
#include <cstring>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFdynforces.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFinput.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFobjvisual.h"
#include "ai/functions/AIFrope.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"

using namespace hero;

namespace
{
namespace flight
{
// Flies the hero by stick, moves him to a given place, and sets bits in the game state object.
// Each run of the flight behaviour turns the sticks into a speed and applies it; when the exit
// input is newly pressed, Land undoes the flight setup and starts the movement track. The teleport
// and the flag bits do not depend on the flight and can be called from other scripts.
constexpr uint32_t kCameraObject = 0xcc000403u, kActorManager = 0x080003b6u, kMovementTrack = 0xbb000013u;
// The second value is a byte offset into the object's variable block, not a bit mask.
constexpr uint32_t kGameState = 0xcc00008eu, kGameStateFlags = 0xb8;
constexpr float kBaseSpeed = 5.0f, kRest = 0.25f;
constexpr int32_t kExitInput = 10, kFastInput = 5, kFasterInput = 7, kExitMessage = 114;

/// The second stick's vertical component; a non-finite value reads as rest.
float SecondStick(Vars& v)
{
    MATH_tdst_Vector s{0, 0, 0};
    AI_EvalFunc_INOGetStick1_C(v.Get(i_Pad), &s);
    return std::isfinite(s.y) ? s.y : 0.0f;
}

MATH_tdst_Vector FlightSpeed(OBJ_tdst_GameObject* hero, Vars& v)
{
    MATH_tdst_Vector speed{0, 0, 0};
    // Disabled controls silence only the second stick here; the main stick is judged by its norm
    // alone.
    const float climb = v.Get(b_ControlsEnabled) ? SecondStick(v) : 0.0f;
    // At or below the rest zone the hero keeps both zero speed and his present orientation.
    if (const float norm = v.Get(f_StickNorm); norm > kRest)
    {
        MATH_tdst_Vector d;
        Kaelor_fn_vGetStickWorldDir(hero, &d);
        const MATH_tdst_Vector up{0, 0, 1};
        AI_EvalFunc_OBJSetSightUp_C(hero, &d, &up);
        // Rescaled so that speed grows from zero at the edge of the rest zone: a norm of 0.625
        // gives 2.5 and a norm of 1 gives 5.
        const float k = (norm - kRest) / (1.0f - kRest) * kBaseSpeed;
        speed = {d.x * k, d.y * k, d.z * k};
    }
    // Replaces the vertical part rather than adding to it. There is no rescaling here, so climbing
    // starts at about 1.25 just past the rest zone.
    if (std::fabs(climb) > kRest) speed.z = kBaseSpeed * climb;
    // The factors multiply: with both inputs held, full tilt flies at 5 * 30 = 150.
    float scale = 1.0f;
    if (Held(hero, v, kFastInput)) scale *= 3.0f;
    if (Held(hero, v, kFasterInput)) scale *= 10.0f;
    return {speed.x * scale, speed.y * scale, speed.z * scale};
}

/// Back on the ground movement: zones, collision, gravity, the camera told.
void Land(OBJ_tdst_GameObject* hero, Vars& v)
{
    v.Set(i_PrevMoveAction, -2);
    v.Set(i_MoveAction, 0);
    AI_EvalFunc_COLChangeActiveZones_C(hero, 0x17, 0);
    AI_EvalFunc_COLChangeActiveCobs_C(hero, 255, 0);
    AI_EvalFunc_COLChangeFilterMask_C(hero, 0x44, 512);
    const MATH_tdst_Vector none{0, 0, 0}, down{0, 0, -1};
    AI_EvalFunc_DYNSetFriction_C(hero, &none);
    // Clears the flight speed that the behaviour applied earlier in the same run, which would
    // otherwise carry over to the ground.
    AI_EvalFunc_DYNSetSpeed_C(hero, &none);
    AI_EvalFunc_DYNChangeFlags_C(hero, 0x40000000, 0);
    AI_EvalFunc_DYNSetVector_C(hero, &down);
    if (OBJ_tdst_GameObject* camera = ObjectOfKey(kCameraObject))
    {
        AI_tdst_Message m{};
        // The camera is entered as its own sender; the hero travels in the second object field.
        m.ul_Sender = AI_ObjectToValue(camera);
        m.ul_Object2 = AI_ObjectToValue(hero);
        m.l_Int1 = 1;
        m.l_Id = kExitMessage;
        AI_EvalFunc_MSGSend_C(camera, &m);
    }
    Actor_Manager_fnv_AddActor(ObjectOfKey(kActorManager), 0, hero);
    // Done last, once zones, filter and dynamics are back in their ground setup.
    Kaelor_fn_SetActionAndState(hero, FunctionOfKey(kMovementTrack), 1, 3, 1031);
}
}  // namespace flight
}  // namespace

int Kaelor_Bhv_FreeFlight()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    Target t(hero, "Kaelor_Bhv_FreeFlight");
    if (!t) return AI_Cl_CompiledDone;
    Vars& v = t.V();
    const MATH_tdst_Vector speed = flight::FlightSpeed(hero, v);
    AI_EvalFunc_DYNSetSpeed_C(hero, &speed);
    // The exit input is ignored on the first run, so a press that is still fresh when the flight
    // begins cannot end it at once.
    if (!v.Get(b_FlightStartFrame) && JustPressed(hero, v, flight::kExitInput))
    {
        flight::Land(hero, v);
        return AI_Cl_CompiledDone;
    }
    v.Set(b_FlightStartFrame, 0);
    return AI_Cl_CompiledDone;
}

int Kaelor_DebugGroundProbes()
{
    // Its four probe points are only ever drawn in the debug display.
    return AI_Cl_CompiledDone;
}

void Kaelor_fnv_TeleportTo(OBJ_tdst_GameObject* obj, const MATH_tdst_Vector* pos, const MATH_tdst_Vector* sight)
{
    Target t(obj, "Kaelor_fnv_TeleportTo");
    if (!t) return;
    OBJ_tdst_GameObject* hero = t.Obj();
    Vars& v = t.V();
    // A missing or null vector means leave the position as it is, so the exact world origin cannot
    // be a destination. The sight below follows the same rule.
    if (pos && !AI_EvalFunc_MATHIsNullVector_C(pos))
    {
        // Detached before the move, so that he does not stay tied to a carrier at the old place.
        AI_EvalFunc_OBJDetachFromFather_C(hero);
        AI_EvalFunc_OBJSetPos_C(hero, pos);
        AI_EvalFunc_COLSetZonesOffset_C(hero, pos);
    }
    if (sight && !AI_EvalFunc_MATHIsNullVector_C(sight))
    {
        MATH_tdst_Vector flat = *sight;
        AI_EvalFunc_MATHNormalizeHorizontal_C(&flat);
        const MATH_tdst_Vector up{0, 0, 1};
        AI_EvalFunc_OBJSetUpSight_C(hero, &up, &flat);
        // Both stored directions follow the new sight, so that neither still holds the one from
        // before the teleport.
        v.Set(v_WantedSight, flat);
        v.Set(v_OrientStartSight, flat);
    }
    if (v.Get(i_State) == 9)
    {
        // The rope is released while gao_HangObject still names it; the reference is cleared right
        // after.
        if (v.Get(i_SubState) == 1092)
            if (OBJ_tdst_GameObject* rope = v.Object(gao_HangObject))
            {
                AI_EvalFunc_MDF20ResetSwing_C(rope);
                AI_EvalFunc_MDF20Release_C(rope);
            }
        v.Set(gao_HangObject, 0u);
        v.Set(gao_InteractObject, 0u);
    }
    AI_EvalFunc_OBJRefreshTarget_C(hero);
    Kaelor_fnv_SetDefaultZoneCenters(hero);
    Kaelor_fn_TransitionToMovement(hero, 0, -2, 0, 0);
}

void Kaelor_fnv_SetObjectFlagBit(OBJ_tdst_GameObject* obj, int32_t type)
{
    Target t(obj, "Kaelor_fnv_SetObjectFlagBit");
    // Types 0, 1 and 2 become the bits 1, 2 and 4; other types are ignored.
    if (!t || type < 0 || type > 2) return;
    AI_tdst_Instance* instance = AI_InstanceOfObject(ObjectOfKey(flight::kGameState));
    // The whole word must fit in the block: offset 184 plus 4 bytes needs at least 188.
    if (!instance || !instance->puc_Variables || instance->ul_VariableSize < flight::kGameStateFlags + 4) return;
    uint8_t* at = instance->puc_Variables + flight::kGameStateFlags;
    // Bits are only ever added here, and the rest of the word is kept. The copy through memcpy
    // makes no demand on the alignment of the address.
    const int32_t word = AI_Word(at) | (1 << type);
    std::memcpy(at, &word, sizeof word);
}
