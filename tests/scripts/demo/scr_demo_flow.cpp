// The demo script's flow track on kit-built worlds: its first pass changes
// map (the start list loaded, world 0 active, view 0 on the camera), creates
// the effects and gives the movers of the model's array their physics; its
// second pass starts the time recorder; every pass it logs the material
// under each mover when that changes. The global instance is written by the
// demo builder's own writer and run pass by pass as the engine call runs it.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIload.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFobjposition.h"
#include "anim/TIMErecorder.h"
#include "collision/DYNdynamics.h"
#include "contentkit/CollisionWriter.h"
#include "contentkit/ContainerWriter.h"
#include "contentkit/GraphicWriter.h"
#include "contentkit/WorldWriter.h"
#include "demo/DemoAI.h"
#include "demo/DemoDynamics.h"
#include "demo/DemoPhysics.h"
#include "engine/ENGine/ENGmain.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORsuper.h"
#include "engine/WORld/WORworld.h"
#include "gfx/FXmanager.h"
#include "gfx/GDIdisplay.h"
#include "sdk/MATHs/MATHinit.h"
#include "gfx/FXworld.h"
#include "pc/TIMframe.h"
#include "scripts/demo/SCRdemo.h"
#include "scripts/demo/SCRdemoEffects.h"
#include "scripts/support/ModifierTypes.h"
#include "sdk/ERRors/ERRlog.h"
#include "support/AIAssembler.h"
#include "support/TestSupport.h"
#include "support/WorldTestSupport.h"

namespace
{
constexpr uint32_t kList = 0x00D00001u, kWorld = 0x00D00002u, kObjects = 0x00D00003u;
constexpr uint32_t kCamera = 0x00D00010u, kShape = 0x00D00011u, kGeometry = 0x00D00100u;
constexpr uint32_t kMaterials = 0x3D009000u, kTileCobA = 0x3D009001u, kTileCobB = 0x3D009002u,
                   kCrateCob = 0x3D009003u, kTileSetA = 0x3D009004u, kTileSetB = 0x3D009005u,
                   kTileA = 0x3D009010u, kTileB = 0x3D009011u, kCrate = 0x3D009013u;
constexpr uint32_t kBall = 0x00D00801u;  // demo::AddDynamicObjects

/// The engine log, opened in a folder of its own while the object lives.
class LogCapture
{
public:
    LogCapture() { ERR_InitLog(); }
    ~LogCapture() { ERR_CloseLog(); }
    /// What was logged so far, line ends as "\n".
    std::string Text() const
    {
        std::string text = kootest::ReadFile(m_Dir / ERR_LOG_FILE);
        std::erase(text, '\r');
        return text;
    }

private:
    kootest::TempDir m_Dir{true};
};

class ScriptDemoFlow : public testing::Test
{
protected:
    void SetUp() override
    {
        // The graphics tables as the engine's start sets them up, whatever
        // an earlier test of the process left (the modifier types: the member).
        MATH_Init();
        GFX_Init();
        kootest::AIPrepare();
        AI_BuildCompiledFunctions();
    }
    void TearDown() override
    {
        if (WOR_tdst_World* world = WOR_gpst_ActiveWorld)
            for (int l = 0; l < 3; ++l) FX_DestroyAll(&world->apst_EffectLists[l], 0);
        if (AI_tdst_Instance* global = AI_GlobalInstance()) AI_FreeInstance(global);
        WOR_gst_AllWorlds.pst_GlobalAI = nullptr;
        AI_FreeDynAIFunctionTT();
        AI_ResetDynAINodeStacks();
        ENG_gpst_TimeRecorder = nullptr;
        m_Open.reset();
        GFX_Close();
    }

    /// Adds the demo script (as the demo builder writes it) and opens the
    /// container; the global instance is loaded as a container's start does.
    void Open(contentkit::ContainerWriter& w, const demo::FlowStart& start)
    {
        demo::AddGlobalAI(w, start);
        m_Open = std::make_unique<worldtest::OpenWorlds>(w.Build(), false);
        WOR_LoadGlobalAI(scrdemo::kInstanceKey);
        ASSERT_NE(AI_GlobalInstance(), nullptr);
    }
    /// One pass of the global instance and the engine's post-load step, as
    /// the engine call runs them.
    static void Pass()
    {
        AI_tdst_Instance* global = AI_GlobalInstance();
        AI_gpst_CurrentInstance = AI_gpst_FuncInstance = global;
        ENG_gb_AIRunning = 1;
        AI_RunInstance(global);
        ENG_gb_AIRunning = 0;
        if (ENG_gb_PostLoad) ENG_NotifyWorldsLoaded();
        ENG_gb_PostLoad = 0;
    }

    /// The demo world of a camera and a shape, the script naming
    /// scriptCamera, run for two camera lines' passes.
    void ExpectNoGameCamera(uint32_t scriptCamera);

    herotest::ModifierTypes m_ModifierTypes;  ///< first in, last out
    std::unique_ptr<worldtest::OpenWorlds> m_Open;
};

/// A camera and a shape with a graphic object in one world of one list.
void AddCameraAndShape(contentkit::ContainerWriter& w)
{
    contentkit::Gao camera;
    camera.identity = 0x1000;
    contentkit::Gao shape;
    shape.identity = 0x1000 | 0x2000 | 0x4000;
    shape.ext.recordFlags = 0x0100;  // the time recorder records its position
    shape.visual.goKey = kGeometry;
    w.AddFile(kCamera, contentkit::WriteGao(camera, false));
    w.AddFile(kShape, contentkit::WriteGao(shape, false));
    contentkit::Geometry triangle;
    triangle.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    triangle.uvs = {{0, 0}, {1, 0}, {0, 1}};
    contentkit::GeoElement element;
    element.triangles.push_back({{0, 1, 2}, {0, 1, 2}, 0});
    triangle.elements.push_back(element);
    w.AddFile(kGeometry, contentkit::WriteGeometry(triangle, 5));
}

void AddWorld(contentkit::ContainerWriter& w, const std::vector<uint32_t>& objects)
{
    contentkit::Wow wow;
    wow.objectListKey = kObjects;
    w.AddFile(kWorld, contentkit::WriteWow(wow, false));
    w.AddFile(kObjects, contentkit::WriteObjectList(objects, false));
    w.AddFile(kList, contentkit::WriteWol({{kWorld, false}}));
}

void ScriptDemoFlow::ExpectNoGameCamera(uint32_t scriptCamera)
{
    contentkit::ContainerWriter w;
    AddCameraAndShape(w);
    AddWorld(w, {kCamera, kShape});
    ASSERT_NO_FATAL_FAILURE(Open(w, {kList, scriptCamera, 0, 0}));
    LogCapture log;
    for (uint32_t pass = 1; pass <= 2 * scrdemo::kCameraLogPeriod; ++pass) Pass();
    const std::string text = log.Text();
    const std::string line = "Demo camera: no game camera CC000403\n";
    const size_t at = text.find(line);
    EXPECT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.find(line, at + 1), std::string::npos) << "once: " << text;
    EXPECT_EQ(text.find("Demo camera: frame"), std::string::npos) << text;
    WOR_tdst_World* world = WOR_gpst_ActiveWorld;
    ASSERT_NE(world, nullptr);
    ASSERT_GE(world->ul_NbViews, 1u);
    EXPECT_EQ(static_cast<WOR_tdst_View*>(world->pst_Views)->pst_CameraObject,
              scriptCamera ? scrdemo::LoadedObject(kCamera) : nullptr);
}

TEST_F(ScriptDemoFlow, TheFirstPassChangesMapAndTheSecondStartsTheRecorder)
{
    contentkit::ContainerWriter w;
    AddCameraAndShape(w);
    AddWorld(w, {kCamera, kShape});
    ASSERT_NO_FATAL_FAILURE(Open(w, {kList, kCamera, 0, 0}));
    CTimeRecorder recorder;
    ENG_gpst_TimeRecorder = &recorder;
    EXPECT_EQ(WOR_gpst_ActiveWorld, nullptr);
    Pass();
    WOR_tdst_World* world = WOR_gpst_ActiveWorld;
    ASSERT_NE(world, nullptr) << "world 0 is active";
    EXPECT_EQ(static_cast<void*>(world), WOR_gst_AllWorlds.st_Worlds.p_Base[0].p);
    EXPECT_TRUE(WOR_gst_AllWorlds.st_Worlds.p_Base[0].ul_Value & WOR_Cul_WorldActive);
    ASSERT_GE(world->ul_NbViews, 1u);
    EXPECT_EQ(static_cast<WOR_tdst_View*>(world->pst_Views)->pst_CameraObject, scrdemo::LoadedObject(kCamera));
    // The shape's graphic object resolved through its key and is held once.
    OBJ_tdst_GameObject* shape = scrdemo::LoadedObject(kShape);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(static_cast<OBJ_tdst_Visual*>(shape->pst_Base->p_VisualOrAnim)->pst_GO->l_RefCount, 1);
    EXPECT_NE(recorder.GetState(), CTimeRecorder::Recording) << "nothing registered during the load's pass";
    Pass();
    EXPECT_EQ(recorder.GetState(), CTimeRecorder::Recording);
    EXPECT_EQ(recorder.GetEntryCount(), 1u) << "the shape; the camera records nothing";
    recorder.RemoveAll();
}

// A container without the game camera: the camera line names its key once
// while it stays missing, and view 0 stays on the camera the script set, or,
// when the script names none (as the demo does), on no camera object.
TEST_F(ScriptDemoFlow, WithoutTheGameCameraTheCameraLineNamesItsKeyOnce)
{
    ExpectNoGameCamera(kCamera);
}
TEST_F(ScriptDemoFlow, WithoutTheGameCameraOrAScriptCameraViewZeroFollowsNoObject)
{
    ExpectNoGameCamera(0);
}

TEST_F(ScriptDemoFlow, WithoutAStartListNothingIsLoaded)
{
    contentkit::ContainerWriter w;
    AddCameraAndShape(w);
    AddWorld(w, {kCamera, kShape});
    ASSERT_NO_FATAL_FAILURE(Open(w, {0, kCamera, 0, 0}));
    Pass();
    EXPECT_EQ(WOR_gpst_ActiveWorld, nullptr);
    EXPECT_EQ(scrdemo::LoadedObject(kShape), nullptr);
}

TEST_F(ScriptDemoFlow, TheFlowCreatesTheEffectsOfTheObjectsItFinds)
{
    // A chimney and the ribbon's mover; no lamps and no posts.
    contentkit::ContainerWriter w;
    contentkit::Gao prop;
    prop.identity = 0x1000;
    prop.matrix.t[2] = 1.0f;
    prop.matrix.type = 2;
    w.AddFile(scrdemo::kChimneyKey, contentkit::WriteGao(prop, false));
    w.AddFile(scrdemo::kRibbonMoverKey, contentkit::WriteGao(prop, false));
    AddWorld(w, {scrdemo::kChimneyKey, scrdemo::kRibbonMoverKey});
    ASSERT_NO_FATAL_FAILURE(Open(w, {kList, 0, 0, 0}));
    Pass();
    WOR_tdst_World* world = WOR_gpst_ActiveWorld;
    ASSERT_NE(world, nullptr);
    int types = 0;
    for (FX_tdst_Effect* e = world->apst_EffectLists[FX_Cl_ObjectList]; e; e = e->pst_Next)
    {
        types |= 1 << e->uc_Type;
        EXPECT_TRUE(e->uw_Flags & FX_Cuw_Visible);
        EXPECT_NE(e->pst_Owner, nullptr);
    }
    EXPECT_EQ(types, (1 << 6) | (1 << 12)) << "smoke and ribbon";
    FX_tdst_Effect* mask = FX_FindEffect(&world->apst_EffectLists[FX_Cl_ScreenList], 1);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->uc_Type, 14);
    // The next pass feeds the smoke.
    const float frame = TIM_gf_FrameTime;
    TIM_gf_FrameTime = 0.3f;
    Pass();
    TIM_gf_FrameTime = frame;
    int smokes = 0;
    for (FX_tdst_Effect* e = world->apst_EffectLists[FX_Cl_ObjectList]; e; e = e->pst_Next)
    {
        if (e->uc_Type != 6) continue;
        ++smokes;
        EXPECT_EQ(static_cast<FX_tdst_Smoke*>(e->p_Data)->l_Count, 1);
    }
    EXPECT_EQ(smokes, 1);
}

/// A floor tile of material id material: a box cob under a static object.
void AddTile(contentkit::ContainerWriter& w, uint32_t cobKey, uint32_t setKey, uint32_t objectKey, uint32_t material,
             float x)
{
    using namespace contentkit;
    CobFile cob;
    cob.materialKey = kMaterials;
    cob.kind = 1;
    cob.volumeValue = material;
    cob.shape = {-3, -6, -0.1f, 3, 6, 0};
    w.AddFile(cobKey, WriteCobFile(cob, CollisionForm{}));
    w.AddFile(setKey, WriteCobSetFile({cobKey}, 0xFF, CollisionForm{}));
    Gao g;
    g.identity = 0x1000 | 0x2000 | 0x100;
    g.collisionSetKey = setKey;
    g.controlFlags = 0x80 | 0x100000;
    g.matrix.t[0] = x;
    g.matrix.type = 2;
    const float box[6] = {-3, -6, -0.1f, 3, 6, 0};
    std::copy(box, box + 6, g.bv);
    w.AddFile(objectKey, WriteGao(g, false));
}

/// Two floor tiles (materials 7 left of x = 0, 9 right of it), the ball
/// heading +x at (2, -1) and the crate at (-4, 4).
std::vector<uint32_t> AddMoverRoom(contentkit::ContainerWriter& w)
{
    using namespace contentkit;
    w.AddFile(kMaterials, WriteGameMaterialFile({{7, 0, 0, 0, 0, 1, 0}, {9, 0, 0, 0, 0, 1, 0}}, CollisionForm{}));
    AddTile(w, kTileCobA, kTileSetA, kTileA, 7, -3.0f);
    AddTile(w, kTileCobB, kTileSetB, kTileB, 9, 3.0f);
    CobFile crateBox;
    crateBox.materialKey = kMaterials;
    crateBox.kind = 1;
    crateBox.volumeValue = 7;
    crateBox.shape = {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
    w.AddFile(kCrateCob, WriteCobFile(crateBox, CollisionForm{}));
    demo::AddPhysics(w, kCrateCob);
    Gao crate;
    crate.name = "crate";
    crate.identity = 0x1000;
    crate.matrix.t[0] = -4, crate.matrix.t[1] = 4, crate.matrix.t[2] = 0.5f;
    crate.matrix.type = 2;
    demo::MakeDynamic(crate, 0.5f);
    demo::MakeCollider(crate);
    w.AddFile(kCrate, WriteGao(crate, false));
    demo::BallStart start = demo::PhysicsBallStart();
    start.height = 0.35f;
    start.sight[0] = 1.0f, start.sight[1] = 0.0f;
    const std::vector<uint32_t> ball = demo::AddDynamicObjects(w, 0xFFFFFFFFu, &start);
    EXPECT_EQ(ball, std::vector<uint32_t>{kBall});
    return {kTileA, kTileB, kCrate, kBall};
}

TEST_F(ScriptDemoFlow, TheMoversOfTheArrayGetTheirPhysics)
{
    contentkit::ContainerWriter w;
    AddWorld(w, AddMoverRoom(w));
    ASSERT_NO_FATAL_FAILURE(Open(w, {kList, 0, 0, 0, {kCrate, kBall, kTileA}}));
    LogCapture log;
    Pass();
    EXPECT_NE(log.Text().find("AI demo: mover 3D009010 is not a loaded object with dynamics"), std::string::npos)
        << log.Text();
    EXPECT_NE(log.Text().find("AI demo: physics for 2 moving objects"), std::string::npos) << log.Text();
    struct Case
    {
        uint32_t key;
        bool pushable;
        MATH_tdst_Vector speed;
    } cases[] = {{kCrate, true, {0, 0, 0}}, {kBall, false, {3, 0, 0}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        DYN_tdst_Dynamics* d = DYN_GetObjectDynamics(scrdemo::LoadedObject(c.key));
        ASSERT_NE(d, nullptr);
        const uint32_t wanted = DYN_C_Active | DYN_C_HasForces | DYN_C_HasSlope;
        EXPECT_EQ(d->ul_Flags & wanted, wanted);
        EXPECT_EQ((d->ul_Flags & DYN_C_Pushable) != 0, c.pushable);
        ASSERT_NE(d->pst_Forces, nullptr);
        EXPECT_EQ(d->pst_Forces->st_Gravity.z, -10.0f);
        EXPECT_EQ(d->pst_Forces->st_Gravity.x, 0.0f);
        EXPECT_EQ(d->pst_Forces->af_Friction[0], 0.0f);
        ASSERT_NE(d->pst_Slope, nullptr);
        EXPECT_EQ(d->pst_Slope->f_Slide, 1.0f);
        EXPECT_EQ(d->pst_Slope->f_Bounce, 0.0f);
        MATH_tdst_Vector v;
        DYN_GetSpeedVector(d, &v);
        EXPECT_NEAR(v.x, c.speed.x, 1e-5f);
        EXPECT_NEAR(v.y, c.speed.y, 1e-5f);
        EXPECT_NEAR(v.z, c.speed.z, 1e-5f);
    }
}

TEST_F(ScriptDemoFlow, EachPassLogsAChangeOfTheMaterialUnderAMover)
{
    contentkit::ContainerWriter w;
    AddWorld(w, AddMoverRoom(w));
    ASSERT_NO_FATAL_FAILURE(Open(w, {kList, 0, 0, 0, {kBall}}));
    LogCapture log;
    Pass();
    OBJ_tdst_GameObject* ball = scrdemo::LoadedObject(kBall);
    ASSERT_NE(ball, nullptr);
    // Where the ball is put before each pass, and the line that pass adds
    // (none while the material stays the same).
    struct Step
    {
        MATH_tdst_Vector at;
        const char* line;
    } steps[] = {
        {{2.0f, -1.0f, 0.35f}, nullptr},
        {{-2.0f, -1.0f, 0.35f}, "AI demo: material 7 under mover 00D00801\n"},
        {{-1.0f, 3.0f, 1.5f}, nullptr},
        {{8.0f, 0.0f, 0.35f}, "AI demo: material -1 under mover 00D00801\n"},
        {{5.0f, 0.0f, 0.35f}, "AI demo: material 9 under mover 00D00801\n"},
    };
    EXPECT_NE(log.Text().find("AI demo: material 9 under mover 00D00801\n"), std::string::npos)
        << "the first pass: the ball starts over the right tile\n"
        << log.Text();
    for (const Step& s : steps)
    {
        const size_t before = log.Text().size();
        AI_EvalFunc_OBJSetPos_C(ball, &s.at);
        Pass();
        const std::string added = log.Text().substr(before);
        const size_t at = added.find("AI demo: material");
        if (s.line)
            EXPECT_EQ(added.substr(at == std::string::npos ? 0 : at), s.line) << s.at.x;
        else
            EXPECT_EQ(at, std::string::npos) << s.at.x << ": " << added;
    }
}
}  // namespace
