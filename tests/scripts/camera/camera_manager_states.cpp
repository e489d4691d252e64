// The camera manager's states on a kit-written manager started by the
// start-up events: requests by message 114, what each state binds and tells
// the camera, and the scripted-camera state's end.

#include <gtest/gtest.h>

#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmessage.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"
#include "scripts/camera/CAMprocs.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/support/CameraHost.h"
#include "scripts/support/ObjectsWorld.h"

using namespace camtest;
using cam::ManagerVars;
using cam::ZoneVars;

namespace
{
typedef MATH_tdst_Vector V;
// ManagerRuns compares these behaviour keys with what the manager has bound: states 0, 2 and 3 are
// expected on kWait, state 1 on kFollowZones and state 4 on kScripted.
constexpr uint32_t kWait = 0x08000398u, kFollowZones = 0xb6002509u, kScripted = 0x320002edu;
constexpr uint32_t kPathKey = 0x3d00f100u, kPathBytes = 852;

// SetUp only sets options on the host. Each test calls Load itself, because objects and zones have
// to be added before the world is loaded.
class ManagerStates : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.controlTrack = false;
        host.startScripts = true;
    }
    void Load()
    {
        host.Load();
        host.Frame();
    }
    // Reads the function bound to track slot 2 of the manager's instance and compares it with the
    // function the key resolves to, so it shows what is bound now, not what has already run.
    bool ManagerRuns(uint32_t key) const
    {
        return AI_InstanceOfObject(host.managerObject)->aul_TrackFunctions[2] == AI_ResolveKey('\'', key);
    }
    /// Message 114 with the state to the manager, from the sender.
    void Request(int32_t state, OBJ_tdst_GameObject* sender)
    {
        // The state travels as the message's first integer, the same field Told reads back as
        // l_Int1. The frame that follows lets the manager take the message before the caller
        // checks anything.
        AI_EvalFunc_MSGSendFull_C(host.managerObject, 114, sender, nullptr, &kNull, &kNull, 0, 0, state, 0);
        host.Frame();
    }
    /// The camera's waiting messages 114, as their values.
    std::vector<int32_t> Told()
    {
        // Taking a message removes it, so a second call returns only what arrived since the first.
        // The camera is expected as the sender of its own messages, with the manager as the second
        // object.
        std::vector<int32_t> out;
        while (AI_tdst_Message* m = AI_EvalFunc_MSGTakeId_C(host.cameraObject, 114))
        {
            // A take that finds nothing may still return a message, one with another id, so the
            // loop has to test the id as well as the pointer.
            if (m->l_Id != 114) break;
            EXPECT_EQ(AI_ValueToObject(m->ul_Sender), host.cameraObject);
            EXPECT_EQ(AI_ValueToObject(m->ul_Object2), host.managerObject);
            out.push_back(m->l_Int1);
        }
        return out;
    }
    static constexpr V kNull{0, 0, 0};
    CameraHost host;
};

TEST_F(ManagerStates, EachStateBindsItsBehaviourAndTellsTheCamera)
{
    Load();
    ASSERT_TRUE(ManagerRuns(kWait));
    // The camera keeps its requested mode until its own handler takes
    // message 114, so the bound behaviour may tell it again in the frame:
    // every message names the state.
    struct Case
    {
        int32_t state;
        uint32_t behaviour;
        bool tells;
        int32_t requestedMode;
    } const cases[] = {{2, kWait, true, 0},         {3, kWait, true, 0},     {0, kWait, false, 0},
                       {1, kFollowZones, false, 1}, {4, kScripted, true, 1}};
    // The cases share one manager and run in order, so each starts from the state the last one
    // left. The requested mode 1 expected for state 4 is the one state 1 wrote, since state 4 only
    // sends messages here.
    for (const Case& c : cases)
    {
        Request(c.state, host.managerObject);
        EXPECT_EQ(host.M().mi_CurrentState, c.state) << c.state;
        EXPECT_TRUE(ManagerRuns(c.behaviour)) << c.state;
        // This also empties the camera's queue, so the next case counts only its own messages.
        const std::vector<int32_t> told = Told();
        EXPECT_EQ(!told.empty(), c.tells) << c.state;
        for (int32_t v : told) EXPECT_EQ(v, c.state);
        EXPECT_EQ(host.C().mi_RequestedMode, c.requestedMode) << c.state;
    }
}

TEST_F(ManagerStates, TheCurrentStateWithAnAgreeingCameraIsLeftAlone)
{
    Load();
    Request(1, host.managerObject);
    ASSERT_EQ(host.C().mi_RequestedMode, 1);
    // Starting from -1 shows that the procedure writes its result even when it changes nothing.
    int32_t changed = -1;
    CAM_Manager_fn_ApplyState(host.managerObject, &changed, 2);
    EXPECT_EQ(changed, 0);
    // A camera that drifted is told again.
    host.C().mi_RequestedMode = 0;
    // The state is still 1 and already current, so the 1 returned here comes from the camera's
    // differing mode alone.
    CAM_Manager_fn_ApplyState(host.managerObject, &changed, 2);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(host.C().mi_RequestedMode, 1);
    // A state outside 0..4 changes nothing.
    host.M().mi_State = 5;
    // Here mi_State is 5 and mi_CurrentState is 1. They differ, so the result 0 comes from the
    // range check and not from the two being equal.
    CAM_Manager_fn_ApplyState(host.managerObject, &changed, 2);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(host.M().mi_CurrentState, 1);
}

// The same request for state 2 from the manager itself would be applied and passed on to the
// camera. Sent by the camera, it must leave the state at 0 and the camera untold, yet still leave
// the manager's queue.
TEST_F(ManagerStates, ARequestFromAnotherSenderIsDropped)
{
    Load();
    Request(2, host.cameraObject);
    EXPECT_EQ(host.M().mi_State, 0);
    EXPECT_EQ(host.M().mi_CurrentState, 0);
    EXPECT_TRUE(Told().empty());
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(host.managerObject), 0) << "taken out all the same";
}

// Adds a scripted path and a zone to the world. The path is not armed by Add, so a test that wants
// it to play has to call ScriptedPath_fnv_Start.
class ScriptedCamera : public ManagerStates
{
protected:
    // A keepState of 0 makes the end of the path ask the manager for state 1; the zone's focale
    // 0.7 is the value that the restoring test looks for.
    void Add(int32_t keepState)
    {
        host.AddObject(kPathKey, kPathBytes, Words().I(offsetof(cam::PathVars, mb_KeepManagerState), keepState));
        // This has to follow AddObject directly, since back() names whatever was added last.
        host.world.wordObjects.back().identity = OBJ_C_IdentityFlag_Msg;
        host.AddZone(0x3d00f001u, Words().F(offsetof(ZoneVars, mf_Focale), 0.7f));
        Load();
        path = host.world.Other(kPathKey);
    }
    WOR_tdst_View& View() { return *static_cast<WOR_tdst_View*>(host.world.world.pst_Views); }
    OBJ_tdst_GameObject* path = nullptr;
};

TEST_F(ScriptedCamera, OneThatCannotStartIsEndedAtOnce)
{
    Add(0);
    CAM_Manager_fn_RequestScriptedCamera(host.managerObject, path);
    host.Frame();  // the wait behaviour applies state 4
    ASSERT_TRUE(ManagerRuns(kScripted));
    // The first frame only bound the scripted behaviour. This second one runs it, and as the path
    // was never armed it goes straight to its end.
    host.Frame();
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(path), 0) << "no start message";
    EXPECT_EQ(host.M().mo_ScriptedCamera, 0u);
    EXPECT_EQ(host.M().mi_State, 1) << "a path that does not keep the state asks for the zones";
    EXPECT_TRUE(ManagerRuns(kFollowZones));
    EXPECT_NEAR(objectstest::VcrOf(host.world).Get(encounters::vcr::mf_AvailableTime), 1.0f, 2.0f / 60.0f)
        << "a rewind window of 1 s opened";
}

TEST_F(ScriptedCamera, OneThatCanStartIsSentItsStartAndTakesTheControls)
{
    Add(0);
    // The controls start enabled, so the 0 checked later can only come from the scripted camera
    // taking them.
    host.world.Vars().Set(hero::b_ControlsEnabled, 1);
    // The start arms the path and asks the manager for it.
    ScriptedPath_fnv_Start(path, nullptr);
    // Start sets the manager's state at once, before any frame. The first frame below then binds
    // the scripted behaviour and the second sends message 110.
    EXPECT_EQ(host.M().mi_State, 4);
    host.Frame();
    host.Frame();
    const AI_tdst_Message* m = AI_EvalFunc_MSGFindId_C(path, 110);
    ASSERT_EQ(m->l_Id, 110);
    EXPECT_EQ(AI_ValueToObject(m->ul_Sender), host.managerObject);
    EXPECT_EQ(host.world.Vars().Get(hero::b_ControlsEnabled), 0);
    EXPECT_EQ(AI_ValueToObject(host.M().mo_ScriptedCamera), path) << "it plays on";
    // Stopped, it can no longer start: the end runs.
    ScriptedPath_fnv_Stop(path);
    // One frame is enough this time, because the scripted behaviour is already bound.
    host.Frame();
    EXPECT_EQ(host.M().mo_ScriptedCamera, 0u);
}

TEST_F(ScriptedCamera, TheZoneFocaleIsRestoredOncePerManagerLifetime)
{
    Add(1);
    Camera_fnv_SetCurrentZone(host.cameraObject, host.zones[0]);
    // 1.5 differs from the zone's 0.7, so a restored focale can be told from one left alone.
    View().f_ViewValue = 1.5f;
    CAM_Manager_fn_RequestScriptedCamera(host.managerObject, path);
    host.Frame();
    host.Frame();
    EXPECT_FLOAT_EQ(View().f_ViewValue, 0.7f);
    EXPECT_EQ(host.M().mb_ZoneFocaleRestored, 1);
    View().f_ViewValue = 1.5f;
    CAM_Manager_fn_RequestScriptedCamera(host.managerObject, path);
    host.Frame();
    host.Frame();
    // The cleared reference proves that the second run reached its end too, so the focale stays at
    // 1.5 because of mb_ZoneFocaleRestored and not because the end was missed.
    EXPECT_EQ(host.M().mo_ScriptedCamera, 0u);
    EXPECT_FLOAT_EQ(View().f_ViewValue, 1.5f);
}
}  // namespace
