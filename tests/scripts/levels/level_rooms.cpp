// Room visibility, the side activator and bone distance levels in a level
// world. Two rooms (volumes 12 m wide, room A about the origin, room B 30 m
// along -y) own groups of marks; a portal stands between them; the camera
// object, made view 0's camera as its start-up does, looks along -y from
// room A onto a screen of the null driver. Hidden objects carry status flag
// 0x20000, inactive ones 0x200000.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFview.h"
#include "contentkit/ActionWriter.h"
#include "contentkit/HeroWriter.h"
#include "contentkit/LevelWriter.h"
#include "contentkit/LinkWriter.h"
#include "contentkit/WorldWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/levels/LVLrooms.h"
#include "scripts/support/CameraHost.h"
#include "scripts/support/EnemyWorld.h"
#include "scripts/support/LevelWorld.h"

namespace level_rooms_test
{
using contentkit::LevelLayout;
using leveltest::LevelWorld;
using leveltest::ModelKeys;
using lvl::RoomVisibilityVars;
using lvl::SideActivatorVars;
using V = MATH_tdst_Vector;

constexpr uint32_t kHidden = 0x20000u, kInactive = 0x200000u;
constexpr uint32_t kRoomKeys = 0x3d7e0400u, kRoomModels = 0x3d7e0480u, kGroupFiles = 0x3d7e0500u;
constexpr uint32_t kSideModel = 0x3d7e0581u;
const std::vector<float> kRoomVolume{-6, -6, -3, 6, 6, 3};
constexpr V kRoomA{0, 0, 0}, kRoomB{0, -30, 0}, kPortalAt{0, -12, 0};

uint32_t Bits(float f)
{
    uint32_t u = 0;
    std::memcpy(&u, &f, 4);
    return u;
}

void MoveTo(OBJ_tdst_GameObject* o, V at)
{
    AI_EvalFunc_OBJSetPos_C(o, &at);
}

bool Has(OBJ_tdst_GameObject* o, uint32_t flag)
{
    return (o->ul_ControlFlags & flag) != 0;
}

/// A level world with a screen, in which marks own groups of marks.
struct Scene
{
    camtest::CameraHost::Screen screen{true};
    LevelWorld w;
    uint32_t nextGroupFile = kGroupFiles;

    /// A group record of new marks at the positions (their keys into
    /// members); answers the record's key.
    uint32_t GroupFiles(const std::vector<V>& at, std::vector<uint32_t>& members)
    {
        for (const V& p : at) members.push_back(w.AddMark(p));
        const uint32_t record = nextGroupFile++, table = nextGroupFile++;
        w.c.e.world.extraFiles.push_back({record, contentkit::WriteGroupRecord(table, 0)});
        w.c.e.world.extraFiles.push_back({table, contentkit::ActionWriter::Group(members)});
        return record;
    }
    /// A mark owning such a group; answers its key.
    uint32_t GroupOf(const std::vector<V>& at, std::vector<uint32_t>& members)
    {
        const uint32_t record = GroupFiles(at, members);
        const uint32_t owner = w.AddMark({100, 100, 0});
        w.c.e.world.wordObjects.back().groupKey = record;
        return owner;
    }
    /// Loads the world; the camera object becomes view 0's, at the place.
    void Load(V cameraAt = {0, 4, 0})
    {
        w.Load();
        AI_EvalFunc_VIEWSetCamera_C(w.Camera(), 0);
        MoveTo(w.Camera(), cameraAt);
    }
    OBJ_tdst_GameObject* Mark(uint32_t key) const { return w.Mark(key); }
    OBJ_tdst_GameObject* CurrentRoom() const
    {
        return AI2C_RefToObject(uint32_t(enemy::WordOf(w.Global(), lvl::kCurrentRoomWord)));
    }
};

// ---------------------------------------------------------------- rooms

/// A room's content: its lists by object key, its distance and culling.
struct RoomContent
{
    V at{0, 0, 0};
    std::vector<uint32_t> portals{}, extraPortals{}, showRooms{}, hideRooms{};
    uint32_t group = 0, visitor = 0;
    float maxDistance = 0.0f;
    int32_t portalCull = 0;
};

ModelKeys RoomKeys()
{
    ModelKeys k;
    k.main = lvl::kRoomInitKey;
    k.update = lvl::kRoomUpdateKey;
    k.exit = lvl::kRoomExitKey;
    k.others = {lvl::kRoomEnterKey, lvl::kRoomVoteKey};
    return k;
}

/// Room i's object key, fixed so that rooms can name one another.
constexpr uint32_t RoomKey(uint32_t i)
{
    return kRoomKeys + i;
}

size_t AddRoom(Scene& s, uint32_t i, const RoomContent& r)
{
    std::map<uint32_t, uint32_t> words{{offsetof(RoomVisibilityVars, i_ListSlot), uint32_t(-1)},
                                       {offsetof(RoomVisibilityVars, f_MaxDistance), Bits(r.maxDistance)},
                                       {offsetof(RoomVisibilityVars, b_PortalCull), uint32_t(r.portalCull)}};
    const auto list = [&words](size_t offset, const std::vector<uint32_t>& keys) {
        for (size_t k = 0; k < keys.size(); ++k) words[uint32_t(offset + 4 * k)] = keys[k];
    };
    list(offsetof(RoomVisibilityVars, o_Portal), r.portals);
    list(offsetof(RoomVisibilityVars, o_ExtraPortal), r.extraPortals);
    list(offsetof(RoomVisibilityVars, o_ShowRoom), r.showRooms);
    list(offsetof(RoomVisibilityVars, o_HideRoom), r.hideRooms);
    if (r.group) words[offsetof(RoomVisibilityVars, o_Group)] = r.group;
    if (r.visitor) words[offsetof(RoomVisibilityVars, o_Visitor)] = r.visitor;
    const size_t model =
        s.w.AddModelAt(RoomKey(i), LevelLayout::RoomVisibility, kRoomModels + i, RoomKeys(), words, r.at);
    s.w.c.e.world.wordObjects.back().volume = kRoomVolume;
    return model;
}

/// Rooms A and B with a group of two marks each (B's: one behind the portal
/// seen from A, one far off to the side); the portal between them.
struct TwoRooms : Scene
{
    std::vector<uint32_t> membersA, membersB;
    uint32_t groupA = 0, groupB = 0, portal = 0, visitor = 0;
    RoomContent a, b;

    TwoRooms()
    {
        groupA = GroupOf({{2, 2, 0}, {-2, 3, 0}}, membersA);
        groupB = GroupOf({{0, -30, 0}, {40, -30, 0}}, membersB);
        portal = w.AddMark(kPortalAt);
        visitor = w.AddMark({60, 60, 0});
        a.at = kRoomA;
        a.group = groupA;
        b.at = kRoomB;
        b.group = groupB;
    }
    void Build(V cameraAt = {0, 4, 0})
    {
        AddRoom(*this, 0, a);
        AddRoom(*this, 1, b);
        Load(cameraAt);
        w.Frame();
        w.Frame();
    }
    OBJ_tdst_GameObject* Room(uint32_t i) const { return w.Mark(RoomKey(i)); }
    /// Every member of the room's group carries the hidden flag (false: none does).
    bool Hidden(const std::vector<uint32_t>& members) const
    {
        int hidden = 0;
        for (uint32_t m : members) hidden += Has(Mark(m), kHidden);
        EXPECT_TRUE(hidden == 0 || hidden == int(members.size())) << "a group is shown or hidden whole";
        return hidden > 0;
    }
};

TEST(RoomVisibility, TheInitMarksTheGroupCreatesTheListAndEntersAtOnce)
{
    TwoRooms t;
    t.Build();
    for (uint32_t m : t.membersA) EXPECT_TRUE(Has(t.Mark(m), 0x10000u)) << "managed by the room culling";
    EXPECT_EQ(int32_t(t.w.Word(0, offsetof(RoomVisibilityVars, i_ListSlot))), 0);
    EXPECT_EQ(int32_t(t.w.Word(1, offsetof(RoomVisibilityVars, i_ListSlot))), 1);
    EXPECT_NE(t.Room(0)->pst_Extended->uw_RecordFlags & 0x800u, 0u);
    EXPECT_EQ(t.CurrentRoom(), t.Room(0)) << "the camera stands in room A";
}

TEST(RoomVisibility, TheRoomOneStandsInIsNeverHidden)
{
    // Room A is voted hidden twice each frame: by its distance and by room B
    // while B is current. Standing in it (the camera or its visitor) clears both.
    struct Case
    {
        const char* what;
        V camera, visitor;
        bool hidden;
    };
    const Case cases[] = {
        {"the camera in A", {0, 4, 0}, {60, 60, 0}, false},
        {"the visitor in A, the camera in B", {0, -30, 0}, {1, 1, 0}, false},
        {"neither in A", {0, -30, 0}, {60, 60, 0}, true},
    };
    for (const Case& c : cases)
    {
        TwoRooms t;
        t.a.maxDistance = 1.0f;
        t.a.visitor = t.visitor;
        t.b.hideRooms = {RoomKey(0)};
        t.Build(c.camera);
        MoveTo(t.Mark(t.visitor), c.visitor);
        t.w.Frame();
        t.w.Frame();
        EXPECT_EQ(t.Hidden(t.membersA), c.hidden) << c.what;
    }
}

TEST(RoomVisibility, OfTwoRoomsEnteredInOneFrameTheLastEnterWins)
{
    TwoRooms t;
    t.b.at = {0, 2, 0};  // both rooms hold the camera
    t.Build({0, 1, 0});
    EXPECT_EQ(t.CurrentRoom(), t.Room(1)) << "room B's Enter runs after room A's";
    t.w.Frame();
    EXPECT_EQ(t.CurrentRoom(), t.Room(1)) << "room A's Enter does not take it back";
    MoveTo(t.w.Camera(), {60, 60, 0});
    t.w.Frame();
    EXPECT_EQ(t.CurrentRoom(), nullptr) << "leaving the current room leaves none";
}

TEST(RoomVisibility, ARoomWithoutPortalsHidesOnlyByDistance)
{
    // The camera stands in room A, 34 m from room B.
    struct Case
    {
        float maxDistance;
        bool portal;  ///< B has a portal that A does not list
        bool hidden;
    };
    const Case cases[] = {{0.0f, false, false}, {40.0f, false, false}, {20.0f, false, true}, {0.0f, true, true}};
    for (const Case& c : cases)
    {
        TwoRooms t;
        t.b.maxDistance = c.maxDistance;
        if (c.portal) t.b.portals = {t.portal};
        t.Build();
        EXPECT_EQ(t.Hidden(t.membersB), c.hidden) << c.maxDistance << " " << c.portal;
        EXPECT_FALSE(t.Hidden(t.membersA)) << c.maxDistance;
    }
}

TEST(RoomVisibility, APortalKeepsItsRoomShownWhileActiveInViewAndListedByTheCurrentRoom)
{
    struct Case
    {
        const char* what;
        bool listedAsExtra, inactive;
        V sight;
        bool hidden;
    };
    const Case cases[] = {
        {"listed, active, in view", false, false, {0, -1, 0}, false},
        {"listed among the extra portals", true, false, {0, -1, 0}, false},
        {"inactive", false, true, {0, -1, 0}, true},
        {"behind the camera", false, false, {0, 1, 0}, true},
    };
    for (const Case& c : cases)
    {
        TwoRooms t;
        t.b.portals = {t.portal};
        (c.listedAsExtra ? t.a.extraPortals : t.a.portals) = {t.portal};
        t.Build();
        if (c.inactive) AI_EvalFunc_OBJSetInactive_C(t.Mark(t.portal), 1);
        const V up{0, 0, 1};
        AI_EvalFunc_OBJSetSightUp_C(t.w.Camera(), &c.sight, &up);
        t.w.Frame();
        EXPECT_EQ(t.Hidden(t.membersB), c.hidden) << c.what;
    }
}

TEST(RoomVisibility, TheExtraPortalsEndBeforeTheHiddenRoomsList)
{
    // Room A's extra portals fill their twenty slots; the object right after
    // them in A's variables (its first hidden room) is room B's only portal.
    // Read as a portal of A it would keep B shown.
    TwoRooms t;
    for (int k = 0; k < lvl::kRoomPortals; ++k) t.a.extraPortals.push_back(t.w.AddMark({50, float(k), 0}));
    t.a.hideRooms = {t.portal};
    t.b.portals = {t.portal};
    t.Build();
    EXPECT_TRUE(t.Hidden(t.membersB));
}

TEST(RoomVisibility, PortalCullingShowsOnlyWhatIsSeenThroughTheCurrentRoomsPortals)
{
    TwoRooms t;
    t.a.portals = {t.portal};
    t.b.portals = {t.portal};
    t.b.portalCull = 1;
    t.Build();
    EXPECT_FALSE(Has(t.Mark(t.membersB[0]), kHidden)) << "straight behind the portal";
    EXPECT_TRUE(Has(t.Mark(t.membersB[1]), kHidden)) << "far off to the side of it";
    EXPECT_FALSE(t.Hidden(t.membersA)) << "the current room is not culled";
}

TEST(RoomVisibility, TheExitDestroysTheListAndShowsItsObjectsAgain)
{
    // Room B stands about the hero (animated, so the AI pass files him under
    // the room holding him); the camera stands in room A, 30 m away, beyond
    // B's distance.
    TwoRooms t;
    t.a.at = {0, -30, 0};
    t.b.at = enemy::PosOf(t.w.Hero());
    t.b.maxDistance = 20.0f;
    t.Build({0, -30, 0});
    ASSERT_EQ(t.w.Hero()->pst_Extended->w_AIList, 1) << "the hero is in room B's list";
    ASSERT_TRUE(Has(t.w.Hero(), kHidden)) << "hidden with room B's list";
    EXPECT_TRUE(t.Hidden(t.membersB));
    t.w.Exit(1);
    EXPECT_FALSE(Has(t.w.Hero(), kHidden));
    EXPECT_EQ(t.w.Hero()->pst_Extended->w_AIList, -1);
}

// ---------------------------------------------------------------- side activator

/// An activator whose group holds two marks, gates about the hero and, when
/// asked, zones of collision boxes around him.
struct Sides : Scene
{
    std::vector<uint32_t> members;
    uint32_t gate = 0, activate = 0, deactivate = 0;
    size_t self = 0;
    V hero{0, 0, 0};

    /// The zones: 0 none, 1 around the hero, 2 far away. The gate stands in
    /// slot gateSlot of the gates.
    Sides(int activateZone, int deactivateZone, int32_t startActive, int32_t gateCount = 1, uint32_t gateSlot = 0)
    {
        gate = w.AddMark({60, 0, 0});
        activate = Zone(activateZone);
        deactivate = Zone(deactivateZone);
        std::map<uint32_t, uint32_t> words{
            {offsetof(SideActivatorVars, i_GateCount), uint32_t(gateCount)},
            {uint32_t(offsetof(SideActivatorVars, o_Gate)) + 4 * gateSlot, gate},
            {offsetof(SideActivatorVars, b_StartActive), uint32_t(startActive)}};
        if (activate) words[offsetof(SideActivatorVars, o_ActivateZone)] = activate;
        if (deactivate) words[offsetof(SideActivatorVars, o_DeactivateZone)] = deactivate;
        ModelKeys keys;
        keys.main = lvl::kSideInitKey;
        keys.others = {lvl::kSideWatchKey};
        const uint32_t record = GroupFiles({{70, 0, 0}, {70, 3, 0}}, members);
        self = w.AddModelAt(0x3d7e0580u, LevelLayout::SideActivator, kSideModel, keys, words, {80, 0, 0});
        w.c.e.world.wordObjects.back().groupKey = record;
        Load();
        hero = enemy::PosOf(w.Hero());
        w.Run(0.2f);
    }
    /// The gate moves onto the hero for a frame.
    void EnterGate()
    {
        MoveTo(Mark(gate), hero);
        w.Frame();
    }
    uint32_t Zone(int where)
    {
        if (!where) return 0;
        const uint32_t key = w.AddMark(where == 1 ? V{0, 0, 0} : V{-60, 0, 0});
        w.c.e.world.wordObjects.back().box = {-3, -3, -3, 3, 3, 3};
        return key;
    }
    /// Every member inactive (false: none is).
    bool Inactive() const
    {
        int n = 0;
        for (uint32_t m : members) n += Has(Mark(m), kInactive);
        EXPECT_TRUE(n == 0 || n == int(members.size())) << "a group is active or inactive whole";
        return n > 0;
    }
    int32_t Word(size_t offset) const { return int32_t(w.Word(self, uint32_t(offset))); }
};

TEST(SideActivator, TheStartZoneOrTheStartFlagDecidesTheFirstActivity)
{
    struct Case
    {
        int activate, deactivate;
        int32_t startActive;
        bool inactive;
    };
    const Case cases[] = {{1, 1, 0, false}, {2, 1, 1, true}, {2, 2, 1, false}, {0, 0, 0, true}, {0, 2, 1, false}};
    for (const Case& c : cases)
    {
        Sides s(c.activate, c.deactivate, c.startActive);
        EXPECT_EQ(s.Inactive(), c.inactive) << c.activate << c.deactivate << c.startActive;
        EXPECT_NE(s.w.Model(s.self)->pst_Extended->uw_RecordFlags & 0x800u, 0u);
    }
}

TEST(SideActivator, LeavingAGateSetsTheActivityByTheSideOfItsSight)
{
    // The gate looks along -y; the hero leaves it ahead, behind or exactly sideways.
    struct Case
    {
        const char* what;
        V away;
        int32_t startActive;
        bool inactive;
    };
    const Case cases[] = {
        {"ahead", {0, -4, 0}, 0, false},
        {"behind", {0, 4, 0}, 1, true},
        {"exactly sideways", {4, 0, 0}, 0, false},
    };
    for (const Case& c : cases)
    {
        Sides s(0, 0, c.startActive);
        ASSERT_EQ(s.Inactive(), !c.startActive) << c.what;
        s.EnterGate();
        EXPECT_EQ(s.Word(offsetof(SideActivatorVars, b_InGate)), 1) << c.what;
        EXPECT_EQ(AI2C_RefToObject(uint32_t(s.Word(offsetof(SideActivatorVars, o_LastGate)))), s.Mark(s.gate));
        EXPECT_EQ(s.Inactive(), !c.startActive) << c.what << ": nothing changes while he is in the gate";
        // The gate moves off the other way: the hero stands at away from it.
        const V h = enemy::PosOf(s.w.Hero());
        MoveTo(s.Mark(s.gate), {h.x - c.away.x, h.y - c.away.y, h.z - c.away.z});
        s.w.Frame();
        EXPECT_EQ(s.Word(offsetof(SideActivatorVars, b_InGate)), 0) << c.what;
        EXPECT_EQ(s.Inactive(), c.inactive) << c.what;
    }
}

TEST(SideActivator, TheGateCountIsBoundedByTheTwentyGates)
{
    // A count of 23 would take the word after the gates' array that holds
    // the activate zone (around the hero) for gate 22.
    enemytest::LogCapture log;
    Sides s(1, 0, 1, 23);
    EXPECT_EQ(s.Word(offsetof(SideActivatorVars, b_InGate)), 0);
    EXPECT_GE(log.Count("Group_SideActivator: i_GateCount above the 20 gates"), 1u) << log.Text();
    // The twentieth gate is still watched.
    Sides last(0, 0, 1, 23, 19);
    last.EnterGate();
    EXPECT_EQ(last.Word(offsetof(SideActivatorVars, b_InGate)), 1);
}

// ---------------------------------------------------------------- bone distance levels

/// A Bone_DistanceLOD object 10 m from the camera of view 0, with a skeleton
/// of three bones that another script hid (mode -3, status flag 0x200000):
/// any mode of 0 or more shows a bone again, mode -1 leaves it as it is.
struct Lod : Scene
{
    static constexpr uint32_t kSkeletonKey = 0x3d7e0600u, kBoneKeys = 0x3d7e0610u;
    size_t self = 0;

    Lod(const std::vector<float>& distances, int32_t boneCount)
    {
        std::vector<uint32_t> bones;
        for (uint32_t b = 0; b < 3; ++b)
        {
            bones.push_back(kBoneKeys + b);
            w.c.e.world.extraFiles.push_back({bones.back(), contentkit::WriteGao(contentkit::PlacedGao(0), false)});
        }
        w.c.e.world.extraFiles.push_back({kSkeletonKey, contentkit::ActionWriter::Group(bones)});
        std::map<uint32_t, uint32_t> words{{offsetof(lvl::BoneDistanceLODVars, i_BoneCount), uint32_t(boneCount)}};
        for (size_t k = 0; k < distances.size(); ++k)
            words[uint32_t(offsetof(lvl::BoneDistanceLODVars, af_LodDistance) + 4 * k)] = Bits(distances[k]);
        ModelKeys keys;
        keys.main = lvl::kLodUpdateKey;
        self = w.AddModelAt(0x3d7e0620u, LevelLayout::BoneDistanceLOD, 0x3d7e0621u, keys, words, {0, -10, 0});
        w.c.e.world.wordObjects.back().skeletonKey = kSkeletonKey;
        Load({0, 0, 0});
        // The engine's animation step attaches the skeleton before the AI pass.
        w.c.e.world.Animate();
        for (int32_t n = 0; n < 3; ++n) AI_EvalFunc_ANISetBoneMode_C(w.Model(self), n, -3);
        EXPECT_FALSE(Shown(0) || Shown(1) || Shown(2));
        w.Frame();
    }
    /// Bone n was shown by a mode of 0 or more.
    bool Shown(int32_t n) const
    {
        OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIGetBoneObject_C(w.Model(self), n);
        EXPECT_NE(bone, nullptr) << n;
        return bone && !(bone->ul_ControlFlags & OBJ_C_ControlFlag_NoDisplay);
    }
};

TEST(BoneDistanceLOD, TheBonesTakeTheLevelOfTheThresholdsNotAboveTheDistance)
{
    // The distance is 10: the level is the count of thresholds up to 10
    // before the first 0, and the mode one less (-1 leaves a bone as it is).
    struct Case
    {
        std::vector<float> distances;
        int32_t boneCount;
        bool shown[3];
    };
    const Case cases[] = {
        {{5, 20}, 2, {true, true, false}},     // level 1: mode 0 on bones 0 and 1
        {{5, 8}, 3, {true, true, true}},       // level 2: mode 1
        {{0, 5}, 3, {false, false, false}},    // starting with 0: mode -1
        {{20, 30}, 3, {false, false, false}},  // level 0: mode -1
        {{12, 5}, 1, {true, false, false}},    // counted, not cut at the first above
        {{11, 0, 5}, 3, {false, false, false}},  // the 0 ends the list
        {{10}, 3, {true, true, true}},         // a threshold equal to the distance counts
    };
    for (const Case& c : cases)
    {
        Lod l(c.distances, c.boneCount);
        for (int32_t n = 0; n < 3; ++n)
            EXPECT_EQ(l.Shown(n), c.shown[n]) << "bone " << n << " of " << c.boneCount << ", first " << c.distances[0];
    }
}

TEST(BoneDistanceLOD, ABoneCountBeyondTheBoneNumbersIsCutThere)
{
    // Every number up to 2^31 would be tried each frame.
    enemytest::LogCapture log;
    Lod l({5}, 0x7fffffff);
    for (int32_t n = 0; n < 3; ++n) EXPECT_TRUE(l.Shown(n)) << n;
    EXPECT_EQ(log.Count("Bone_DistanceLOD: i_BoneCount above the 255 bone numbers"), 1u) << log.Text();
}
}  // namespace level_rooms_test
