// The IO_Manager's question, dispatched by the listener's model to the
// answering controller's own procedure.

#include "scripts/levels/LVLreturnQuestion.h"

#include <cstddef>

#include "scripts/enemies/EnemyCommon.h"
#include "scripts/levels/LVLcontroller2200.h"
#include "scripts/levels/LVLcontroller2400.h"
#include "scripts/levels/LVLcontroller2500.h"
#include "scripts/levels/LVLcontrollers.h"
#include "scripts/levels/LVLcontrollersCompanion.h"
#include "scripts/levels/LVLcontrollersLate.h"

namespace
{
// Finds which of six controller models a listener has and lets that controller's own procedure
// write the answer. The model keys and the procedures stand in two parallel lists that are walked
// with one index.
constexpr uint32_t kModel3500 = 0x8a000006u, kModel6100 = 0x8a000292u;

// Entry i here must be the model of entry i in kAnswers. A new controller needs a row at the same
// place in both lists, since the loop takes its length from kAnswers alone.
auto g_AnswerKeys = enemy::Keys(enemy::KeyRef{'*', lvl::kModel2200}, enemy::KeyRef{'*', lvl::kModel2400},
                                enemy::KeyRef{'*', lvl::kModel2500}, enemy::KeyRef{'*', kModel3500},
                                enemy::KeyRef{'*', lvl::kModel5100}, enemy::KeyRef{'*', kModel6100});

using Answer = void (*)(OBJ_tdst_GameObject*, int32_t*);
constexpr Answer kAnswers[] = {
    &Level_Controller_2200_fnb_IsReturnPending, &Level_Controller_2400_fnb_IsReturnPending,
    &Level_Controller_2500_fnb_IsReturnPending, &Level_Controller_3500_fnb_IsReturnPending,
    &Level_Controller_5100_fnb_IsReturnPending, &Level_Controller_6100_fnb_IsReturnPending,
};
}  // namespace

void LevelListener_fnb_QueryState(OBJ_tdst_GameObject* listener, int32_t* out)
{
    *out = 0;
    for (size_t i = 0; i < sizeof kAnswers / sizeof kAnswers[0]; ++i)
    {
        // The first matching model decides and ends the search; with no match the 0 written at the
        // start remains.
        if (!enemy::HasModel(listener, g_AnswerKeys.Model(i))) continue;
        kAnswers[i](listener, out);
        return;
    }
}
