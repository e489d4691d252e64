// Recorded stand-ins of the level models' procedures.

#include "scripts/pending/SCRpendingLevels.h"

#include <iterator>

#include "scripts/enemies/EnemyCommon.h"
#include "scripts/levels/LVLcontroller2200.h"
#include "scripts/levels/LVLcontroller2400.h"
#include "scripts/levels/LVLcontroller2500.h"
#include "scripts/levels/LVLcontrollers.h"
#include "scripts/levels/LVLcontrollersCompanion.h"
#include "scripts/pending/SCRpending.h"

using namespace scr::pending;

namespace
{
/// A controller model and its query: a bit of a word, or a code (bit -1).
struct Controller
{
    uint32_t modelKey;
    uint32_t word;
    int32_t bit;
    int32_t code;
};
constexpr Controller kControllers[] = {
    {0x640005eeu, 36, 27, 0},  {0x64000818u, 24, 22, 0}, {0x6400076du, 48, 21, 0},
    {0x8a000006u, 0, -1, 2},   {0x640014dau, 0, -1, 12}, {0x8a000292u, 24, 1, 0},
};

auto g_Keys = enemy::Keys(enemy::KeyRef{'*', 0x640005eeu}, enemy::KeyRef{'*', 0x64000818u},
                          enemy::KeyRef{'*', 0x6400076du}, enemy::KeyRef{'*', 0x8a000006u},
                          enemy::KeyRef{'*', 0x640014dau}, enemy::KeyRef{'*', 0x8a000292u});
}  // namespace

void Puzzle_fnv_LeverStep(OBJ_tdst_GameObject* target, OBJ_tdst_GameObject* lever)
{
    Record("Puzzle_fnv_LeverStep", {Ref(target), Ref(lever)});
}

void LevelListener_fnb_QueryState(OBJ_tdst_GameObject* listener, int32_t* out)
{
    *out = 0;
    for (size_t i = 0; i < std::size(kControllers); ++i)
    {
        if (!enemy::HasModel(listener, g_Keys.Model(i))) continue;
        const Controller& c = kControllers[i];
        if (c.modelKey == 0x8a000006u)
        {
            Level_Controller_3500_fnb_IsReturnPending(listener, out);
            return;
        }
        if (c.modelKey == lvl::kModel2200)
        {
            Level_Controller_2200_fnb_IsReturnPending(listener, out);
            return;
        }
        if (c.modelKey == lvl::kModel2400)
        {
            Level_Controller_2400_fnb_IsReturnPending(listener, out);
            return;
        }
        if (c.modelKey == lvl::kModel2500)
        {
            Level_Controller_2500_fnb_IsReturnPending(listener, out);
            return;
        }
        if (c.modelKey == 0x8a000292u)
        {
            Level_Controller_6100_fnb_IsReturnPending(listener, out);
            return;
        }
        Record("LevelListener_fnb_QueryState", {Ref(listener), double(c.modelKey), double(c.code)});
        if (c.bit >= 0) *out = (uint32_t(enemy::WordOf(listener, c.word)) >> c.bit) & 1u;
        return;
    }
}
