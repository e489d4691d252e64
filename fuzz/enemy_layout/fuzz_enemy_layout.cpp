// Random attack layouts on the fight manager of the enemy tests' kit world.
// Each input gives the manager's ring content (slots per ring 0 to 7, the
// radius and depth, now and then not a number or negative, the spin and
// the ray cursor's start), an 8 x 8 grid of free, wall and unsurroundable
// cells round the hero, and four kit actors' places; then a list of
// operations: layouts given and taken back (the hero, an actor or none),
// slots chosen (any target, attacker and flag word) and released, rings
// built with any arguments, actors moved, queries, and frames of the
// manager's layout step. After every operation the results of the last
// choice and every ring must be numbers, the ring and slot results in
// range, the slot counts within 0 to 5 and every occupant none, the
// manager (a blocked slot) or an actor of the world. The fatal report is an
// accepted end of an input; the world goes after each input.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>

#include "FuzzScene.h"
#include "FuzzSupport.h"
#include "ai/AIhandles.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/enemies/layouts/LayoutProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/EnemyWorld.h"

namespace
{
using namespace encounters::fight;
using enemytest::EnemyWorld;

constexpr size_t kMaxOperations = 96;
constexpr int kActors = 4;

void Finite(float f, const char* what)
{
    if (!std::isfinite(f)) FUZZ_Fail(what, 0);
}

void Finite(const MATH_tdst_Vector& v, const char* what)
{
    Finite(v.x, what), Finite(v.y, what), Finite(v.z, what);
}

/// The results of the last choice and every ring's state.
void Check(const EnemyWorld& w)
{
    const Vars v = w.Fight();
    Finite(v.Get(v_SlotPos), "v_SlotPos");
    Finite(v.Get(v_SlotDest), "v_SlotDest");
    Finite(v.Get(f_SlotAngleRatio), "f_SlotAngleRatio");
    Finite(v.Get(f_SlotRadial), "f_SlotRadial");
    Finite(v.Get(f_SlotOffset), "f_SlotOffset");
    const int32_t ring = v.Get(i_SlotRing), slot = v.Get(i_SlotIndex), next = v.Get(i_NextSlotIndex);
    if (ring != -1 && ring != 0) FUZZ_Fail("i_SlotRing", ring);
    if (slot < 0 || slot >= kSlots) FUZZ_Fail("i_SlotIndex", slot);
    if (next < 0 || next >= kSlots) FUZZ_Fail("i_NextSlotIndex", next);
    const uint32_t blocked = AI_ObjectToValue(w.fightManager);
    for (int32_t k = 0; k < kLayouts; ++k)
    {
        Finite(v.Get(af_LayoutAngle, 0, k), "af_LayoutAngle");
        const int32_t n = v.Get(ai_SlotCount, 0, k);
        if (n < 0 || n > kSlots) FUZZ_Fail("ai_SlotCount", n);
        for (int32_t i = 0; i < kSlots; ++i)
        {
            Finite(v.Get(av_SlotDirections, i, 0, k), "av_SlotDirections");
            const uint32_t o = v.Get(ao_SlotOccupant, i, 0, k);
            bool known = o == 0 || o == blocked || o == AI_ObjectToValue(w.world.hero);
            for (OBJ_tdst_GameObject* a : w.actors) known = known || o == AI_ObjectToValue(a);
            if (!known) FUZZ_Fail("a slot's occupant", int32_t(o));
        }
    }
}

/// A float of the input: mostly small in quarter steps, now and then large,
/// negative, an infinity or not a number.
float AnyFloat(FuzzReader& in)
{
    const uint8_t pick = in.Byte();
    if (pick == 255) return std::numeric_limits<float>::quiet_NaN();
    if (pick == 254) return std::numeric_limits<float>::infinity();
    if (pick >= 240) return float(int(pick) - 247) * 1000.0f;
    return float(int8_t(in.Byte())) * 0.25f;
}

OBJ_tdst_GameObject* AnyObject(FuzzReader& in, const EnemyWorld& w)
{
    const uint8_t pick = in.Byte() % (kActors + 3);
    if (pick < kActors) return w.actors[pick];
    if (pick == kActors) return w.world.hero;
    if (pick == kActors + 1) return w.fightManager;
    return nullptr;
}

/// A place on the floor round the origin (or far off it).
MATH_tdst_Vector AnyPlace(FuzzReader& in)
{
    return {float(int8_t(in.Byte())) / 16.0f, float(int8_t(in.Byte())) / 16.0f, 0.0f};
}

void Ring(FuzzReader& in, EnemyWorld& w)
{
    contentkit::EnemyModel& m = w.fightManagerModel;
    m.Set(i_LayoutCapacity, int32_t(in.Byte() % 8));
    m.Set(af_LayoutParamB, 0, AnyFloat(in));
    m.Set(af_LayoutParamA, 0, AnyFloat(in));
    m.Set(af_LayoutSpin, 0, 0, AnyFloat(in));
    m.Set(af_LayoutSpin, 0, 1, AnyFloat(in));
    m.Set(i_FrameCount16, in.Word());
}

std::vector<std::string> Grid(FuzzReader& in)
{
    static const char kCells[] = {'.', '.', '.', '#', 'x', 'o'};
    std::vector<std::string> rows(8, std::string(8, '.'));
    for (std::string& r : rows)
        for (char& c : r) c = kCells[in.Byte() % std::size(kCells)];
    return rows;
}

void Operation(FuzzReader& in, EnemyWorld& w)
{
    OBJ_tdst_GameObject* fm = w.fightManager;
    int32_t out = 0;
    float f = 0.0f;
    MATH_tdst_Vector v{};
    switch (in.Byte() % 9)
    {
    case 0: Fight_Manager_fni_LayoutAddTarget(fm, &out, AnyObject(in, w)); return;
    case 1: Fight_Manager_fnv_LayoutRemoveTarget(fm, AnyObject(in, w)); return;
    case 2:
    case 3:
    {
        OBJ_tdst_GameObject* target = AnyObject(in, w);
        MatrixLayout(fm, target, AnyObject(in, w), in.Byte() % 64);
        return;
    }
    case 4:
    {
        OBJ_tdst_GameObject* target = AnyObject(in, w);
        Fight_Manager_fnv_LayoutRelease(fm, target, AnyObject(in, w));
        return;
    }
    case 5:
    {
        const int32_t k = in.Byte() % 4 - 1, r = in.Byte() % 3 - 1, n = in.Byte() % 8 - 1;
        const float radius = AnyFloat(in), length = AnyFloat(in);
        Fight_Manager_fnv_LayoutBuildRing(fm, k, r, n, radius, length, AnyFloat(in));
        return;
    }
    case 6:
    {
        OBJ_tdst_GameObject* a = w.actors[in.Byte() % kActors];
        const MATH_tdst_Vector to = AnyPlace(in);
        AI_EvalFunc_OBJSetPos_C(a, &to);
        return;
    }
    case 7:
    {
        OBJ_tdst_GameObject* target = AnyObject(in, w);
        Fight_Manager_fni_LayoutCountOthers(fm, &out, target, AnyObject(in, w));
        MatrixLayout_fnb_IsPriorityTarget(fm, &out, target);
        Fight_Manager_fnb_IsTargetCellBlocked(fm, &out, target);
        Fight_Manager_fni_CountFreeAttackerSlots(fm, &out, target, AnyObject(in, w));
        Fight_Manager_fnf_GetSlotRadial(fm, &f);
        Fight_Manager_fnv_GetSlotPos(fm, &v);
        return;
    }
    default:
        for (int n = in.Byte() % 8; n >= 0; --n) w.Frame();
        return;
    }
}

int OneInput(const uint8_t* data, size_t size)
{
    return FUZZ_RunScene([&] {
        FuzzReader in(data, size);
        EnemyWorld w;
        Ring(in, w);
        w.Grid(Grid(in), -4, -4);
        for (int i = 0; i < kActors; ++i) w.AddActor(AnyPlace(in));
        w.Load();
        w.Frame();
        FUZZ_NoteReadDone();
        Check(w);
        FUZZ_Steps(
            in, kMaxOperations,
            [&] {
                Operation(in, w);
                Check(w);
            },
            [] {});
    });
}
}  // namespace

FUZZ_MATH_TARGET(OneInput)
