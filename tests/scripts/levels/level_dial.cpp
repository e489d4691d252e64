// The dial selector and choice prompt, and the companion placement tool, in
// a level world. The dial is a kit actor whose switch-on messages carry its
// angle; the three receivers and the answer targets are kit actors, which
// keep what they are sent.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFmenu.h"
#include "contentkit/LevelWriter.h"
#include "flow/ScriptMenuMgr.h"
#include "scripts/companion/TalweVars.h"
#include "scripts/levels/LVLchoicePrompt.h"
#include "scripts/levels/LVLplacementTool.h"
#include "scripts/support/LevelWorld.h"

namespace level_dial_test
{
using contentkit::LevelLayout;
using leveltest::LevelWorld;
using leveltest::ModelKeys;
using V = MATH_tdst_Vector;
namespace tw = talwe;

constexpr uint32_t kPromptModel = 0x3d7e0201u, kToolModel = 0x3d7e0202u;

/// The messages of id 2 with value 3 = code the actor got from the sender
/// since the last call; the others stay in its box.
int Got(OBJ_tdst_GameObject* actor, OBJ_tdst_GameObject* sender, int32_t code)
{
    // The box is emptied from its last message backwards, so keep ends up holding the unmatched
    // messages last first.
    int n = 0;
    std::vector<AI_tdst_Message> keep;
    while (AI_EvalFunc_MSGCount_C(actor) > 0)
    {
        // The message is copied by value, so keep doesn't depend on the returned pointer once the
        // box changes.
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(actor);
        // Id, code and sender must all match. A message with the right code from another sender
        // goes back into the box and isn't counted.
        if (m.l_Id == 2 && m.l_Int1 == code && AI2C_RefToObject(m.ul_Sender) == sender) ++n;
        else keep.push_back(m);
    }
    // Sending in reverse restores the old order: with A, B, C in the box and B matching, keep is
    // C, A, and A is sent before C.
    for (auto it = keep.rbegin(); it != keep.rend(); ++it) AI_EvalFunc_MSGSend_C(actor, &*it);
    return n;
}

// The key of the function in one AI track slot of the object, or 0 for an empty slot. AITrackGet
// takes no object, so the scoped target selects whose track is read. The tests rely on the 0 to
// tell that no watch is running in slot 2.
uint32_t SlotKey(OBJ_tdst_GameObject* o, int32_t slot)
{
    AI2C_ScopedTarget scope(o);
    AI_tdst_Function* f = AI_EvalFunc_AITrackGet_C(slot);
    return f ? f->ul_Key : 0u;
}

// A world with one prompt model wired to a dial and three receivers. Everything is added before
// Load, since the model's words need the actors' keys. The members are indices into the world,
// turned into objects by Self() and Actor() at each use.
struct Prompt
{
    LevelWorld w;
    // The actor other is put in the world but in none of the prompt's words, so it can stand for a
    // sender the prompt doesn't know.
    size_t self = 0, dial = 0, receivers[3] = {}, other = 0;

    Prompt()
    {
        dial = w.c.e.AddActor({6, 0, 0});
        other = w.c.e.AddActor({6, 2, 0});
        for (size_t r = 0; r < 3; ++r) receivers[r] = w.c.e.AddActor({8, float(r) * 2.0f, 0});
        using lvl::ChoicePromptVars;
        // Byte offsets in ChoicePromptVars mapped to the 32-bit words stored there. The two answer
        // targets are left out, as no test using this fixture answers the box.
        std::map<uint32_t, uint32_t> words{
            {offsetof(ChoicePromptVars, o_Dial), w.c.e.ActorKey(dial)},
            {offsetof(ChoicePromptVars, o_Receiver1), w.c.e.ActorKey(receivers[0])},
            {offsetof(ChoicePromptVars, o_Receiver2), w.c.e.ActorKey(receivers[1])},
            {offsetof(ChoicePromptVars, o_Receiver3), w.c.e.ActorKey(receivers[2])},
        };
        ModelKeys keys;
        keys.main = lvl::kPromptDialKey;
        keys.init = lvl::kPromptEnableKey;
        keys.others = {lvl::kPromptStartWatchKey, lvl::kPromptWatchKey,     lvl::kPromptAnswerKey,
                       lvl::kPromptAfterYesKey,   lvl::kPromptAfterNoKey,   lvl::kPromptWatchObjectKey,
                       lvl::kPromptNoticeKey};
        // The prompt stands at (40, 40), well away from the hero's place near the origin, so a
        // watch that starts stays a watch instead of going on to ask.
        self = w.AddModelAt(0x3d7e0210u, LevelLayout::ChoicePrompt, kPromptModel, keys, words, {40, 40, 0});
        w.Load();
    }
    OBJ_tdst_GameObject* Self() const { return w.Model(self); }
    OBJ_tdst_GameObject* Actor(size_t i) const { return w.c.e.actors.at(i); }
    /// The dial's switch-on message with the angle, from the sender.
    void Turn(OBJ_tdst_GameObject* sender, float angle, int32_t code = 206)
    {
        AI_tdst_Message m{};
        m.l_Id = 2;
        m.l_Int1 = code;
        m.f_Float1 = angle;
        m.ul_Sender = AI_ObjectToValue(sender);
        AI_EvalFunc_MSGSend_C(Self(), &m);
        // One frame lets the prompt handle the message, so the receivers' boxes and the track
        // slots can be checked as soon as Turn returns.
        w.Frame();
    }
};

TEST(ChoicePrompt, TheDialAngleSelectsAReceiverAndTheThirdStartsTheWatch)
{
    struct Case
    {
        float angle;
        // An index into Prompt::receivers, not the 1 to 3 of the variable names.
        int on;                   ///< receiver switched on (-1: none)
        std::vector<int> off;     ///< receivers switched off
        bool watch;
    };
    // The switched-off receivers are the neighbours of the selected one: 0 and 2 for receiver 1,
    // but only 1 for either end. The angle -0.1 becomes about 6.18 and selects like 6.2, a full
    // turn added to pi selects like pi, and 2.5 lies in the gap between the second and third
    // ranges.
    const Case cases[] = {
        {0.34906599f, -1, {}, false},  // exactly 20 degrees
        {0.7853982f, -1, {}, false},   // 45 degrees
        {-0.1f, 0, {1}, false},        // brought into 0 .. 2 pi first
        {0.0f, 0, {1}, false},
        {6.2f, 0, {1}, false},
        {1.5707964f, 1, {0, 2}, false},
        {3.1415927f, 2, {1}, true},
        {3.1415927f + 6.2831850f, 2, {1}, true},
        {2.5f, -1, {}, false},
    };
    // Each case gets a new world, because a watch started by one angle would still be in slot 2
    // for the next.
    for (const Case& c : cases)
    {
        Prompt p;
        // Without the dial function in slot 0 nothing would read the message, and the cases that
        // expect no receiver would pass for the wrong reason.
        ASSERT_EQ(SlotKey(p.Self(), 0), lvl::kPromptDialKey);
        p.Turn(p.Actor(p.dial), c.angle);
        for (int r = 0; r < 3; ++r)
        {
            const bool off = std::find(c.off.begin(), c.off.end(), r) != c.off.end();
            // The counts are exact, so a message sent twice fails too. This call puts the 207
            // messages back, which leaves them for the next check.
            EXPECT_EQ(Got(p.Actor(p.receivers[r]), p.Self(), 206), r == c.on ? 1 : 0) << c.angle << " on " << r;
            EXPECT_EQ(Got(p.Actor(p.receivers[r]), p.Self(), 207), off ? 1 : 0) << c.angle << " off " << r;
        }
        EXPECT_EQ(SlotKey(p.Self(), 2), c.watch ? lvl::kPromptWatchKey : 0u) << c.angle;
    }
}

TEST(ChoicePrompt, MessagesFromAnotherSenderOrWithAnotherCodeAreDropped)
{
    // Each turn breaks one condition only: the wrong sender with a good code and angle, then the
    // dial with codes 207 and 205. The last uses pi, which would start the watch if the code were
    // accepted.
    Prompt p;
    p.Turn(p.Actor(p.other), 0.0f);
    p.Turn(p.Actor(p.dial), 0.0f, 207);
    p.Turn(p.Actor(p.dial), 3.1415927f, 205);
    for (int r = 0; r < 3; ++r)
    {
        EXPECT_EQ(Got(p.Actor(p.receivers[r]), p.Self(), 206), 0) << r;
        EXPECT_EQ(Got(p.Actor(p.receivers[r]), p.Self(), 207), 0) << r;
    }
    EXPECT_EQ(SlotKey(p.Self(), 2), 0u);
    p.Turn(p.Actor(p.dial), 0.0f);  // the dial itself still counts
    EXPECT_EQ(Got(p.Actor(p.receivers[0]), p.Self(), 206), 1);
}

// ------------------------------------------------------------ placement tool

struct Tool
{
    LevelWorld w;
    size_t self = 0;
    uint32_t places[9] = {}, next[9] = {}, interact[4] = {};

    // Builds three rows of marks: places at y 10, next objects at y 14 and interact objects at y
    // 18, spaced 3 apart in x. The flag and the selection are stored before Load, so the init
    // already sees them.
    explicit Tool(int32_t enabled = 1, int32_t selection = 0)
    {
        using lvl::PlacementToolVars;
        std::map<uint32_t, uint32_t> words{{offsetof(PlacementToolVars, b_Enabled), uint32_t(enabled)},
                                           {offsetof(PlacementToolVars, i_Selection), uint32_t(selection)}};
        for (uint32_t i = 0; i < 9; ++i)
        {
            places[i] = w.AddMark({float(i) * 3.0f, 10, 0});
            next[i] = w.AddMark({float(i) * 3.0f, 14, 0});
            // ao_Place holds pairs of 4-byte references, the place first and its next object after
            // it. For i = 4 they lie 32 and 36 bytes from its start.
            words[uint32_t(offsetof(PlacementToolVars, ao_Place)) + 8 * i] = places[i];
            words[uint32_t(offsetof(PlacementToolVars, ao_Place)) + 8 * i + 4] = next[i];
        }
        for (uint32_t k = 0; k < 4; ++k)
        {
            interact[k] = w.AddMark({float(k) * 3.0f, 18, 0});
            // Four references in a row from o_Interact3 on, so interact[k] belongs to selection k
            // + 3.
            words[uint32_t(offsetof(PlacementToolVars, o_Interact3)) + 4 * k] = interact[k];
        }
        ModelKeys keys;
        keys.main = lvl::kPlacementUpdateKey;
        keys.init = lvl::kPlacementInitKey;
        self = w.AddModel(LevelLayout::PlacementTool, kToolModel, keys, words);
        w.Load();
    }
    int32_t Selection() const { return int32_t(w.Word(self, offsetof(lvl::PlacementToolVars, i_Selection))); }
    /// Presses the input action for one frame and lets it go; the next press
    /// comes after the input's half-second latch of action 2.
    void Press(int32_t action)
    {
        w.c.e.world.pad.Button(action, true);
        w.Frame();
        w.c.e.world.pad.Button(action, false);
        // 0.6 seconds outlasts the latch; with a shorter wait a second press of action 2 could go
        // unnoticed and the cycle counts would be off.
        w.Run(0.6f);
    }
    V CompanionAt() const
    {
        V p;
        AI_EvalFunc_OBJGetPos_C(w.Companion(), &p);
        return p;
    }
    OBJ_tdst_GameObject* MoveTarget() const { return AI2C_RefToObject(uint32_t(w.c.Vars().Get(tw::o_MoveTarget))); }
    OBJ_tdst_GameObject* InteractObject() const
    {
        return AI2C_RefToObject(uint32_t(w.c.Vars().Get(tw::o_InteractObject)));
    }
};

TEST(PlacementTool, PressesCycleTheSelectionBothWaysAndPlaceTheCompanion)
{
    Tool t;
    ASSERT_EQ(t.Selection(), 0);
    V at = t.CompanionAt();
    EXPECT_NEAR(at.x, 0.0f, 1e-3f) << "the init placed her at place 0";
    EXPECT_NEAR(at.y, 10.0f, 1e-3f);
    std::vector<int32_t> forward, back;
    // Ten presses over nine selections show the wrap from 8 to 0 and one step past it. The x tells
    // which place was used, selection 5 giving 15, and the y of 10 tells it from the other two
    // rows.
    for (int k = 0; k < 10; ++k)
    {
        t.Press(2);
        forward.push_back(t.Selection());
        at = t.CompanionAt();
        EXPECT_NEAR(at.x, float(t.Selection()) * 3.0f, 1e-3f) << "placed at " << t.Selection();
        EXPECT_NEAR(at.y, 10.0f, 1e-3f);
    }
    EXPECT_EQ(forward, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 0, 1}));
    // Starts from selection 1, where the forward presses ended, so the wrap from 0 to 8 comes on
    // the second press.
    for (int k = 0; k < 10; ++k)
    {
        t.Press(3);
        back.push_back(t.Selection());
    }
    EXPECT_EQ(back, (std::vector<int32_t>{0, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
}

TEST(PlacementTool, SelectionsThreeToSixInteractAndNeverWalkToTheirNextObject)
{
    for (int32_t s = 0; s < 9; ++s)
    {
        // A new tool for each selection, so no move target or interact object is left over from
        // the one before.
        Tool t(1, s);
        t.Press(0);
        if (s >= 3 && s <= 6)
        {
            // Selection 5, for example, must lead to interact[2], the reference stored for it by
            // the constructor.
            EXPECT_EQ(t.MoveTarget(), t.w.Mark(t.interact[s - 3])) << s << ": she goes to use its object";
            EXPECT_NE(t.MoveTarget(), t.w.Mark(t.next[s])) << s;
        }
        else
        {
            EXPECT_EQ(t.MoveTarget(), t.w.Mark(t.next[s])) << s;
            EXPECT_EQ(t.InteractObject(), nullptr) << s;
        }
    }
}

TEST(PlacementTool, WhileEnabledTheHeroIsInactiveAndHearsFromItAndDisabledItDoesNothing)
{
    {
        Tool t;
        // Clears what arrived during loading, so the message found below must come from the single
        // frame that follows.
        AI_EvalFunc_MSGClearAll_C(t.w.Hero());
        t.w.Frame();
        EXPECT_NE(AI_EvalFunc_OBJGetControlFlags_C(t.w.Hero()) & 0x200000, 0);
        AI_tdst_Message* m = AI_EvalFunc_MSGFindId_C(t.w.Hero(), 2);
        ASSERT_NE(m, nullptr) << "the hero hears from the tool every run";
        EXPECT_EQ(AI2C_RefToObject(m->ul_Sender), t.w.Model(t.self));
        EXPECT_EQ(AI2C_RefToObject(m->ul_Object2), t.w.Model(t.self));
        EXPECT_EQ(m->l_Int1, 0);
    }
    // Selection 4 is not the default, so a reset to 0 would show as well as a step up or down.
    Tool t(0, 4);
    const V before = t.CompanionAt();
    AI_EvalFunc_MSGClearAll_C(t.w.Hero());
    for (int32_t a : {0, 1, 2, 3}) t.Press(a);
    // Other senders may still write to the hero; only messages from the tool are ruled out.
    for (int32_t k = 0; k < AI_EvalFunc_MSGCount_C(t.w.Hero()); ++k)
        EXPECT_NE(AI2C_RefToObject(AI_EvalFunc_MSGGet_C(t.w.Hero(), k)->ul_Sender), t.w.Model(t.self));
    EXPECT_EQ(t.Selection(), 4);
    EXPECT_EQ(AI_EvalFunc_OBJGetControlFlags_C(t.w.Hero()) & 0x200000, 0);
    const V after = t.CompanionAt();
    EXPECT_NEAR(after.x, before.x, 1e-3f);
    EXPECT_NEAR(after.y, before.y, 1e-3f);
    EXPECT_EQ(t.MoveTarget() == t.w.Mark(t.next[4]), false);
}
}  // namespace level_dial_test

// ------------------------------------------------------------ the prompt's box

namespace level_dial_test
{
/// The in-game menu engine with a box page for the question's mode, as the
/// menu scripts register it at their start.
struct MenuEngine
{
    // The page is registered for mode 2, the mode the prompt's box is shown in. It must exist
    // before the world loads, as the prompt opens its box during the load.
    MenuEngine(OBJ_tdst_GameObject* owner)
    {
        ScriptMenu_Create();
        const int32_t page = AI_EvalFunc_MENUCreatePage_C(owner, "Box");
        AI_EvalFunc_MENUPageAddItem_C(page, ScriptMenu_CreateItem(owner), 0, 1);
        AI_EvalFunc_MENUPageAddItem_C(page, ScriptMenu_CreateItem(owner), 0, 0);
        ScriptMenu_gpst_Manager->RegisterBoxPage(2, ScriptMenu_gpst_Manager->Pages.Get(page));
    }
    ~MenuEngine() { ScriptMenu_Destroy(); }
    /// The player's answer to the shown box.
    void Answer(int32_t answer)
    {
        // The manager is updated before the answer is set; the prompt picks the answer up in the
        // next world frame.
        ScriptMenu_gpst_Manager->Update();
        ScriptMenu_gpst_Manager->SetMessageBoxAnswer(answer);
    }
};

TEST(ChoicePrompt, TouchingAsksInAModeTwoBoxAndTheFirstAnswerSendsTheHeroTowardsTheYesTarget)
{
    for (const int32_t answer : {1, 2})
    {
        LevelWorld w;
        const size_t yes = w.c.e.AddActor({3, 3, 0}), no = w.c.e.AddActor({-3, 3, 0});
        using lvl::ChoicePromptVars;
        ModelKeys keys;
        // With no main function set, this prompt has no dial handling and needs no receivers.
        keys.start = lvl::kPromptStartWatchKey;  // the watch without turning the dial
        keys.init = lvl::kPromptEnableKey;
        keys.others = {lvl::kPromptWatchKey,   lvl::kPromptAnswerKey,       lvl::kPromptAfterYesKey,
                       lvl::kPromptAfterNoKey, lvl::kPromptWatchObjectKey, lvl::kPromptNoticeKey};
        const size_t self = w.AddModelAt(0x3d7e0220u, LevelLayout::ChoicePrompt, kPromptModel, keys,
                                         {{offsetof(ChoicePromptVars, o_TargetYes), w.c.e.ActorKey(yes)},
                                          {offsetof(ChoicePromptVars, o_TargetNo), w.c.e.ActorKey(no)}});
        // A volume around the hero's place: the hero stands in it.
        w.c.e.world.wordObjects.back().box = {-1.5f, -1.5f, -0.5f, 1.5f, 1.5f, 2.5f};
        // Declared after the world, so it is destroyed first, and created before Load, because the
        // box is expected to be open with no frame run in between.
        MenuEngine menus(nullptr);
        w.Load();
        OBJ_tdst_GameObject* prompt = w.Model(self);
        ASSERT_NE(w.Word(self, offsetof(ChoicePromptVars, i_MessageBox)), 0u) << "the box is open";
        EXPECT_EQ(ScriptMenu_gpst_Manager->GetShownBoxMode(), 2);
        EXPECT_EQ(SlotKey(prompt, 2), lvl::kPromptAnswerKey);
        // A frame without an answer must leave the prompt waiting in slot 2.
        w.Frame();
        EXPECT_EQ(SlotKey(prompt, 2), lvl::kPromptAnswerKey) << "no answer yet";
        // Drops earlier messages, so the one examined below was sent after the answer.
        AI_EvalFunc_MSGClearAll_C(w.Hero());
        menus.Answer(answer);
        w.Frame();
        EXPECT_EQ(w.Word(self, offsetof(ChoicePromptVars, i_MessageBox)), 0u);
        EXPECT_EQ(SlotKey(prompt, 2), answer == 1 ? lvl::kPromptAfterYesKey : lvl::kPromptAfterNoKey);
        const AI_tdst_Message* m = nullptr;
        // The hero may hold other messages, so the box is searched for id 2 with code 241; if
        // several match, the last one is kept.
        for (int32_t k = 0; k < AI_EvalFunc_MSGCount_C(w.Hero()); ++k)
        {
            const AI_tdst_Message* c = AI_EvalFunc_MSGGet_C(w.Hero(), k);
            if (c->l_Id == 2 && c->l_Int1 == 241) m = c;
        }
        ASSERT_NE(m, nullptr) << answer;
        // The second value differs by answer as well as the target: 2 with the yes target, 0 with
        // the no target.
        EXPECT_EQ(m->l_Int2, answer == 1 ? 2 : 0);
        EXPECT_EQ(AI2C_RefToObject(m->ul_Object2), w.c.e.actors.at(answer == 1 ? yes : no));
        EXPECT_EQ(AI2C_RefToObject(m->ul_Sender), prompt);
    }
}
}  // namespace level_dial_test
