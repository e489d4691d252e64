// Drives the in-game menu engine with random operations: each step is an
// operation byte (taken modulo the operation count) and its arguments
// (element indices, modes, directions, times, texts) read from the input,
// with the input module's action masks set from it and a clock that moves
// only when an input asks. Elements are owned by three game objects that
// take messages; removals by owner, message boxes, page chains and fades
// are mixed freely. After every step the page stack holds 0 to 32 pages.

#include "FuzzSupport.h"

#include "base/core/Clock.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORobjects.h"
#include "flow/ScriptMenuAction.h"
#include "flow/ScriptMenuFade.h"
#include "flow/ScriptMenuItem.h"
#include "flow/ScriptMenuLabel.h"
#include "flow/ScriptMenuMgr.h"
#include "flow/ScriptMenuPage.h"
#include "sdk/INOut/INOjoystick.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
// Plays one input as a series of steps on a menu manager that lives for that input alone. The
// first byte of a step sends it to Create, which makes elements, to Wire, which links them, or to
// Drive, which opens, closes and updates them. Elements are named by index in the manager's pools,
// so a step can hit one that was removed or never made. The owners outlive the manager, and
// g_Ticks keeps its value from one input to the next.
uint64_t g_Ticks = 1;
// The second function moves the time itself: called at tick 1, it leaves 100,000,001 and returns
// 100.
const ixo::ClockSource kClock = {
    [] { return g_Ticks; },
    [] {
        g_Ticks += 100000000;
        return g_Ticks / 1000000;
    },
    [] { return uint64_t(1000); },
};

struct Run
{
    FuzzReader& in;
    OBJ_tdst_GameObject* owners[3];

    ScriptMenuMgr& Mgr() { return *ScriptMenu_gpst_Manager; }
    /// Small indices mostly, now and then any word.
    int32_t Index()
    {
        const uint8_t b = in.Byte();
        // Ordinary bytes give -1 to 22, so -1 and slots not yet filled come up often: byte 30
        // gives 5, byte 24 gives -1.
        return b == 0xFF ? in.Word() : int32_t(b % 24) - 1;
    }
    OBJ_tdst_GameObject* Owner() { return owners[in.Byte() % 3]; }
    int32_t Small() { return int32_t(in.Byte() % 8) - 1; }
    float Seconds() { return float(in.Byte()) / 64.0f; }
    std::string Text()
    {
        // One length byte, then one byte for each letter, giving 0 to 11 letters. No NUL can occur
        // inside, so c_str() carries the whole text.
        std::string s(in.Byte() % 12, ' ');
        for (char& c : s) c = char('a' + in.Byte() % 26);
        return s;
    }
    // The lookups below may find nothing. Callers test the element they call into, but pass a null
    // on when it is only an argument.
    ScriptMenuPage* Page() { return Mgr().Pages.Get(Index()); }
    ScriptMenuItem* Item() { return Mgr().Items.Get(Index()); }
    ScriptMenuLabel* Label() { return Mgr().Labels.Get(Index()); }
    ScriptMenuAction* Action() { return Mgr().Actions.Get(Index()); }
    ScriptMenuFade* Fade() { return Mgr().Fades.Get(Index()); }
    ScriptMenuTrigger* Trigger() { return Mgr().Triggers.Get(Index()); }

    void Create(uint8_t op);
    void Wire(uint8_t op);
    void Drive(uint8_t op);
    void Step();
};

void Run::Create(uint8_t op)
{
    switch (op)
    {
    case 0: ScriptMenu_CreatePage(Owner()); break;
    // Adding 1 makes the range 0 to 7, so grids without rows or columns are tried too.
    case 1: ScriptMenu_CreateGridPage(Owner(), Small() + 1, Small() + 1); break;
    case 2: ScriptMenu_CreateListPage(Owner()); break;
    case 3: ScriptMenu_CreateItem(Owner()); break;
    case 4: ScriptMenu_CreateLabel(Owner()); break;
    case 5: ScriptMenu_CreateFade(Owner(), Small(), in.Byte(), in.Byte(), Seconds(), Seconds(), Seconds()); break;
    case 6: ScriptMenu_CreatePressTrigger(Owner(), Small(), Small()); break;
    case 7: ScriptMenu_CreateReleaseTrigger(Owner(), Small(), Small()); break;
    case 8: ScriptMenu_CreateStickTrigger(Owner(), Small(), Small(), Small()); break;
    case 9: ScriptMenu_CreateActionGroup(Owner(), Index(), Index()); break;
    case 10: ScriptMenu_CreateFocusAction(Owner(), Index()); break;
    case 11: ScriptMenu_CreateAction32(Owner()); break;
    case 12: ScriptMenu_CreateCloseAction(Owner(), Small(), Index(), Small()); break;
    case 13: ScriptMenu_CreateOpenAction(Owner(), Index(), Small(), Small()); break;
    case 14:
    {
        AI_tdst_Message m{};
        m.l_Id = in.Word();
        ScriptMenu_CreateMessageAction(Owner(), &m);
        break;
    }
    case 15: ScriptMenu_CreateSoundAction(Owner(), Small(), uint32_t(in.Word())); break;
    // Takes the one value left, 16, as Step reduces the operation modulo 17.
    default: ScriptMenu_CreateAnswerAction(Owner(), Small()); break;
    }
}

void Run::Wire(uint8_t op)
{
    switch (op)
    {
    case 0:
        if (ScriptMenuPage* p = Page()) p->AddItem(Item(), Small(), in.Byte() & 1);
        break;
    case 1:
        if (ScriptMenuPage* p = Page()) p->AddFade(Fade(), Small());
        break;
    case 2:
        if (ScriptMenuPage* p = Page()) p->AddAction(Action());
        break;
    case 3:
        // The kind test guards the cast: only a page of kind 1 is treated as a grid page.
        if (ScriptMenuPage* p = Page(); p && p->GetKind() == 1)
            static_cast<ScriptMenuGridPage*>(p)->SetCell(Item(), in.Byte() & 1, Small(), Small());
        break;
    case 4:
        if (ScriptMenuItem* i = Item()) i->m_pMain = Label();
        break;
    case 5:
        if (ScriptMenuItem* i = Item()) i->m_pAlternate = Label();
        break;
    case 6:
        if (ScriptMenuItem* i = Item()) i->AddFade(Fade(), Small() + 1);
        break;
    case 7:
        // This writes to the list directly, without a method that could look at the pointer, so a
        // null action is left out here. The triggers below get the same care.
        if (ScriptMenuItem* i = Item())
            if (ScriptMenuAction* a = Action()) i->m_Actions.push_back(a);
        break;
    case 8:
        if (ScriptMenuItem* i = Item()) i->m_lFocusable = in.Byte() & 1, i->m_lNoIdle = in.Byte() & 1;
        break;
    case 9:
        if (ScriptMenuLabel* l = Label())
        {
            // The cast gives both branches of the conditional one common type, which they need
            // since they create different classes.
            ScriptMenuText* text = (in.Byte() & 1) ? static_cast<ScriptMenuText*>(ScriptMenu_New<ScriptMenuRefText>())
                                                   : ScriptMenu_New<ScriptMenuStringText>();
            if (text) text->p_Object = Owner(), text->m_uwFlags = uint16_t(in.Word());
            l->AddText(text);
        }
        break;
    case 10:
        if (ScriptMenuLabel* l = Label()) l->SetElementText(Small(), Text().c_str());
        break;
    case 11:
        if (ScriptMenuLabel* l = Label()) l->AddEffect(uint16_t(in.Word()));
        break;
    case 12:
        if (ScriptMenuLabel* l = Label()) l->SetVisible(in.Byte() & 1);
        break;
    case 13:
        if (ScriptMenuAction* a = Action())
            if (ScriptMenuTrigger* t = Trigger()) a->m_Triggers.push_back(t);
        break;
    case 14:
        // The child comes from a lookup of its own, so it may be null, the action itself, or an
        // action that already has this one as a child.
        if (ScriptMenuAction* a = Action()) a->AddChild(Action());
        break;
    default:
        if (ScriptMenuAction* a = Action()) a->m_ulDelay = uint64_t(in.Byte()) * 1000000;
        break;
    }
}

void Run::Drive(uint8_t op)
{
    switch (op)
    {
    case 0:
        // The third argument is a second lookup, so it can be null or the very page being opened.
        if (ScriptMenuPage* p = Page()) p->Open(Small(), Small(), (in.Byte() & 1) ? Page() : nullptr);
        break;
    case 1:
        if (ScriptMenuPage* p = Page()) p->Close(Small(), Page(), Small());
        break;
    case 2:
        if (ScriptMenuPage* p = Page()) p->SetFocus(Item());
        break;
    case 3:
        if (ScriptMenuPage* p = Page()) p->Navigate(Small());
        break;
    case 4:
        // As with grids, the kind has to be tested before the cast; 2 stands for a list page.
        if (ScriptMenuPage* p = Page(); p && p->GetKind() == 2)
        {
            auto* list = static_cast<ScriptMenuListPage*>(p);
            // Read before the choice, so all four list operations take their bytes in the same
            // way, even the two that ignore the text.
            const std::string text = Text();
            switch (in.Byte() % 4)
            {
            case 0: list->AddEntry(text.c_str()); break;
            case 1: list->RemoveEntry(text.c_str()); break;
            case 2: list->Reset(); break;
            default: list->RefreshTexts(); break;
            }
        }
        break;
    case 5: Mgr().RegisterBoxPage(Small(), Page()); break;
    case 6:
    {
        // The strings are named locals because lines only borrows their characters, which must
        // last through the call. The null entry ends the list.
        const std::string title = Text(), a = Text(), b = Text();
        const char* const lines[3] = {a.c_str(), b.c_str(), nullptr};
        Mgr().OpenMessageBox(title.c_str(), Small(), Small(), lines);
        break;
    }
    case 7: Mgr().CloseMessageBox(); break;
    case 8: Mgr().SetBoxAnswer(Page(), Small()); break;
    // One byte value in four passes a null owner, and then no owner byte is read.
    case 9: Mgr().RemoveOwnerItems((in.Byte() & 3) == 3 ? nullptr : Owner()); break;
    case 10:
        if (ScriptMenuAction* a = Action()) a->Run(Page());
        break;
    case 11:
        if (ScriptMenuFade* f = Fade())
        {
            f->SetTarget(Label());
            if (in.Byte() & 1) f->Start();
            else f->Abort();
        }
        break;
    case 12:
        // The old mask has to be saved before the new one is read, so that the pair holds two
        // successive states. Reading the same word twice in a row makes both masks equal.
        INO_gul_PrevActionMask = INO_gul_ActionMask;
        INO_gul_ActionMask = uint32_t(in.Word());
        break;
    default:
        // Time moves before Update, so the update sees the new value. A zero byte updates with the
        // time standing still, and 255 adds 2,550,000,000 ticks.
        g_Ticks += uint64_t(in.Byte()) * 10000000;
        Mgr().Update();
        break;
    }
}

void Run::Step()
{
    const uint8_t op = in.Byte();
    // A quarter of the byte values create, a quarter wire and half drive. Byte 70 is Wire
    // operation 6, a fade for an item; byte 200 is Drive operation 4, a list page change.
    if (op < 64) Create(op % 17);
    else if (op < 128) Wire(op % 16);
    else Drive(op % 14);
    const int32_t count = Mgr().GetStackCount();
    if (count < 0 || count > ScriptMenuMgr::Cl_MaxStack) __builtin_trap();
}

void OneInput(const uint8_t* data, size_t size)
{
    static const bool s_Init = [] {
        // Installed once per process; kClock is static, so the pointer stays valid for later
        // inputs.
        ixo::Clock::SetSource(&kClock);
        return true;
    }();
    (void)s_Init;
    FuzzReader in(data, size);
    Run run{in, {}};
    for (OBJ_tdst_GameObject*& o : run.owners)
    {
        o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject | OBJ_C_IdentityFlag_Msg);
        // Adds the live flag to those the object already has instead of replacing them.
        OBJ_SetControlFlags(o, o->ul_ControlFlags | OBJ_C_ControlFlag_Live);
    }
    // These globals outlive an input; clearing them keeps the last input's buttons out of this
    // one.
    INO_gul_ActionMask = INO_gul_PrevActionMask = 0;
    ScriptMenu_Create();
    // Each step reads at least its operation byte; the cap bounds the time a long input can take.
    for (int steps = 0; in.More() && steps < 4096; ++steps) run.Step();
    // The manager goes before the owners, so its elements still have valid owners while they are
    // torn down.
    ScriptMenu_Destroy();
    for (OBJ_tdst_GameObject* o : run.owners) OBJ_GameObject_Remove(o, false);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FUZZ_Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FUZZ_RunChecked(data, size, OneInput);
}
