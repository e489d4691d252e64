// The demo flow: the start list and camera its script names.

#include <gtest/gtest.h>

#include "anim/TIMErecorder.h"
#include "contentkit/ContainerWriter.h"
#include "contentkit/GraphicWriter.h"
#include "contentkit/WorldWriter.h"
#include "engine/ENGine/pending/ENGdemoFlow.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"
#include "gfx/FXmanager.h"
#include "gfx/FXworld.h"
#include "gfx/GFXobject.h"
#include "pc/TIMframe.h"
#include "support/WorldTestSupport.h"

namespace
{

// A container built in memory holds one list, one world, a camera and a shape with a graphic
// object, and ENG_DemoFlow_Start is run on it. The files refer to each other by key: the list
// names the world, the world its object list, and that list the two objects. The results are then
// read from the returned world, its first view, its object table and the time recorder.
constexpr uint32_t kList = 0x00D00001u, kWorld = 0x00D00002u, kObjects = 0x00D00003u;
constexpr uint32_t kCamera = 0x00D00010u, kShape = 0x00D00011u, kGeometry = 0x00D00100u;

TEST(DemoFlow, LoadsTheStartListAndPointsViewZeroAtTheCamera)
{
    contentkit::ContainerWriter w;
    contentkit::Gao camera;
    camera.identity = 0x1000;
    contentkit::Gao shape;
    // The 0x4000 bit is what the checks below use to tell the shape from the camera, which lacks
    // it.
    shape.identity = 0x1000 | 0x2000 | 0x4000;
    shape.ext.recordFlags = 0x0100;  // its position
    shape.visual.goKey = kGeometry;
    w.AddFile(kCamera, contentkit::WriteGao(camera, false));
    w.AddFile(kShape, contentkit::WriteGao(shape, false));
    w.AddFile(kGeometry, contentkit::WriteGraphicObject(1, 1));
    contentkit::Wow wow;
    wow.objectListKey = kObjects;
    w.AddFile(kWorld, contentkit::WriteWow(wow, false));
    w.AddFile(kObjects, contentkit::WriteObjectList({kCamera, kShape}, false));
    w.AddFile(kList, contentkit::WriteWol({{kWorld, false}}));
    worldtest::OpenWorlds open(w.Build(), false);

    // A list key of 0 yields no world; this call comes before a recorder is installed.
    EXPECT_EQ(ENG_DemoFlow_Start(0, kCamera, 0), nullptr) << "no list";
    CTimeRecorder recorder;
    ENG_gpst_TimeRecorder = &recorder;
    WOR_tdst_World* world = ENG_DemoFlow_Start(kList, kCamera, 0);
    // The recorder is a local, so the global pointer must not outlive it.
    ENG_gpst_TimeRecorder = nullptr;
    EXPECT_EQ(recorder.GetState(), CTimeRecorder::Recording) << "the flow starts the time recorder";
    EXPECT_EQ(recorder.GetEntryCount(), 1u) << "the shape; the camera records nothing";
    recorder.RemoveAll();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world, WOR_gpst_ActiveWorld);
    ASSERT_GE(world->ul_NbViews, 1u);
    OBJ_tdst_GameObject* cam = static_cast<WOR_tdst_View*>(world->pst_Views)->pst_CameraObject;
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->ul_IdentityFlags & 0x4000u, 0u) << "the camera, not the shape";
    // The shape's graphic object resolved through its key and is held once.
    bool found = false;
    const ARR_tdst_PtrValueTable& t = world->st_AllWorldObjects;
    for (const ARR_tdst_PtrValueEntry* e = t.p_Base; e < t.p_End; ++e)
    {
        // Freed entries stay in the table, so they are skipped before the pointer is followed.
        if (ARR_IsFreeEntry(e->p)) continue;
        auto* o = static_cast<OBJ_tdst_GameObject*>(e->p);
        if (!(o->ul_IdentityFlags & 0x4000u)) continue;
        auto* v = static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
        ASSERT_NE(v->pst_GO, nullptr);
        EXPECT_EQ(v->pst_GO->l_RefCount, 1);
        found = true;
    }
    // Without this, a table holding no shape would pass the loop unnoticed.
    EXPECT_TRUE(found);
}

}  // namespace
