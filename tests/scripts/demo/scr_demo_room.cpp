// The demo room's shapes as the builder writes them and the engine loads
// them: the broad phase pairs a mover with a shape only where their bounding
// volumes overlap, so every box collision object must lie inside its
// object's volume, or a mover may enter the part that sticks out unseen
// (the hero stopping by a wall slid into it). Checked after the load and
// again after a reset of the worlds, which recomputes the volumes.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "ai/functions/AIFworld.h"
#include "collision/COLpasscore.h"
#include "collision/COLstruct.h"
#include "engine/ENGine/ENGmain.h"
#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORtables.h"
#include "engine/WORld/WORworld.h"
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
