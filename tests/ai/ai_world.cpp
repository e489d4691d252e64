// World functions over a world table of real worlds: activation, switching
// objects off and on, portals, the reset request, the pair table.

#include <gtest/gtest.h>

#include <vector>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFworld.h"
#include "engine/ENGine/ENGmain.h"
#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORportal.h"
#include "engine/WORld/WORworld.h"
#include "gfx/GDIdisplay.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/AITestActors.h"

using namespace kootest;

namespace
{
// Checks the script functions for worlds, their objects and their portals against two real worlds
// registered in a fresh world table. The fixture makes the first world current, and Add puts
// objects into a world through the world's own add, keeping them for TearDown. Tests call a
// function directly or run an assembled script and read its answers from the AI stack, then look
// at the world's tables, flags and portals. The constant here is the control flag that keeps an
// object on when objects are switched off by mask.
constexpr uint32_t kKeptOn = 0x08000000;

class AIWorld : public AITest
{
protected:
    void SetUp() override
    {
        AITest::SetUp();
        MATH_Init();
        WOR_AllWorlds_Init();
        // Registering in array order into a newly initialised table gives m_Worlds[0] index 0 and
        // m_Worlds[1] index 1, which the tests rely on.
        for (WOR_tdst_World*& w : m_Worlds)
        {
            w = WOR_World_Alloc();
            WOR_World_Init(w, 16, true);
            WOR_AddToWorldTable(w);
        }
        WOR_gpst_CurrentWorld = m_Worlds[0];
    }
    void TearDown() override
    {
        for (WOR_tdst_World* w : m_Worlds) WOR_World_Free(w);
        WOR_gpst_CurrentWorld = WOR_gpst_ActiveWorld = nullptr;
        // The worlds are already freed here, so the back pointer is cleared first; otherwise
        // removing an object could reach into a freed world.
        for (OBJ_tdst_GameObject* o : m_Objects)
        {
            o->pst_World = nullptr;
            OBJ_GameObject_Remove(o, false);
        }
        WOR_AllWorlds_Close();
        WOR_gpst_CurrentWorld = WOR_gpst_ActiveWorld = nullptr;
        // The request is a global, so one left standing would carry over into the next test.
        ENG_gb_ResetRequest = 0;
        AITest::TearDown();
    }
    /// An object of the world, through the world's own add (activation).
    OBJ_tdst_GameObject* Add(uint32_t identity, WOR_tdst_World* w = nullptr)
    {
        // Without a world given, the object goes into the first one, which is also the current
        // world.
        w = w ? w : m_Worlds[0];
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(identity);
        WOR_World_AddObject(w, o, identity);
        o->pst_World = w;
        m_Objects.push_back(o);
        return o;
    }
    WOR_tdst_World* m_Worlds[2] = {};
    std::vector<OBJ_tdst_GameObject*> m_Objects;
};

// The index is where the search starts, not a demand for that exact world: free and inactive
// entries are passed over. If none is left, the answer and the active world are both null.
TEST_F(AIWorld, ActivateWorldTakesTheFirstActiveWorldFromTheIndexOn)
{
    EXPECT_EQ(AI_EvalFunc_WORActivateWorld_C(1), m_Worlds[1]);
    EXPECT_EQ(WOR_gpst_ActiveWorld, m_Worlds[1]);
    EXPECT_EQ(AI_EvalFunc_WORActivateWorld_C(0), m_Worlds[0]);
    // Through the handlers: entry 0 off, entry 1 on; from 0 the first active is 1.
    AINodeAssembler s;
    s.Const(0).Func(0x1f42).Const(1).Func(0x1f41);
    RunToEnd(s.Finish());
    // The direct call above left m_Worlds[0] active, so this value can only come from the script.
    EXPECT_EQ(WOR_gpst_ActiveWorld, m_Worlds[1]);
    EXPECT_EQ(WOR_GetActiveWorldByIndex(0), m_Worlds[1]);
    // Entry 0 free, entry 1 inactive: no active world.
    AINodeAssembler d;
    d.Const(1).Func(0x1f42);
    RunToEnd(d.Finish());
    WOR_RemoveFromWorldTable(m_Worlds[0]);
    EXPECT_EQ(AI_EvalFunc_WORActivateWorld_C(0), nullptr);
    EXPECT_EQ(WOR_gpst_ActiveWorld, nullptr);
    WOR_AddToWorldTable(m_Worlds[0]);
}

// With two worlds registered, 2 is the first index past the end and -1 the one just below the
// start. The message names the function by its number and gives the bad index.
TEST_F(AIWorld, IndicesOutsideTheTableAreFatal)
{
    const struct
    {
        int32_t index;
        uint16_t id;
        const char* message;
    } cases[] = {
        {2, 0x1f41, "AI function 0x1F41: world index 2 is outside the world table (function 0x00000000)"},
        {-1, 0x1f42, "AI function 0x1F42: world index -1 is outside the world table (function 0x00000000)"},
        {7, 0x1f50, "AI function 0x1F50: world index 7 is outside the world table (function 0x00000000)"},
    };
    for (const auto& c : cases)
    {
        AINodeAssembler s;
        s.Const(c.index).Func(c.id);
        EXPECT_EQ(RunFatal(s.Finish()), c.message);
        AI_ResetRegisters();
    }
}

// The mask is matched against the identity bits the objects were created with. Mask 0 and 0x400
// match none of them, while 0x100 matches plain, kept and off, of which only plain is switched.
TEST_F(AIWorld, DeactivateObjectsSkipsKeptOnAndInactiveObjectsAndMaskZeroChangesNothing)
{
    OBJ_tdst_GameObject* plain = Add(0x100);
    OBJ_tdst_GameObject* kept = Add(0x100);
    AI_EvalFunc_OBJSetControlFlags_C(kept, int32_t(kKeptOn), 0);  // as a script keeps it on
    OBJ_tdst_GameObject* off = Add(0x100);
    // Switched off through the world and not by the script function, so it has no AIInactive flag.
    // The later check shows that the function does not add one to an object that is already off.
    WOR_World_DeactivateObject(off, m_Worlds[0]);
    OBJ_tdst_GameObject* other = Add(0x200);
    const struct
    {
        int32_t mask;
        bool plainOff;
    } cases[] = {{0, false}, {0x400, false}, {0x100, true}};
    for (const auto& c : cases)
    {
        // Cleared for each case, to show that the call raises it even when the mask matches no
        // object.
        m_Worlds[0]->b_ObjectTablesChanged = 0;
        AI_EvalFunc_WORDeactivateObjects_C(0, c.mask);
        EXPECT_EQ(m_Worlds[0]->b_ObjectTablesChanged, 1) << c.mask;
        EXPECT_EQ(OBJ_b_IsActive(plain), !c.plainOff) << c.mask;
        EXPECT_EQ((plain->ul_ControlFlags & OBJ_C_ControlFlag_AIInactive) != 0, c.plainOff) << c.mask;
    }
    EXPECT_TRUE(OBJ_b_IsActive(kept));
    EXPECT_EQ(kept->ul_ControlFlags & OBJ_C_ControlFlag_AIInactive, 0u);
    EXPECT_EQ(off->ul_ControlFlags & OBJ_C_ControlFlag_AIInactive, 0u) << "an inactive object is not touched";
    EXPECT_TRUE(OBJ_b_IsActive(other));

    // Switching on takes every matching object of the world, active or not.
    AI_EvalFunc_WORActivateObjects_C(0, 0x100);
    EXPECT_TRUE(OBJ_b_IsActive(plain));
    EXPECT_TRUE(OBJ_b_IsActive(off));
    EXPECT_EQ(plain->ul_ControlFlags & OBJ_C_ControlFlag_AIInactive, 0u);
}

// Setting an order does not move the entry by itself. The list comes out sorted once the objects
// are switched off and on again, lower orders first: 30 before 200.
TEST_F(AIWorld, ActivateObjectsSortsTheAIList)
{
    const uint32_t ai = OBJ_C_IdentityFlag_ExtendedObject | OBJ_C_IdentityFlag_AI;
    OBJ_tdst_GameObject* a = Add(ai);
    OBJ_tdst_GameObject* b = Add(ai);
    AI_EvalFunc_AISetOrder_C(a, 200);
    AI_EvalFunc_AISetOrder_C(b, 30);
    ARR_tdst_PtrValueTable* list = &m_Worlds[0]->st_EngineTables.st_AI;
    ASSERT_EQ(list->p_End - list->p_Base, 2);
    ASSERT_EQ(list->p_Base[0].p, a) << "added in order, unsorted";
    AI_EvalFunc_WORDeactivateObjects_C(0, OBJ_C_IdentityFlag_AI);
    AI_EvalFunc_WORActivateObjects_C(0, OBJ_C_IdentityFlag_AI);
    ASSERT_EQ(list->p_End - list->p_Base, 2);
    EXPECT_EQ(list->p_Base[0].p, b);
    EXPECT_EQ(list->p_Base[1].p, a);
}

// The world's pass sorts the list when b_ObjectTablesChanged is set, then clears it. The sort must
// be stable: with 1 and 3 at order 10 and the rest equal, the result is 1, 3, 0, 2, 4 on each
// pass.
TEST_F(AIWorld, AChangedOrderIsSortedBeforeTheNextPassAndEqualOrdersKeepTheirLoadOrder)
{
    const uint32_t ai = OBJ_C_IdentityFlag_ExtendedObject | OBJ_C_IdentityFlag_AI;
    OBJ_tdst_GameObject* o[5];
    for (OBJ_tdst_GameObject*& x : o) x = Add(ai);
    ARR_tdst_PtrValueTable* list = &m_Worlds[0]->st_EngineTables.st_AI;
    // The table bounds are read anew at each call, so the lambda shows the list as it stands after
    // the latest pass.
    auto order = [&] {
        std::vector<OBJ_tdst_GameObject*> out;
        for (ARR_tdst_PtrValueEntry* e = list->p_Base; e < list->p_End; ++e)
            out.push_back(static_cast<OBJ_tdst_GameObject*>(e->p));
        return out;
    };
    // Two of them run early; in each order the objects keep the order they
    // came in, however often the world's pass sorts.
    AI_EvalFunc_AISetOrder_C(o[1], 10);
    AI_EvalFunc_AISetOrder_C(o[3], 10);
    for (int pass = 0; pass < 3; ++pass)
    {
        // The previous pass cleared the request, so without this line the later passes would not
        // sort again and an unstable sort could go unseen.
        m_Worlds[0]->b_ObjectTablesChanged = 1;
        ENG_WorldCall(m_Worlds[0]);
        EXPECT_EQ(order(), (std::vector<OBJ_tdst_GameObject*>{o[1], o[3], o[0], o[2], o[4]})) << "pass " << pass;
    }
    // A script lowers the order of the last one: the next pass runs it
    // first, with no other request for a sort.
    ASSERT_EQ(m_Worlds[0]->b_ObjectTablesChanged, 0);
    // 5 is below the 10 of the two early objects, so the last object moves to the front. The
    // change itself raises the flag.
    AI_EvalFunc_AISetOrder_C(o[4], 5);
    EXPECT_EQ(m_Worlds[0]->b_ObjectTablesChanged, 1);
    ENG_WorldCall(m_Worlds[0]);
    EXPECT_EQ(order(), (std::vector<OBJ_tdst_GameObject*>{o[4], o[1], o[3], o[0], o[2]}));
    // Setting the order it has already asks for no sort.
    AI_EvalFunc_AISetOrder_C(o[4], 5);
    EXPECT_EQ(m_Worlds[0]->b_ObjectTablesChanged, 0);
}

// An owner has at most one portal: the second call leaves the count at 1 and the first keys, 0x11
// and 0x22, in place. The sphere volume is set first because adding a portal to an object without
// one is fatal.
TEST_F(AIWorld, ASecondPortalAddsNothingAndRemovingTheOnlyOneFreesTheArray)
{
    OBJ_tdst_GameObject* owner = Add(0);
    OBJ_BV_SetTypeWord(owner->pst_BV, OBJ_Cul_BVSphereWord);
    owner->pst_BV->st_GMax.x = 2.0f;
    OBJ_tdst_GameObject* listener = Add(0);
    AI_EvalFunc_AddPortal_C(owner, 0x11, 0x22, &listener, 1, 0);
    AI_EvalFunc_AddPortal_C(owner, 0x33, 0x44, nullptr, 0, 0);
    WOR_tdst_World* w = m_Worlds[0];
    ASSERT_EQ(w->ul_NbPortals, 1u);
    EXPECT_EQ(w->dpst_Portals[0]->ul_WorldKey, 0x11u);
    EXPECT_EQ(w->dpst_Portals[0]->ul_ListKey, 0x22u);
    EXPECT_EQ(w->dpst_Portals[0]->ul_NbListeners, 1u);
    AINodeAssembler s;
    s.Func(0x1f5e);
    RunAs(Actor());
    // The function works on this object and not on the running actor, which owns no portal.
    AI_gpst_FuncGameObject = owner;
    RunToEnd(s.Finish());
    EXPECT_EQ(w->ul_NbPortals, 0u);
    EXPECT_EQ(w->dpst_Portals, nullptr);
    AI_EvalFunc_RemovePortal_C(owner);  // none left: nothing happens
    EXPECT_EQ(w->ul_NbPortals, 0u);
}

// Three runs of one script, changing the count and the volume: a negative count is fatal, a
// missing sphere is fatal, and the last run adds the portal.
TEST_F(AIWorld, AddPortalHandlerCopiesTheArrayUpToItsDimension)
{
    OBJ_tdst_GameObject* actor = Actor(16);
    // The actor does not come from Add, so its world is set by hand. TearDown will not clear it
    // either, which is why the test does so at its end.
    actor->pst_World = m_Worlds[0];
    OBJ_tdst_GameObject* l0 = Add(0);
    OBJ_tdst_GameObject* l1 = Add(0);
    // A one-dimension array of two objects at offset 0: dimension word, then the elements.
    uint8_t* vars = actor->pst_Extended->pst_AI->puc_Variables;
    const uint32_t words[3] = {2, AI_ObjectToValue(l0), AI_ObjectToValue(l1)};
    std::memcpy(vars, words, sizeof words);
    // The script is held by a unique_ptr so that its nodes live as long as the run. In a call like
    // script(2)->Finish() the temporary lasts until the whole expression is done.
    auto script = [&](int32_t count) {
        auto* a = new AINodeAssembler;
        a->Const(0x55).Const(0x66).Const(0).VarArray(1, 0, ai::Object).Const(count).Const(3).Func(0x1f5a);
        return std::unique_ptr<AINodeAssembler>(a);
    };
    RunAs(actor);
    auto bad = script(-1);
    // The actor has no sphere yet, so this message also shows that the count is checked before the
    // volume.
    EXPECT_EQ(RunFatal(bad->Finish()), "AI function 0x1F5A: negative object count (function 0x00000000)");
    AI_ResetRegisters();
    RunAs(actor);
    EXPECT_EQ(RunFatal(script(2)->Finish()), "AddPortal: Object must have a spherical BV");
    AI_ResetRegisters();
    OBJ_BV_SetTypeWord(actor->pst_BV, OBJ_Cul_BVSphereWord);
    RunAs(actor);
    auto good = script(4);  // the array's dimension word (2) bounds the count
    RunToEnd(good->Finish());
    EXPECT_EQ(AI_gi_StackDepth, 0);
    ASSERT_EQ(m_Worlds[0]->ul_NbPortals, 1u);
    const WOR_tdst_Portal* p = m_Worlds[0]->dpst_Portals[0];
    EXPECT_EQ(p->ul_WorldKey, 0x55u);
    EXPECT_EQ(p->ul_ListKey, 0x66u);
    EXPECT_EQ(p->ul_YieldSwitch, 3u);
    ASSERT_EQ(p->ul_NbListeners, 2u);
    EXPECT_EQ(p->dpst_Listeners[0], l0);
    EXPECT_EQ(p->dpst_Listeners[1], l1);
    WOR_RemovePortal(actor);
    actor->pst_World = nullptr;
}

// The answer is the position at which the search for the current world stops. If it is not found,
// that is the number of entries, here 2, and not -1.
TEST_F(AIWorld, CurrentWorldIndexCountsEntriesWhenAbsent)
{
    const struct
    {
        WOR_tdst_World* current;
        int32_t expected;
    } cases[] = {{m_Worlds[1], 1}, {m_Worlds[0], 0}, {nullptr, 2}};
    for (const auto& c : cases)
    {
        WOR_gpst_CurrentWorld = c.current;
        AINodeAssembler s;
        s.Func(0x1f4c);
        RunToEnd(s.Finish());
        EXPECT_EQ(Top<int32_t>(), c.expected);
        AI_ResetRegisters();
    }
}

// The function raises the reset request and returns status 3, which ends the run before the
// constant after it. Within a script function's body it is a fatal error instead.
TEST_F(AIWorld, ReinitRequestsTheResetAndAbortsButNotInsideAFunction)
{
    AINodeAssembler s;
    s.Func(0x1f49).Const(1);
    const AIRunResult r = Run(s.Finish());
    EXPECT_EQ(r.end, AIRunEnd::Status);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(ENG_gb_ResetRequest, 1);
    EXPECT_EQ(AI_EvalFunc_WORReinit_C(), 3);

    // Cleared so that the last check can show that the refused call raises no request.
    ENG_gb_ResetRequest = 0;
    AIDynTable table(1);
    AINodeAssembler d;
    d.Call(0).EndArgs();
    d.BodyStart(0).Func(0x1f49).BodyEnd();
    EXPECT_EQ(RunFatal(d.Finish()), "The function [WORReinit] cannot be use inside a function");
    EXPECT_EQ(ENG_gb_ResetRequest, 0);
}

TEST_F(AIWorld, SmallGettersAndSetters)
{
    OBJ_tdst_GameObject* o = Add(0);
    // The pair table is global, so it is emptied before its limit is counted.
    AI_gul_NbWorldPairs = 0;
    AINodeAssembler s;
    s.Const(1).Const(int32_t(0xFF00FF00)).Func(0x1f4f).Const(1).Func(0x1f50);  // colour
    s.Const(0).Const(0).Func(0x1f43);                                          // object entry 0
    s.Const(0).ConstF(5.0f).Func(0x1f45);                                      // no effect, two taken
    s.Func(0x1f51);
    // 101 pairs go into a table of 100: keys 0 to 99 are stored and the last, 100, is dropped
    // without an error. The value is kept as the raw bits of the float.
    for (int i = 0; i < 101; ++i) s.Const(i).ConstF(0.5f).Func(0x1f58);
    RunToEnd(s.Finish());
    // The three answers are the colour, the object and the result of 0x1f51. The setters and
    // 0x1f45 take their arguments and leave nothing.
    ASSERT_EQ(AI_gi_StackDepth, 3);
    EXPECT_EQ(AI_Word(AI_gast_StackDesc[0].p_Value), int32_t(0xFF00FF00));
    EXPECT_EQ(m_Worlds[1]->ul_BackgroundColour, 0xFF00FF00u);
    EXPECT_EQ(AI_Word(AI_gast_StackDesc[1].p_Value), int32_t(AI_ObjectToValue(o)));
    EXPECT_EQ(AI_gast_StackDesc[1].w_Type, AI_Cw_RowInt);
    EXPECT_EQ(Top<int32_t>(), 1);
    EXPECT_EQ(AI_gul_NbWorldPairs, AI_Cul_MaxWorldPairs) << "the table stops at 100";
    EXPECT_EQ(AI_gast_WorldPairs[99].l_Key, 99);
    EXPECT_EQ(AI_gast_WorldPairs[99].ul_Value, uint32_t(Bits(0.5f)));

    // Letterbox: nothing without a display, the display's value with one.
    GDI_tdst_DisplayData* saved = GDI_gpst_CurrentDisplay;
    // With no current display the set is ignored and the getter answers 0.
    GDI_gpst_CurrentDisplay = nullptr;
    AI_EvalFunc_WORSetLetterbox_C(0.25f);
    EXPECT_EQ(AI_EvalFunc_WORGetLetterbox_C(), 0.0f);
    GDI_gpst_CurrentDisplay = GDI_CreateDisplayData();
    AI_EvalFunc_WORSetLetterbox_C(0.13964f);
    EXPECT_EQ(AI_EvalFunc_WORGetLetterbox_C(), 0.13964f);
    GDI_DestroyDisplayData(GDI_gpst_CurrentDisplay);
    GDI_gpst_CurrentDisplay = saved;

    // The main actor's world key.
    AI_gpst_MainActors[0] = o;
    // The key is looked up through the main actor's world, which Add set to m_Worlds[0].
    m_Worlds[0]->ul_OwnKey = 0x3d00abcd;
    AINodeAssembler k;
    k.Func(0x1f5f);
    AI_ResetRegisters();
    RunToEnd(k.Finish());
    EXPECT_EQ(Top<int32_t>(), 0x3d00abcd);
}
}  // namespace
