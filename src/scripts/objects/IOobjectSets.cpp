/*
 * Switches two groups of three objects in opposite directions with one call. The entry point first
 * checks that the switcher has script variables, then runs both word lists through one helper, and
 * last updates the switcher's own state.
 */
#include "scripts/objects/IOobjectSets.h"

#include <cstdint>

#include "ai/AIcompiled.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFrecorder.h"
#include "scripts/enemies/EnemyCommon.h"

namespace
{
constexpr uint32_t kFirstSet[] = {412, 416, 420}, kSecondSet[] = {688, 692, 696};
constexpr uint32_t kSwitchedWord = 128;
constexpr int32_t kAllCobs = 255, kTrackExtraFlag = 0x1000;

void SwitchSet(OBJ_tdst_GameObject* switcher, const uint32_t (&words)[3], bool on)
{
    for (uint32_t word : words)
    {
        // A word of 0 is an empty slot and is not resolved. An empty or unresolved slot is passed
        // over, so the remaining members are still switched.
        const uint32_t ref = uint32_t(enemy::WordOf(switcher, word));
        OBJ_tdst_GameObject* member = ref ? AI2C_RefToObject(ref) : nullptr;
        if (!member || member == AI_gpst_CurrentGameObject) continue;
        AI_EvalFunc_OBJSetInactive_C(member, on ? 0 : 1);
        AI_EvalFunc_COLChangeActiveCobs_C(member, on ? kAllCobs : 0, on ? 0 : kAllCobs);
    }
}
}  // namespace

void fnv_ActivateFirstObjectSet(OBJ_tdst_GameObject* switcher)
{
    if (!switcher || !AI_InstanceOfObject(switcher))
    {
        enemy::Report("fnv_ActivateFirstObjectSet", "no switching object with variables");
        return;
    }
    SwitchSet(switcher, kFirstSet, true);
    // The second set goes last, so an object named in both sets ends up inactive and without
    // collision.
    SwitchSet(switcher, kSecondSet, false);
    enemy::SetWordOf(switcher, kSwitchedWord, 1);
    AI_EvalFunc_EVEPlayerRemoveTrack_C(switcher);
    AI_EvalFunc_OBJSetExtraFlags_C(switcher, 0, kTrackExtraFlag);
}
