// The support test of a box body (the dynamics' question whether it is
// tipping off what carries it) over the ground contacts of real collision
// passes: a ball body of radius 0.5 standing on box floors, its centre of
// mass from its zones, asked with the thresholds a box asks with.

#include "PhysicsScene.h"

#include <utility>
#include <vector>

#include "ai/functions/AIFdynrotation.h"
#include "collision/DYNrigid.h"

namespace
{
using namespace phys;

constexpr float kRadius = 0.5f, kFrame = 1.0f / 60.0f;
constexpr float kFall = 0.08f / kFrame, kTurn = 1.7f / kFrame;

struct Support
{
    Scene s;
    OBJ_tdst_GameObject* body = nullptr;

    /// Floors of the given x ranges, their tops at z 0; the body with its
    /// origin at (x, 0, z).
    Support(const std::vector<std::pair<float, float>>& floors, float x, float z = 0.0f)
    {
        for (const auto& [lo, hi] : floors)
        {
            OBJ_tdst_GameObject* floor = s.VolumeObject(COL_C_Kind_Box, {lo, -5, -0.2f, hi, 5, 0});
            Scene::Box(floor, {lo, -5, -0.2f}, {hi, 5, 0});
        }
        // The sphere zone stands on the body's origin; its centre of mass
        // and inertia come from that zone.
        body = s.Ball({x, 0, z}, kRadius);
        static_cast<COL_tdst_Sphere*>(Scene::Zones(body)->pst_Index[0].pst_Zone->p_Shape)->st_Center = {0, 0, kRadius};
        Scene::Box(body, {-kRadius, -kRadius, 0}, {kRadius, kRadius, 2 * kRadius});
        DYN_tdst_Dynamics* d = Scene::Dyn(body);
        DYN_SetFlags(d, d->ul_Flags | DYN_C_Rotating, d->ul_Flags);
        DYN_ComputeInertiaFromZones(body);
        s.Enter(body);
    }
    int32_t Ask() { return AI_EvalFunc_DYNTestSupport_C(body, kFall, kTurn); }
};

TEST(DynSupport, ABodyOnTheGroundTipsOnlyWhenItsCentreOfMassLeavesTheAreaItsContactsSpan)
{
    const struct
    {
        const char* name;
        std::vector<std::pair<float, float>> floors;
        float x;
        int32_t tips;
    } cases[] = {
        {"resting fully on the ground", {{-5, 2}}, 0.0f, 0},
        {"0.4 of it over the edge, its centre over the ground", {{-5, 2}}, 1.9f, 0},
        {"half of it over the edge, balanced on it", {{-5, 2}}, 2.0f, 0},
        {"its centre 0.2 beyond the edge, on the edge", {{-5, 2}}, 2.2f, 1},
        {"across a gap on both edges, its centre between them", {{-5, -0.3f}, {0.3f, 5}}, 0.0f, 0},
        {"on one edge of a gap, its centre over the gap", {{-5, -0.3f}, {0.75f, 5}}, 0.0f, 1},
    };
    for (const auto& c : cases)
    {
        Support t(c.floors, c.x);
        for (int i = 0; i < 10; ++i) t.s.Frame();
        const V at = Scene::Pos(t.body);
        ASSERT_LT(at.z, 0.01f) << c.name << ": it stands on what carries it";
        ASSERT_GT(at.z, -kRadius) << c.name;
        ASSERT_FALSE(t.s.ReportsOf(t.body, 0x40).empty()) << c.name << ": a ground contact";
        EXPECT_EQ(t.Ask(), c.tips) << c.name;
    }
}

/// A body standing on four sphere feet of radius 0.2 at the corners of a
/// square 1 wide around its origin, their centres 0.2 above it; its centre
/// of mass and inertia from its feet.
OBJ_tdst_GameObject* FourFooted(Scene& s, V at)
{
    constexpr float r = 0.2f;
    const V feet[4] = {{-0.5f, -0.5f, r}, {0.5f, -0.5f, r}, {0.5f, 0.5f, r}, {-0.5f, 0.5f, r}};
    OBJ_tdst_GameObject* o = s.Object(OBJ_C_IdentityFlag_ZDM | OBJ_C_IdentityFlag_Dyna, at);
    OBJ_CreateReportBuffer(o);
    COL_tdst_ZoneSet* z = COL_CreateZoneSet(o);
    z->pst_Descriptor = COL_CreateZoneDescriptor();
    z->pst_Descriptor->uw_Users = 1;
    z->pst_Descriptor->uc_ZoneCount = 4;
    z->pst_Descriptor->pst_Zones = static_cast<COL_tdst_Zone*>(OBJ_p_Alloc(4 * sizeof(COL_tdst_Zone)));
    z->pst_Index = static_cast<COL_tdst_ZoneIndex*>(OBJ_p_Alloc(4 * sizeof(COL_tdst_ZoneIndex)));
    for (uint32_t i = 0; i < 4; ++i)
    {
        COL_tdst_Zone* zone = &z->pst_Descriptor->pst_Zones[i];
        zone->uc_Kind = COL_C_Kind_Sphere;
        zone->uc_Flags = COL_C_ZoneFlag_Collides | COL_C_ZoneFlag_Queries;
        auto* sphere = static_cast<COL_tdst_Sphere*>(OBJ_p_Alloc(sizeof(COL_tdst_Sphere)));
        sphere->st_Center = feet[i];
        sphere->f_Radius = r;
        zone->p_Shape = sphere;
        z->pst_Index[i] = {i, zone};
        z->pst_Descriptor->puc_IndexTable[i] = uint8_t(i);
    }
    z->uc_ZoneCount = z->uc_SharedCount = 4;
    z->uw_ActiveMask = 0xF;
    *z->pst_Matrix = o->pst_Matrices[0];
    Scene::Box(o, {-0.7f, -0.7f, 0}, {0.7f, 0.7f, 2 * r});
    DYN_tdst_Dynamics* d = Scene::Dyn(o);
    DYN_SetFlags(d, DYN_C_Active | DYN_C_HasForces | DYN_C_Rotating, d->ul_Flags);
    d->pst_Forces->st_Gravity = {0, 0, -10};
    DYN_ComputeInertiaFromZones(o);
    s.Enter(o);
    return o;
}

TEST(DynSupport, ABodyOnSeveralFeetIsCarriedWhileItsCentreOfMassStandsAmidTheFeetOnTheGround)
{
    // The floor ends at x 2.
    const struct
    {
        const char* name;
        float x;
        size_t grounded;
        int32_t tips;
    } cases[] = {
        {"all four feet on the ground", 0.0f, 4, 0},
        {"two feet on the ground, two over the edge", 2.0f, 2, 1},
    };
    for (const auto& c : cases)
    {
        Scene s;
        OBJ_tdst_GameObject* floor = s.VolumeObject(COL_C_Kind_Box, {-5, -5, -0.2f, 2, 5, 0});
        Scene::Box(floor, {-5, -5, -0.2f}, {2, 5, 0});
        OBJ_tdst_GameObject* body = FourFooted(s, {c.x, 0, 0});
        for (int i = 0; i < 10; ++i) s.Frame();
        ASSERT_NEAR(Scene::Pos(body).z, 0.0f, 0.01f) << c.name << ": standing";
        ASSERT_EQ(s.ReportsOf(body, 0x40).size(), c.grounded) << c.name;
        EXPECT_EQ(AI_EvalFunc_DYNTestSupport_C(body, kFall, kTurn), c.tips) << c.name;
    }
}

TEST(DynSupport, WithoutAGroundContactOnlyAFastFallLosesTheSupport)
{
    // Dropped from 10 m with gravity 10: 3 units a second after 0.3 s, 6
    // after 0.6 s; the box's threshold is 4.8.
    const struct
    {
        int frames;
        int32_t tips;
    } cases[] = {{18, 0}, {36, 1}};
    for (const auto& c : cases)
    {
        Support t({{-5, 5}}, 0.0f, 10.0f);
        for (int i = 0; i < c.frames; ++i) t.s.Frame();
        ASSERT_TRUE(t.s.ReportsOf(t.body).empty()) << c.frames << ": still in the air";
        EXPECT_EQ(t.Ask(), c.tips) << c.frames;
    }
}
}  // namespace
