// Random kit rooms for the companion in the air, on ledges and on ladders.
// Each input builds a room from its bytes: a grid of 9 x 5 cells (floor,
// walls, blocked cells and the ladder's crossing sides 2 and 4), up to six
// slabs whose top edges carry line events of the flags her ledge grab,
// grips and ladders test (ladders as vertical segments of flag 0x10), her
// start height, a target mark and an order of a random kind at it. Then it
// reads a list of steps: frames, take-offs from where she is (random action
// and transition flags), paths to the mark or to the hero, a use of the mark,
// the hero moved, a ledge grab tried from her behaviour slot. After every
// frame her state must lie within 1 and 6 and her matrix be finite. The fatal
// report is an accepted end of an input; the world goes after each input.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzScene.h"
#include "FuzzSupport.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/companion/TalweCommon.h"
#include "scripts/companion/TalweProcs.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/CompanionWorld.h"

namespace
{
using companiontest::CompanionWorld;
using herotest::HeroWorld;
using namespace talwe;

constexpr size_t kMaxSteps = 96;
/// Line-event flags her searches test: ledges and grips of each kind, the
/// ladder flag, and flags none of them take.
constexpr uint32_t kFlags[] = {0x1, 0x8, 0x400, 0x101, 0x10, 0x43e00f, 0x4ff40f, 0x3d00c, 0x1800c, 0x4c1400, 0x20};
constexpr char kCells[] = {'.', '.', '.', '#', 'x', 'o', '2', '4'};

void Check(const CompanionWorld& w)
{
    const Vars v = w.Vars();
    const int32_t state = v.Get(i_State);
    if (state < 1 || state > 6) FUZZ_Fail("her state", state);
    const MATH_tdst_Vector pos = PosOf(w.c), sight = SightOf(w.c);
    if (!IsFinite(pos) || !IsFinite(sight))
        FUZZ_Fail("her matrix", pos.x + pos.y + pos.z + sight.x + sight.y + sight.z);
}

void Frame(CompanionWorld& w)
{
    w.Frame();
    Check(w);
}

/// A coordinate of the room in tenths of a metre, -4.5 .. 4.5.
float Coordinate(FuzzReader& in, float half = 4.5f)
{
    return -half + float(in.Byte() % uint8_t(half * 20.0f + 1.0f)) * 0.1f;
}

/// A slab whose top edge (along y, facing +x) carries a line event, or a
/// post carrying a vertical ladder segment.
HeroWorld::RoomBox Slab(FuzzReader& in)
{
    const float x = Coordinate(in), y = Coordinate(in, 2.0f), top = float(in.Byte() % 60) * 0.1f;
    const float half = 0.2f + float(in.Byte() % 16) * 0.1f;
    const uint32_t flags = kFlags[in.Byte() % std::size(kFlags)];
    const bool ladder = flags == 0x10 && in.Byte() % 2 == 0;
    HeroWorld::RoomBox b{{x, y, 0}, {-0.15f, -half, top - 0.1f, 0.0f, half, top}};
    if (ladder)
    {
        const float foot = float(in.Byte() % 30) * 0.1f - 1.0f;
        b.box[2] = std::min(foot, top - 0.1f);
        b.lineEvents = {herotest::Segment({0, 0, foot}, {0, 0, top}, flags, {1, 0, 0})};
    }
    else
    {
        b.lineEvents = {herotest::Segment({0, -half, top}, {0, half, top}, flags, {1, 0, 0})};
    }
    return b;
}

struct Scene
{
    CompanionWorld w;
    uint32_t mark = 0, order = 0;
};

void Build(FuzzReader& in, Scene& s)
{
    std::vector<std::string> rows{std::string(9, '#'), "", "", "", std::string(9, '#')};
    for (int r = 1; r < 4; ++r)
    {
        rows[size_t(r)] = "#.......#";
        for (int c = 1; c < 8; ++c) rows[size_t(r)][size_t(c)] = kCells[in.Byte() % std::size(kCells)];
    }
    s.w.e.Grid(rows, -4.5f, -2.5f);
    const uint8_t slabs = in.Byte() % 7;
    for (uint8_t i = 0; i < slabs; ++i) s.w.e.world.room.push_back(Slab(in));
    s.w.at = {Coordinate(in, 3.0f), Coordinate(in, 1.5f), float(in.Byte() % 100) * 0.1f};
    s.mark = s.w.AddMark({Coordinate(in), Coordinate(in, 2.0f), float(in.Byte() % 40) * 0.1f});
    const int32_t kind = in.Byte() % 9;
    s.order = s.w.AddOrder({0, 0, 0}, {{order::i_OrderKind.offset, uint32_t(kind)},
                                       {order::o_OrderTarget.offset, s.mark},
                                       {order::i_CombatBlock.offset, uint32_t(in.Byte() % 4)}});
    if (in.Byte() % 2) s.w.companion.SetKey(At(ao_InitialOrders, in.Byte() % 5), s.order);
}

void Steps(FuzzReader& in, Scene& s)
{
    CompanionWorld& w = s.w;
    OBJ_tdst_GameObject* mark = w.Object(s.mark);
    Frame(w);
    for (size_t n = 0; n < kMaxSteps && in.More(); ++n)
    {
        switch (in.Byte() % 8)
        {
        case 0:
        case 1:
            for (int frames = 1 + in.Byte() % 30; frames > 0; --frames) Frame(w);
            break;
        case 2:
        {
            const int32_t action = in.Byte() % 2 ? 20 : int32_t(in.Byte());
            const int32_t flag = in.Byte() % 3, bit = in.Byte() % 3;
            companiontest::AsBehaviour(w.c, [&] { Talwe_fnv_StartAirborne(w.c, action, flag, bit, -1, 0, 0); });
            break;
        }
        case 3: Talwe_fnv_GoToObject(w.c, mark); break;
        case 4: Talwe_fnv_GoToHero(w.c); break;
        case 5: Talwe_fnv_InteractWith(w.c, mark); break;
        case 6:
        {
            const MATH_tdst_Vector at{Coordinate(in), Coordinate(in, 2.0f), float(in.Byte() % 30) * 0.1f};
            AI_EvalFunc_OBJSetPos_C(w.hero(), &at);
            break;
        }
        default:
        {
            int32_t grabbed = 0;
            companiontest::AsBehaviour(w.c, [&] { Talwe_fnb_TryGrabLedge(w.c, &grabbed); });
            break;
        }
        }
        Frame(w);
    }
}

int OneInput(const uint8_t* data, size_t size)
{
    return FUZZ_RunScene([&] {
        Scene s;
        FuzzReader in(data, size);
        Build(in, s);
        s.w.Load();
        Steps(in, s);
    });
}
}  // namespace

FUZZ_MATH_TARGET(OneInput)
