// Helpers the companion level controllers share (LVLcontrollerKit.h).

#include "scripts/levels/LVLcontrollerKit.h"

#include <cstddef>

#include "ai/AIcompiled.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFtime.h"
#include "scripts/companion/TalweProcs.h"
#include "scripts/flow/FLWprocs.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/levels/LVLcontrollers.h"
#include "scripts/levels/LVLcontrollersCompanion.h"
#include "scripts/levels/LVLcontrollersLate.h"
#include "scripts/levels/LVLflags.h"
#include "scripts/levels/LVLprotocol.h"
#include "scripts/levels/LVLuniverseWords.h"
#include "scripts/objects/IOManagerProcs.h"

namespace lvl::kit
{
namespace
{
// KitKey below names the positions in this list, so a key added or moved here needs the same
// change there.
auto g_KitKeys = enemy::Keys(enemy::KeyRef{'(', objects::kIoManagerKey}, enemy::KeyRef{'(', kCameraObjectKey},
                            enemy::KeyRef{'(', universe::kObjectKey}, enemy::KeyRef{'(', global::kObjectKey});
enum KitKey : size_t
{
    kKitIo,
    kKitCamera,
    kKitUniverse,
    kKitGlobal,
};
}  // namespace

// The word is given by its byte position in the variables, as the controllers do with offsetof,
// and n is the bit within that word.
bool Bit(OBJ_tdst_GameObject* self, uint32_t word, uint32_t n)
{
    return TestFlagBit(self, word, n) != 0;
}

void Set(OBJ_tdst_GameObject* self, uint32_t word, uint32_t n, bool on)
{
    SetFlagBit(self, word, n, on ? 1 : 0);
}

// Does the lookup and the report in one place, so a caller only has to test for null and skip its
// action.
OBJ_tdst_GameObject* Her(const ControllerDesc& row, OBJ_tdst_GameObject* self)
{
    OBJ_tdst_GameObject* companion = CompanionOf(row, self);
    if (!companion) enemy::Report(row.name, "no companion: her action is skipped", self);
    return companion;
}

OBJ_tdst_GameObject* Him(const ControllerDesc& row, OBJ_tdst_GameObject* self)
{
    OBJ_tdst_GameObject* hero = HeroOf(row, self);
    if (!hero) enemy::Report(row.name, "no hero: his action is skipped", self);
    return hero;
}

OBJ_tdst_GameObject* ByIoKey(int32_t key)
{
    OBJ_tdst_GameObject* manager = g_KitKeys.Object(kKitIo);
    // The manager's answer is turned into a reference and then back into an object by Obj, so a
    // zero reference ends as null. Without a manager nothing is asked.
    return manager ? Obj(enemy::RefOf(IO_Manager_fno_GetObjectByKey(manager, key))) : nullptr;
}

OBJ_tdst_GameObject* Camera()
{
    return g_KitKeys.Object(kKitCamera);
}

OBJ_tdst_GameObject* Obj(uint32_t ref)
{
    // Zero stands for no object and is caught before the conversion.
    return ref ? AI2C_RefToObject(ref) : nullptr;
}

// Release comes first, so the order to walk is given to a companion who is already free. Neither
// pointer is tested here; callers check the companion beforehand.
void Walk(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* to)
{
    Talwe_fnv_ReleaseObjects(companion, nullptr);
    Talwe_fnv_GoToObject(companion, to);
}

// Same order as Walk: released first, then moved.
void Teleport(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* to)
{
    Talwe_fnv_ReleaseObjects(companion, nullptr);
    Talwe_fnv_TeleportToObject(companion, to);
}

float Now()
{
    return AI_EvalFunc_TIMEGet_C();
}

// The mark must come from the same clock as Now. Both controllers that use it store Now() when
// they arm a task and pass it back here.
bool Elapsed(float since, float seconds)
{
    return AI_EvalFunc_TIMEElapsed_C(since, seconds) != 0;
}

float HeroSpeedAlong(OBJ_tdst_GameObject* hero, float x, float y, float z)
{
    if (!hero) return 0.0f;
    const MATH_tdst_Vector v = AI_EvalFunc_DYNGetSpeed_C(hero);
    // The dot product of speed and axis: a speed of (2, -3, 0) along (0, 1, 0) gives -3, negative
    // for movement against the axis. The axis is not normalized, so one of length 2 doubles the
    // result.
    return v.x * x + v.y * y + v.z * z;
}

bool HeroAvailable(OBJ_tdst_GameObject* hero)
{
    if (!hero) return false;
    // Starts at 0, so the answer is no unless the procedure writes another value.
    int32_t available = 0;
    Kaelor_fnb_IsAvailable(hero, &available);
    return available != 0;
}

bool GameFlag(int32_t n)
{
    int32_t on = 0;
    Global_fnb_TestGameFlag(g_KitKeys.Object(kKitGlobal), &on, n);
    return on != 0;
}

// Can only set a flag; this kit offers no way to clear one.
void SetGameFlag(int32_t n)
{
    Global_fnv_SetGameFlag(g_KitKeys.Object(kKitGlobal), n, 1);
}

int32_t UniverseWord(uint32_t pos)
{
    return enemy::WordOf(g_KitKeys.Object(kKitUniverse), pos);
}

void SetUniverseWord(uint32_t pos, int32_t value)
{
    enemy::SetWordOf(g_KitKeys.Object(kKitUniverse), pos, value);
}
}  // namespace lvl::kit

namespace lvl
{
// Returns null for a row that is not in the list, which lets the caller tell these controllers
// from others. A new companion controller needs an entry here to be found.
const ControllerBodies* CompanionBodiesOf(const ControllerDesc& row)
{
    struct Built
    {
        const char* name;
        // A function instead of a pointer to the bodies, so they are fetched only for the row that
        // matches.
        const ControllerBodies& (*bodies)();
    };
    static const Built kBuilt[] = {
        {"Level_Controller_6100", &Bodies6100},
        {"Level_Controller_3100", &Bodies3100},
        {"Level_Controller_7400", &Bodies7400},
        {"Level_Controller_1100", &Bodies1100},
        {"Level_Controller_7300", &Bodies7300},
        {"Level_Controller_0to9", &Bodies0to9},
        {"Level_Controller_2600", &Bodies2600},
        {"Level_Controller_7200", &Bodies7200},
        {"Level_Controller_6200", &Bodies6200},
        {"Level_Controller_1200", &Bodies1200},
        {"Level_Controller_5100", &Bodies5100},
    };
    // Each name is resolved to its row and compared by address, so the argument must be the
    // table's own row. The names differ, so the order of entries does not affect the result.
    for (const Built& b : kBuilt)
        if (FindController(b.name) == &row) return &b.bodies();
    return nullptr;
}
}  // namespace lvl
