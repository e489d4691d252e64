// The hero's weapons in the hands or at rest and the second weapon's cycle,
// on a kit hero whose weapon table objects are loaded.

#include <gtest/gtest.h>

#include <memory>

#include "ai/AIhandles.h"
#include "ai/functions/AIFobjflags.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/HeroWorld.h"

using namespace hero;
using herotest::HeroWorld;

namespace weaponslottest
{
constexpr uint32_t kWeapons[4] = {0x057cc7ffu, 0x3300089eu, 0x330008a0u, 0x330008a2u};

std::unique_ptr<HeroWorld> Armed()
{
    auto w = std::make_unique<HeroWorld>();
    for (uint32_t key : kWeapons) w->markers.push_back({key});
    w->markers.push_back({0x057cc800u});
    w->room = {HeroWorld::Floor()};
    w->model.initWords[mb_Active.offset] = 1;
    w->model.initWords[mb_InputEnabled.offset] = 1;
    w->model.initWords[mk_FactoryKey.offset] = 0xFFFFFFFFu;
    w->Load();
    w->Frame();
    return w;
}

bool Inactive(OBJ_tdst_GameObject* o)
{
    return (AI_EvalFunc_OBJGetControlFlags_C(o) & 0x200000) != 0;
}

TEST(HeroWeaponSlots, SnappingSetsAndClearsTheBitsOfItsDrawType)
{
    auto w = Armed();
    Vars v = w->Vars();
    ASSERT_EQ(v.Get(i_SwordsInHand), 0) << "the setup puts both at rest";
    struct Step
    {
        int32_t position, drawType, bits, drawn;
    };
    const Step steps[] = {
        {1, 2, 2, 1},  // the main sword drawn
        {1, 1, 3, 1},  // the second weapon too: the sword stays
        {0, 2, 1, 0},  // the sword put away: the second weapon's bit stays, yet nothing counts as drawn
        {1, 4, 5, 1},  // no such weapon: only the bit and the drawn flag
        {2, 3, 5, 1},  // no such position: nothing
        {0, 3, 4, 0},
    };
    for (const Step& s : steps)
    {
        Kaelor_fn_SnapSword(w->hero, s.position, s.drawType);
        EXPECT_EQ(v.Get(i_SwordsInHand), s.bits) << s.position << " " << s.drawType;
        EXPECT_EQ(v.Get(b_SwordDrawn), s.drawn) << s.position << " " << s.drawType;
    }
}

TEST(HeroWeaponSlots, FourNextWeaponsBringBackTheFirstAndOnlyTheChosenOneIsOn)
{
    auto w = Armed();
    Vars v = w->Vars();
    OBJ_tdst_GameObject* weapons[4];
    for (int k = 0; k < 4; ++k)
    {
        weapons[k] = w->markers[size_t(k)].object;
        ASSERT_NE(weapons[k], nullptr);
    }
    ASSERT_EQ(v.Object(gao_Weapon), weapons[0]);
    ASSERT_EQ(v.Get(i_WeaponIndex), 0);
    Kaelor_fn_SetWeaponActivation(w->hero, 0, 1);
    int32_t before = 0;
    for (int32_t next : {1, 2, 3, 0})
    {
        Kaelor_fnv_NextWeapon(w->hero);
        EXPECT_EQ(v.Get(i_WeaponIndex), next);
        EXPECT_EQ(v.Object(gao_Weapon), weapons[next]);
        EXPECT_EQ(v.Object(mao_WeaponObjects[0]), weapons[next]) << "its hit zone is the slot's";
        EXPECT_EQ(v.Object(mao_WeaponModObjects[0]), weapons[next]) << "its trail too";
        EXPECT_EQ(v.Get(mab_WeaponActive[0]), 0) << "a weapon changed in a swing strikes no more";
        EXPECT_TRUE(Inactive(weapons[before])) << next << ": the weapon before is put away";
        EXPECT_FALSE(Inactive(weapons[next])) << next;
        before = next;
    }
    // A null weapon changes nothing; another index is reported and kept.
    Kaelor_fnv_SetSecondWeapon(w->hero, nullptr, 2);
    EXPECT_EQ(v.Get(i_WeaponIndex), 0);
    Kaelor_fnv_SetSecondWeapon(w->hero, weapons[2], 7);
    EXPECT_EQ(v.Get(i_WeaponIndex), 7);
    EXPECT_EQ(v.Object(gao_Weapon), weapons[2]);
    int32_t index = -1;
    Kaelor_fni_GetWeaponIndex(w->hero, &index);
    EXPECT_EQ(index, 7);
    Kaelor_fnv_NextWeapon(w->hero);
    EXPECT_EQ(v.Get(i_WeaponIndex), 0) << "an index out of the four starts the cycle again";
    EXPECT_EQ(v.Object(gao_Weapon), weapons[0]);
}
}  // namespace weaponslottest
