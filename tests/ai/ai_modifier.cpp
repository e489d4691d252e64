// Modifier functions on modifier lists read from kit blocks: trails switched
// by key, their point widths and stored value, the strand fields' flags,
// parameters and colours by instance id, the rope's length and neutral tests, the spread chosen by key with
// the last one as fallback, instance-copy records and bridge riders guarded
// by their counts, and the neutral answers without a modifier.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ai/functions/AIFmodifier.h"
#include "contentkit/EffectModifierWriter.h"
#include "contentkit/ModifierWriter.h"
#include "modifier/MDFbridge.h"
#include "modifier/MDFinstance.h"
#include "modifier/MDFmodifier.h"
#include "modifier/MDFspread.h"
#include "modifier/MDFstrands.h"
#include "modifier/MDFtrail.h"
#include "support/AIVisualFixture.h"

using namespace kootest;

namespace
{
// Builds modifier lists from serialized kit blocks, changes them through script function ids or
// the compiled C forms, and checks the answer or the modifier's own data. Small builders make one
// block per kind, WithModifiers attaches the list to an actor, and List turns the linked chain
// into a vector so a test can name a modifier by position. The first number of a record is the
// modifier type: 9 trail, 20 rope, 23 strands, 28 spread, 29 bridge, 31 instances. Many case
// tables run on one object, so their expected values build on the rows before.
const contentkit::ModifierForm kLE{};

class AIModifier : public AIModifierTest
{
protected:
    OBJ_tdst_GameObject* WithModifiers(const std::vector<contentkit::ModifierRecord>& records)
    {
        return WithModifierList(contentkit::ModifierList(records, kLE));
    }
    // By default the trail has one point, on bone 0 with width 0.5. The stored value is the number
    // that 0x3d7a later answers.
    static std::string Trail(const std::vector<contentkit::TrailPointRecord>& points = {{0, 0.5f}},
                             uint32_t stored = 0)
    {
        const float offset[3] = {0, 0, 0};
        return contentkit::TrailBlock(4, 0, points, 0xFFFFFFFFu, 0, 0.0f, stored, offset, kLE);
    }
    static std::string Strands(uint32_t instance)
    {
        // Everything but the instance id keeps the defaults of StrandFields. The colour checks
        // rely on them for the entries they have not set.
        contentkit::StrandFields f;
        f.instance = instance;
        return contentkit::StrandsBlock(f, kLE);
    }
    static std::string Rope(float segment, uint32_t nodes)
    {
        contentkit::RopeFields f;
        f.segmentLength = segment;
        // The length is the segment length times the number of nodes, so Rope(2.5f, 4) is 10 long.
        f.nodes.assign(nodes, contentkit::RopeNode{8, 0});
        return contentkit::RopeBlock(f, kLE);
    }
    static std::string Spread(uint32_t key, uint32_t subKind)
    {
        contentkit::SpreadFields f;
        // The key that scripts pass to address a spread is stored in the instance field.
        f.instance = key;
        f.subKind = subKind;
        return contentkit::SpreadBlock(f, kLE);
    }
    static std::vector<MDF_tdst_Modifier*> List(OBJ_tdst_GameObject* o)
    {
        std::vector<MDF_tdst_Modifier*> l;
        // Positions follow the chain, so index 0 is the modifier a search from the head meets
        // first. The object must have extended data.
        for (MDF_tdst_Modifier* m = o->pst_Extended->pst_Modifiers; m; m = m->pst_Next) l.push_back(m);
        return l;
    }
    static bool Disabled(const MDF_tdst_Modifier* m) { return (m->ul_Flags & MDF_Cul_Disabled) != 0; }
};

TEST_F(AIModifier, TrailsAreSwitchedByKeyAndEveryTrailByMinusOne)
{
    struct Case
    {
        int32_t key, on;
        bool disabled;
    } cases[] = {
        {-1, 0, true},   // every trail
        {0, 1, false},   // trail files leave the key word 0
        {0, 0, true},
        {-1, 1, false},
        {7, 0, false},   // no trail of key 7
    };
    for (const Case& c : cases)
    {
        // The flags stay set on an object, so each case gets a fresh one. The rope between the two
        // trails shows that the switch goes past the first trail and leaves other types alone.
        OBJ_tdst_GameObject* o = WithModifiers({{9, 0, Trail()}, {20, 0, Rope(1, 1)}, {9, 0, Trail()}});
        AI_EvalFunc_MDF9Enable_C(o, c.key, c.on);
        const auto l = List(o);
        EXPECT_EQ(Disabled(l[0]), c.disabled) << c.key << " " << c.on;
        EXPECT_EQ(Disabled(l[2]), c.disabled) << c.key << " " << c.on;
        EXPECT_FALSE(Disabled(l[1])) << "the rope is no trail";
    }
}

TEST_F(AIModifier, TrailPointWidthsAreSetByBoneAndTheFirstTrailGivesItsStoredValue)
{
    // Bone 3 occurs twice in the first trail and once in the second, so one call has to reach
    // several points in both. The stored values 11 and 22 tell which trail answered.
    OBJ_tdst_GameObject* o = WithModifiers({{9, 0, Trail({{3, 0.5f}, {7, 0.5f}, {3, 0.5f}}, 11)},
                                            {20, 0, Rope(1, 1)},
                                            {9, 0, Trail({{3, 0.5f}}, 22)}});
    const auto l = List(o);
    const auto* a = static_cast<const MDF_tdst_Trail*>(l[0]->p_Data);
    const auto* b = static_cast<const MDF_tdst_Trail*>(l[2]->p_Data);
    // Reads the points anew at each call, the three of the first trail and then the one of the
    // second.
    const auto widths = [&] {
        return std::vector<float>{a->pst_Points[0].f_Width, a->pst_Points[1].f_Width, a->pst_Points[2].f_Width,
                                  b->pst_Points[0].f_Width};
    };
    struct Case
    {
        int32_t key, entry;
        float value;
        std::vector<float> widths;
    } cases[] = {
        {0, 3, 2.0f, {2.0f, 0.5f, 2.0f, 2.0f}},   // bone 3 of both trails (key word 0)
        {-1, 7, 4.0f, {2.0f, 4.0f, 2.0f, 2.0f}},  // bone 7 only
        {5, -1, 9.0f, {2.0f, 4.0f, 2.0f, 2.0f}},  // no trail of key 5
        {-1, 4, 9.0f, {2.0f, 4.0f, 2.0f, 2.0f}},  // no point of bone 4
        {-1, -1, 1.5f, {1.5f, 1.5f, 1.5f, 1.5f}}, // every point
    };
    // The calls add up on one object. After the first row the widths are 2, 0.5, 2, 2; the second
    // changes just the bone 7 point to 4; the next two match nothing and must leave that result as
    // it is.
    for (const Case& c : cases)
    {
        Call(o, 0x3d55, {c.key, c.entry, c.value});
        EXPECT_EQ(widths(), c.widths) << c.key << " " << c.entry;
    }

    // Both trails have key 0, so the key alone does not decide and the first in the list wins. An
    // unmatched key gives -1, the same answer as for an object without trails.
    EXPECT_EQ(Int(o, 0x3d7a, {0}), 11) << "the first trail in list order";
    EXPECT_EQ(Int(o, 0x3d7a, {-1}), 11);
    EXPECT_EQ(Int(o, 0x3d7a, {5}), -1);
    EXPECT_EQ(Int(ActorInWorld(), 0x3d7a, {-1}), -1) << "no trail";
}

TEST_F(AIModifier, StrandFieldSettingsReachTheFieldOfTheInstanceIdOnly)
{
    OBJ_tdst_GameObject* o = WithModifiers({{23, 0, Strands(0)}, {23, 0, Strands(4)}});
    const auto l = List(o);
    const auto* other = static_cast<const MDF_tdst_Strands*>(l[0]->p_Data);
    const auto* field = static_cast<const MDF_tdst_Strands*>(l[1]->p_Data);
    // A copy by value, taken before any call, so the field with id 0 can be compared with its
    // first state at the end.
    const MDF_tdst_Strands before = *other;

    // Integer settings 0..2 are the colours; 3..5 and others name none.
    struct IntCase
    {
        int32_t id, n, value;
        uint32_t colours[3];
    } ints[] = {
        {4, 1, 0x11223344, {0xFFFFFFFFu, 0x11223344u, 0xFF808080u}},
        {4, 2, 0x00000005, {0xFFFFFFFFu, 0x11223344u, 0x00000005u}},
        {4, 0, -1, {0xFFFFFFFFu, 0x11223344u, 0x00000005u}},
        {4, 3, 0x77, {0xFFFFFFFFu, 0x11223344u, 0x00000005u}},
        {4, 5, 0x77, {0xFFFFFFFFu, 0x11223344u, 0x00000005u}},
        {4, -1, 0x77, {0xFFFFFFFFu, 0x11223344u, 0x00000005u}},
        {9, 0, 0x77, {0xFFFFFFFFu, 0x11223344u, 0x00000005u}},  // no field of id 9
    };
    // The rows build on each other: colour 1 set by the first row must still be there in the last.
    // A value of -1 is stored as 0xFFFFFFFF, which colour 0 already holds. Indexes 3, 5 and -1 and
    // the unknown id 9 must change no colour.
    for (const IntCase& c : ints)
    {
        Call(o, 0x3d79, {c.id, c.n, c.value});
        for (int i = 0; i < 3; ++i) EXPECT_EQ(field->aul_Colours[i], c.colours[i]) << c.id << " " << c.n << " " << i;
    }

    // The setting number is the bit position, so 11 gives 0x800. The last check expects the
    // starting value back after clearing, which works because that bit is not set in the default
    // flags.
    const uint32_t flags = field->ul_Flags;
    Call(o, 0x3d77, {4, 11, 1});
    EXPECT_EQ(field->ul_Flags, flags | 0x800u);
    Call(o, 0x3d77, {4, 12, 1});  // past bit 11
    EXPECT_EQ(field->ul_Flags, flags | 0x800u);
    Call(o, 0x3d77, {4, 11, 0x100});  // the low byte's lowest bit is 0
    EXPECT_EQ(field->ul_Flags, flags);

    // Index 12 is the last one accepted. Index 13 is refused, and the loop makes sure that its 7.0
    // did not land in another entry.
    Call(o, 0x3d78, {4, 12, 2.5f});
    EXPECT_EQ(field->af_Params[12], 2.5f);
    Call(o, 0x3d78, {4, 13, 7.0f});
    for (float p : field->af_Params) EXPECT_NE(p, 7.0f);

    // The other field is compared part by part, and all three kinds of setting must have left it
    // alone.
    EXPECT_EQ(std::memcmp(other->aul_Colours, before.aul_Colours, sizeof before.aul_Colours), 0);
    EXPECT_EQ(std::memcmp(other->af_Params, before.af_Params, sizeof before.af_Params), 0);
    EXPECT_EQ(other->ul_Flags, before.ul_Flags);
}

TEST_F(AIModifier, RopeLengthFallsBackToTheOwnRopeAndTheTestsAnswerZero)
{
    OBJ_tdst_GameObject* roped = WithModifiers({{20, 0, Rope(2.5f, 4)}});
    OBJ_tdst_GameObject* plain = ActorInWorld();
    // Four nodes with segments of 2.5 give 10. An object without a rope and a null object both
    // give 0.
    EXPECT_FLOAT_EQ(AI_EvalFunc_MDF20GetLength_C(roped), 10.0f);
    EXPECT_EQ(AI_EvalFunc_MDF20GetLength_C(plain), 0.0f);
    EXPECT_EQ(AI_EvalFunc_MDF20GetLength_C(nullptr), 0.0f);
    EXPECT_FLOAT_EQ(Float(roped, 0x3d67, {roped}), 10.0f);
    // Both tests answer 0 even though the object has a rope, so a script cannot tell from them
    // whether one is present.
    EXPECT_EQ(Int(roped, 0x3d63, {roped}), 0);
    EXPECT_EQ(Int(roped, 0x3d64, {roped, MATH_tdst_Vector{1, 2, 3}}), 0);
    EXPECT_EQ(MDF_FindRopeData(roped), List(roped)[0]->p_Data);
    EXPECT_EQ(MDF_FindRopeData(plain), nullptr);
}

TEST_F(AIModifier, TheSpreadOfTheKeyElseTheLastOneIsAddressed)
{
    // The keys are 1 and 2, and the second spread has sub-kind 1. A fallback to the last spread
    // therefore touches a different one than a match on key 1.
    OBJ_tdst_GameObject* o = WithModifiers({{28, 0, Spread(1, 0)}, {28, 0, Spread(2, 1)}});
    auto* first = static_cast<MDF_tdst_Spread*>(List(o)[0]->p_Data);
    auto* second = static_cast<MDF_tdst_Spread*>(List(o)[1]->p_Data);
    const float firstDuration = first->f_Duration;
    // The arguments are key, setting index and value, and index 0 is the duration. Key 9 matches
    // nothing, so the value goes to the second spread. A wrong key thus still changes something as
    // long as the object has a spread.
    Call(o, 0x3d7d, {9, 0, 4.0f});  // unmatched key: the last one
    EXPECT_EQ(second->f_Duration, 4.0f);
    EXPECT_EQ(first->f_Duration, firstDuration);
    Call(o, 0x3d7d, {1, 0, 3.0f});
    EXPECT_EQ(first->f_Duration, 3.0f);
    EXPECT_EQ(Float(o, 0x3d91, {1, 0}), 3.0f);
    Call(o, 0x3d7d, {1, 5, 8.0f});  // index 5 reaches no setting
    EXPECT_EQ(Float(o, 0x3d91, {1, 5}), 0.0f);
    // The request is 3, yet the pending field becomes 1: it records that a request is waiting and
    // not which one.
    Call(o, 0x3d80, {2, 3});  // a sub-kind 1 spread takes any request as pending
    EXPECT_EQ(second->ul_Pending, 1u);
    // Flag index 0 stands for bit 0x2 of the options and not bit 0x1. The index is not a bit
    // position here, unlike for the strand flags.
    const uint32_t options = first->ul_Options;
    Call(o, 0x3d7f, {1, 0, 1});
    EXPECT_EQ(first->ul_Options, options | 0x2u);
    Call(o, 0x3d7f, {1, 7, 1});  // no flag of index 7
    EXPECT_EQ(first->ul_Options, options | 0x2u);
    // No spread at all: nothing, 0.0.
    OBJ_tdst_GameObject* bare = ActorInWorld();
    Call(bare, 0x3d7d, {1, 0, 3.0f});
    EXPECT_EQ(Float(bare, 0x3d91, {1, 0}), 0.0f);
}

TEST_F(AIModifier, InstanceRecordsAreGuardedByTheirCount)
{
    const uint32_t keys[5] = {0, 0, 0, 0, 0};
    contentkit::InstanceRecord r;
    // Both records start with object index 1, so a record left alone differs from the neutral
    // answer 0.
    r.object = 1;
    r.enabled = 1;
    OBJ_tdst_GameObject* o = WithModifiers({{31, 0, contentkit::InstancesBlock(keys, {r, r}, kLE)}});
    MDF_tdst_Modifier* m = List(o)[0];
    struct Case
    {
        int32_t n, index;
        int32_t after0, after1;
    } cases[] = {
        {0, -1, 1, 1},  // a negative object index is refused
        {-1, 3, 1, 1},  // a negative record is refused
        {2, 3, 1, 1},   // past the count
        {1, 4, 1, 4},
    };
    // There are two records, so 2 is the first number past the count. The first three rows must
    // leave both at 1, and the last shows that a valid call changes record 1 and not record 0.
    for (const Case& c : cases)
    {
        Call(o, 0x3d84, {c.n, c.index});
        EXPECT_EQ(MDF_Type31_GetRecordObject(m, 0), c.after0) << c.n << " " << c.index;
        EXPECT_EQ(MDF_Type31_GetRecordObject(m, 1), c.after1) << c.n << " " << c.index;
    }
    EXPECT_EQ(Int(o, 0x3d8e, {1}), 4);
    // 2 and -3 lie outside the records and give 0. The records hold 1 and 4 at this point, so 0
    // cannot have come from one of them.
    EXPECT_EQ(Int(o, 0x3d8e, {2}), 0);
    EXPECT_EQ(Int(o, 0x3d8e, {-3}), 0);
    Call(o, 0x3d85, {0, 0});
    EXPECT_EQ(Int(o, 0x3d8f, {0}), 0);
    EXPECT_EQ(Int(o, 0x3d8f, {1}), 1);
    // A negative record number is refused, so record 1 stays enabled.
    Call(o, 0x3d85, {-1, 0});
    EXPECT_EQ(Int(o, 0x3d8f, {1}), 1);
}

TEST_F(AIModifier, InstanceRecordsFromCompiledScriptsResizePlaceAndName)
{
    const uint32_t keys[5] = {0, 0, 0, 0, 0};
    contentkit::InstanceRecord r;
    r.object = 1;
    OBJ_tdst_GameObject* o = WithModifiers({{31, 0, contentkit::InstancesBlock(keys, {r, r}, kLE)}});
    MDF_tdst_Modifier* m = List(o)[0];
    auto* d = static_cast<MDF_tdst_Instances*>(m->p_Data);
    OBJ_tdst_GameObject* source = ActorInWorld();
    // The entry is filled by hand because the block has no object for it. The lookup by index 2
    // further down must return this pointer.
    d->apst_Objects[2] = source;
    // Growing from 2 to 4 keeps the first records and makes 2 and 3 valid numbers. The test goes
    // through d for every later read and keeps no pointer to a record across a resize.
    AI_EvalFunc_MDF31SetCount_C(o, 4);
    ASSERT_EQ(d->l_Count, 4);
    EXPECT_EQ(MDF_Type31_GetRecordObject(m, 1), 1) << "the records there stay";
    const MATH_tdst_Vector t{1, 2, 3}, i{0, 1, 0}, j{-1, 0, 0}, k{0, 0, 1};
    AI_EvalFunc_MDF31SetMatrix_C(o, 3, &t, &i, &j, &k);
    EXPECT_FLOAT_EQ(d->pst_Records[3].st_Matrix.T.x, 1.0f);
    EXPECT_FLOAT_EQ(d->pst_Records[3].st_Matrix.T.z, 3.0f);
    EXPECT_FLOAT_EQ(d->pst_Records[3].st_Matrix.I.y, 1.0f);
    EXPECT_FLOAT_EQ(d->pst_Records[3].st_Matrix.J.x, -1.0f);
    // Record 4 equals the count and is refused, in the same way as in the script form.
    AI_EvalFunc_MDF31SetMatrix_C(o, 4, &i, &i, &j, &k);  // past the count: nothing
    AI_EvalFunc_MDF31SetEnabled_C(o, 3, 1);
    AI_EvalFunc_MDF31SetObjectIndex_C(o, 3, 2);
    EXPECT_EQ(AI_EvalFunc_MDF31GetObjectIndex_C(o, 3), 2);
    EXPECT_EQ(MDF_Type31_GetRecordEnabled(m, 3), 1);
    EXPECT_EQ(AI_EvalFunc_MDF31GetObject_C(o, 2), source);
    for (int32_t n : {-1, 5}) EXPECT_EQ(AI_EvalFunc_MDF31GetObject_C(o, n), nullptr) << n;
    // With a count of 0 even record 0 is out of range, so the getter answers 0 and does not return
    // what was stored there before.
    AI_EvalFunc_MDF31SetCount_C(o, 0);
    EXPECT_EQ(d->l_Count, 0);
    EXPECT_EQ(AI_EvalFunc_MDF31GetObjectIndex_C(o, 0), 0);
    // Without the modifier: nothing, neutral answers.
    OBJ_tdst_GameObject* bare = ActorInWorld();
    AI_EvalFunc_MDF31SetCount_C(bare, 3);
    AI_EvalFunc_MDF31SetMatrix_C(bare, 0, &t, &i, &j, &k);
    EXPECT_EQ(AI_EvalFunc_MDF31GetObject_C(bare, 0), nullptr);
    EXPECT_EQ(AI_EvalFunc_MDF31GetObjectIndex_C(bare, 0), 0);
}

TEST_F(AIModifier, BridgeRidersAreNeitherDuplicatedNorPastFive)
{
    contentkit::BridgeFields f;
    // Three points on the x axis at 0, 2 and 4 are enough for a bridge with a rider list.
    for (int i = 0; i < 3; ++i) f.points.push_back({2.0f * float(i), 0, 0});
    OBJ_tdst_GameObject* o = WithModifiers({{29, 0, contentkit::BridgeBlock(f, kLE)}});
    auto* d = static_cast<MDF_tdst_Bridge*>(List(o)[0]->p_Data);
    std::vector<OBJ_tdst_GameObject*> riders;
    // Six riders for five places, so the last one has to be turned away.
    for (int i = 0; i < 6; ++i) riders.push_back(InWorld(0));
    Call(o, 0x3d7c, {riders[0]});
    // The same object again must not take a second place, and the count stays at 1.
    Call(o, 0x3d7c, {riders[0]});
    EXPECT_EQ(d->ul_StandingCount, 1u);
    // Riders 1 to 4 fill the remaining places and rider 5 finds none. Place 4 then holds rider 4,
    // so a late rider does not push out an earlier one.
    for (int i = 1; i < 6; ++i) Call(o, 0x3d7c, {riders[i]});
    EXPECT_EQ(d->ul_StandingCount, 5u);
    EXPECT_EQ(d->apst_Standing[4], riders[4]);
}

TEST_F(AIModifier, WithoutTheirModifierTheFunctionsAnswerNeutrally)
{
    // The object does have a modifier, just not one of the types asked for, so each lookup goes
    // through a list that is not empty and finds no match.
    OBJ_tdst_GameObject* o = WithModifiers({{9, 0, Trail()}});
    const MATH_tdst_Vector end = Vector(o, 0x3e1e, {});
    EXPECT_EQ(end.x, 0.0f);
    EXPECT_EQ(end.y, 0.0f);
    EXPECT_EQ(end.z, 0.0f);
    EXPECT_EQ(Float(o, 0x3cf5, {o}), 0.0f);
    EXPECT_EQ(Float(o, 0x3d5c, {o}), 0.0f);
    EXPECT_EQ(Int(o, 0x3d8e, {0}), 0);
    EXPECT_EQ(Float(o, 0x3d7b, {}), 0.0f);
    // The null object is still a value on the stack, so it has to be taken off like any other
    // answer.
    EXPECT_EQ(Call(o, 0x3d90, {0}), 1);
    EXPECT_EQ(AI_TakeObject(), nullptr);
}
}  // namespace
