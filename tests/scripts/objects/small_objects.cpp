// The small interactive models on kit worlds: the proximity glow and its
// hero value, the glow fade, the message relay, the hover and pose
// followers, the chance set, the curve preview and the motion sound's
// set-up.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/AIstack.h"
#include "ai/functions/AIFmaterial.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "contentkit/SmallObjectsWriter.h"
#include "gfx/GFXobject.h"
#include "gfx/MATmaterial.h"
#include "scripts/encounters/objects/MechanismTest.h"
#include "scripts/encounters/objects/SmallObjectsProcs.h"
#include "scripts/encounters/objects/SmallObjectsVars.h"
#include "scripts/hero/HeroAliases.h"

namespace small_objects_test
{
using namespace mechanismtest;

constexpr uint32_t kGlowTrack = 0x33000ffau, kIdleTrack = 0x33000ffdu;
constexpr uint32_t kMaterialKey = 0x3d6b0a40u;

/// Layer 0 of sub-material 1 of the object's material.
MAT_tdst_Layer* GlowLayer(OBJ_tdst_GameObject* o)
{
    MAT_tdst_Layer* l = nullptr;
    if (GFX_tdst_Object* m = AI_MAT_FindBySelector(o, 1)) MAT_GetLayer(m, &l, 1, 0);
    return l;
}
bool LayerOn(OBJ_tdst_GameObject* o)
{
    const MAT_tdst_Layer* l = GlowLayer(o);
    return l && !(l->ul_Flags & 0x800u);
}
/// The level the glow writes (bits 3-7 of it are kept).
int LayerLevel(OBJ_tdst_GameObject* o)
{
    const MAT_tdst_Layer* l = GlowLayer(o);
    return l ? int(l->uw_Alpha >> 11) * 8 : -1;
}
int LayerValue(OBJ_tdst_GameObject* o)
{
    const MAT_tdst_Layer* l = GlowLayer(o);
    return l ? int(l->ul_AnimWord >> 24) : -1;
}

/// The placed object just added shows the glow material (the display's
/// start-up installs the material types the loader builds).
void ShowGlowMaterial(EncounterWorld& w)
{
    MAT_InitTypes();
    contentkit::ShowMaterial(w.e.world.plainObjects.back(), kMaterialKey);
    for (auto& f : contentkit::GlowMaterialFiles(kMaterialKey)) w.e.world.extraFiles.push_back(f);
}

/// A plain placed object (no functions) that keeps the messages it gets.
size_t AddPlain(EncounterWorld& w, V at)
{
    contentkit::EnemyModel m;
    m.layout = contentkit::EnemyLayout::Plain;
    return w.e.AddOther(m, 0x3d6b0a30u, at);
}

// ============================================================== proximity glow

/// The hero's second weapons 1 to 3 (the objects his set-up lists).
constexpr uint32_t kSecondWeapons[] = {0x3300089eu, 0x330008a0u, 0x330008a2u};

/// A glow of value 2 at (3, 0, 0); the hero has switched his second weapon
/// heroValue times (his value is its index).
struct GlowRoom
{
    explicit GlowRoom(int32_t heroValue, int32_t glowValue = 2)
    {
        for (uint32_t key : kSecondWeapons) w.e.world.markers.push_back({key});
        index = w.e.AddOther(contentkit::ProximityGlowModel(glowValue), contentkit::kProximityGlowModelKey, {3, 0, 0});
        ShowGlowMaterial(w);
        w.Load();
        glow = w.e.others.at(index);
        for (int32_t i = 0; i < heroValue; ++i) Kaelor_fnv_NextWeapon(w.Hero());
        int32_t value = -1;
        Kaelor_fni_GetMatchValue(w.Hero(), &value);
        EXPECT_EQ(value, heroValue) << "the hero's weapon index";
    }
    /// The hero at the distance from the glow, along x.
    void HeroAt(float distance) { w.PutHero({3.0f - distance, 0, 0}); }
    /// Frames until the glow track runs (at most the count); answers them.
    /// Its check runs one AI pass in eleven, on a pass counter of one byte:
    /// across the counter's wrap two checks lie up to 21 passes apart.
    static constexpr int kLongestCheckGap = 21;
    int FramesUntilGlowing(int most = kLongestCheckGap)
    {
        for (int i = 1; i <= most; ++i)
        {
            w.Frame();
            if (EncounterWorld::SlotKey(glow, 0) == kGlowTrack) return i;
        }
        return -1;
    }
    EncounterWorld w;
    size_t index = 0;
    OBJ_tdst_GameObject* glow = nullptr;
};

TEST(ProximityGlow, ItsGlowDoesNotReachAnotherMarkerLoadedWithTheSameMaterial)
{
    // Two markers of one material, the second 30 m away: only the first lights.
    EncounterWorld w;
    for (uint32_t key : kSecondWeapons) w.e.world.markers.push_back({key});
    const size_t near = w.e.AddOther(contentkit::ProximityGlowModel(1), contentkit::kProximityGlowModelKey, {3, 0, 0});
    ShowGlowMaterial(w);
    const size_t far = w.e.AddOther(contentkit::ProximityGlowModel(1), contentkit::kProximityGlowModelKey, {30, 0, 0});
    contentkit::ShowMaterial(w.e.world.plainObjects.back(), kMaterialKey);
    w.Load();
    Kaelor_fnv_NextWeapon(w.Hero());
    OBJ_tdst_GameObject* a = w.e.others.at(near);
    OBJ_tdst_GameObject* b = w.e.others.at(far);
    ASSERT_NE(GlowLayer(a), nullptr) << "the kit material reached the marker";
    EXPECT_NE(GlowLayer(a), GlowLayer(b)) << "each marker has its own copy";
    EXPECT_FALSE(LayerOn(a));
    for (int i = 0; i < GlowRoom::kLongestCheckGap; ++i) w.Frame();
    EXPECT_TRUE(LayerOn(a));
    EXPECT_FALSE(LayerOn(b));
}

TEST(ProximityGlow, ItLightsWithinElevenFramesOnlyForTheMatchingValue)
{
    const struct
    {
        int32_t heroValue;
        float distance;
        bool lights;
    } cases[] = {
        {2, 5.0f, true},    // inside 10 m, same value
        {2, 9.9f, true},    // just inside
        {1, 5.0f, false},   // another value
        {0, 1.0f, false},   // another value, close by
        {2, 10.5f, false},  // the value, out of reach
    };
    for (const auto& c : cases)
    {
        GlowRoom r(c.heroValue);
        r.HeroAt(c.distance);
        const int frames = r.FramesUntilGlowing(2 * GlowRoom::kLongestCheckGap);
        if (c.lights)
        {
            EXPECT_GE(frames, 1) << "value " << c.heroValue << " at " << c.distance;
            EXPECT_LE(frames, GlowRoom::kLongestCheckGap) << "one check in eleven passes";
            EXPECT_TRUE(LayerOn(r.glow));
        }
        else
        {
            EXPECT_EQ(frames, -1) << "value " << c.heroValue << " at " << c.distance;
            EXPECT_EQ(EncounterWorld::SlotKey(r.glow, 0), kIdleTrack);
            EXPECT_FALSE(LayerOn(r.glow));
        }
    }
}

TEST(ProximityGlow, TheLevelFollowsTheDistanceAndGoesOffBeyondTenMetres)
{
    GlowRoom r(2);
    r.HeroAt(8.0f);
    ASSERT_GT(r.FramesUntilGlowing(), 0);
    const struct
    {
        float distance;
        int level;  // (1 - (d^2 - 4) / 96) x 255, bits 3-7
    } steps[] = {
        {1.0f, 248},  // closer than 2 m: full
        {2.0f, 248},  // full at 2 m
        {6.0f, 168},  // 170
        {9.0f, 48},   // 50.5
        {9.9f, 0},    // 5.2
    };
    for (const auto& s : steps)
    {
        r.HeroAt(s.distance);
        r.w.Frame();
        EXPECT_EQ(LayerLevel(r.glow), s.level) << s.distance;
        EXPECT_TRUE(LayerOn(r.glow)) << "kept while within 10 m, " << s.distance;
        EXPECT_EQ(EncounterWorld::SlotKey(r.glow, 0), kGlowTrack) << s.distance;
    }
    r.HeroAt(10.2f);
    r.w.Frame();
    EXPECT_FALSE(LayerOn(r.glow));
    EXPECT_EQ(EncounterWorld::SlotKey(r.glow, 0), kIdleTrack);
    // Back in reach, it lights again through the idle test.
    r.HeroAt(4.0f);
    EXPECT_GT(r.FramesUntilGlowing(), 0);
}

// ============================================================== glow fade

struct FadeRoom
{
    FadeRoom()
    {
        glowing = AddPlain(w, {4, 0, 0});
        ShowGlowMaterial(w);
        fade = w.e.AddOther(contentkit::GlowFadeModel(w.e.OtherKey(glowing)), contentkit::kGlowFadeModelKey, {3, 0, 0});
        w.Load();
    }
    OBJ_tdst_GameObject* G() const { return w.e.others.at(glowing); }
    OBJ_tdst_GameObject* F() const { return w.e.others.at(fade); }
    objects::glowfade::Vars Vars() const { return objects::glowfade::Vars(AI_InstanceOfObject(F())); }
    EncounterWorld w;
    size_t glowing = 0, fade = 0;
};

TEST(GlowFade, FromTwoFortyFiveItFadesBelowFortyInAboutSixPointSixSecondsThenHolds)
{
    FadeRoom r;
    EXPECT_EQ(LayerValue(r.G()), 245);
    EXPECT_FALSE(LayerOn(r.G())) << "off until triggered";
    Tell(r.F(), 110);
    r.w.Frame();
    EXPECT_FALSE(LayerOn(r.G())) << "110 is not its trigger";
    Tell(r.F(), 2, 206);
    float t = 0.0f, endedAt = -1.0f;
    int last = 245;
    for (int frame = 0; frame < 60 * 9; ++frame)
    {
        r.w.Frame();
        t += herotest::kFrame;
        const int value = LayerValue(r.G());
        EXPECT_TRUE(LayerOn(r.G())) << t;
        EXPECT_LE(value, last) << t;
        if (endedAt < 0.0f)
        {
            EXPECT_NEAR(r.Vars().Get(objects::glowfade::mf_Level), 245.0f - 31.0f * t, 0.01f) << t;
            EXPECT_EQ(value, int(r.Vars().Get(objects::glowfade::mf_Level))) << t;
            if (r.Vars().Get(objects::glowfade::mi_State) == 0) endedAt = t;
        }
        else
        {
            EXPECT_EQ(value, last) << "it stays at its last value, " << t;
        }
        last = value;
    }
    EXPECT_NEAR(endedAt, (245.0f - 40.0f) / 31.0f, 1.5f * herotest::kFrame);
    EXPECT_GE(last, 39);
    EXPECT_LT(last, 40);
    // The level is not put back: a second trigger fades out at once.
    Tell(r.F(), 2, 206);
    r.w.Frame();
    EXPECT_EQ(r.Vars().Get(objects::glowfade::mi_State), 0);
    EXPECT_LE(LayerValue(r.G()), last);
}

// ============================================================== message relay

TEST(MessageRelay, EachInputReachesItsOwnOutputAndOnlyTheCodesItKnows)
{
    const struct
    {
        int input;  // the sender: 0 or 1, 2 a stranger
        int32_t id, value3;
        int32_t out0, out1;  // the id each output gets (0 none)
    } cases[] = {
        {1, 2, 207, 0, 111},  // deactivation on input 1: 111 to output 1 only
        {0, 2, 207, 111, 0},
        {0, 2, 239, 110, 0},  // a lever's turn: 110
        {1, 2, 240, 0, 110},
        {0, 2, 206, 0, 0},    // an activation passes nothing
        {0, 110, 0, 0, 0},
        {2, 2, 207, 0, 0},    // from no input
    };
    for (const auto& c : cases)
    {
        EncounterWorld w;
        const size_t out0 = AddPlain(w, {4, 0, 0}), out1 = AddPlain(w, {5, 0, 0});
        const size_t in0 = AddPlain(w, {6, 0, 0}), in1 = AddPlain(w, {7, 0, 0}), other = AddPlain(w, {8, 0, 0});
        const uint32_t outputs[2] = {w.e.OtherKey(out0), w.e.OtherKey(out1)};
        const uint32_t inputs[2] = {w.e.OtherKey(in0), w.e.OtherKey(in1)};
        const size_t relay = w.e.AddOther(contentkit::MessageRelayModel(outputs, inputs),
                                          contentkit::kMessageRelayModelKey, {3, 0, 0});
        w.Load();
        const size_t senders[3] = {in0, in1, other};
        Tell(w.e.others.at(relay), c.id, c.value3, 0.0f, w.e.others.at(senders[c.input]));
        w.Frame();
        const std::vector<Got> got0 = Received(w.e.others.at(out0)), got1 = Received(w.e.others.at(out1));
        const std::string what = "input " + std::to_string(c.input) + " id " + std::to_string(c.id) + "/" +
                                 std::to_string(c.value3);
        EXPECT_EQ(got0.size(), c.out0 ? 1u : 0u) << what;
        EXPECT_EQ(got1.size(), c.out1 ? 1u : 0u) << what;
        if (!got0.empty())
        {
            EXPECT_EQ(got0[0].id, c.out0) << what;
        }
        if (!got1.empty())
        {
            EXPECT_EQ(got1[0].id, c.out1) << what;
        }
        EXPECT_EQ(AI_EvalFunc_MSGCount_C(w.e.others.at(relay)), 0) << "nothing stays waiting, " << what;
    }
}

// ============================================================== followers

V PosOf(OBJ_tdst_GameObject* o)
{
    V p{};
    AI_EvalFunc_OBJGetPos_C(o, &p);
    return p;
}

TEST(HoverFollower, ItHoversFiveUnitsAboveItsAnchorFromTheTriggerUntilTheStop)
{
    EncounterWorld w;
    const size_t anchor = AddPlain(w, {4, 1, 0});
    const size_t follower =
        w.e.AddOther(contentkit::HoverFollowerModel(w.e.OtherKey(anchor)), contentkit::kHoverFollowerModelKey, {3, 0, 0});
    w.Load();
    OBJ_tdst_GameObject* a = w.e.others.at(anchor);
    OBJ_tdst_GameObject* f = w.e.others.at(follower);
    const V start = PosOf(f);
    w.Frame();
    EXPECT_EQ(PosOf(f).x, start.x) << "not before the trigger";
    Tell(f, 2, 206);
    for (int i = 0; i < 3; ++i)
    {
        const V to{4.0f + float(i), 1.0f, 0.5f * float(i)};
        AI_EvalFunc_OBJSetPos_C(a, &to);
        w.Frame();
        const V p = PosOf(f), at = PosOf(a);
        EXPECT_NEAR(p.x, at.x, 1e-5f) << i;
        EXPECT_NEAR(p.y, at.y, 1e-5f) << i;
        EXPECT_NEAR(p.z, at.z + 5.0f, 1e-5f) << i;
    }
    Tell(f, 111);
    w.Frame();
    const V stopped = PosOf(f);
    const V away{9, 9, 0};
    AI_EvalFunc_OBJSetPos_C(a, &away);
    w.Frame();
    EXPECT_EQ(PosOf(f).x, stopped.x) << "stopped";
    EXPECT_EQ(EncounterWorld::SlotKey(f, 4), 0u);
}

TEST(PoseFollower, FollowersTakeTheirSourcesPlaceAndSightWithTheVerticalUp)
{
    EncounterWorld w;
    // Pairs 0 and 1 fixed, pair 10 (the first further one); pair 11 has no follower.
    std::vector<size_t> sources, followers;
    for (int i = 0; i < 4; ++i)
    {
        sources.push_back(AddPlain(w, {4.0f + float(i), 2, 0}));
        followers.push_back(AddPlain(w, {4.0f + float(i), -2, 0}));
    }
    std::vector<std::pair<uint32_t, uint32_t>> pairs(12, {0u, 0u});
    const int slots[4] = {0, 1, 10, 11};
    for (int i = 0; i < 4; ++i)
        pairs[size_t(slots[i])] = {w.e.OtherKey(sources[size_t(i)]), i == 3 ? 0u : w.e.OtherKey(followers[size_t(i)])};
    w.e.AddOther(contentkit::PoseFollowerModel(pairs), contentkit::kPoseFollowerModelKey, {3, 0, 0});
    w.Load();
    const V sight{0.6f, 0.8f, 0.0f};
    for (size_t s : sources)
    {
        const V up{0, 0.0f, 1.0f};
        AI_EvalFunc_OBJSetSightUp_C(w.e.others.at(s), &sight, &up);
    }
    w.Frame();
    for (int i = 0; i < 4; ++i)
    {
        OBJ_tdst_GameObject* src = w.e.others.at(sources[size_t(i)]);
        OBJ_tdst_GameObject* fol = w.e.others.at(followers[size_t(i)]);
        const V p = PosOf(fol), q = PosOf(src);
        V s{}, u{};
        AI_EvalFunc_OBJGetSight_C(fol, &s);
        AI_EvalFunc_OBJGetUp_C(fol, &u);
        if (i == 3)
        {
            EXPECT_NEAR(p.y, -2.0f, 1e-5f) << "pair 11 has no follower: its object stays";
            continue;
        }
        EXPECT_NEAR(p.x, q.x, 1e-5f) << i;
        EXPECT_NEAR(p.y, q.y, 1e-5f) << i;
        EXPECT_NEAR(s.x, 0.6f, 1e-4f) << i;
        EXPECT_NEAR(s.y, 0.8f, 1e-4f) << i;
        EXPECT_NEAR(u.z, 1.0f, 1e-4f) << i;
    }
}

// ============================================================== chance set

TEST(ChanceSet, TheMembersAreCountedAndTheirNumbersBroughtIntoRange)
{
    namespace cs = objects::chance;
    const int32_t values[5] = {-3, 7, -1, -9, -9}, percents[5] = {150, -20, 50, 300, 300};
    // Members at places 0 and 2: two counted; their first two entries brought into range.
    {
        EncounterWorld w;
        const size_t a = AddPlain(w, {4, 0, 0}), b = AddPlain(w, {5, 0, 0});
        const uint32_t members[5] = {w.e.OtherKey(a), 0, w.e.OtherKey(b), 0, 0};
        const size_t set =
            w.e.AddOther(contentkit::ChanceSetModel(members, values, percents, -4), contentkit::kChanceSetModelKey, {3, 0, 0});
        w.Load();
        const cs::Vars v(AI_InstanceOfObject(w.e.others.at(set)));
        EXPECT_EQ(v.Get(cs::mi_Count), 2);
        EXPECT_EQ(v.Get(cs::mi_Amount), 0);
        const int32_t wantValues[5] = {0, 7, -1, -9, -9}, wantPercents[5] = {100, 0, 50, 300, 300};
        for (int32_t i = 0; i < 5; ++i)
        {
            EXPECT_EQ(v.Get(cs::mai_Value, i), wantValues[i]) << i;
            EXPECT_EQ(v.Get(cs::mai_Percent, i), wantPercents[i]) << i;
        }
        EXPECT_EQ(AI2C_RefToObject(v.Get(cs::mao_Member, 2)), w.e.others.at(b));
    }
    // No member: the set is its own one member.
    {
        EncounterWorld w;
        const uint32_t none[5] = {0, 0, 0, 0, 0};
        const size_t set =
            w.e.AddOther(contentkit::ChanceSetModel(none, values, percents, 3), contentkit::kChanceSetModelKey, {3, 0, 0});
        w.Load();
        const cs::Vars v(AI_InstanceOfObject(w.e.others.at(set)));
        EXPECT_EQ(v.Get(cs::mi_Count), 1);
        EXPECT_EQ(AI2C_RefToObject(v.Get(cs::mao_Member, 0)), w.e.others.at(set));
        EXPECT_EQ(v.Get(cs::mi_Amount), 3);
        EXPECT_EQ(v.Get(cs::mai_Value, 0), 0);
        EXPECT_EQ(v.Get(cs::mai_Percent, 0), 100);
        EXPECT_EQ(v.Get(cs::mai_Percent, 1), -20) << "outside the count";
    }
}

// ============================================================== curve preview

TEST(CurvePreview, ItRunsItsDrawingOnlyWhenAskedAndItsPointsLieOnTheCurve)
{
    const contentkit::Vec3 p0{0, 0, 0}, p1{2, 4, 0}, p2{4, 0, 2};
    for (bool show : {true, false})
    {
        EncounterWorld w;
        const size_t i =
            w.e.AddOther(contentkit::CurvePreviewModel(p0, p1, p2, show), contentkit::kCurvePreviewModelKey, {3, 0, 0});
        w.Load();
        w.Frame();
        EXPECT_EQ(EncounterWorld::SlotKey(w.e.others.at(i), 4), show ? 0x0a000447u : 0u) << show;
    }
    // The curve it walks: its ends, its middle (P0 + 2 P1 + P2) / 4, and a
    // point a quarter along: (9 P0 + 6 P1 + P2) / 16.
    const V a{0, 0, 0}, b{2, 4, 0}, c{4, 0, 2};
    const struct
    {
        float t;
        V want;
    } cases[] = {{0.0f, a}, {1.0f, c}, {0.5f, {2.0f, 2.0f, 0.5f}}, {0.25f, {1.0f, 1.5f, 0.125f}}};
    for (const auto& k : cases)
    {
        const V p = AI_EvalFunc_MATHBezierPoint_C(k.t, &a, &b, &c);
        EXPECT_NEAR(p.x, k.want.x, 1e-6f) << k.t;
        EXPECT_NEAR(p.y, k.want.y, 1e-6f) << k.t;
        EXPECT_NEAR(p.z, k.want.z, 1e-6f) << k.t;
    }
}
// ============================================================== motion sound

TEST(MotionSound, ItsSetUpRunsItsFrameTrackAndWithoutAContactItPlaysNothing)
{
    // A kit object carries no type-18 modifier: no contact, so no sound and
    // no contact kept, frame after frame.
    EncounterWorld w;
    const size_t i = w.e.AddOther(contentkit::MotionSoundModel(7, 0.0f), contentkit::kMotionSoundModelKey, {3, 0, 0});
    w.Load();
    OBJ_tdst_GameObject* o = w.e.others.at(i);
    namespace ms = objects::motionsound;
    const ms::Vars v(AI_InstanceOfObject(o));
    EXPECT_EQ(EncounterWorld::SlotKey(o, 2), 0x060015dcu);
    for (int f = 0; f < 10; ++f)
    {
        w.Frame();
        EXPECT_EQ(v.Get(ms::mi_SoundHandle), ms::kNoSound) << f;
        EXPECT_EQ(v.Get(ms::mo_Contact), 0u) << f;
    }
}
}  // namespace small_objects_test
