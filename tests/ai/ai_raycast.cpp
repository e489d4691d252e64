// The AI ray casts on kit-written worlds: the casters by ray type, the
// pass-through list, the hit record, the extended casts' default filter mask
// and the free-direction search.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFraycast.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"
#include "support/AIAssembler.h"
#include "support/AIColWorld.h"
#include "support/AITestActors.h"

using namespace aicol;
using namespace kootest;

namespace
{
/// Mask selector 10 with no required bit: every object passes.
constexpr int32_t kEveryObject = 10;
typedef MATH_tdst_Vector V;
constexpr uint32_t kIdentityAnims = 0x2;
// These bits go into controlFlags, while kIdentityAnims above goes into identity; mixing the two
// fields would set unrelated bits.
constexpr uint32_t kPassThrough = 0x1000000, kBroadPhase = 0x80, kWantsOverlapList = 0x100000;
// Values for the ray type argument. The tests also pass 2 to 6 as plain numbers to cover the
// remaining types.
constexpr int32_t kCollisionObjects = 1, kVisuals = 0;

/// A wall of the box's extents with one collision box of the material; the
/// animation flag lets the visual caster test its collision objects.
contentkit::Gao Wall(KitWorld& w, float x, std::vector<float> box, uint32_t materialFlags = 0)
{
    // The object stands at x and the box is relative to it: x = 6 with -0.5 to 0.5 gives a wall
    // from 5.5 to 6.5.
    contentkit::Gao g = PlacedObject(x, 0, 0);
    g.identity |= kIdentityColMap | kIdentityAnims;
    g.controlFlags = kBroadPhase;
    // The box holds six values, the minimum corner and then the maximum. The same numbers feed the
    // bounding volume and the collision box, so a volume cast and a collision cast meet the same
    // front face.
    std::copy(box.begin(), box.end(), g.bv);
    // The key is handed out by w, so the returned object has to be added to that same world.
    g.collisionSetKey = w.AddBoxSet(box, w.AddMaterial(materialFlags));
    return g;
}

// A cube with sides of 0.6 around (x, 0, 0), flagged so that a collision cast lists it and goes on
// instead of stopping. It carries no material flags.
contentkit::Gao PassThrough(KitWorld& w, float x)
{
    contentkit::Gao g = PlacedObject(x, 0, 0);
    g.identity |= kIdentityColMap;
    g.controlFlags = kPassThrough | kBroadPhase;
    const std::vector<float> box{-0.3f, -0.3f, -0.3f, 0.3f, 0.3f, 0.3f};
    std::copy(box.begin(), box.end(), g.bv);
    g.collisionSetKey = w.AddBoxSet(box);
    return g;
}

/// The caster at the origin, keeping an overlap list; its volume reaches
/// past the walls.
contentkit::Gao Caster()
{
    contentkit::Gao g = PlacedObject(0, 0, 0);
    g.controlFlags = kBroadPhase | kWantsOverlapList;
    // The 10 in x limits where objects can stand in these tests: the farthest one, at x = 9 with a
    // half size of 0.3, still ends inside it.
    const float box[6] = {-10, -3, -3, 10, 3, 3};
    std::copy(box, box + 6, g.bv);
    return g;
}

// Compares each component with an absolute tolerance of 1e-4, enough for the rounding of hit
// points and square roots. A NaN in either vector makes it false.
bool Near(const V& a, V b)
{
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}

// A straight line of three objects on the x axis: the caster at 0, a pass-through cube at 3 and a
// wall at 6. A ray along +x has to cross the cube before it can reach the wall.
class AIRayCast : public AITest
{
protected:
    void SetUp() override
    {
        AITest::SetUp();
        // The order of the AddObject calls fixes the indices used below: 0 is the caster, 1 the
        // pass-through cube, 2 the wall.
        w.AddObject(Caster());
        w.AddObject(PassThrough(w, 3));
        w.AddObject(Wall(w, 6, {-0.5f, -2, -2, 0.5f, 2, 2}, 0x0002));
        w.Load();
        // The object pointers are taken from the world only after Load, once the kit objects have
        // been turned into engine objects.
        caster = w[0], passed = w[1], wall = w[2];
    }
    KitWorld w;
    OBJ_tdst_GameObject *caster = nullptr, *passed = nullptr, *wall = nullptr;
    // The ray vector holds direction and length together, so this one ends at x = 10, beyond the
    // wall.
    const V origin{0, 0, 0}, ray{10, 0, 0};
};

TEST_F(AIRayCast, TypesPickTheCasterAndThePassThroughList)
{
    // The cube spans 2.7 to 3.3 and is crossed first, yet the result is the wall: pass-through
    // objects go to the world's list and are never the returned hit here.
    EXPECT_EQ(AI_EvalFunc_COLRayCast_C(caster, &origin, &ray, 0, 0, kEveryObject, kCollisionObjects), wall);
    EXPECT_EQ(w.world.ul_NbPassedThrough, 1u) << "the pass-through object listed once";
    EXPECT_EQ(w.world.apst_PassedThrough[0], passed);
    V point, normal;
    // The getters take no result from the cast. They read the hit record that the last successful
    // cast left in the world, so they must follow it directly.
    AI_EvalFunc_COLGetRayHitPoint_C(caster, &point);
    AI_EvalFunc_COLGetRayHitNormal_C(caster, &normal);
    // The wall's centre at 6 less its half width of 0.5 gives 5.5, and the normal of that face
    // points back at the caster.
    EXPECT_TRUE(Near(point, {5.5f, 0, 0}));
    EXPECT_TRUE(Near(normal, {-1, 0, 0}));

    // The count was 1 after the first cast, so the 0 expected here also shows that a new cast
    // empties the old list.
    EXPECT_EQ(AI_EvalFunc_COLRayCast_C(caster, &origin, &ray, 0, 0, kEveryObject, kVisuals), wall);
    EXPECT_EQ(w.world.ul_NbPassedThrough, 0u) << "the visual cast skips pass-through objects";

    // Plants a point that no cast in this test can produce. If the zero-length ray or the unknown
    // type wrote to the record, the getter would no longer return 7, 7, 7.
    w.world.st_LastRayHit.st_Point = V{7, 7, 7};
    const V none{0, 0, 0};
    EXPECT_EQ(AI_EvalFunc_COLRayCast_C(caster, &origin, &none, 0, 0, kEveryObject, kCollisionObjects), nullptr);
    EXPECT_EQ(AI_EvalFunc_COLRayCast_C(caster, &origin, &ray, 0, 0, kEveryObject, 6), nullptr) << "type 6 casts nothing";
    AI_EvalFunc_COLGetRayHitPoint_C(caster, &point);
    EXPECT_TRUE(Near(point, {7, 7, 7})) << "the record is left as it was";

    const V unit{1, 0, 0};
    // This form takes a direction and a separate length. The wall's face lies at 5.5, so a length
    // of 5 falls short and 6 reaches it.
    EXPECT_EQ(AI_EvalFunc_COLRayCastDir_C(caster, &origin, &unit, 5.0f, 0, 0, kEveryObject, kCollisionObjects), nullptr)
        << "the wall lies past 5";
    EXPECT_EQ(AI_EvalFunc_COLRayCastDir_C(caster, &origin, &unit, 6.0f, 0, 0, kEveryObject, kCollisionObjects), wall);
    EXPECT_EQ(AI_EvalFunc_COLRayCastBV_C(caster, &origin, &ray, 0, 0, kEveryObject), wall)
        << "volumes only; the pass-through object is left out";
}

TEST_F(AIRayCast, ExtendedCastsUseTheDefaultFilterMaskWithoutZones)
{
    // The wall's material has filter bit 0x0002; the caster has no zones.
    EXPECT_EQ(AI_EvalFunc_COLRayCastEx_C(caster, &origin, &ray, 0, 0, kEveryObject, kCollisionObjects, 0x0004, nullptr), wall);
    // A material is ignored when it shares a bit with the mask: 0x0002 & 0x0002 is not 0, so the
    // ray goes through the wall, while 0x0004 above shares none and hits it.
    EXPECT_EQ(AI_EvalFunc_COLRayCastEx_C(caster, &origin, &ray, 0, 0, kEveryObject, kCollisionObjects, 0x0002, nullptr), nullptr);
    EXPECT_EQ(AI_EvalFunc_COLRayCastEx_C(caster, &origin, &ray, 0, 0, kEveryObject, 2, 0x0002, nullptr), wall)
        << "type 2 does not test the filter mask";
    // The mask is 0 here, so only the last argument, the object to skip, can remove the wall from
    // the result.
    EXPECT_EQ(AI_EvalFunc_COLRayCastEx_C(caster, &origin, &ray, 0, 0, kEveryObject, kCollisionObjects, 0, wall), nullptr)
        << "the skipped object";
    const V unit{1, 0, 0};
    EXPECT_EQ(AI_EvalFunc_COLRayCastDirEx_C(caster, &origin, &unit, 10.0f, 0, 0, kEveryObject, kCollisionObjects, 0, nullptr),
              wall);
}

/// A wall of two triangles in the plane x = 0 of its object, material 1.
contentkit::Gao MeshWall(KitWorld& w, float x, uint32_t materialFlags)
{
    // A square from -1 to 1 in y and z. A ray along the x axis meets it at the centre, which lies
    // on the edge shared by both triangles.
    contentkit::Gao g = PlacedObject(x, 0, 0);
    g.identity |= kIdentityColMap;
    g.controlFlags = kBroadPhase;
    contentkit::CobFile mesh;
    mesh.materialKey = w.AddMaterial(materialFlags);
    mesh.kind = 5;
    mesh.points = {{0, -1, -1}, {0, 1, -1}, {0, 1, 1}, {0, -1, 1}};
    mesh.normals = {{-1, 0, 0}, {-1, 0, 0}};
    // The corners are ordered so that both triangles face -x, in agreement with the normals above;
    // a wall at a positive x therefore faces a caster at the origin.
    mesh.elements = {{0, 1, {{0, 2, 1}, {0, 3, 2}}, {}}};
    g.collisionSetKey = w.AddCobSet({mesh});
    return g;
}

// Three walls stand in a row at 2, 4 and 6, and each ray type returns the first one whose material
// it does not ignore. The index of the hit wall thus tells which flags that type sees through.
TEST(AIRayCastTypes, MaterialFlagsByType)
{
    KitWorld w;
    w.AddObject(Caster());
    w.AddObject(MeshWall(w, 2, 0x1000));
    w.AddObject(MeshWall(w, 4, 0x200000));
    w.AddObject(MeshWall(w, 6, 0));
    w.Load();
    const V origin{0, 0, 0}, ray{10, 0, 0};
    const struct
    {
        int32_t type;
        // An index into the world, where 0 is the caster. Types 1 and 2 pass the 0x1000 wall and
        // stop at the second, type 3 stops at the first, and types 4 and 5 pass both flagged walls
        // and reach the plain one.
        size_t wall;
    } cases[] = {{1, 2}, {2, 2}, {3, 1}, {4, 3}, {5, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(AI_EvalFunc_COLRayCast_C(w[0], &origin, &ray, 0, 0, kEveryObject, c.type), w[c.wall]) << "type " << c.type;
}

TEST(AIRayCastList, SeventeenPassThroughObjectsKeepTheLastInTheSixteenthEntry)
{
    KitWorld w;
    w.AddObject(Caster());
    // The cubes stand at 1, 1.5 and so on up to 9, as objects 1 to 17, in the order the ray meets
    // them.
    for (int i = 0; i < 17; ++i) w.AddObject(PassThrough(w, 1.0f + 0.5f * float(i)));
    w.Load();
    const V origin{0, 0, 0}, ray{20, 0, 0};
    EXPECT_EQ(AI_EvalFunc_COLRayCast_C(w[0], &origin, &ray, 0, 0, kEveryObject, kCollisionObjects), nullptr);
    EXPECT_EQ(w.world.ul_NbPassedThrough, 16u);
    // The list holds 16 entries and entry i normally holds object i + 1. When it is full, object
    // 17 replaces object 16 in entry 15, and entry 14 still holds object 15.
    EXPECT_EQ(w.world.apst_PassedThrough[15], w[17]);
    EXPECT_EQ(w.world.apst_PassedThrough[14], w[15]);
}

/// The search runs through its handler: the flags are a script variable.
class AIFreeDirection : public AITest
{
protected:
    // Assembles and runs a small script that calls the search on the caller. The flags go in and
    // come back through the int pointed to, and the found direction is returned.
    V Search(OBJ_tdst_GameObject* caller, V move, int32_t* flags)
    {
        // The script runs as a separate actor; the caller reaches the function only through the
        // call-on key below.
        RunAs(Actor());
        AINodeAssembler a;
        // Local 0 is given the incoming flags first, because the search receives that variable and
        // writes its answer bits into it.
        a.Local(0, ai::Int).Const(*flags).Key(ai::Assign);
        a.Const(0).Const(0).Const(0).Func(0x1770);
        a.ConstF(move.x).ConstF(move.y).ConstF(move.z).Func(0x1770);
        a.Const(0).Const(0).Const(kEveryObject).Const(1).Local(0, ai::Int);
        a.Const(int32_t(AI_ObjectToValue(caller)), ai::Object).Key(ai::CallOn).Func(0x2b0f);
        RunToEnd(a.Finish());
        // Local 0 sits at the start of the local stack, so its four bytes are the flags as the
        // search left them.
        std::memcpy(flags, AI_gac_LocalStack, 4);
        float v[3];
        AI_TakeVector(v);
        return V{v[0], v[1], v[2]};
    }
};

TEST_F(AIFreeDirection, AFreePathIsTheMoveItself)
{
    KitWorld w;
    w.AddObject(Caster());
    w.AddObject(Wall(w, 6, {-0.5f, -2, -2, 0.5f, 2, 2}));
    w.Load();
    // 0x21 is 0x20 plus 0x01: one bit the search has to clear and one it has to leave alone, which
    // gives 0x11 once 0x10 is added.
    int32_t flags = 0x21;
    EXPECT_TRUE(Near(Search(w[0], {0, 2, 0}, &flags), {0, 2, 0}));
    EXPECT_EQ(flags, 0x11) << "0x10 set, 0x20 cleared, the other bits kept";
}

TEST_F(AIFreeDirection, ABlockedMoveTurnsLeftFirst)
{
    KitWorld w;
    w.AddObject(Caster());
    // The block spans 0.4 to 0.6 in x and -0.3 to 0.3 in y, right across a move along +x.
    w.AddObject(Wall(w, 0.5f, {-0.1f, -0.3f, -0.3f, 0.1f, 0.3f, 0.3f}));
    w.Load();
    int32_t flags = 0;
    const V turned = Search(w[0], {2, 0, 0}, &flags);
    // The move keeps its length of 2 and turns by 45 degrees towards +y, giving 2 * cos 45 = 1.414
    // in x and y. At x = 0.4 that line is already at y = 0.4, outside the block's 0.3.
    EXPECT_TRUE(Near(turned, {std::sqrt(2.0f), std::sqrt(2.0f), 0})) << turned.x << " " << turned.y;
    EXPECT_EQ(flags, 0x10);
}
}  // namespace
