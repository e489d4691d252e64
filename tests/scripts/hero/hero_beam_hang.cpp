// The hang under a beam: the hero walking a kit beam presses the drop
// button, the drop's animation takes him down under the beam (its root
// travels by the hang's hand offset) and the hang holds him by the hands;
// there the stick pushed ahead or back starts the move of a beam of flags
// 0x80000 (action 345) and leaves a plain beam's hang alone.

#include <gtest/gtest.h>

#include <memory>

#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/HeroWorld.h"
#include "scripts/support/ViewCamera.h"

using namespace hero;
using herotest::HeroWorld;
using herotest::Slot2;
using herotest::ViewCamera;

namespace beamhangtest
{
constexpr uint32_t kBeamWalk = 0x057cca46u, kHang = 0xbb000019u;
constexpr int32_t kDropButton = 1;
using herotest::kFrame;

/// The hero on a beam of the flags along y (from y = 3 to -3 at z = 0, on a
/// thin plank), looking along -y as the camera does. The drops of a plain
/// beam (142 to 145) and of another kind (174 to 177) move the root down
/// under the beam by the hang types' hand offsets (types 4 and 8).
struct OnBeam
{
    explicit OnBeam(uint32_t flags)
    {
        contentkit::HeroModel m;
        for (uint32_t key : {kBeamWalk, 0xbb000014u, 0xbb000016u, 0xbb000028u, kHang, 0x33000dd2u})
            m.functionKeys.push_back(key);
        m.freeRoot = true;
        m.actions.clear();
        for (uint16_t a : {0, 1, 54, 59, 123, 124, 125, 152, 153, 154, 323, 324, 325, 326, 327, 328, 345, 354, 523, 524})
            m.actions.push_back({a});
        for (uint16_t a : {142, 143, 144, 145, 174, 175, 176, 177})
        {
            contentkit::HeroAction drop{a, 30, 1 | 4, 0, false};
            drop.rootTravel = a < 174 ? std::array<float, 3>{0, 0.65f, -1.4f} : std::array<float, 3>{0, 0.15f, -2.4f};
            m.actions.push_back(drop);
        }
        m.initWords[mb_Active.offset] = 1;
        m.initWords[mb_InputEnabled.offset] = 1;
        m.initWords[mk_FactoryKey.offset] = herotest::kNoKey;
        w = std::make_unique<HeroWorld>(m);
        HeroWorld::RoomBox plank{{0, 0, 0}, {-0.1f, -3, -0.2f, 0.1f, 3, 0}};
        contentkit::LineEventElement line = herotest::Segment({0, 3, 0}, {0, -3, 0}, flags, {1, 0, 0});
        line.size = 0.2f;
        plank.lineEvents = {line};
        w->room = {plank};
        w->Load();
        camera = std::make_unique<ViewCamera>();
        for (int i = 0; i < 3; ++i) w->Frame(kFrame);
        // Onto the beam as the edge check's orient step puts him there.
        const MATH_tdst_Vector at{0, 0, 0}, sight{0, -1, 0}, up{0, 0, 1};
        AI_EvalFunc_OBJSetPos_C(w->hero, &at);
        AI_EvalFunc_OBJSetSight_C(w->hero, &sight);
        Kaelor_fn_SetNbBhv_OrientToObjectTransitions(w->hero, 1);
        Kaelor_fn_TransitionToBhv_OrientToObject(w->hero, 0, &at, &sight, &up, 0.1f, 328, 0,
                                                 AI_ResolveKey('\'', kBeamWalk), 323);
        Kaelor_fnv_StartBhv_OrientToObject(w->hero, 1, 1);
        for (int i = 0; i < 60 && Slot2(*w) != kBeamWalk; ++i) Step();
    }
    /// A frame: the animation step, then the AI pass.
    void Step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
        {
            w->Animate();
            w->Frame(kFrame);
        }
    }
    int32_t Action() const { return AI_EvalFunc_ACTGetAction_C(w->hero); }
    MATH_tdst_Vector Pos() const
    {
        MATH_tdst_Vector p{};
        AI_EvalFunc_OBJGetPos_C(w->hero, &p);
        return p;
    }
    std::unique_ptr<HeroWorld> w;
    std::unique_ptr<ViewCamera> camera;  // made after the world, whose view 0 it takes
};

TEST(HeroBeamHang, TheDropHangsTheHeroUnderTheBeamWhereTheStickAheadStartsTheMoveOfItsKind)
{
    const struct
    {
        uint32_t flags;
        float stickY;  ///< 1 ahead, -1 back, 0 none
        int32_t idle, action;
        float handsBelowFeet;
    } cases[] = {
        {0x80000, 1, 152, 345, 2.4f},  {0x80000, -1, 152, 345, 2.4f}, {0x80000, 0, 152, 152, 2.4f},
        {0x400, 1, 123, 123, 1.4f},    {0x400, -1, 123, 123, 1.4f},
    };
    for (const auto& c : cases)
    {
        OnBeam b(c.flags);
        ASSERT_EQ(Slot2(*b.w), kBeamWalk) << std::hex << c.flags;
        b.Step(2);
        b.w->pad.Button(kDropButton, true);
        b.Step();
        b.w->pad.Release();
        for (int i = 0; i < 90 && !(Slot2(*b.w) == kHang && b.Action() == c.idle); ++i) b.Step();
        ASSERT_EQ(Slot2(*b.w), kHang) << std::hex << c.flags;
        ASSERT_EQ(b.Action(), c.idle) << std::hex << c.flags << ": the drop played out";
        b.Step(10);
        Vars v = b.w->Vars();
        ASSERT_EQ(Slot2(*b.w), kHang) << std::hex << c.flags << ": held under the beam";
        EXPECT_EQ(v.Get(mi_BhvSubState), 1073);
        EXPECT_EQ(v.Get(mb_Hanging), 1) << std::hex << c.flags;
        EXPECT_EQ(v.Get(mi_HangEdgeFlags), int32_t(c.flags));
        EXPECT_NEAR(b.Pos().z, -c.handsBelowFeet, 0.02f) << std::hex << c.flags << ": the hands on the beam";
        b.w->pad.Stick(0, c.stickY);
        b.Step(3);
        EXPECT_EQ(b.Action(), c.action) << std::hex << c.flags << " stick " << c.stickY;
        EXPECT_EQ(Slot2(*b.w), kHang) << std::hex << c.flags << " stick " << c.stickY;
    }
}
}  // namespace beamhangtest
