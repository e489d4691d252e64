// The companion-escort controllers' shared steps.

#include "scripts/levels/LVLsteps.h"

#include <cmath>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "scripts/companion/CompanionAliases.h"
#include "scripts/companion/TalweProcs.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"
#include "scripts/flow/FLWprocs.h"
#include "scripts/levels/LVLcontrollers.h"
#include "scripts/levels/LVLprotocol.h"
#include "scripts/levels/LVLuniverseWords.h"
#include "scripts/objects/IOManagerProcs.h"

namespace lvl::steps
{
namespace
{
constexpr uint32_t kActorManagerKey = 0x080003b6u;
constexpr int32_t kMessage206 = 206;

// The entries are looked up by position, so their order must match StepKey below; a key added or
// moved here needs the same change there.
auto g_StepKeys = enemy::Keys(enemy::KeyRef{'(', objects::kIoManagerKey}, enemy::KeyRef{'(', global::kObjectKey},
                              enemy::KeyRef{'(', kActorManagerKey}, enemy::KeyRef{'(', kCameraObjectKey},
                              enemy::KeyRef{'(', universe::kObjectKey});
enum StepKey : size_t
{
    kIo,
    kGlobal,
    kActors,
    kCamera,
    kGameState,
};
}  // namespace

// The single gate for the companion orders below: they go through it, and a null result makes them
// do nothing. The report carries the controller's row name.
OBJ_tdst_GameObject* Her(const ControllerDesc& row, OBJ_tdst_GameObject* self)
{
    OBJ_tdst_GameObject* companion = CompanionOf(row, self);
    if (!companion) enemy::Report(row.name, "no companion: her orders are skipped", self);
    return companion;
}

// The hero's counterpart of Her, used by the steps that read his speed or position.
OBJ_tdst_GameObject* Him(const ControllerDesc& row, OBJ_tdst_GameObject* self)
{
    OBJ_tdst_GameObject* hero = HeroOf(row, self);
    if (!hero) enemy::Report(row.name, "no hero: the steps that read him are skipped", self);
    return hero;
}

void Release(const ControllerDesc& row, OBJ_tdst_GameObject* self)
{
    if (OBJ_tdst_GameObject* her = Her(row, self)) Talwe_fnv_ReleaseObjects(her, nullptr);
}

// Only the companion is checked here. The place is handed on as it comes, so the caller decides
// whether it exists.
void WalkTo(const ControllerDesc& row, OBJ_tdst_GameObject* self, OBJ_tdst_GameObject* place)
{
    if (OBJ_tdst_GameObject* her = Her(row, self)) Talwe_fnv_GoToObject(her, place);
}

void TeleportTo(const ControllerDesc& row, OBJ_tdst_GameObject* self, OBJ_tdst_GameObject* place)
{
    if (OBJ_tdst_GameObject* her = Her(row, self)) Talwe_fnv_TeleportToObject(her, place);
}

void FollowHero(const ControllerDesc& row, OBJ_tdst_GameObject* self)
{
    if (OBJ_tdst_GameObject* her = Her(row, self)) Talwe_fnv_GoToHero(her);
}

void InteractWith(const ControllerDesc& row, OBJ_tdst_GameObject* self, OBJ_tdst_GameObject* object)
{
    if (OBJ_tdst_GameObject* her = Her(row, self)) Talwe_fnv_InteractWith(her, object);
}

void Combat(const ControllerDesc& row, OBJ_tdst_GameObject* self, bool allowed)
{
    if (OBJ_tdst_GameObject* her = Her(row, self)) Talwe_fnv_SetCombatAllowed(her, allowed ? 1 : 0);
}

void Evasive(const ControllerDesc& row, OBJ_tdst_GameObject* self, bool allowed)
{
    if (OBJ_tdst_GameObject* her = Her(row, self)) Talwe_fnv_SetEvasive(her, allowed ? 1 : 0);
}

void LifeDrain(const ControllerDesc& row, OBJ_tdst_GameObject* self, bool on)
{
    if (OBJ_tdst_GameObject* her = Her(row, self)) Talwe_fnv_SetLifeDrain(her, on ? 1 : 0);
}

// 0 is the "none" reference and is answered here without asking the lookup.
OBJ_tdst_GameObject* ObjectOf(uint32_t ref)
{
    return ref ? AI2C_RefToObject(ref) : nullptr;
}

// The manager's answer is turned into a reference word and back through ObjectOf, so a reference
// of 0 comes out as null, the same result as a missing manager.
OBJ_tdst_GameObject* ByIoKey(int32_t key)
{
    OBJ_tdst_GameObject* manager = g_StepKeys.Object(kIo);
    return manager ? ObjectOf(enemy::RefOf(IO_Manager_fno_GetObjectByKey(manager, key))) : nullptr;
}

// The sign tells the side: speed (3, 4, 0) gives 3 along (1, 0, 0) and -3 along (-1, 0, 0). The
// direction is not normalized, so its length scales the result; (2, 0, 0) gives 6.
float HeroAlong(const ControllerDesc& row, OBJ_tdst_GameObject* self, MATH_tdst_Vector direction)
{
    OBJ_tdst_GameObject* hero = Him(row, self);
    if (!hero) return 0.0f;
    const MATH_tdst_Vector speed = AI_EvalFunc_DYNGetSpeed_C(hero);
    return MATH_f_DotProduct(&speed, &direction);
}

// Both actors are looked up before the test, so each missing one gets its own report. Both limits
// are exclusive.
bool HerCloseToHim(const ControllerDesc& row, OBJ_tdst_GameObject* self, float maxGap, float maxDistance)
{
    OBJ_tdst_GameObject* her = Her(row, self);
    OBJ_tdst_GameObject* hero = Him(row, self);
    if (!her || !hero) return false;
    MATH_tdst_Vector a{0, 0, 0}, b{0, 0, 0};
    AI_EvalFunc_OBJGetPos_C(her, &a);
    AI_EvalFunc_OBJGetPos_C(hero, &b);
    const MATH_tdst_Vector d{a.x - b.x, a.y - b.y, a.z - b.z};
    // The height gap is z alone, the distance takes all three axes. An offset of (3, 4, 1) has gap
    // 1 and distance about 5.1, so limits 2 and 6 pass while 2 and 5 fail.
    return std::fabs(d.z) < maxGap && MATH_f_NormVector(&d) < maxDistance;
}

void SendTo(OBJ_tdst_GameObject* self, OBJ_tdst_GameObject* receiver, int32_t id)
{
    if (!receiver) return;
    // The empty braces zero the whole message, so the receiver finds no leftover values in the
    // fields not set here.
    AI_tdst_Message m{};
    m.ul_Sender = m.ul_Object2 = AI_ObjectToValue(self);
    m.l_Id = id;
    AI_EvalFunc_MSGSend_C(receiver, &m);
}

void Send206(OBJ_tdst_GameObject* self, uint32_t receiverRef)
{
    // A reference of 0 becomes a null receiver, which SendTo drops.
    SendTo(self, ObjectOf(receiverRef), kMessage206);
}

// On false the distance is left as the caller had it, so the result must be tested before the
// value is used.
bool HerDistanceToHim(const ControllerDesc& row, OBJ_tdst_GameObject* self, float& distance)
{
    OBJ_tdst_GameObject* her = Her(row, self);
    OBJ_tdst_GameObject* hero = Him(row, self);
    if (!her || !hero) return false;
    MATH_tdst_Vector a{0, 0, 0}, b{0, 0, 0};
    AI_EvalFunc_OBJGetPos_C(her, &a);
    AI_EvalFunc_OBJGetPos_C(hero, &b);
    const MATH_tdst_Vector d{a.x - b.x, a.y - b.y, a.z - b.z};
    distance = MATH_f_NormVector(&d);
    return true;
}

// The mark is a time taken earlier from the same AI clock that Now reads.
bool Elapsed(float mark, float seconds)
{
    return AI_EvalFunc_TIMEElapsed_C(mark, seconds) != 0;
}

float Now()
{
    return AI_EvalFunc_TIMEGet_C();
}

bool GameFlag(int32_t flag)
{
    // Starts at 0, so the flag reads as not set if the call writes no answer.
    int32_t out = 0;
    Global_fnb_TestGameFlag(g_StepKeys.Object(kGlobal), &out, flag);
    return out != 0;
}

void SetGameFlag(int32_t flag)
{
    // The last argument is fixed at 1: this step can set a flag but not clear it.
    Global_fnv_SetGameFlag(g_StepKeys.Object(kGlobal), flag, 1);
}

void SetActorManagerFlag(int32_t n, bool on)
{
    // A missing manager is passed over without a report, unlike a missing companion or hero.
    if (OBJ_tdst_GameObject* manager = g_StepKeys.Object(kActors)) Actor_Manager_fnv_SetFlag(manager, n, on ? 1 : 0);
}

OBJ_tdst_GameObject* Camera()
{
    return g_StepKeys.Object(kCamera);
}

int32_t GameStateWord(uint32_t pos)
{
    OBJ_tdst_GameObject* state = g_StepKeys.Object(kGameState);
    // The 0 for a missing object looks the same as a word that holds 0, so a caller cannot tell
    // them apart.
    return state ? enemy::WordOf(state, pos) : 0;
}

void LockHeroControls(float seconds)
{
    Global_fnv_LockControls(g_StepKeys.Object(kGlobal), seconds);
}

int32_t RandomLine(int32_t a, int32_t b)
{
    // Each call draws anew. A caller that needs the same line twice has to keep the result.
    return AI_EvalFunc_MATHRandFloat_C(0.0f, 1.0f) < 0.5f ? a : b;
}
}  // namespace lvl::steps
