// The carrier mechanism in a level world: four carriers whose movers are
// objects with event tracks of known lengths (their first and second
// tracks), marks as the carried objects and senders, a kit actor with
// actions 0 and 1 as the animated object, and a mark turned about the
// vertical as the beams' centre. The carriers' layered objects are marks
// that may show a kit material of 16 sub-materials, shared with a mark of
// no carrier.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIfactory.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFsfx.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFmaterial.h"
#include "contentkit/GraphicWriter.h"
#include "contentkit/PuzzleWriter.h"
#include "gfx/MATmaterial.h"
#include "scripts/levels/LVLcarrier.h"
#include "scripts/support/LevelWorld.h"

namespace level_carrier_test
{
using contentkit::LevelLayout;
using leveltest::LevelWorld;
using leveltest::ModelKeys;
using V = MATH_tdst_Vector;

constexpr uint32_t kMechanismModel = 0x3d7e0101u, kOwnerKey = 0x3d7e0180u;
// Byte offsets into the mechanism's variables, to be passed to Word. The beam effects are nine
// words from byte 4 to byte 36, and the carrier states are four words, so carrier 3's is at 108 +
// 4 * 3 = 120.
constexpr uint32_t kActionState = 308, kBeamsShown = 60, kBeamEffects = 4, kCarrierStates = 108;
// The centre lies off the origin and is turned by an angle that is no multiple of 90 degrees, so
// beams built from the wrong point, or along the world's axes, end somewhere else than the table
// expects.
const V kCentre{2, 3, 1};
constexpr float kCentreTurn = 30.0f;

struct Options
{
    /// Each carrier's first and second track lengths (seconds).
    float tracks[4][2] = {{2.5f, 2.5f}, {0.2f, 0.2f}, {0.2f, 0.2f}, {1.5f, 1.5f}};
    // When false, carrier 3's mover key is written as 0. Its mover mark is still made, so the
    // other keys and places stay the same.
    bool lastMover = true;
    // The key is signed because the tests also pass -1, which the mechanism takes as "not set".
    int32_t ownerKey = int32_t(kOwnerKey), noMessages = 0, trackSet = 0;
    float beamTime = 0.0f;
    /// The layered objects and a bystander mark show one kit material.
    bool layeredMaterial = false;
};

/// A multi-material of 16 sub-materials: 0 to 14 of one layer, 15 of two;
/// every layer on.
constexpr uint32_t kLayeredMaterialKey = 0x3d7e0200u;
// Sub-material 15 is the last entry and the only one that points to the two-layer material, so
// layer 1 exists there and nowhere else.
constexpr int32_t kSwitchedSub = 15, kSwitchedLayer = 1;
// Adds three files to the world: the multi-material under the base key, the one-layer material
// under key + 1 and the two-layer one under key + 2. It has to run before the world's Load, as the
// marks name the base key.
void AddLayeredMaterial(herotest::HeroWorld& w)
{
    MAT_InitTypes();
    contentkit::LayeredMaterial one, two;
    one.layers.resize(1);
    two.layers.resize(2);
    std::vector<uint32_t> subs(15, kLayeredMaterialKey + 1);
    subs.push_back(kLayeredMaterialKey + 2);
    w.extraFiles.push_back({kLayeredMaterialKey, contentkit::WriteMultiMaterial(subs)});
    w.extraFiles.push_back({kLayeredMaterialKey + 1, contentkit::WriteLayeredMaterial(one, 4)});
    w.extraFiles.push_back({kLayeredMaterialKey + 2, contentkit::WriteLayeredMaterial(two, 4)});
}

/// Whether the layer of the sub-material the object shows is on; false when
/// it has no such layer.
bool LayerOn(OBJ_tdst_GameObject* o, int32_t sub, int32_t layer)
{
    // Stays null when the object has no material for the selector or the layer is not found, and
    // the function then answers false.
    MAT_tdst_Layer* l = nullptr;
    if (GFX_tdst_Object* m = AI_MAT_FindBySelector(o, sub)) MAT_GetLayer(m, &l, sub, layer);
    // A set bit 0x800 counts as switched off. A missing layer answers false too, so a test that
    // expects false must first have seen true on the same layer.
    return l && !(l->ul_Flags & 0x800u);
}

// The whole scene, built and loaded by the constructor: options have to be complete before it, and
// a test finds the world already started. Objects are looked up through the world at each call,
// from the indexes and keys kept here.
struct Mechanism
{
    LevelWorld w;
    // These two are indexes into the world's lists of models and actors, while the marks below are
    // held by key. The two kinds cannot be swapped in the lookups.
    size_t self = 0, animated = 0;
    uint32_t movers[4] = {}, carried[4] = {}, layered[4] = {}, centre = 0, bystander = 0;
    float loaded = 0.0f;  ///< AI time after the load (the kit's clock does not start at 0)

    explicit Mechanism(const Options& opt = {})
    {
        contentkit::CarrierObjects o;
        for (int c = 0; c < 4; ++c)
        {
            // Each carrier has its own column at x = 3 * c, that is 0, 3, 6 and 9, with mover,
            // carried, layered and sender marks at y = 8, 9, 10 and 11.
            movers[c] = w.AddMark({float(c) * 3.0f, 8, 0});
            // The mark just added is the last word object. The reference is used up before the
            // next AddMark, since a growing list may move its elements.
            auto& mover = w.c.e.world.wordObjects.back();
            mover.eventsKey = movers[c] + 0x100u;
            // Tracks 0 and 1, then 2 and 3 of the same lengths for the second track set.
            const std::vector<float> lengths{opt.tracks[c][0], opt.tracks[c][1], opt.tracks[c][0], opt.tracks[c][1]};
            w.c.e.world.extraFiles.push_back({mover.eventsKey, contentkit::WaitTrackList(lengths)});
            carried[c] = w.AddMark({float(c) * 3.0f, 9, 0});
            o.carriers[c][lvl::kCarrierMover] = c == 3 && !opt.lastMover ? 0u : movers[c];
            o.carriers[c][lvl::kCarrierCarried] = carried[c];
            layered[c] = w.AddMark({float(c) * 3.0f, 10, 0});
            // This must stay directly after the layered mark's AddMark: back() would be the
            // sender's mark one step later.
            if (opt.layeredMaterial) w.c.e.world.wordObjects.back().materialKey = kLayeredMaterialKey;
            o.carriers[c][lvl::kCarrierLayered] = layered[c];
            o.carriers[c][lvl::kCarrierSender] = w.AddMark({float(c) * 3.0f, 11, 0});
        }
        if (opt.layeredMaterial)
        {
            // The bystander shows the same material but is not named in the mechanism's words, so
            // a change seen on it means that the shared material itself was altered.
            bystander = w.AddMark({-3, 10, 0});
            w.c.e.world.wordObjects.back().materialKey = kLayeredMaterialKey;
            AddLayeredMaterial(w.c.e.world);
        }
        // Action 0 loops and action 1 runs 20 frames once, so the end of action 1 can be seen
        // while the sequence is still running.
        animated = w.c.e.AddActor({-3, 0, 0}, 1, {{0, true}, {1, false, uint16_t(20)}});
        o.animated = w.c.e.ActorKey(animated);
        centre = w.AddMark(kCentre);
        w.c.e.world.wordObjects.back().turn = kCentreTurn;
        o.centre = centre;
        o.ownerKey = opt.ownerKey;
        o.noMessages = opt.noMessages;
        o.trackSet = opt.trackSet;
        o.beamTime = opt.beamTime;
        ModelKeys keys;
        keys.init = lvl::kCarrierInitKey;
        keys.start = lvl::kCarrierStartKey;
        keys.others = {lvl::kCarrierMessagesKey, lvl::kCarrierSequenceKey};
        // The mechanism comes last because its words hold the keys of the marks and the actor made
        // above.
        self = w.AddModel(LevelLayout::CarrierMechanism, kMechanismModel, keys, contentkit::CarrierWords(o));
        w.Load();
        // Taken right after the load as the zero point for RunUntil, whose seconds count from
        // here.
        loaded = AI_EvalFunc_TIMEGet_C();
    }
    OBJ_tdst_GameObject* Self() const { return w.Model(self); }
    OBJ_tdst_GameObject* Animated() const { return w.c.e.actors.at(animated); }
    int32_t Word(uint32_t offset) const { return int32_t(w.Word(self, offset)); }
    uint32_t Track(int32_t slot) const
    {
        // The track query takes no object: it answers for the current target, which the scope sets
        // to the mechanism until the function returns. An empty slot gives key 0.
        AI2C_ScopedTarget scope(Self());
        AI_tdst_Function* f = AI_EvalFunc_AITrackGet_C(slot);
        return f ? f->ul_Key : 0u;
    }
    int32_t CarrierState(int c) const { return Word(kCarrierStates + 4 * uint32_t(c)); }
    bool RecordStored() const
    {
        // Whether the bind finds the owner's record is all that counts; the data pointer is
        // dropped.
        AI_tdst_FactoryData* d = nullptr;
        return AI_Factory_Bind(kOwnerKey, &d, false) == 1;
    }
    /// Frames until the AI time is the seconds after the load.
    void RunUntil(float seconds)
    {
        while (AI_EvalFunc_TIMEGet_C() < loaded + seconds) w.Frame();
    }
};

// Adds b scaled by k, so k = -1 gives the point on the opposite side of the centre.
V Plus(const V& a, const V& b, float k = 1.0f)
{
    return {a.x + k * b.x, a.y + k * b.y, a.z + k * b.z};
}

bool Near(const V& a, const V& b)
{
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}

std::string Text(const V& v)
{
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

TEST(CarrierMechanism, TheBeamsComeAtTheFirstRunTwoSecondsAfterTheBeamTime)
{
    {
        // The kit's AI clock starts well past 2 s: a beam time of 0 shows them at once.
        Mechanism m;
        // Guards the case itself: with a beam time of 0 the beams are due at 2 s, which has to be
        // past already when the mechanism first runs.
        ASSERT_GT(m.loaded, 2.0f);
        EXPECT_EQ(m.Word(kBeamsShown), 1) << "shown at the first run";
    }
    Options o;
    o.beamTime = herotest::HeroWorld::kStartClock;
    Mechanism m(o);
    ASSERT_EQ(m.Track(2), lvl::kCarrierSequenceKey) << "the start put the sequence on track 2";
    EXPECT_EQ(m.Word(kBeamsShown), 0);
    // The due time is on the AI clock but RunUntil counts from the load, hence the subtraction.
    // With a beam time of 100 and a load at 100.1, this runs 1.85 s and stops at 101.95 on the
    // clock.
    m.RunUntil(o.beamTime + 1.95f - m.loaded);
    EXPECT_EQ(m.Word(kBeamsShown), 0) << "not before 2 s";
    EXPECT_EQ(m.Word(kBeamEffects), 0);
    m.RunUntil(o.beamTime + 2.0f - m.loaded);
    // RunUntil stops as soon as the clock has reached the time; one more frame makes sure that the
    // mechanism has run with it.
    m.w.Frame();
    EXPECT_EQ(m.Word(kBeamsShown), 1);
}

TEST(CarrierMechanism, TheBeamsSwitchOffOneLayerOfEachCarriersLayeredObjectOnly)
{
    Options o;
    o.beamTime = herotest::HeroWorld::kStartClock;
    o.layeredMaterial = true;
    Mechanism m(o);
    OBJ_tdst_GameObject* bystander = m.w.Mark(m.bystander);
    // Without this check before the beams, the false expected afterwards could also come from a
    // material that never loaded.
    for (int c = 0; c < 4; ++c)
        ASSERT_TRUE(LayerOn(m.w.Mark(m.layered[c]), kSwitchedSub, kSwitchedLayer)) << "the kit material, carrier " << c;
    ASSERT_FALSE(LayerOn(bystander, 14, kSwitchedLayer)) << "sub-material 14 has one layer: 15 is no other's alias";
    m.RunUntil(o.beamTime + 2.0f - m.loaded);
    m.w.Frame();
    ASSERT_EQ(m.Word(kBeamsShown), 1);
    for (int c = 0; c < 4; ++c)
    {
        OBJ_tdst_GameObject* layered = m.w.Mark(m.layered[c]);
        EXPECT_FALSE(LayerOn(layered, kSwitchedSub, kSwitchedLayer)) << "switched on, then off: carrier " << c;
        EXPECT_TRUE(LayerOn(layered, kSwitchedSub, 0)) << "the other layer stays, carrier " << c;
    }
    EXPECT_TRUE(LayerOn(bystander, kSwitchedSub, kSwitchedLayer))
        << "each carrier's object has its own copy: the material it shared is untouched";
}

TEST(CarrierMechanism, TheNineBeamsFrameTheCentreAlongItsAxes)
{
    Mechanism m;
    ASSERT_EQ(m.Word(kBeamsShown), 1);
    // At 30 degrees the centre's x arm is about (6.06, 3.5, 0) and its y arm (-3.5, 6.06, 0), each
    // 7 long; d leads 15 straight down.
    const float a = kCentreTurn * 3.14159265f / 180.0f;
    const V p = kCentre, x{7.0f * std::cos(a), 7.0f * std::sin(a), 0}, y{-7.0f * std::sin(a), 7.0f * std::cos(a), 0},
            d{0, 0, -15};
    // Row k belongs to effect word k, so the order matters. Row 0 is the wide upright from (2, 3,
    // 1) to (2, 3, 11). Row 1 ends at about (8.06, 6.5, 1), and row 3 starts there and goes down
    // to z = -14.
    const struct
    {
        V from, to;
        float width;
    } table[9] = {
        {p, Plus(p, {0, 0, 10}), 1.0f},
        {p, Plus(p, x), 0.25f},
        {p, Plus(p, x, -1), 0.25f},
        {Plus(p, x), Plus(Plus(p, x), d), 0.25f},
        {Plus(p, x, -1), Plus(Plus(p, x, -1), d), 0.25f},
        {p, Plus(p, y), 0.25f},
        {p, Plus(p, y, -1), 0.25f},
        {Plus(p, y), Plus(Plus(p, y), d), 0.25f},
        {Plus(p, y, -1), Plus(Plus(p, y, -1), d), 0.25f},
    };
    std::vector<int32_t> ids;
    for (uint32_t k = 0; k < 9; ++k)
    {
        const int32_t id = m.Word(kBeamEffects + 4 * k);
        ids.push_back(id);
        const V from = AI_EvalFunc_SFXGetVector_C(m.Self(), id, 1200), to = AI_EvalFunc_SFXGetVector_C(m.Self(), id, 1201);
        EXPECT_TRUE(Near(from, table[k].from)) << "beam " << k << " from " << Text(from) << " expected "
                                               << Text(table[k].from);
        EXPECT_TRUE(Near(to, table[k].to)) << "beam " << k << " to " << Text(to) << " expected " << Text(table[k].to);
        EXPECT_FLOAT_EQ(AI_EvalFunc_SFXGetFloat_C(m.Self(), id, 1000), table[k].width) << "beam " << k;
        EXPECT_FLOAT_EQ(AI_EvalFunc_SFXGetFloat_C(m.Self(), id, 1001), 2.0f) << "beam " << k;
        // Compares with every earlier id, so a repeated effect is caught even when both beams
        // happen to read back the right ends.
        for (size_t j = 0; j < k; ++j) EXPECT_NE(ids[j], id) << "one effect a beam";
    }
    // Once per life: later runs make no new beams.
    const int32_t first = m.Word(kBeamEffects);
    m.w.Run(0.5f);
    EXPECT_EQ(m.Word(kBeamEffects), first);
}

// Carrier 0's tracks are the longest, carrier 3's the second longest: the
// sequence ends with carrier 3 while carrier 0 still runs its second track.
TEST(CarrierMechanism, TheSequenceEndsWhenCarrierThreeIsDoneAndNoSooner)
{
    // With the default tracks carrier 1 is through at about 0.4 s, carrier 3 at about 3 s and
    // carrier 0 at about 5 s; the times checked below lie between these.
    Mechanism m;
    m.w.Frame();
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(m.w.Mark(m.carried[c])), m.w.Mark(m.movers[c]))
            << "carrier " << c << " took its object";
    EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(m.Animated()), 1) << "action 1 at the first run";
    // Carrier 1 has passed both tracks of 0.2 s and stays in state 2, while carrier 3 is still in
    // its first track of 1.5 s, state 1.
    m.RunUntil(0.6f);
    EXPECT_EQ(m.CarrierState(1), 2);
    EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(m.w.Mark(m.carried[1])), nullptr) << "set down before the second track";
    EXPECT_EQ(m.CarrierState(3), 1);
    m.RunUntil(2.9f);
    EXPECT_EQ(m.CarrierState(3), 2);
    EXPECT_EQ(m.Track(2), lvl::kCarrierSequenceKey) << "carrier 3's second track still runs";
    EXPECT_EQ(m.Word(kActionState), 3) << "action 1 has ended";
    // Just past carrier 3's 1.5 + 1.5 = 3 s, with carrier 0's second track running from 2.5 s to 5
    // s.
    m.RunUntil(3.2f);
    EXPECT_EQ(m.Track(2), 0u) << "carrier 3 done: the sequence ended";
    EXPECT_EQ(m.CarrierState(0), 2) << "carrier 0 in its second track";
    EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(m.w.Mark(m.carried[0])), nullptr);
}

TEST(CarrierMechanism, WithoutCarrierThreesMoverTheStartPlaysActionZeroOnly)
{
    Options o;
    o.lastMover = false;
    Mechanism m(o);
    // Long enough for a first run and for the short tracks of carriers 1 and 2, so a sequence
    // started by mistake would show.
    m.w.Run(0.5f);
    EXPECT_EQ(m.Track(2), 0u) << "no sequence";
    EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(m.Animated()), 0);
    EXPECT_EQ(m.Word(kActionState), 0);
    EXPECT_EQ(m.CarrierState(0), 0);
}

// Messages waiting together are taken most recent first: a 7 with 2 or 3
// taken before the save broadcast drops it, taken after it does not.
TEST(CarrierMechanism, ABroadcastOfTwoOrThreeDropsTheMessagesStillWaiting)
{
    // The values go with message 7, and 1 is the save. In {1, 2} the 2 is taken first and drops
    // the waiting save; in {2, 1} the save is taken first and the record is made. The 5 in {1, 5}
    // drops nothing.
    const struct
    {
        int32_t first, second;
        bool stored;
    } cases[] = {
        {1, 2, false}, {1, 3, false}, {2, 1, true}, {3, 1, true}, {1, 5, true},
    };
    for (const auto& c : cases)
    {
        // Records outlive a world, so one left by the case before would pass for this case's save.
        AI_Factory_FreeAll(true);
        Mechanism m;
        ASSERT_FALSE(m.RecordStored());
        AI_EvalFunc_MSGSendId_C(m.Self(), 7, c.first);
        AI_EvalFunc_MSGSendId_C(m.Self(), 7, c.second);
        m.w.Frame();
        EXPECT_EQ(m.RecordStored(), c.stored) << c.first << " then " << c.second;
        // Empty in every case: the messages were either taken or dropped, and none waits for the
        // next frame.
        EXPECT_EQ(AI_EvalFunc_MSGCount_C(m.Self()), 0);
    }
}

TEST(CarrierMechanism, TheSaveBroadcastMakesTheOwnersRecordOnlyWithAKey)
{
    AI_Factory_FreeAll(true);
    {
        Options o;
        o.ownerKey = -1;
        // Set up before the mechanism, so that it also catches what is logged during the load.
        enemytest::LogCapture log;
        Mechanism m(o);
        m.w.SaveBroadcast(m.self);
        m.w.Frame();
        EXPECT_FALSE(m.RecordStored());
        EXPECT_EQ(log.Count("The Owner's Key is not set."), 1u) << log.Text();
    }
    // The keyless world has gone with its block and left no record, so a record found now comes
    // from this one's save.
    Mechanism m;
    m.w.SaveBroadcast(m.self);
    m.w.Frame();
    EXPECT_TRUE(m.RecordStored());
}

TEST(CarrierMechanism, WithNoMessagesSetTheLoopDoesNotRun)
{
    for (int32_t noMessages : {0, 1})
    {
        Options o;
        o.noMessages = noMessages;
        Mechanism m(o);
        EXPECT_EQ(m.Track(0), noMessages ? 0u : lvl::kCarrierMessagesKey) << noMessages;
    }
}
}  // namespace level_carrier_test
