/*
 * Supplies the clock, the engine's lifetime and the builders that the flow tests share. SetUp
 * installs the test clock before it creates the engine. The tick counter runs on from test to
 * test, so Ms() counts from a start taken in each SetUp. NewItem and NewPage return pool indices,
 * which hold until their owner's items are removed.
 */
#include "FlowFixture.h"

#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORobjects.h"

namespace flowtest
{
namespace
{
uint64_t g_Ticks = 0;
uint64_t g_Performance = 0;
// Each read of the second counter adds 100 to it and 100000000 to the ticks, a fixed 1000000 ticks
// per count, so a tick rate measured from the two is the same on every run.
const ixo::ClockSource kTestClock = {
    [] { return g_Ticks; },
    [] {
        g_Ticks += 100000000;
        return g_Performance += 100;
    },
    [] { return uint64_t(1000); },
};
uint64_t g_Start = 0;
}  // namespace

void FlowTest::SetUp()
{
    ixo::Clock::SetSource(&kTestClock);
    m_ulPerMs = ixo::Clock::GetInstance()->GetTicksPerMillisecond();
    g_Ticks += 1000 * m_ulPerMs;
    // Taken after the tick rate is read, since that read may itself move the ticks; Ms() then
    // starts at 0.
    g_Start = g_Ticks;
    ScriptMenu_Create();
}

void FlowTest::TearDown()
{
    // The engine goes first, while the owners its pages and items refer to still exist.
    ScriptMenu_Destroy();
    for (OBJ_tdst_GameObject* o : m_Owners) OBJ_GameObject_Remove(o, false);
    ixo::Clock::SetSource(nullptr);
}

OBJ_tdst_GameObject* FlowTest::NewOwner()
{
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject | OBJ_C_IdentityFlag_Msg);
    OBJ_SetControlFlags(o, o->ul_ControlFlags | OBJ_C_ControlFlag_Live);
    m_Owners.push_back(o);
    return o;
}

void FlowTest::AdvanceMs(uint64_t ms)
{
    g_Ticks += ms * m_ulPerMs;
}

uint64_t FlowTest::Ms() const
{
    return (g_Ticks - g_Start) / m_ulPerMs;
}

int32_t FlowTest::NewItem(OBJ_tdst_GameObject* owner, const char* text)
{
    const int32_t item = ScriptMenu_CreateItem(owner);
    const int32_t label = ScriptMenu_CreateLabel(owner);
    auto* element = ScriptMenu_New<ScriptMenuStringText>();
    element->SetText(text);
    Label(label)->AddText(element);
    Item(item)->m_pMain = Label(label);
    return item;
}

int32_t FlowTest::NewPage(OBJ_tdst_GameObject* owner, int32_t count)
{
    const int32_t page = ScriptMenu_CreatePage(owner);
    for (int32_t i = 0; i < count; ++i) Page(page)->AddItem(Item(NewItem(owner)), 0, 0);
    return page;
}

void FlowTest::AddPageFade(int32_t page, int32_t event, float seconds)
{
    // No delay and no hold, so the fade keeps the event busy for just the given seconds.
    const int32_t fade = ScriptMenu_CreateFade(Page(page)->p_Owner, 0, 0, 255, seconds, 0.0f, 0.0f);
    Page(page)->AddFade(Mgr().Fades.Get(fade), event);
}

std::vector<int32_t> FlowTest::Stack()
{
    std::vector<int32_t> stack;
    for (int32_t i = 0; i < Mgr().GetStackCount(); ++i) stack.push_back(Mgr().Pages.IndexOf(Mgr().GetStackEntry(i)));
    return stack;
}
}  // namespace flowtest
