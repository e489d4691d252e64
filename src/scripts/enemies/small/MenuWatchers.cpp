// The in-game menu object's fade watchers and its page toggle item.

#include "scripts/enemies/small/MenuWatchersProcs.h"

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmenu.h"
#include "ai/functions/AIFsfx.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/small/MenuWatchersVars.h"
#include "scripts/flow/FLWaliases.h"
#include "scripts/flow/FLWmenus.h"

namespace enemy::menus
{
namespace
{
// The effect value that all three watchers poll through FadeLevel.
constexpr int32_t kFadeLevel = 23005;

/// The running object's block; invalid when it is too small for the words.
Vars Current()
{
    // The object is tested along with the instance because FadeLevel and the watchers' actions use
    // it as well.
    const AI_tdst_Instance* instance = AI_gpst_CurrentInstance;
    if (!instance || !AI_gpst_CurrentGameObject) return Vars(nullptr);
    return Vars(AI_gpst_CurrentInstance);
}

float FadeLevel(const Vars& v)
{
    return AI_EvalFunc_SFXGetFloat_C(AI_gpst_CurrentGameObject, v.Get(i_FadeEffect), kFadeLevel);
}

void Done()
{
    // Empties the running track, so a watcher acts once; otherwise it would repeat its action on
    // each run while the fade stays at its end.
    AI_EvalFunc_AITrackCurChange_C(nullptr);
}
}  // namespace
}  // namespace enemy::menus

int Menus_Trk_WatchFadeClear()
{
    using namespace enemy::menus;
    Vars v = Current();
    // Waits until the fade is fully gone. Written as a negated comparison, it also keeps waiting
    // if the level is not a number.
    if (!v.Valid() || !(FadeLevel(v) <= 0.0f)) return 1000;
    Menus_fnv_ResumeMusic(AI_gpst_CurrentGameObject);
    fnv_ResumeGameFromMenu(AI_gpst_CurrentGameObject);
    Done();
    return 1000;
}

int Menus_Trk_WatchFadePause()
{
    using namespace enemy::menus;
    Vars v = Current();
    // The opposite end of the fade: page B opens only once the level has reached 1.0.
    if (!v.Valid() || !(FadeLevel(v) >= 1.0f)) return 1000;
    AI_EvalFunc_MENUOpenPage_C(v.Get(i_PageB), 1, 0);
    Done();
    return 1000;
}

int Menus_Trk_WatchFadeOpening()
{
    using namespace enemy::menus;
    Vars v = Current();
    if (!v.Valid() || !(FadeLevel(v) >= 1.0f)) return 1000;
    // Same threshold as the pause watcher, but it opens page A with a last argument of 1 and then
    // plays the voice.
    AI_EvalFunc_MENUOpenPage_C(v.Get(i_PageA), 1, 1);
    fnv_PlaySituationVoice(AI_gpst_CurrentGameObject);
    Done();
    return 1000;
}

void Menus_fn_PageAddTogglableItem(OBJ_tdst_GameObject* menus, int32_t* out, OBJ_tdst_GameObject* owner,
                                   uint32_t textKey, uint32_t textIndex)
{
    using namespace enemy::menus;
    const char* const name = "Menus fn_PageAddTogglableItem";
    *out = -1;
    Vars v(menus ? AI_InstanceOfObject(menus) : nullptr);
    if (!v.Valid())
    {
        enemy::Report(name, "no menu page object");
        return;
    }
    // Checked before the item is made, since the count is also the index written below; a negative
    // or full count leaves -1 in the result.
    const int32_t count = v.Get(i_PageItemCount);
    if (count < 0 || count >= kPageItems)
    {
        enemy::Report(name, "Too much items used in page");
        return;
    }
    int32_t item = -1;
    Menus_fn_PageAddFadableItem(menus, &item, owner, textKey, textIndex, 0);
    v.Set(i_PageLastItem, item);
    // The old count is the free slot: with three items the new one goes to index 3 and the count
    // becomes 4.
    v.Set(ai_PageItems, count, item);
    // Moved on only after the item has been added, ready for the next one.
    v.Set(f_PageNextItemY, v.Get(f_PageNextItemY) + v.Get(f_PageItemSpacing));
    v.Set(i_PageItemCount, count + 1);
    *out = item;
}
