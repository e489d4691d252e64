// The hero works interactive objects in a kit room: the use button holds a
// rotating lever (a kit lever of the lever's own model) that the stick
// turns while input 5 stays held, and approaches the object ahead that it
// then pushes: a kit box of the movable box's model, a kit pull handle, or
// a plain object of words (reservoir kinds).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFobjposition.h"
#include "contentkit/EnemyWriter.h"
#include "contentkit/TrapWriter.h"
#include "scripts/encounters/objects/BoxVars.h"
#include "scripts/encounters/objects/PullHandleVars.h"
#include "scripts/encounters/objects/MechanismProcs.h"
#include "scripts/encounters/objects/RotatingLeverVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/objects/IOManagerProcs.h"
#include "scripts/support/EncounterWorld.h"
#include "scripts/support/ObjectsWorld.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroLever.h"
#include "scripts/support/HeroWorld.h"
#include "scripts/support/PulseManager.h"
#include "hero_fight_arena.h"
#include "hero_tone_bank.h"

using namespace hero;
using fighttest::SightCamera;
using herotest::HeroWorld;
namespace lever = encounters::lever;

namespace
{
using herotest::kNoKey;
constexpr uint32_t kObjectManager = 0xb60024a9u, kLeverKey = 0x0d00a001u,
                   kBoxKey = 0x0d00a002u;
constexpr uint32_t kBoxHeldTrack = 0xb600246cu;
constexpr MATH_tdst_Vector kLeverAt{-1.2f, -0.6f, 0}, kBoxAt{0, -1.0f, 0};
using herotest::kFrame;

/// What stands 1 m ahead of the hero: an object of the model key, of the
/// content's variables and functions, or plain words without content.
struct AheadObject
{
    uint32_t modelKey = 0x0d00f103u;
    std::optional<contentkit::EnemyModel> content{};
    /// The length of the edge facing the hero (centred on his sight).
    float edgeLength = 1.0f;
};

/// A movable box (its grab lengths 1 and 2).
AheadObject BoxAhead()
{
    return {contentkit::kBoxModelKey, contentkit::BoxModel()};
}

/// A pull handle that allows only the actions given (none: any).
AheadObject HandleAhead(std::vector<int32_t> allowed = {})
{
    contentkit::EnemyModel m = contentkit::PullHandleModel();
    m.Set(encounters::handle::mb_RestrictActions, allowed.empty() ? 0 : 1);
    for (size_t i = 0; i < allowed.size(); ++i) m.Set(encounters::handle::mai_AllowedActions, int32_t(i), allowed[i]);
    return {contentkit::kPullHandleModelKey, m};
}

/// The hero on a floor at the origin facing (0, -1, 0), the object manager,
/// a rotating lever whose bar crosses his sight 0.6 m ahead (notched as
/// given, no limits) and a box 1 m ahead with an edge 1 m long facing him,
/// after its first frame. walls: boxes besides the floor.
struct Room
{
    std::unique_ptr<HeroWorld> w = std::make_unique<HeroWorld>();
    OBJ_tdst_GameObject *lever = nullptr, *box = nullptr;

    /// gameFlags: not 0, a game-state object whose flags word (bit 0 the
    /// power, bit 1 the sword) the hero's initialisation reads.
    /// boxWords: words of the object ahead by byte offset (its sounds, its
    /// count at byte 288, a reservoir's kind).
    explicit Room(uint32_t notched = 1, std::vector<HeroWorld::RoomBox> walls = {}, uint32_t gameFlags = 0,
                  std::map<uint32_t, uint32_t> boxWords = {}, AheadObject ahead = {})
    {
        if (gameFlags) w->wordObjects.push_back({kGameStateKey, 0x0d00f104u, {{172, gameFlags}}});
        w->model.initWords[mb_Active.offset] = 1;
        w->model.initWords[mb_InputEnabled.offset] = 1;
        w->model.initWords[mk_FactoryKey.offset] = kNoKey;
        for (uint32_t key : {kLeverHoldTrack, kLeverTurnTrack, kPushObjectTrack, kGrabObjectTrack, 0xbb000014u})
            w->model.functionKeys.push_back(key);
        for (uint16_t a : {277, 278, 279, 281, 282}) w->model.actions.push_back({a});
        w->room = {HeroWorld::Floor()};
        for (const auto& b : walls) w->room.push_back(b);
        objectstest::AddManagers(*w);
        contentkit::EnemyModel content = contentkit::RotatingLeverModel();
        content.Set(lever::mb_Notched, int32_t(notched));
        content.Set(lever::mf_MaxAngle, 0.0f);
        content.Set(lever::mb_DeltaMode, 1);
        HeroWorld::WordObject l{kLeverKey, contentkit::kRotatingLeverModelKey, {}};
        l.vars = contentkit::EnemyVariables(content);
        l.functionKeys = content.functionKeys;
        l.identity = OBJ_C_IdentityFlag_Msg;
        // Its pivot 1.2 m to his left and 0.6 m ahead, its sight (+x) across
        // his: its bar, a grip line event 1 m up, passes 0.6 m in front of
        // him, and he pushes it sideways standing where he is.
        l.position = kLeverAt;
        l.turn = 90.0f;
        l.box = {-0.05f, -0.05f, 0.0f, 0.05f, 0.05f, 1.2f};
        l.lineEvents = {herotest::Segment({0, 0, 1}, {0, -1.5f, 1}, 0x80, {1, 0, 0})};
        l.volume = {-1.6f, -1.6f, 0.0f, 1.6f, 1.6f, 1.2f};
        w->wordObjects.push_back(l);
        HeroWorld::WordObject b{kBoxKey, ahead.modelKey, {}};
        if (ahead.content)
        {
            for (const auto& [at, word] : boxWords) ahead.content->initWords[at] = word;
            b.vars = contentkit::EnemyVariables(*ahead.content);
            b.functionKeys = ahead.content->functionKeys;
            b.identity = OBJ_C_IdentityFlag_Msg;
        }
        else
        {
            b.words = std::move(boxWords);
            b.wordCount = 80;  // up to the count word the hero reads at byte 288
        }
        b.position = kBoxAt;
        // An edge 1 m long facing him along its top, 1 m up: his place 0.1 m
        // behind the origin facing it (the grab point 0.6 m off its middle).
        b.box = {-0.3f, -0.3f, 0.0f, 0.3f, 0.3f, 0.6f};
        const float half = ahead.edgeLength / 2.0f, side = std::max(half, 0.5f);
        b.lineEvents = {herotest::Segment({-half, 0.5f, 1}, {half, 0.5f, 1}, 0x100100, {0, 1, 0})};
        b.volume = {-side, -0.5f, 0.0f, side, 0.6f, 1.1f};
        w->wordObjects.push_back(b);
        w->wordObjects.push_back(leveltest::PulseManager(false));
        w->Load();
        leveltest::Start(w->Other(leveltest::kManagerKey));
        lever = w->Other(kLeverKey);
        box = w->Other(kBoxKey);
        // Placed objects start as a loaded world starts them.
        for (OBJ_tdst_GameObject* o : {lever, box})
        {
            AI_TriggerEvent(o, 5);
            AI_TriggerEvent(o, 4);
        }
        w->Frame(kFrame);
    }
    Vars V() const { return w->Vars(); }
    lever::Vars L() const { return lever::Vars(AI_InstanceOfObject(lever)); }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            w->Frame(kFrame);
            w->Collide();
        }
    }
    int32_t Action() const { return AI_EvalFunc_ACTGetAction_C(w->hero); }
    bool TrackIs(uint32_t key) const
    {
        AI2C_ScopedTarget scope(w->hero);
        return AI_EvalFunc_AITrackIs_C(2, FunctionOfKey(key)) != 0;
    }
    /// The manager lists the object under the type; the other graspable
    /// object moves far away, so that the hero's search finds this one.
    void Offer(OBJ_tdst_GameObject* object, int32_t type)
    {
        IO_Manager_fnv_AddObject(w->Other(kObjectManager), type, object);
        OBJ_tdst_GameObject* other = object == lever ? box : lever;
        const MATH_tdst_Vector away{0, 40, 0};
        AI_EvalFunc_OBJSetPos_C(other, &away);
        w->Collide();
    }
    /// The object of the type taken as a box is, facing it from 0.1 m
    /// behind the origin, and pushed at rest once the approach is over.
    void HoldBox(int32_t type)
    {
        Offer(box, type);
        Use();
        Frames(20);
    }
    /// The use button pressed (and kept held, as the lever wants it).
    void Use()
    {
        w->pad.Button(5, true);
        Frames(1);
    }
};

/// The lever held: it lies 1.5 m ahead.
void HoldLever(Room& r)
{
    r.Offer(r.lever, 2);
    r.Use();
}

TEST(HeroLever, TheUseButtonHoldsTheLeverAndLettingGoOfInput5ReleasesIt)
{
    Room r;
    HoldLever(r);
    Vars v = r.V();
    EXPECT_EQ(v.Get(mi_BhvState), 25);
    EXPECT_EQ(v.Get(mi_BhvSubState), 2503);
    EXPECT_EQ(v.Object(gao_InteractObject), r.lever);
    EXPECT_TRUE(r.TrackIs(kLeverHoldTrack));
    EXPECT_EQ(r.L().Get(lever::mi_Flags) & lever::kGrabbed, lever::kGrabbed) << "the lever took the grip";
    EXPECT_FLOAT_EQ(v.Get(f_LeverDistance), 1.2f) << "a lever of type 0";
    r.Frames(2);
    EXPECT_EQ(r.Action(), 277) << "the stick at rest: standing at the bar";
    r.w->pad.Button(5, false);
    r.Frames(1);
    EXPECT_EQ(r.L().Get(lever::mi_Flags) & (lever::kGrabbed | lever::kTurning), 0) << "let go";
    EXPECT_EQ(v.Object(gao_InteractObject), nullptr);
    EXPECT_NE(v.Get(mi_BhvState), 25);
}

TEST(HeroLever, TheStickTurnsTheNotchedLeverUntilItStopsAtTheNextNotch)
{
    Room r;
    SightCamera camera;
    HoldLever(r);
    r.w->pad.Stick(0, 1);
    r.Frames(2);
    Vars v = r.V();
    EXPECT_EQ(r.Action(), 278);
    EXPECT_EQ(v.Get(i_LeverDir), 4);
    EXPECT_TRUE(r.TrackIs(kLeverTurnTrack));
    const float first = r.L().Get(lever::mf_Angle);
    EXPECT_NEAR(std::fabs(first), 2 * kFrame * 0.5f, 1e-4f) << "half a radian a second on a notched lever";
    // The turn goes on without the stick until the lever stops at its notch.
    r.w->pad.Stick(0, 0);
    r.Frames(3);
    EXPECT_NEAR(std::fabs(r.L().Get(lever::mf_Angle)), 5 * kFrame * 0.5f, 1e-4f);
    EXPECT_TRUE(r.TrackIs(kLeverTurnTrack));
    r.Frames(200);
    EXPECT_NEAR(r.L().Get(lever::mf_Angle), first > 0 ? 1.570796f : -1.570796f, 1e-5f) << "a quarter turn";
    EXPECT_EQ(r.L().Get(lever::mi_Flags) & lever::kAtNotch, lever::kAtNotch);
    EXPECT_EQ(v.Get(i_LeverDir), -1);
    EXPECT_TRUE(r.TrackIs(kLeverHoldTrack));
}

TEST(HeroLever, ALockedLeverKeepsTheHeroStandingAndAFreeOneTurnsWithTheStickOnly)
{
    // Locked: 277, no turn. Not notched: each frame of stick turns it by the
    // step, the hold keeps its track and the lever stops with the stick.
    for (uint32_t locked : {1u, 0u})
    {
        Room r(0);
        SightCamera camera;
        if (locked) IO_RotatingLever_fnv_SetLocked(r.lever, 1);
        HoldLever(r);
        r.w->pad.Stick(0, -1);
        r.Frames(3);
        EXPECT_EQ(r.Action(), locked ? 277 : 279) << locked;
        EXPECT_TRUE(r.V().Get(i_LeverDir) != 4 && r.V().Get(i_LeverDir) != 5) << locked;
        EXPECT_TRUE(r.TrackIs(kLeverHoldTrack)) << locked;
        EXPECT_NEAR(std::fabs(r.L().Get(lever::mf_Angle)), locked ? 0.0f : 3 * kFrame * 0.75f, 1e-4f) << locked;
        if (locked) continue;
        const float angle = r.L().Get(lever::mf_Angle);
        r.w->pad.Stick(0, 0);
        r.Frames(2);
        EXPECT_EQ(r.L().Get(lever::mf_Angle), angle) << "the stick at rest";
        EXPECT_EQ(r.L().Get(lever::mi_Flags) & lever::kTurning, 0) << "the turn ended";
    }
}

TEST(HeroLever, NoRoomAtTheLeverOrALeverAlreadyHeldHoldsNothing)
{
    // A post between the hero's place and the bar, beside him (in the way of
    // the room test's rays, clear of his body); then a lever that somebody
    // else holds.
    for (bool wall : {true, false})
    {
        std::vector<HeroWorld::RoomBox> walls;
        if (wall) walls.push_back({{0.4f, -0.55f, 0}, {-0.05f, -0.05f, 0, 0.05f, 0.05f, 2}});
        Room r(1, walls);
        int32_t taken = 0;
        if (!wall) IO_RotatingLever_fnb_Grab(r.lever, &taken);
        r.Offer(r.lever, 2);
        r.Use();
        EXPECT_NE(r.V().Get(mi_BhvState), 25) << wall;
        EXPECT_EQ(r.V().Object(gao_InteractObject), nullptr) << wall;
        EXPECT_FALSE(r.TrackIs(kLeverHoldTrack)) << wall;
    }
}

TEST(HeroPushPull, TheBoxIsApproachedThenPushedWhereItMovesAndLetGoWithInput5)
{
    Room r(1, {}, 0, {{288, 2}}, BoxAhead());
    SightCamera camera;
    r.Offer(r.box, 1);
    r.Use();
    // His use button's search in front of him found the box's edge (1 m,
    // the box's first grab length).
    EXPECT_FLOAT_EQ(IO_Manager_fnf_GetGrabLength(r.w->Other(kObjectManager)), 1.0f);
    Vars v = r.V();
    ASSERT_EQ(v.Get(mi_BhvState), 25);
    EXPECT_EQ(v.Get(mi_BhvSubState), 2501);
    EXPECT_EQ(v.Get(i_PushPullParam), 1) << "the grab length matched to the edge";
    EXPECT_EQ(v.Get(i_PushPullCount), 2);
    EXPECT_EQ(v.Object(mo_HeldObject), r.box);
    // The orient step (0.25 s) walks the hero to its place, then the push.
    r.Frames(20);
    ASSERT_TRUE(r.TrackIs(kPushObjectTrack));
    EXPECT_EQ(r.Action(), 277) << "the stick at rest";
    EXPECT_EQ(v.Get(mi_PushDir), 6);
    EXPECT_EQ(encountertest::EncounterWorld::SlotKey(r.box, 2), kBoxHeldTrack) << "the box held";
    // Stick forward: the box's faces are free, it is pushed.
    r.w->pad.Stick(0, 1);
    r.Frames(2);
    EXPECT_EQ(v.Get(mi_PushDir), 4);
    EXPECT_EQ(r.Action(), 278);
    // Input 5 let go: the box comes to rest and the hero walks again.
    r.w->pad.Button(5, false);
    r.Frames(1);
    EXPECT_EQ(v.Object(mo_HeldObject), nullptr);
    EXPECT_EQ(v.Get(i_LeverDir), -1);
    EXPECT_NE(v.Get(mi_BhvState), 25);
    EXPECT_EQ(encountertest::EncounterWorld::SlotKey(r.box, 2), 0u) << "the box let go rests";
}

TEST(HeroPushPull, HisOwnSearchMatchesTheEdgeHeTakesToOneOfTheBoxsGrabLengths)
{
    // The box's grab lengths are 1 and 2: each edge is matched to its own,
    // another length is refused with the box's report.
    const struct
    {
        float edge;
        int32_t param;
        bool reported;
    } cases[] = {{1.0f, 1, false}, {2.0f, 2, false}, {1.5f, 0, true}};
    for (const auto& c : cases)
    {
        AheadObject ahead = BoxAhead();
        ahead.edgeLength = c.edge;
        Room r(1, {}, 0, {}, ahead);
        SightCamera camera;
        enemytest::LogCapture log;
        r.Offer(r.box, 1);
        r.Use();
        Vars v = r.V();
        EXPECT_EQ(v.Object(mo_HeldObject), r.box) << c.edge;
        EXPECT_FLOAT_EQ(IO_Manager_fnf_GetGrabLength(r.w->Other(kObjectManager)), c.edge) << c.edge;
        EXPECT_EQ(v.Get(i_PushPullParam), c.param) << c.edge;
        EXPECT_EQ(log.Count("Bad event object length") > 0, c.reported) << c.edge;
    }
}

TEST(HeroPushPull, TheRumbleFadesWhileMovingAndIsFullAgainAfterHalfASecondStill)
{
    Room r(1, {}, 0, {}, BoxAhead());
    SightCamera camera;
    r.HoldBox(1);
    Vars v = r.V();
    // Moving for a second fades the rumble by 0.05.
    r.w->pad.Stick(0, 1);
    OBJ_tdst_GameObject* manager = r.w->Other(leveltest::kManagerKey);
    Pulse_Manager_fnv_Clear(manager);
    r.Frames(1);
    ASSERT_EQ(v.Get(mi_PushDir), 4);
    const float start = v.Get(mf_RumbleLevel);
    const std::vector<leveltest::Queued> q = leveltest::Queue(manager);
    ASSERT_EQ(q.size(), 1u) << "the frame's pulse";
    EXPECT_NEAR(q[0].strength, 85.0 * (start + 0.05f * kFrame), 1e-3);
    EXPECT_EQ(q[0].overlap, q[0].strength);
    EXPECT_FLOAT_EQ(q[0].time, 0.1f - kFrame);
    r.Frames(60);
    EXPECT_NEAR(v.Get(mf_RumbleLevel), start - 0.05f, 1e-3f);
    const float faded = v.Get(mf_RumbleLevel);
    // Still under half a second: it goes on fading; still longer: full again.
    for (int still : {20, 40})
    {
        r.w->pad.Stick(0, 0);
        r.Frames(still);
        EXPECT_EQ(v.Get(mi_PushDir), 6) << still;
        r.w->pad.Stick(0, 1);
        r.Frames(1);
        ASSERT_EQ(v.Get(mi_PushDir), 4) << still;
        // The smoothed stick takes a few frames to come to rest: the object
        // moves on meanwhile, fading the rumble a little more.
        if (still == 20)
        {
            EXPECT_LT(v.Get(mf_RumbleLevel), faded);
            EXPECT_GT(v.Get(mf_RumbleLevel), faded - 0.01f);
        }
        else EXPECT_NEAR(v.Get(mf_RumbleLevel), 1.0f - 0.05f * kFrame, 1e-4f);
        r.Frames(10);
    }
}

/// The push sounds played by the game's sound on a loopback output.
class HeroPushSounds : public herotest::ToneRoad
{
};

TEST_F(HeroPushSounds, APushedBoxPlaysItsDragStartOnceAndItsLoopUntilTheStickRestsOrTheBoxIsLetGo)
{
    constexpr uint32_t kDragStart = 0xf00f0021u, kDragLoop = 0xf00f0022u;
    StartTones({kDragStart, kDragLoop});
    for (const bool letGo : {false, true})
    {
        Room r(1, {}, 0, {{220, kDragStart}, {356, kDragLoop}}, BoxAhead());
        SightCamera camera;
        r.HoldBox(1);
        Vars v = r.V();
        const herotest::Started pushed;
        r.w->pad.Stick(0, 1);
        r.Frames(1);
        ASSERT_EQ(v.Get(mi_PushDir), 4) << letGo;
        EXPECT_EQ(pushed.Count(), 2u) << letGo << ": the start and the loop";
        EXPECT_EQ(pushed.LastEffect(), kDragLoop) << letGo;
        const int32_t loop = v.Get(mi_PushSoundHandle);
        EXPECT_TRUE(SND_IsPlaying(loop)) << letGo;
        // Pushing sideways changes the direction while the loop plays: no
        // new sound.
        r.w->pad.Stick(1, 0);
        r.Frames(10);
        ASSERT_TRUE(v.Get(mi_PushDir) == 2 || v.Get(mi_PushDir) == 3) << letGo;
        EXPECT_EQ(pushed.Count(), 2u) << letGo;
        if (letGo) r.w->pad.Button(5, false);
        else r.w->pad.Stick(0, 0);
        r.Frames(10);
        EXPECT_EQ(v.Object(mo_HeldObject) == nullptr, letGo) << letGo;
        EXPECT_FALSE(SND_IsPlaying(loop)) << letGo << ": the loop stopped";
    }
}

TEST_F(HeroPushSounds, AnObjectThatIsNoBoxPushesSilently)
{
    constexpr uint32_t kDragStart = 0xf00f0021u, kDragLoop = 0xf00f0022u;
    StartTones({kDragStart, kDragLoop});
    // A pull handle whose word at a box's drag-start sound holds a sound: the
    // hero does not read it from an object that is no box.
    Room r(1, {}, 0, {{220, kDragStart}}, HandleAhead());
    SightCamera camera;
    r.HoldBox(9);
    ASSERT_EQ(r.V().Object(mo_HeldObject), r.box);
    const herotest::Started pushed;
    r.w->pad.Stick(0, 1);
    r.Frames(5);
    ASSERT_EQ(r.V().Get(mi_PushDir), 4) << "pushed";
    EXPECT_EQ(pushed.Count(), 0u);
}

TEST(HeroPushPull, AKind9ObjectMovesOnlyTheWaysItsFilterAllowsAndAnyContactLetsItGo)
{
    struct Case
    {
        const char* name;
        float stickY;
        std::vector<int32_t> allowed;  ///< the handle's allowed actions
        int32_t dir, action;
    };
    const Case cases[] = {
        {"forward, allowed", 1.0f, {4}, 4, 278},
        {"forward, refused", 1.0f, {5}, 6, 277},
        {"back, allowed", -1.0f, {5}, 5, 279},
        {"back, refused", -1.0f, {4}, 6, 277},
        {"back, among others", -1.0f, {2, 3, 5}, 5, 279},
        {"forward, not restricted", 1.0f, {}, 4, 278},
    };
    for (const Case& c : cases)
    {
        Room r(1, {}, 0, {}, HandleAhead(c.allowed));
        SightCamera camera;
        r.HoldBox(9);
        ASSERT_TRUE(r.TrackIs(kPushObjectTrack)) << c.name;
        r.w->pad.Stick(0, c.stickY);
        r.Frames(3);
        Vars v = r.V();
        EXPECT_EQ(v.Get(mi_PushDir), c.dir) << c.name;
        EXPECT_EQ(r.Action(), c.action) << c.name;
    }
    // Touching anything lets a kind-9 object go.
    Room r(1, {{{0, 0.45f, 0}, {-1, -0.1f, 0, 1, 0.1f, 2}}}, 0, {}, HandleAhead());
    SightCamera camera;
    r.HoldBox(9);
    EXPECT_EQ(r.V().Object(mo_HeldObject), nullptr);
    EXPECT_NE(r.V().Get(mi_BhvState), 25);
}

TEST(HeroPushPull, AnUnknownTypeIsReportedAndHoldsNothing)
{
    Room r;
    r.Offer(r.box, 14);
    r.Use();
    EXPECT_NE(r.V().Get(mi_BhvState), 25);
    EXPECT_EQ(r.V().Object(mo_HeldObject), nullptr);
    EXPECT_FALSE(r.TrackIs(kPushObjectTrack));
}
}  // namespace

namespace
{
TEST(HeroLever, ThePowerButtonUsesAnObjectOfKind2WithTheActionOfTheUseLevel)
{
    const struct
    {
        float kind;
        uint32_t level;
        int32_t action;
    } cases[] = {{2.0f, 0, 382}, {2.0f, 7, 383}, {1.0f, 0, 0}};
    for (const auto& c : cases)
    {
        // The box 1 m ahead is a power reservoir (type 12) of the kind.
        Room r(1, {}, 3, {{0x030, uint32_t(c.kind)}});
        r.V().Set(i_UseLevel, int32_t(c.level));
        ASSERT_EQ(r.V().Get(mb_PowerAbility), 1);
        IO_Manager_fnv_AddObject(r.w->Other(kObjectManager), 12, r.box);
        r.w->pad.Button(3, true);
        r.Frames(1);
        Vars v = r.V();
        EXPECT_EQ(v.Object(gao_InteractObject), c.action ? r.box : nullptr) << c.kind << " " << c.level;
        EXPECT_EQ(r.TrackIs(0xbb000014u), c.action != 0) << "the approach";
        EXPECT_EQ(objectstest::VcrOf(*r.w).Get(encounters::vcr::mf_AvailableTime) > 1.0f, c.action != 0)
            << "the use opens a rewind window of 4 s";
        if (!c.action) continue;
        EXPECT_EQ(v.Get(mai_TransStartAction[0]), c.action) << c.level;
    }
}

TEST(HeroLever, AKind1ObjectAheadIsReportedOnlyForThatKind)
{
    for (float kind : {1.0f, 2.0f})
    {
        Room r(1, {}, 0, {{0x030, uint32_t(kind)}});
        IO_Manager_fnv_AddObject(r.w->Other(kObjectManager), 12, r.box);
        int32_t out = -1;
        Kaelor_fnb_IsKind1ObjectAhead(r.w->hero, &out);
        EXPECT_EQ(out, kind == 1.0f ? 1 : 0) << kind;
    }
    Room r;
    int32_t out = -1;
    Kaelor_fnb_IsKind1ObjectAhead(r.w->hero, &out);
    EXPECT_EQ(out, 0) << "nothing ahead";
}
}  // namespace
