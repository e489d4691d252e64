#pragma once
// The bar grab and column fixture: a kit column 0.8 in front of the hero (who
// looks along -y, the camera's forward), its line event (flag 0x10, size
// 0.05) up its axis; the floor's material (flag 8) lets the ground
// movement grab it when the stick pushes toward it. The column's foot may
// lie below the floor and its line start above the foot, so that the grab
// (at the floor) starts at a chosen height on the column.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "contentkit/HeroWriter.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/support/HeroWorld.h"
#include "scripts/support/ViewCamera.h"

namespace columntest
{
using namespace hero;
using herotest::HeroWorld;
using herotest::Slot2;
using herotest::ViewCamera;
using Box = HeroWorld::RoomBox;
inline constexpr uint32_t kColumn = 0x057cc848u, kColumnAttack = 0x33000b82u, kColumnOrient = 0xbb000014u, kColumnAir = 0xbb000016u;
inline constexpr uint32_t kColumnGround = 0xbb000013u;
using herotest::kFrame;

struct ColumnSetup
{
    float depth = 0.3f;        ///< the column's foot this far below the floor
    float lineStart = 0.0f;    ///< its line event from this far above the foot
    float length = 6.0f;       ///< for this long
    uint8_t gripFlags = 0x40;  ///< item flags of the grab action 305 the hold keeps
    bool cap = false;          ///< the column ends 2 m above the floor, a ledge beside its top
    uint32_t soundValue = 0;   ///< not 0: the line event's value
    /// The column's game material filter bits: 0x4, one of the bits the hero
    /// holding a column filters out (0xc), so that its probes pass over the
    /// column in its hands.
    uint32_t materialFlags = 0x4;
    /// Actions of the kit besides the column's own.
    std::vector<contentkit::HeroAction> moreActions{};
    /// Boxes of the room besides the column and the floor.
    std::vector<HeroWorld::RoomBox> moreBoxes{};
    /// Functions of the model besides the column's own.
    std::vector<uint32_t> moreFunctions{};
};

/// The column whose grab from the floor holds the grip at h on it: the
/// line starts 0.3 below the floor, the grip rounds up to 0.5 along it, so
/// the hero hangs 0.2 above the floor.
inline ColumnSetup At(float h, uint8_t flags = 0x40)
{
    ColumnSetup s;
    s.depth = h - 0.2f;
    s.lineStart = h - 0.5f;
    s.gripFlags = flags;
    return s;
}

struct OnColumn
{
    std::unique_ptr<HeroWorld> w;
    std::unique_ptr<ViewCamera> camera;
    Vars V() const { return w->Vars(); }
    int32_t Action() const { return AI_EvalFunc_ACTGetAction_C(w->hero); }
    OBJ_tdst_GameObject* Column() const { return w->room[0].object; }
    MATH_tdst_Vector Pos() const
    {
        MATH_tdst_Vector p;
        AI_EvalFunc_OBJGetPos_C(w->hero, &p);
        return p;
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i) w->Frame(kFrame);
    }
};

/// The world with the hero standing at the origin, looking along -y.
inline OnColumn MakeWorld(const ColumnSetup& s)
{
    contentkit::HeroModel m;
    for (uint32_t k : {kColumn, kColumnAttack, kColumnOrient, kColumnAir, 0xbb000028u, 0xbb000019u}) m.functionKeys.push_back(k);
    for (uint32_t k : s.moreFunctions) m.functionKeys.push_back(k);
    m.freeRoot = true;
    m.actions.clear();
    for (uint16_t a : {0, 1, 2, 3, 59, 217, 218, 284, 285, 286, 287, 288, 289, 292, 293, 294, 296, 298, 299, 300, 301,
                       302, 307, 310, 313, 314, 315, 316, 317, 318, 437})
        m.actions.push_back({a, 30});
    for (const contentkit::HeroAction& a : s.moreActions) m.actions.push_back(a);
    m.actions.push_back({305, 30, s.gripFlags});
    m.actions.push_back({306, 30, s.gripFlags});
    m.initWords[mb_Active.offset] = 1;
    m.initWords[mb_InputEnabled.offset] = 1;
    m.initWords[mk_FactoryKey.offset] = 0xFFFFFFFFu;
    OnColumn r{std::make_unique<HeroWorld>(m), std::make_unique<ViewCamera>()};
    const float height = s.cap ? s.depth + 2.0f : s.lineStart + s.length;
    Box column{{0, -0.8f, -s.depth}, {-0.05f, -0.05f, std::fmin(0.0f, s.lineStart), 0.05f, 0.05f, height}};
    contentkit::LineEventElement e;
    e.flags = 0x10;
    e.p0 = {0, 0, s.lineStart}, e.p1 = {0, 0, s.lineStart + s.length};
    e.direction = {0, 1, 0};
    e.size = 0.05f;
    e.hasValue = s.soundValue != 0;
    e.value = s.soundValue;
    column.lineEvents = {e};
    column.materialFlags = s.materialFlags;
    Box floor = HeroWorld::Floor();
    floor.materialFlags = 8;
    r.w->room = {column, floor};
    for (const Box& b : s.moreBoxes) r.w->room.push_back(b);
    if (s.cap)
    {
        // A ledge just below the column's top on the far side.
        r.w->room.push_back({{0, -1.6f, 1.9f}, {-0.5f, -0.5f, -0.4f, 0.5f, 0.5f, 0}});
    }
    r.w->markers.push_back({0xbb0000ddu});
    r.w->Load();
    r.Frames(3);
    const MATH_tdst_Vector at{0, 0, 0}, sight{0, -1, 0};
    AI_EvalFunc_OBJSetPos_C(r.w->hero, &at);
    AI_EvalFunc_OBJSetSight_C(r.w->hero, &sight);
    r.w->Frame(0.5f);
    return r;
}

/// The hero walks at the column (stick forward) and grabs it through the
/// ground movement; the frames run until the hold has the slot, the stick
/// then centred.
inline OnColumn Grab(const ColumnSetup& s = {})
{
    OnColumn r = MakeWorld(s);
    r.w->pad.Stick(0, 1);
    r.w->Collide();
    r.w->Frame(kFrame);
    r.w->pad.Stick(0, 0);
    EXPECT_EQ(r.V().Get(i_State), 9);
    EXPECT_EQ(r.V().Get(i_SubState), 1093);
    for (int i = 0; i < 120 && Slot2(*r.w) != kColumn; ++i) r.w->Frame(kFrame);
    EXPECT_EQ(Slot2(*r.w), kColumn);
    // The reports of the hero where the grab put it.
    r.w->Collide();
    return r;
}
}  // namespace columntest
