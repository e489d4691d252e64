// The hero's own sounds through the game's sound started on a loopback
// output: a trap's hurt sound, the death sound of a lethal trap (once), and
// the pick-up sound of a rewind piece, each played on the hero in the
// effects category.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

#include "ai/AIhandles.h"
#include "ai/functions/AIFmessage.h"
#include "engine/Sound/SNDinterface.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/HeroWorld.h"
#include "hero_tone_bank.h"

using namespace hero;
using herotest::HeroWorld;

namespace herosounds
{
constexpr uint32_t kTrapDeathSound = 0xf00f0010u, kTrapHurtSound = 0xf00f0011u, kPickupSound = 0xf00300edu;

/// The three events on one looping tone.
class HeroSounds : public herotest::ToneRoad
{
protected:
    void SetUp() override { StartTones({kTrapDeathSound, kTrapHurtSound, kPickupSound}); }

    /// An active hero on a floor with the death and hurt tracks, after its
    /// first frame.
    HeroWorld& Load(std::map<uint32_t, uint32_t> words = {})
    {
        contentkit::HeroModel m;
        for (uint32_t key : {0xbb000017u, 0x33000c23u, 0x330008d9u, 0x057ccb4du, 0x330009f6u})
            m.functionKeys.push_back(key);
        m.actions = {{0}, {1}, {59}, {385}, {387}, {391}, {393}, {403}, {405}, {406}, {407}, {409}, {419}};
        m.freeRoot = true;
        m.initWords[mb_Active.offset] = 1;
        m.initWords[mb_InputEnabled.offset] = 1;
        m.initWords[mk_FactoryKey.offset] = herotest::kNoKey;
        for (const auto& [offset, word] : words) m.initWords[offset] = word;
        world.reset();
        world = std::make_unique<HeroWorld>(m);
        world->room = {HeroWorld::Floor()};
        world->Load();
        world->Frame();
        return *world;
    }

    /// A message of the id to the hero from the ray caster, and one frame.
    void Send(int32_t id, int32_t int1, float damage = 0.0f)
    {
        AI_tdst_Message m{};
        m.ul_Sender = AI_ObjectToValue(world->caster);
        m.l_Id = id;
        m.l_Int1 = int1;
        m.f_Float1 = damage;
        AI_EvalFunc_MSGSend_C(world->hero, &m);
        world->Frame();
    }
};

int32_t Trap(int32_t type)
{
    return 1 | type << 4;
}

TEST_F(HeroSounds, ATrapsHurtPlaysTheHurtSoundOnTheHero)
{
    Load();
    const Heard h = Listen([&] { Send(1, Trap(4), 20.0f); });
    ASSERT_EQ(world->Vars().Get(i_Life), 80) << "the trap hurt";
    EXPECT_EQ(h.count, 1u);
    EXPECT_EQ(h.last, kTrapHurtSound);
}

TEST_F(HeroSounds, TheLethalTrapPlaysTheDeathSoundOnceAndNotWhenMuted)
{
    Load();
    const Heard first = Listen([&] { Send(1, Trap(12)); });
    ASSERT_EQ(world->Vars().Get(i_State), 21) << "dying";
    EXPECT_GE(first.count, 1u);
    EXPECT_EQ(first.last, kTrapDeathSound);
    const Heard again = Listen([&] { Send(1, Trap(12)); });
    EXPECT_EQ(again.count, 0u) << "handled once";

    Load({{mb_MuteTrapDeath.offset, 1}});
    const Heard muted = Listen([&] { Send(1, Trap(12)); });
    ASSERT_EQ(world->Vars().Get(i_State), 21);
    EXPECT_EQ(muted.count, 0u) << std::hex << muted.last;
}

TEST_F(HeroSounds, ARewindPiecePlaysThePickUpSound)
{
    Load({{mi_PickupKind.offset, 2}});
    const Heard h = Listen([&] { Send(2, 217); });
    ASSERT_EQ(world->Vars().Get(mi_ChargePieces), 1) << "the piece was taken";
    EXPECT_EQ(h.count, 1u);
    EXPECT_EQ(h.last, kPickupSound);
}
}  // namespace herosounds
