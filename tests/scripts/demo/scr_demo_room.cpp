// The demo room's shapes as the builder writes them and the engine loads
// them: the broad phase pairs a mover with a shape only where their bounding
// volumes overlap, so every box collision object must lie inside its
// object's volume, or a mover may enter the part that sticks out unseen
// (the hero stopping by a wall slid into it). Checked after the load and
// again after a reset of the worlds, which recomputes the volumes. And the
// order in which the room's scripts run: the objects of a loaded list run in
// the super world's AI table, their starts set their orders (the hero 200,
// after the camera), and the table runs in those orders from the next frame
// on, not in the order the list loaded them.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "ai/functions/AIFworld.h"
#include "anim/ANIplayer.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "collision/COLpasscore.h"
#include "collision/COLstruct.h"
#include "demo/DemoCamera.h"
#include "demo/DemoHero.h"
#include "engine/ENGine/ENGmain.h"
#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORtables.h"
#include "engine/WORld/WORworld.h"
#include "pc/TIMframe.h"
#include "sdk/MATHs/MATHmatrix.h"
#include "scripts/support/DemoScriptWorld.h"

namespace
{
constexpr uint8_t kBoxKind = 1;
constexpr float kTolerance = 1e-4f;

/// The box's corners in world axes relative to the object's origin.
void CornersOutside(const OBJ_tdst_GameObject* o, const COL_tdst_Box& box, std::ostringstream* out)
{
    const OBJ_tdst_BV* bv = o->pst_BV;
    for (int i = 0; i < 8; ++i)
    {
        const MATH_tdst_Vector local{(i & 1) ? box.st_Max.x : box.st_Min.x, (i & 2) ? box.st_Max.y : box.st_Min.y,
                                     (i & 4) ? box.st_Max.z : box.st_Min.z};
        MATH_tdst_Vector c;
        MATH_RotateVector(&c, &o->pst_Matrices[0], &local);
        const float* p = &c.x;
        const float* lo = &bv->st_GMin.x;
        const float* hi = &bv->st_GMax.x;
        for (int a = 0; a < 3; ++a)
            if (p[a] < lo[a] - kTolerance || p[a] > hi[a] + kTolerance)
            {
                const MATH_tdst_Vector& t = o->pst_Matrices[0].T;
                *out << "object at " << t.x << ' ' << t.y << ' ' << t.z << ": its collision box's corner " << c.x
                     << ' ' << c.y << ' ' << c.z << " lies outside its volume " << lo[0] << ' ' << lo[1] << ' '
                     << lo[2] << " / " << hi[0] << ' ' << hi[1] << ' ' << hi[2] << '\n';
                return;
            }
    }
}

/// Every box collision object of the world's objects against its volume;
/// the text of what sticks out, and how many boxes were checked.
std::string BoxesOutsideVolumes(WOR_tdst_World* world, int* checked)
{
    std::ostringstream out;
    *checked = 0;
    WOR_ForEachObject(&world->st_AllWorldObjects, [&](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) {
        const COL_tdst_CobSet* set = COL_pst_Cobs(o);
        if (!set || !o->pst_BV || OBJ_BV_GetType(o->pst_BV) != OBJ_C_BV_AABBox) return;
        for (uint32_t k = 0; k < set->uc_Count; ++k)
        {
            const COL_tdst_Cob* cob = set->ppst_Cobs[k];
            if (!cob || cob->uc_Kind != kBoxKind || !cob->p_KindData) continue;
            const auto* volume = static_cast<const COL_tdst_Volume*>(cob->p_KindData);
            if (!volume->p_Shape) continue;
            CornersOutside(o, *static_cast<const COL_tdst_Box*>(volume->p_Shape), &out);
            ++*checked;
        }
    });
    return out.str();
}

std::vector<OBJ_tdst_GameObject*> AITable(WOR_tdst_World* world)
{
    std::vector<OBJ_tdst_GameObject*> out;
    const ARR_tdst_PtrValueTable& t = world->st_EngineTables.st_AI;
    for (const ARR_tdst_PtrValueEntry* e = t.p_Base; t.p_Base && e < t.p_End; ++e)
        if (!ARR_IsFreeEntry(e->p)) out.push_back(static_cast<OBJ_tdst_GameObject*>(e->p));
    return out;
}

uint8_t Order(const OBJ_tdst_GameObject* o) { return o->pst_Extended ? o->pst_Extended->uc_Byte44 : 0; }
}  // namespace

TEST(DemoRoom, EveryCollisionBoxLiesInsideItsObjectsVolumeAfterTheLoadAndAfterAReset)
{
    scrdemotest::DemoScriptWorld demo;
    ASSERT_NO_FATAL_FAILURE(demo.Load());
    int checked = 0;
    EXPECT_EQ(BoxesOutsideVolumes(demo.World(), &checked), "");
    // The floor, the four walls (the north one in pieces), the box, the
    // north room and the door at least.
    EXPECT_GE(checked, 10);

    AI_EvalFunc_WORReinit_C();
    ENG_Reset();
    EXPECT_EQ(BoxesOutsideVolumes(demo.World(), &checked), "");
    EXPECT_GE(checked, 10);
}

// A reset asked for in the frame of a list's load runs before the load's
// start events, which give the animated objects their skeletons: an object
// whose volume is not kept as given would take it from bones it does not
// have yet. It keeps the volume it loaded with (soldier S's template among
// them; a volume taken from no bones is a point, which the broad phase and
// the display never meet), and still has it once the first frame has given
// it its skeleton.
TEST(DemoRoom, AResetInTheFrameOfTheLoadKeepsTheVolumesOfObjectsWithoutTheirBonesYet)
{
    scrdemotest::DemoScriptWorld demo;
    ASSERT_NO_FATAL_FAILURE(demo.Load());
    ASSERT_EQ(ENG_gb_PostLoad, 1) << "the list's load asks for the post-load events";
    std::vector<OBJ_tdst_GameObject*> animated;
    WOR_ForEachObject(&demo.World()->st_AllWorldObjects, [&](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) {
        if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Anims) || (o->ul_ControlFlags & OBJ_C_ControlFlag_BVFrozen)) return;
        const ANI_tdst_Anim* anim = ANI_GetAnim(o);
        if (!anim || !anim->pst_TemplateSkeleton || !o->pst_BV || OBJ_BV_GetType(o->pst_BV) != OBJ_C_BV_AABBox ||
            OBJ_BV_IsEmpty(o))
            return;
        animated.push_back(o);
    });
    ASSERT_GE(animated.size(), 1u) << "soldier S's template at least, loaded with a volume";
    const auto volumes = [&] {
        std::ostringstream out;
        for (const OBJ_tdst_GameObject* o : animated)
        {
            const OBJ_tdst_BV* bv = o->pst_BV;
            const MATH_tdst_Vector& t = o->pst_Matrices[0].T;
            out << "object at " << t.x << ' ' << t.y << ' ' << t.z << ": " << bv->st_GMin.x << ' ' << bv->st_GMin.y
                << ' ' << bv->st_GMin.z << " / " << bv->st_GMax.x << ' ' << bv->st_GMax.y << ' ' << bv->st_GMax.z
                << (OBJ_BV_IsEmpty(o) ? " (empty)" : "") << '\n';
        }
        return out.str();
    };
    const std::string loaded = volumes();

    AI_EvalFunc_WORReinit_C();
    ENG_Reset();
    EXPECT_EQ(volumes(), loaded) << "the volumes after the reset";
    // The start events the running loop's reset sends, its one-shot marks
    // then cleared as the frame clears them, and a frame.
    ENG_NotifyWorldsLoaded();
    ENG_gb_PostLoad = 0;
    ENG_gb_ResetRequest = 0;
    TIM_gf_FrameTime = 1.0f / 60.0f;
    TIM_gf_Time += TIM_gf_FrameTime;
    ENG_WorldCall(demo.World());
    EXPECT_EQ(volumes().find("(empty)"), std::string::npos) << volumes();
}

TEST(DemoRoom, TheLoadedObjectsRunInTheOrdersTheirStartsSetFromTheNextFrame)
{
    scrdemotest::DemoScriptWorld demo;
    ASSERT_NO_FATAL_FAILURE(demo.Load());
    OBJ_tdst_GameObject* hero = demo.Object(demo::kHeroKey);
    OBJ_tdst_GameObject* camera = demo.Object(demo::kGameCameraKey);
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(camera, nullptr);
    // The events the engine's frame sends every object once a list is loaded,
    // the one-shot mark then cleared as the frame clears it.
    ASSERT_EQ(ENG_gb_PostLoad, 1) << "the list's load asks for the post-load events";
    ENG_NotifyWorldsLoaded();
    ENG_gb_PostLoad = 0;
    const auto frame = [&] {
        TIM_gf_FrameTime = 1.0f / 60.0f;
        TIM_gf_Time += TIM_gf_FrameTime;
        ENG_WorldCall(demo.World());
    };
    // The first pass runs the scripts' starts, which set their orders.
    frame();
    ASSERT_EQ(Order(hero), 200) << "the hero's start sets his order";
    ASSERT_LT(Order(camera), Order(hero));

    // The world call sorts its table before its pass: what the table holds
    // after the next frame is the order that frame ran in.
    frame();
    const std::vector<OBJ_tdst_GameObject*> table = AITable(demo.World());
    std::ostringstream orders;
    for (const OBJ_tdst_GameObject* o : table) orders << int(Order(o)) << ' ';
    EXPECT_TRUE(std::is_sorted(table.begin(), table.end(),
                               [](const auto* a, const auto* b) { return Order(a) < Order(b); }))
        << "orders in table order: " << orders.str();
    const auto heroAt = std::find(table.begin(), table.end(), hero);
    const auto cameraAt = std::find(table.begin(), table.end(), camera);
    ASSERT_NE(heroAt, table.end());
    ASSERT_NE(cameraAt, table.end());
    EXPECT_LT(cameraAt, heroAt) << "the camera reads the hero where this frame put him";
}
