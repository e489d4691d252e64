// Script control messages that change the hero's weapons and stance: the
// take-control lock flag 0x40 puts the weapon table's first weapon back in
// the hand slot, the give-back equips the weapon an event left pending, and
// the give-back in restore mode 2 goes into the combat stance.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/HeroWorld.h"

using namespace hero;
using herotest::HeroWorld;

namespace controlweapons
{
constexpr uint32_t kWeapons[4] = {0x057cc7ffu, 0x3300089eu, 0x330008a0u, 0x330008a2u};
constexpr uint32_t kFightTrack = 0x057ccb4du, kScriptControl = 0x33000819u;
constexpr int32_t kTake = 2, kGiveBack = 3;

/// An active hero on a floor with the words, the weapon table's objects
/// loaded, and other objects.
std::unique_ptr<HeroWorld> Hero(const std::map<uint32_t, uint32_t>& words,
                                const std::vector<HeroWorld::WordObject>& others = {})
{
    auto w = std::make_unique<HeroWorld>();
    for (uint32_t key : kWeapons) w->markers.push_back({key});
    w->markers.push_back({0x057cc800u});
    for (const auto& o : others) w->wordObjects.push_back(o);
    w->room = {HeroWorld::Floor()};
    w->model.functionKeys.push_back(kFightTrack);
    w->model.initWords[mb_Active.offset] = 1;
    w->model.initWords[mb_InputEnabled.offset] = 1;
    w->model.initWords[mk_FactoryKey.offset] = herotest::kNoKey;
    for (const auto& [offset, word] : words) w->model.initWords[offset] = word;
    w->Load();
    w->Frame();
    return w;
}

uint32_t Slot2Key(const HeroWorld& w)
{
    const AI_tdst_Function* f = AI_ValueToFunction(w.instance->aul_TrackFunctions[2]);
    return f ? f->ul_Key : 0;
}

/// A message to the hero from the ray caster, and one frame.
void Send(HeroWorld& w, int32_t id, int32_t int1, int32_t int2 = 0, OBJ_tdst_GameObject* second = nullptr)
{
    AI_tdst_Message m{};
    m.ul_Sender = AI_ObjectToValue(w.caster);
    m.ul_Object2 = second ? AI_ObjectToValue(second) : 0;
    m.l_Id = id;
    m.l_Int1 = int1;
    m.l_Int2 = int2;
    AI_EvalFunc_MSGSend_C(w.hero, &m);
    w.Frame();
}

bool Inactive(OBJ_tdst_GameObject* o)
{
    return (AI_EvalFunc_OBJGetControlFlags_C(o) & 0x200000) != 0;
}

TEST(HeroControlWeapons, TakingControlWithFlag40PutsTheTablesFirstWeaponBackInTheSlot)
{
    for (const uint32_t flags : {0x40u, 0u})
    {
        auto w = Hero({{mi_LockFlags.offset, flags}});
        OBJ_tdst_GameObject* first = w->markers[0].object;
        OBJ_tdst_GameObject* second = w->markers[1].object;
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        Kaelor_fnv_NextWeapon(w->hero);
        Vars v = w->Vars();
        ASSERT_EQ(v.Object(gao_Weapon), second);
        ASSERT_EQ(v.Get(i_WeaponIndex), 1);
        Send(*w, 7, kTake);
        ASSERT_EQ(Slot2Key(*w), kScriptControl) << flags;
        EXPECT_EQ(v.Object(gao_Weapon), flags ? first : second) << flags;
        EXPECT_EQ(v.Object(mao_WeaponObjects[0]), flags ? first : second) << flags;
        EXPECT_EQ(v.Get(i_WeaponIndex), flags ? 0 : 1) << flags;
        EXPECT_EQ(Inactive(second), flags != 0) << "the weapon put away is switched off";
        EXPECT_EQ(v.Get(b_SwordDrawn), 0) << "at rest";
    }
}

TEST(HeroControlWeapons, TheGiveBackEquipsTheWeaponAnEventLeftPendingOnce)
{
    // A weapon of kind 3 (its kind word at 0x1c), handed over by event 244.
    constexpr uint32_t kWeaponKey = 0x3d00c021u, kWeaponModelKey = 0x3d00c022u;
    auto w = Hero({{i_WeaponKind.offset, 1}}, {{kWeaponKey, kWeaponModelKey, {{0x1c, 3}}}});
    Send(*w, 7, kTake);
    Send(*w, 2, 244, 0, w->Other(kWeaponKey));
    Vars v = w->Vars();
    ASSERT_EQ(v.Object(mo_PendingWeapon), w->Other(kWeaponKey));
    EXPECT_EQ(v.Get(i_WeaponKind), 1) << "pending until the control comes back";
    Send(*w, 7, kGiveBack);
    EXPECT_EQ(v.Get(i_WeaponKind), 3);
    EXPECT_EQ(v.Get(mo_PendingWeapon), 0u);
}

TEST(HeroControlWeapons, TheGiveBackInRestoreMode2GoesIntoTheCombatStance)
{
    for (const int32_t mode : {2, 0})
    {
        auto w = Hero({{mi_RestoreMode.offset, uint32_t(mode)}});
        Send(*w, 7, kTake);
        ASSERT_EQ(w->Vars().Get(mi_BhvState), 17);
        Send(*w, 7, kGiveBack);
        Vars v = w->Vars();
        EXPECT_EQ(v.Get(mi_RestoreMode), 0) << mode;
        EXPECT_EQ(v.Get(mi_BhvState), mode == 2 ? 10 : 3) << mode;
        EXPECT_EQ(Slot2Key(*w), mode == 2 ? kFightTrack : 0xbb000013u) << mode;
    }
}
}  // namespace controlweapons
