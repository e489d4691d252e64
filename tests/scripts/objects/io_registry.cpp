// The interactive-object registry on a kit world: its start and removal,
// the object list, the key table, the listeners and their notices, the
// best-object search and the breaking of objects near a segment. Objects
// are plain kit objects registered through the registry's own procedures,
// as the interactive models' start functions register them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjposition.h"
#include "engine/WORld/WORobjects.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"
#include "scripts/encounters/objects/BreakableProcs.h"
#include "scripts/objects/IOManagerProcs.h"
#include "scripts/objects/IOtrace.h"
#include "scripts/support/ObjectsWorld.h"

namespace io_registry_test
{
using namespace objects::io;
using objectstest::ObjectsWorld;
using V = MATH_tdst_Vector;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

/// A loaded world of objects at the positions (boxes of half size 0.25).
struct Registry
{
    // The objects at the positions come first, so O(i) is the object of at[i], and whatever dress
    // adds is numbered after them. Both are added before Load; an empty dress is skipped, as
    // calling an empty std::function throws.
    explicit Registry(const std::vector<V>& at = {}, std::function<void(ObjectsWorld&)> dress = {})
    {
        for (const V& p : at) w.AddObject(p);
        if (dress) dress(w);
        w.Load();
    }
    OBJ_tdst_GameObject* M() const { return w.io; }
    OBJ_tdst_GameObject* O(size_t i) const { return w.Object(i); }
    int32_t Count() const { return w.Io().Get(mi_ObjectCount); }
    OBJ_tdst_GameObject* At(int32_t i) const { return AI2C_RefToObject(w.Io().Get(mao_Objects, i)); }
    int32_t TypeAt(int32_t i) const { return w.Io().Get(mai_IOTypes, i); }
    /// The packed-list invariant: the count in range, entries below it set,
    /// entries from it on (objects and types) 0.
    void ExpectPacked(const std::string& what) const
    {
        // A failed ASSERT leaves this helper but not the calling test. It stands before the loop
        // because the split between used and free entries means nothing with a count out of range.
        const int32_t n = Count();
        ASSERT_GE(n, 0) << what;
        ASSERT_LE(n, kMaxObjects) << what;
        for (int32_t i = 0; i < kMaxObjects; ++i)
        {
            if (i < n)
                EXPECT_NE(w.Io().Get(mao_Objects, i), 0u) << what << " entry " << i;
            else
            {
                EXPECT_EQ(w.Io().Get(mao_Objects, i), 0u) << what << " entry " << i;
                EXPECT_EQ(w.Io().Get(mai_IOTypes, i), 0) << what << " type " << i;
            }
        }
    }
    ObjectsWorld w;
};

TEST(IoRegistry, StartOpensTheRegistryDropsEarlierRegistrationsAndRemovalClosesIt)
{
    // Built without the Registry helper because Load(false) leaves the manager's start to the
    // first frame, which gives the test a moment to register an object while the registry is still
    // closed.
    ObjectsWorld w;
    w.AddObject({1, 0, 0});
    w.Load(false);
    // The open word is read at a byte offset in the game state's variables, not in the manager's,
    // so it can still be read through this pointer after the manager has been removed.
    const uint8_t* state = AI_InstanceOfObject(w.e.gameState)->puc_Variables;
    ASSERT_EQ(AI_Word(state + objects::kRegistryOpenWord), 0) << "closed before the manager's start";
    IO_Manager_fnv_AddObject(w.io, 1, w.Object(0));
    ASSERT_EQ(w.Io().Get(mi_ObjectCount), 1);
    w.Frame();
    EXPECT_EQ(AI_Word(state + objects::kRegistryOpenWord), 1) << "open";
    EXPECT_EQ(w.Io().Get(mi_ObjectCount), 0) << "a registration before the start is lost";
    EXPECT_EQ(w.Io().Get(mao_Objects, 0), 0u);
    EXPECT_EQ(IO_Manager_fni_GetObjectType(w.io, w.Object(0)), 0);
    EXPECT_NE(AI_EvalFunc_OBJTestDesignFlags_C(w.io, 0x4000), 0) << "at rest";

    // The manager's removal (its event 6) closes the registry.
    WOR_World_DeactivateObject(w.io, &w.e.world.world);
    // The world lets go of the manager, first by deactivation and then by removal from its list,
    // before the object itself is removed. The kit's table entry is cleared afterwards so that it
    // does not keep a pointer to the removed object.
    WOR_World_RemoveObject(&w.e.world.world, w.io);
    OBJ_GameObject_Remove(w.io, false);
    for (herotest::HeroWorld::WordObject& o : w.e.world.wordObjects)
        if (o.key == objectstest::kIoManagerKey) o.object = nullptr;
    EXPECT_EQ(AI_Word(state + objects::kRegistryOpenWord), 0) << "closed once removed";
}

// The second add changes neither the count nor the type: 12 stays although 10 is passed.
TEST(IoRegistry, TheSameObjectTwiceKeepsOneEntryWithItsFirstType)
{
    Registry r({{1, 0, 0}});
    IO_Manager_fnv_AddObject(r.M(), 12, r.O(0));
    IO_Manager_fnv_AddObject(r.M(), 10, r.O(0));
    EXPECT_EQ(r.Count(), 1);
    EXPECT_EQ(IO_Manager_fni_GetObjectType(r.M(), r.O(0)), 12);
    r.ExpectPacked("after two adds");
}
TEST(IoRegistry, RemovalMovesTheLastEntryWithItsTypeAndEqualDistancesThenPreferIt)
{
    // Three type-12 objects 1 m from the origin; the first is removed.
    Registry r({{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}});
    // The third object gets type 13 and the others 12, so a type left behind when its entry moves
    // would show.
    for (size_t i = 0; i < 3; ++i) IO_Manager_fnv_AddObject(r.M(), 12 + int32_t(i == 2), r.O(i));
    // The type passed here, 99, is not the one the object was registered with; the removal goes by
    // the object alone.
    IO_Manager_fnv_RemoveObject(r.M(), 99, r.O(0));
    ASSERT_EQ(r.Count(), 2);
    EXPECT_EQ(r.At(0), r.O(2)) << "the last moved into index 0";
    EXPECT_EQ(r.TypeAt(0), 13) << "with its type";
    EXPECT_EQ(r.At(1), r.O(1));
    r.ExpectPacked("after the removal");
    IO_Manager_fnv_RemoveObject(r.M(), 12, r.O(0));
    EXPECT_EQ(r.Count(), 2) << "an object not listed: nothing changes";

    // With the same type, the moved object now comes first among equals.
    Registry q({{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}});
    for (size_t i = 0; i < 3; ++i) IO_Manager_fnv_AddObject(q.M(), 12, q.O(i));
    const V origin{0, 0, 0}, up{0, 0, 1};
    // All three lie exactly 1 m away, and a tie goes to the lowest list index. The list is 0, 1, 2
    // here; removing object 0 moves object 2 to the front, giving 2, 1, so the second search
    // answers object 2.
    EXPECT_EQ(IO_Manager_fno_FindBestObject(q.M(), 38, 12, origin, up, 3.0f, 0.0f, -1.0f, 1.0f), q.O(0));
    IO_Manager_fnv_RemoveObject(q.M(), 12, q.O(0));
    EXPECT_EQ(IO_Manager_fno_FindBestObject(q.M(), 38, 12, origin, up, 3.0f, 0.0f, -1.0f, 1.0f), q.O(2));
}

TEST(IoRegistry, AFullListRefusesTheNextObjectAndStaysPacked)
{
    std::vector<V> at;
    // A grid of ten per row, 1 m apart, with one object more than the list can hold.
    for (int i = 0; i < kMaxObjects + 1; ++i) at.push_back({float(i % 10), float(i / 10), 0});
    Registry r(at);
    // The types cycle through 1, 2, 3, so neighbouring entries differ and a type list shifted by
    // one place would be noticed.
    for (int i = 0; i <= kMaxObjects; ++i) IO_Manager_fnv_AddObject(r.M(), 1 + i % 3, r.O(size_t(i)));
    EXPECT_EQ(r.Count(), kMaxObjects);
    EXPECT_EQ(IO_Manager_fni_GetObjectType(r.M(), r.O(kMaxObjects)), 0) << "the 101st is refused";
    for (int i = 0; i < kMaxObjects; ++i)
        ASSERT_EQ(r.TypeAt(i), 1 + i % 3) << "types stay aligned at " << i;
    // The last entry moves into the gap at index 5 and the count drops to one below the limit; the
    // refused object then takes the freed place at the end, and the list is full again.
    IO_Manager_fnv_RemoveObject(r.M(), 0, r.O(5));
    IO_Manager_fnv_AddObject(r.M(), 7, r.O(kMaxObjects));
    EXPECT_EQ(IO_Manager_fni_GetObjectType(r.M(), r.O(kMaxObjects)), 7) << "room again after a removal";
    r.ExpectPacked("full");
}

TEST(IoRegistry, KeyTableAnswersTheLowestEntryKeepsOldKeysAndSkipsClearedOnes)
{
    Registry r({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    // Entry 0 now holds object 0 and entry 1 object 1, both with key 40; the call with key -1
    // leaves entry 2 free.
    IO_Manager_fnv_SetObjectKey(r.M(), r.O(0), 40);
    IO_Manager_fnv_SetObjectKey(r.M(), r.O(1), 40);
    IO_Manager_fnv_SetObjectKey(r.M(), r.O(2), -1);
    EXPECT_EQ(IO_Manager_fno_GetObjectByKey(r.M(), 40), r.O(0)) << "the lower index";
    IO_Manager_fnv_SetObjectKey(r.M(), r.O(0), 41);
    EXPECT_EQ(IO_Manager_fno_GetObjectByKey(r.M(), 41), nullptr) << "an object in the table keeps its key";
    EXPECT_EQ(IO_Manager_fno_GetObjectByKey(r.M(), -1), nullptr) << "key -1 stores nothing";
    // Clearing empties entry 0 without moving entry 1. The emptied entry has key 0, so a search
    // for key 0 has to skip it, and the next new object, with key 42, goes into it.
    IO_Manager_fnv_ClearObjectKey(r.M(), r.O(0));
    EXPECT_EQ(IO_Manager_fno_GetObjectByKey(r.M(), 40), r.O(1)) << "the other once the first is cleared";
    EXPECT_EQ(IO_Manager_fno_GetObjectByKey(r.M(), 0), nullptr) << "a cleared entry (key 0) never answers";
    IO_Manager_fnv_SetObjectKey(r.M(), r.O(2), 42);
    EXPECT_EQ(r.w.Io().Get(mao_KeyObjects, 0), AI_ObjectToValue(r.O(2))) << "the first free entry is reused";
    EXPECT_EQ(IO_Manager_fno_GetObjectByKey(r.M(), 42), r.O(2));
}

TEST(IoRegistry, ListenersTakeFreeEntriesOnceAndANoticeReachesAllNextFrame)
{
    Registry r({}, [](ObjectsWorld& w) {
        for (int i = 0; i < 4; ++i) w.AddListener(0x3d6b0120u);
        w.AddObject({1, 0, 0});
    });
    // Four listeners are offered for three entries, so the last one finds no room. Adding listener
    // 0 again must not give it a second entry, or it would receive the notice twice below.
    for (size_t i = 0; i < 4; ++i) IO_Manager_fnv_AddListener(r.M(), r.w.Listener(i));
    IO_Manager_fnv_AddListener(r.M(), r.w.Listener(0));
    EXPECT_EQ(r.w.Io().Get(mao_Listeners, 2), AI_ObjectToValue(r.w.Listener(2))) << "three entries";
    // The entry is cleared in place and listener 2 keeps its own, unlike the object list, where
    // the last entry fills the gap. The relay therefore has to step over empty entries.
    IO_Manager_fnv_RemoveListener(r.M(), r.w.Listener(1));
    EXPECT_EQ(r.w.Io().Get(mao_Listeners, 1), 0u);

    // A notice and another event to the manager's box: the notice reaches
    // listeners 0 and 2 on the next frame, the other is dropped.
    AI_tdst_Message notice{};
    notice.ul_Sender = AI_ObjectToValue(r.O(0));
    notice.l_Id = 2;
    notice.l_Int1 = 352;
    notice.l_Int2 = 77;
    // The copy differs from the notice in l_Int1 alone, 206 in place of 352, so that value decides
    // that it is dropped.
    AI_tdst_Message other = notice;
    other.l_Int1 = 206;
    // Sending only fills the manager's own box; the relay to the listeners happens when the
    // manager runs its next frame.
    AI_EvalFunc_MSGSend_C(r.M(), &notice);
    AI_EvalFunc_MSGSend_C(r.M(), &other);
    for (size_t i = 0; i < 4; ++i) ASSERT_EQ(AI_EvalFunc_MSGCount_C(r.w.Listener(i)), 0) << "not before the frame";
    r.w.Frame();
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(r.M()), 0) << "the box is emptied";
    for (size_t i : {size_t(0), size_t(2)})
    {
        ASSERT_EQ(AI_EvalFunc_MSGCount_C(r.w.Listener(i)), 1) << "listener " << i;
        const AI_tdst_Message* got = AI_EvalFunc_MSGGet_C(r.w.Listener(i), 0);
        EXPECT_EQ(got->l_Id, 2);
        EXPECT_EQ(got->l_Int1, 352);
        EXPECT_EQ(got->l_Int2, 77) << "the object's key";
        EXPECT_EQ(got->ul_Sender, AI_ObjectToValue(r.O(0))) << "the notifying object stays the sender";
    }
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(r.w.Listener(1)), 0) << "removed";
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(r.w.Listener(3)), 0) << "never taken: the list was full";
}

TEST(IoRegistry, TheManagerIsRefusedAsItsOwnListenerAndItsNoticesStillReachTheOthers)
{
    Registry r({}, [](ObjectsWorld& w) { w.AddListener(0x3d6b0120u); });
    enemytest::LogCapture log;
    // The manager is offered first, while entry 0 is free, so if it were accepted it would take
    // the entry that the listener is found in below.
    IO_Manager_fnv_AddListener(r.M(), r.M());
    IO_Manager_fnv_AddListener(r.M(), r.w.Listener(0));
    EXPECT_EQ(log.Count("the manager cannot listen to itself: refused"), 1u) << log.Text();
    EXPECT_EQ(r.w.Io().Get(mao_Listeners, 0), AI_ObjectToValue(r.w.Listener(0))) << "the first entry stayed free";
    AI_tdst_Message notice{};
    notice.l_Id = 2;
    notice.l_Int1 = 352;
    AI_EvalFunc_MSGSend_C(r.M(), &notice);
    // Three frames, because a manager listening to itself would put the notice back into its own
    // box and relay it again on each later frame; a single frame would not show the repeats.
    for (int frame = 0; frame < 3; ++frame) r.w.Frame();
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(r.M()), 0) << "nothing comes back to the manager";
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(r.w.Listener(0)), 1) << "one notice, once";
}

TEST(IoRegistry, AskListenersTakesTheFirstControllerThatSaysYes)
{
    // Listener models: a plain one (no answer), and level controllers with
    // their state bits set or clear.
    constexpr uint32_t kPlain = 0x3d6b0120u;
    // A listener's model key, which decides how it is asked, and the values of its variable words
    // by word number.
    struct Listener
    {
        uint32_t model;
        std::map<uint32_t, uint32_t> words;
    };
    // The yes cases set just the bit that counts. The no cases set the others: ~(1u << 27) is
    // every bit of word 36 except bit 27, and ~(3u << 12) leaves out both bits 12 and 13, either
    // of which is a yes for 5100.
    struct Case
    {
        const char* name;
        std::vector<Listener> listeners;
        int32_t answer;
    } cases[] = {
        {"none", {}, 0},
        {"a plain listener with the bit says nothing", {{kPlain, {{36, 1u << 27}}}}, 0},
        // Each of the six answers by its own procedure.
        {"bit 27 of word 36", {{0x640005eeu, {{36, 1u << 27}}}}, 1},
        {"bit 22 of word 24", {{0x64000818u, {{24, 1u << 22}}}}, 1},
        {"bit 21 of word 48", {{0x6400076du, {{48, 0x200000u}}}}, 1},
        {"6100's return-pending bit (bit 1 of word 24), by its own procedure", {{0x8a000292u, {{24, 2u}}}}, 1},
        {"other bits say no", {{0x640005eeu, {{36, ~(1u << 27)}}}, {0x8a000292u, {{24, ~2u}}}}, 0},
        {"3500 and 5100 say no with other bits set",
         {{0x8a000006u, {{24, ~0u}}}, {0x640014dau, {{24, ~0u}, {20, ~(3u << 12)}}}},
         0},
        {"5100: bit 12 of word 20", {{0x640014dau, {{20, 1u << 12}}}}, 1},
        {"5100: bit 13 of word 20", {{0x640014dau, {{20, 1u << 13}}}}, 1},
        {"3500's return-pending bit (bit 2 of word 16)", {{0x8a000006u, {{16, 4u}}}}, 1},
        {"the first yes ends the scan",
         {{kPlain, {}}, {0x64000818u, {{24, 1u << 22}}}, {0x640014dau, {{24, ~0u}}}},
         1},
    };
    for (const Case& c : cases)
    {
        Registry r({}, [&](ObjectsWorld& w) {
            for (const Listener& l : c.listeners) w.AddListener(l.model, l.words);
        });
        for (size_t i = 0; i < c.listeners.size(); ++i) IO_Manager_fnv_AddListener(r.M(), r.w.Listener(i));
        // The answer starts at -1, which no case expects, so a call that writes nothing fails even
        // where the answer is 0.
        int32_t out = -1;
        IO_Manager_fnb_AskListeners(r.M(), &out);
        EXPECT_EQ(out, c.answer) << c.name;
    }
}

TEST(IoRegistry, BestObjectTestsBandDistanceAndFacingAndNeverTakesThe31stPassingObject)
{
    const V origin{0, 0, 0}, east{1, 0, 0};
    // Flags 38 test height and distance but not facing; flags 8 test facing. Limits are inclusive:
    // height 1 passes the band [1, 1] and 3 m passes a maximum of 3. Facing is compared as a
    // cosine: (1, 0.5) seen along east gives 1 / sqrt(1.25), about 0.89, above the 0.5 asked for.
    struct Case
    {
        const char* name;
        V at;
        int32_t flags;
        float maxDistance, minFacing, lowest, highest;
        bool found;
    } cases[] = {
        {"exactly on a band [1, 1]", {0.5f, 0, 1}, 38, 3, 0, 1, 1, true},
        {"just above the band", {0.5f, 0, 1.01f}, 38, 3, 0, 1, 1, false},
        {"just below the band", {0.5f, 0, 0.99f}, 38, 3, 0, 1, 1, false},
        {"beyond the distance", {3.1f, 0, 1}, 38, 3, 0, 0, 2, false},
        {"at the distance", {3, 0, 0}, 38, 3, 0, -1, 1, true},
        {"no distance test", {30, 0, 0}, 2, 3, 0, -1, 1, true},
        {"behind, facing tested", {-1, 0, 0}, 8, 3, 0, -1, 1, false},
        {"ahead, facing tested", {1, 0.5f, 0}, 8, 3, 0.5f, -1, 1, true},
        {"behind, facing not tested", {-1, 0, 0}, 38, 3, 0, -1, 1, true},
    };
    for (const Case& c : cases)
    {
        Registry r({c.at});
        IO_Manager_fnv_AddObject(r.M(), 12, r.O(0));
        OBJ_tdst_GameObject* got = IO_Manager_fno_FindBestObject(r.M(), c.flags, 12, origin, east, c.maxDistance,
                                                                 c.minFacing, c.lowest, c.highest);
        EXPECT_EQ(got, c.found ? r.O(0) : nullptr) << c.name;
        // The same search for type 10, which nothing here is registered as, so even the cases that
        // find the object must answer null.
        EXPECT_EQ(IO_Manager_fno_FindBestObject(r.M(), c.flags, 10, origin, east, c.maxDistance, c.minFacing,
                                                c.lowest, c.highest),
                  nullptr)
            << c.name << ": another type";
    }

    // 31 passing objects, the 31st (in list order) the nearest; a 32nd of
    // another type nearer still.
    std::vector<V> at;
    // The first thirty stand from 1.0 to 2.45 m away; the two added after them are nearer but come
    // later in the list.
    for (int i = 0; i < 30; ++i) at.push_back({1.0f + 0.05f * float(i), 0, 0});
    at.push_back({0.2f, 0, 0});
    at.push_back({0.1f, 0, 0});
    Registry r(at);
    for (size_t i = 0; i < at.size(); ++i) IO_Manager_fnv_AddObject(r.M(), i == 31 ? 10 : 12, r.O(i));
    EXPECT_EQ(IO_Manager_fno_FindBestObject(r.M(), 38, 12, origin, east, 3, 0, -1, 1), r.O(0))
        << "the nearest of the first thirty";
    // The last entry, of type 10, moves into index 3 and does not pass the type test. Object 30
    // keeps its index but is now the thirtieth passing object instead of the thirty-first, so its
    // 0.2 m wins.
    IO_Manager_fnv_RemoveObject(r.M(), 12, r.O(3));
    EXPECT_EQ(IO_Manager_fno_FindBestObject(r.M(), 38, 12, origin, east, 3, 0, -1, 1), r.O(30))
        << "a removal among the first thirty lets it in";
}

TEST(IoRegistry, NonFiniteArgumentsAndPositionsNeverChooseAnObject)
{
    Registry r({{1, 0, 0}, {2, 0, 0}});
    IO_Manager_fnv_AddObject(r.M(), 12, r.O(0));
    IO_Manager_fnv_AddObject(r.M(), 12, r.O(1));
    const V origin{0, 0, 0}, east{1, 0, 0};
    // The bad value goes first into the origin, then into the direction. The second search uses
    // flags 46, which is 38 plus the facing bit 8, so that the direction is really used.
    for (float bad : {kNaN, kInf, -kInf})
    {
        EXPECT_EQ(IO_Manager_fno_FindBestObject(r.M(), 38, 12, {bad, 0, 0}, east, 3, 0, -1, 1), nullptr) << bad;
        EXPECT_EQ(IO_Manager_fno_FindBestObject(r.M(), 46, 12, origin, {0, bad, 0}, 3, 0, -1, 1), nullptr) << bad;
    }
    // The nearer object moved to a position that is not finite: the other.
    const V nowhere{kNaN, 0, 0};
    // The object is moved after it was registered, so it is still listed and the search has to
    // pass over it by its position. Object 1, 2 m away, is the answer even with flags 0.
    AI_EvalFunc_OBJSetPos_C(r.O(0), &nowhere);
    EXPECT_EQ(IO_Manager_fno_FindBestObject(r.M(), 32, 12, origin, east, 3, 0, -1, 1), r.O(1));
    EXPECT_EQ(IO_Manager_fno_FindBestObject(r.M(), 0, 12, origin, east, 3, 0, -1, 1), r.O(1)) << "no test at all";
    IO_Manager_fnv_BreakObjectsNearSegment(r.M(), {kNaN, 0, 0}, {3, 0, 0});
    EXPECT_EQ(IO_Manager_fni_GetObjectType(r.M(), r.O(0)), 12) << "nothing broken";
    EXPECT_EQ(IO_Manager_fni_GetObjectType(r.M(), r.O(1)), 12) << "nothing broken";
}

TEST(IoRegistry, ASegmentBreaksEveryBreakableItReachesEvenOnesMovedIntoTheCurrentIndex)
{
    // Breakables 0, 1, 2 along the segment; 3 off it; 4 on it but of another
    // type. Breaking 0 moves the last entry (2) into index 0, which is tested
    // again in the same call.
    // The breakables register themselves at their start; they are listed
    // again in the order the case needs.
    const V at[] = {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {1, 3, 1}};
    // The plain object comes first and is object 0, so breakable n is object n + 1.
    Registry r({{1.5f, 0, 1}}, [&](ObjectsWorld& w) {
        for (const V& p : at) w.AddBreakable(p);
    });
    // Traced by object number, the list is 1, 2, 4, 0, 3. Breaking 1 brings 3 to index 0; breaking
    // 3 brings 0 there, which is of another type and stays. At index 1, breaking 2 brings 4 there,
    // which is out of reach. Objects 0 and 4 remain, hence the count of 2.
    const size_t order[] = {1, 2, 4, 0, 3};  // breakables 0, 1, 3, the plain object, breakable 2
    // Object 0 has not been registered at this point; removing it changes nothing, so the loop can
    // run over the whole order.
    for (size_t i : order) IO_Manager_fnv_RemoveObject(r.M(), 10, r.O(i));
    ASSERT_EQ(r.Count(), 0);
    for (size_t i : order) IO_Manager_fnv_AddObject(r.M(), i == 0 ? 12 : 10, r.O(i));
    // The segment runs 0.2 above the centres at height 1 and reaches past both ends of the row;
    // the breakable at y = 3 is 3 m to the side of it.
    IO_Manager_fnv_BreakObjectsNearSegment(r.M(), {-0.5f, 0, 1.2f}, {2.5f, 0, 1.2f});
    for (size_t i : {size_t(1), size_t(2), size_t(3), size_t(4)})
    {
        int32_t broken = -1;
        IO_Breakable_fnv_IsBroken(r.O(i), &broken);
        EXPECT_EQ(broken, i == 4 ? 0 : 1) << "breakable " << i - 1;
    }
    EXPECT_EQ(IO_Manager_fni_GetObjectType(r.M(), r.O(4)), 10) << "out of reach";
    EXPECT_EQ(IO_Manager_fni_GetObjectType(r.M(), r.O(0)), 12) << "not a breakable";
    // A broken object has left the list, so its type reads 0.
    for (size_t i = 1; i < 4; ++i) EXPECT_EQ(IO_Manager_fni_GetObjectType(r.M(), r.O(i)), 0) << i;
    EXPECT_EQ(r.Count(), 2);
    r.ExpectPacked("after the breaks");
}
TEST(IoRegistry, TheTraceLogsEachRelayedNoticeOnlyWhileOn)
{
    for (bool on : {false, true})
    {
        Registry r({}, [](ObjectsWorld& w) { w.AddListener(0x3d6b0120u); });
        IO_Manager_fnv_AddListener(r.M(), r.w.Listener(0));
        // The capture starts after the listener is added, and each pass has a registry of its own,
        // so the count covers this one notice.
        enemytest::LogCapture log;
        objects::IO_SetTrace(on);
        AI_tdst_Message notice{};
        notice.l_Id = 2;
        notice.l_Int1 = 352;
        // Called directly, the relay needs no frame, so the trace is on for just this call. It is
        // switched off before the check so that it does not stay on for other tests.
        IO_Manager_fnv_NotifyListeners(r.M(), &notice);
        objects::IO_SetTrace(false);
        // The line has 46 characters with both references written as eight hex digits, so it fits
        // the buffer with its terminator.
        char line[64];
        std::snprintf(line, sizeof line, "io %08x IO_Manager sends 2/352 to %08x", AI_ObjectToValue(r.M()),
                      AI_ObjectToValue(r.w.Listener(0)));
        EXPECT_EQ(log.Count(line), on ? 1u : 0u) << on;
    }
}
}  // namespace io_registry_test
