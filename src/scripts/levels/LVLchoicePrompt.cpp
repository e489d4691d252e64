// The dial selector and choice prompt (see LVLchoicePrompt.h).

#include "scripts/levels/LVLchoicePrompt.h"

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFfrontend.h"
#include "ai/functions/AIFinput.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmenu.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFtime.h"
#include "engine/Sound/SNDinterface.h"
#include "engine/Text/TEXT.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/levels/LVLuniverseWords.h"
#include "scripts/flow/FLWmenus.h"

namespace
{
using lvl::ChoicePromptVars;
constexpr const char* kModel = "Choice_Prompt";
constexpr uint32_t kHeroKey = 0xcc000431u;
constexpr int32_t kRequest = 2, kOn = 206, kOff = 207, kChoice = 241, kSwitchOn = 110, kSwitchOff = 111;
// The question box and the notice box each take their own mode and default button. Slot 2 is the
// one that all the functions set by ToSlot share, so setting one replaces the one before it.
constexpr int32_t kSlot = 2, kQuestionMode = 2, kQuestionDefault = 1, kNoticeMode = 1, kNoticeDefault = 0;
// Offsets added to the interface's text index by QuestionText. With an index of 100 the question's
// title is text 116, its first answer 112 and its second 111; the notice's title is 118.
constexpr int32_t kTitleOffset = 16, kFirstTextOffset = 12, kSecondTextOffset = 11, kNoticeTitleOffset = 18;
constexpr float kTwoPi = 6.2831850f, kAnswerPause = 0.2f;

// Positions in g_Keys, so both lists must keep the same order. The first three entries are read as
// objects and the rest as functions; a new entry has to go to the same place in both.
enum Ref : size_t
{
    kHero,
    kInterface,
    kUniverse,
    kWatch,
    kAnswer,
    kAfterYes,
    kAfterNo,
    kWatchObject,
    kNotice,
};
auto g_Keys = enemy::Keys(enemy::KeyRef{'(', kHeroKey}, enemy::KeyRef{'(', lvl::kInterfaceKey},
                          enemy::KeyRef{'(', lvl::universe::kObjectKey}, enemy::KeyRef{'\'', lvl::kPromptWatchKey},
                          enemy::KeyRef{'\'', lvl::kPromptAnswerKey}, enemy::KeyRef{'\'', lvl::kPromptAfterYesKey},
                          enemy::KeyRef{'\'', lvl::kPromptAfterNoKey},
                          enemy::KeyRef{'\'', lvl::kPromptWatchObjectKey}, enemy::KeyRef{'\'', lvl::kPromptNoticeKey});

// May return null; callers test the result before touching a field.
ChoicePromptVars* VarsOf(OBJ_tdst_GameObject* object)
{
    return AI_VariablesAs<ChoicePromptVars>(object);
}

OBJ_tdst_GameObject* Named(uint32_t ref)
{
    // A zero reference means that the object was not set, and gives null without a lookup.
    return ref ? AI2C_RefToObject(ref) : nullptr;
}

/// The function of the reference into track slot 2.
void ToSlot(Ref function)
{
    // When the function is not found the slot is left as it was and the missing key is reported.
    if (AI_tdst_Function* f = g_Keys.Function(function)) AI_EvalFunc_AITrackChange_C(kSlot, f);
    else enemy::ReportMissing(kModel, g_Keys.Key(function));
}

/// Message id 2 with value 3 = code, the prompt as sender, every other field 0.
void SendCode(OBJ_tdst_GameObject* prompt, uint32_t receiver, int32_t code)
{
    OBJ_tdst_GameObject* to = Named(receiver);
    // An unset or missing receiver just drops the message, so the dial can have fewer than three
    // receivers.
    if (!to) return;
    AI_tdst_Message m{};
    m.l_Id = kRequest;
    m.l_Int1 = code;
    m.ul_Sender = AI_ObjectToValue(prompt);
    AI_EvalFunc_MSGSend_C(to, &m);
}

/// The text of the game interface's question reference, offset by the amount.
const char* QuestionText(uint32_t offset)
{
    OBJ_tdst_GameObject* interface = g_Keys.Object(kInterface);
    TEXT_tdst_Ref ref{uint32_t(enemy::WordOf(interface, lvl::kInterfaceTextBank)),
                      uint32_t(enemy::WordOf(interface, lvl::kInterfaceTextIndex)) + offset};
    // The text lookup is skipped without the interface, and a missing text becomes an empty
    // string, so callers can hand the result to the message box without a null test.
    const char* s = interface ? TEXT_GetString(&ref) : nullptr;
    return s ? s : "";
}

int32_t& UniverseWord()
{
    // Callers get a reference, so there has to be a word to refer to even without a usable
    // universe. It is put back to 0 on every such call, so a value written to it does not last.
    // The size test needs 12 bytes: the word at byte 8 plus its four.
    static int32_t none = 0;
    OBJ_tdst_GameObject* universe = g_Keys.Object(kUniverse);
    AI_tdst_Instance* instance = universe ? AI_InstanceOfObject(universe) : nullptr;
    if (!instance || !instance->puc_Variables || instance->ul_VariableSize < lvl::kNoticeWord + 4) return none = 0;
    return *reinterpret_cast<int32_t*>(instance->puc_Variables + lvl::kNoticeWord);
}
}  // namespace

void Choice_Prompt_fnv_Ask(OBJ_tdst_GameObject* prompt)
{
    ChoicePromptVars* v = VarsOf(prompt);
    if (!v) return;
    // The order matters to Answer, which undoes these steps: the handle has to be stored before
    // Answer polls it, and the game and sound pauses made here are lifted there once a result
    // comes.
    fnv_PauseGameFromMenu(g_Keys.Object(kInterface));
    v->i_MessageBox = AI_EvalFunc_MENUOpenMessageBox_C(QuestionText(kTitleOffset), kQuestionMode, kQuestionDefault,
                                                       QuestionText(kFirstTextOffset),
                                                       QuestionText(kSecondTextOffset), "");
    SND_PauseAll();
    ToSlot(kAnswer);
}

void Choice_Prompt_fnv_SendChoice(OBJ_tdst_GameObject* prompt, int32_t answer)
{
    const ChoicePromptVars* v = VarsOf(prompt);
    OBJ_tdst_GameObject* hero = g_Keys.Object(kHero);
    if (!v || !hero) return;
    // Only result 1 is the first answer; any other value, such as the 0 that WatchObject passes,
    // takes the second target and sends 0 instead of 2.
    const uint32_t target = answer == 1 ? v->o_TargetYes : v->o_TargetNo;
    const MATH_tdst_Vector sight = enemy::SightOf(Named(target));
    AI_tdst_Message m{};
    m.l_Id = kRequest;
    m.l_Int1 = kChoice;
    m.l_Int2 = answer == 1 ? 2 : 0;
    m.ul_Sender = AI_ObjectToValue(prompt);
    m.ul_Object2 = target;
    m.af_Vector2[0] = sight.x;
    m.af_Vector2[1] = sight.y;
    m.af_Vector2[2] = sight.z;
    AI_EvalFunc_MSGSend_C(hero, &m);
}

// Newest message first; only the dial's switch-on messages carry an angle.
int Choice_Prompt_Dial()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    const ChoicePromptVars* v = VarsOf(self);
    if (!v) return AI_Cl_CompiledDone;
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        // Messages from other senders or with other codes are taken off the queue and dropped.
        // With no dial set, nothing passes.
        if (m.l_Id != kRequest || m.l_Int1 != kOn || !v->o_Dial || m.ul_Sender != v->o_Dial) continue;
        float a = AI_EvalFunc_MATHModFloat_C(m.f_Float1, kTwoPi);
        // The remainder keeps the sign of the input, so negative angles are moved up one turn. An
        // angle of -0.1 becomes about 6.18 and falls in the first sector, as 0.1 does.
        if (a < 0.0f) a += kTwoPi;
        // Each sector is 20 degrees to either side of its centre. This one wraps around 0, so it
        // needs "or" where the others need "and": below 20 or above 340 degrees. Between sectors,
        // at 45 degrees for instance, no branch matches and the receivers keep their last state.
        if (a < 0.34906599f || a > 5.9341202f)
        {
            SendCode(self, v->o_Receiver1, kOn);
            SendCode(self, v->o_Receiver2, kOff);
        }
        else if (a > 1.2217300f && a < 1.9198620f)
        {
            SendCode(self, v->o_Receiver2, kOn);
            SendCode(self, v->o_Receiver1, kOff);
            SendCode(self, v->o_Receiver3, kOff);
        }
        else if (a > 2.7925270f && a < 3.4906590f)
        {
            SendCode(self, v->o_Receiver3, kOn);
            SendCode(self, v->o_Receiver2, kOff);
            ToSlot(kWatch);
        }
    }
    return AI_Cl_CompiledDone;
}

int Choice_Prompt_StartWatch()
{
    ToSlot(kWatch);
    return AI_Cl_CompiledDone;
}

int Choice_Prompt_Watch()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    ChoicePromptVars* v = VarsOf(self);
    if (!v) return AI_Cl_CompiledDone;
    int32_t& shown = UniverseWord();
    OBJ_tdst_GameObject* source = Named(v->o_NoticeSource);
    // The notice comes up when the source exists and has no active collision objects. The universe
    // is tested too, because the fallback word is 0 and would look like a notice not yet shown on
    // every run.
    if (!(uint32_t(shown) & lvl::kNoticeShownBit) && source && AI_EvalFunc_COLGetActiveCobs_C(source) == 0 &&
        g_Keys.Object(kUniverse))
    {
        shown = int32_t(uint32_t(shown) | lvl::kNoticeShownBit);
        if (OBJ_tdst_GameObject* receiver = Named(v->o_NoticeReceiver)) AI_EvalFunc_MSGSendId_C(receiver, kSwitchOn, 0);
        // A zero handle tells Notice that its box is not open yet; a handle left from before would
        // make it poll instead of opening one.
        v->i_MessageBox = 0;
        v->f_Countdown = v->f_NoticeDelay;
        if (AI_tdst_Function* notice = g_Keys.Function(kNotice))
        {
            // The current track changes at once. Any result other than done is handed straight
            // back, so the hero test below is not reached in that run.
            const int32_t r = AI_EvalFunc_AITrackCurChangeNow_C(notice);
            if (r != AI_Cl_CompiledDone) return r;
        }
    }
    OBJ_tdst_GameObject* hero = g_Keys.Object(kHero);
    if (!hero || !AI_EvalFunc_COLBVIntersect_C(self, hero)) return AI_Cl_CompiledDone;
    // With a watched object the box is not opened here: the object is switched on, the ready flag
    // is cleared of any earlier round, and WatchObject decides later whether to ask.
    if (OBJ_tdst_GameObject* watched = Named(v->o_Watched))
    {
        AI_EvalFunc_MSGSendId_C(watched, kSwitchOn, 0);
        v->b_WatchedReady = 0;
        ToSlot(kWatchObject);
        return AI_Cl_CompiledDone;
    }
    Choice_Prompt_fnv_Ask(self);
    return AI_Cl_CompiledDone;
}

int Choice_Prompt_Answer()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    ChoicePromptVars* v = VarsOf(self);
    if (!v) return AI_Cl_CompiledDone;
    const int32_t r = AI_EvalFunc_MENUGetMessageBoxResult_C(v->i_MessageBox);
    // Result 0 means that no button was chosen yet; the function stays in the slot and polls
    // again.
    if (r == 0) return AI_Cl_CompiledDone;
    v->i_MessageBox = 0;
    SND_ResumeAll();
    fnv_ResumeGameFromMenu(g_Keys.Object(kInterface));
    OBJ_tdst_GameObject* hero = g_Keys.Object(kHero);
    if (hero) Kaelor_fnv_EnableControls(hero, 0);
    Choice_Prompt_fnv_SendChoice(self, r);
    // The next function is put in the slot before the wait is requested, so it is the one that
    // follows the pause.
    ToSlot(r == 1 ? kAfterYes : kAfterNo);
    AI_EvalFunc_TIMEWait_C(kAnswerPause);
    return 0;
}

int Choice_Prompt_AfterYes()
{
    ChoicePromptVars* v = VarsOf(AI_gpst_CurrentGameObject);
    if (!v) return AI_Cl_CompiledDone;
    if (AI_EvalFunc_INOIsActionDown_C(0, lvl::kPromptHeldA) && AI_EvalFunc_INOIsActionDown_C(0, lvl::kPromptHeldB))
    {
        // The count only grows while both actions are held, and letting go of either sets it back
        // to 0. With a limit of 5 the sixth press plays the movie, and the count then starts over.
        if (AI_EvalFunc_INOIsActionJustPressed_C(0, lvl::kPromptPressed) && ++v->i_PressCount > lvl::kPromptPressLimit)
        {
            v->i_PressCount = 0;
            AI_EvalFunc_VIDEOPlayNumber_C(lvl::kPromptMovieKind, lvl::kPromptMovieNumber, 0, 0);
            return AI_Cl_CompiledDone;
        }
    }
    else v->i_PressCount = 0;
    int32_t dead = 0;
    if (OBJ_tdst_GameObject* hero = g_Keys.Object(kHero)) Kaelor_fnb_IsDead(hero, &dead);
    if (dead) AI_EvalFunc_AITrackCurClear_C();
    return AI_Cl_CompiledDone;
}

int Choice_Prompt_AfterNo()
{
    int32_t dead = 0;
    OBJ_tdst_GameObject* hero = g_Keys.Object(kHero);
    if (hero) Kaelor_fnb_IsDead(hero, &dead);
    // The flag stays 0 without a hero, so past this line the hero is known to exist and can be
    // used without a test. His controls, switched off in Answer, come back only here, after his
    // death.
    if (!dead) return AI_Cl_CompiledDone;
    Kaelor_fnv_EnableControls(hero, 1);
    ToSlot(kWatch);
    return AI_Cl_CompiledDone;
}

int Choice_Prompt_WatchObject()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    ChoicePromptVars* v = VarsOf(self);
    if (!v) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* watched = Named(v->o_Watched);
    // The flag is kept once set: the object may leave the reached state while the interface is
    // busy, and the choice is still made when the interface is free.
    if (enemy::WordOf(watched, lvl::kWatchedState) == lvl::kWatchedReached) v->b_WatchedReady = 1;
    OBJ_tdst_GameObject* interface = g_Keys.Object(kInterface);
    if (!v->b_WatchedReady || enemy::WordOf(interface, lvl::kInterfaceBusy) != 0) return AI_Cl_CompiledDone;
    enemy::SetWordOf(watched, lvl::kWatchedState, lvl::kWatchedTaken);
    // Modes 0 and 3 answer with the second choice and open no box; mode 2 asks. In any other mode
    // the ready flag stays set, so the mode is read again at the next run.
    switch (enemy::WordOf(interface, lvl::kInterfaceChoiceMode))
    {
    case 0:
    case 3:
        Choice_Prompt_fnv_SendChoice(self, 0);
        ToSlot(kAfterNo);
        v->b_WatchedReady = 0;
        AI_EvalFunc_TIMEWait_C(kAnswerPause);
        return 0;
    case 2:
        Choice_Prompt_fnv_Ask(self);
        v->b_WatchedReady = 0;
        return AI_Cl_CompiledDone;
    default: return AI_Cl_CompiledDone;
    }
}

// The countdown runs first; the box opens once it is over and the watch
// comes back once it is answered.
int Choice_Prompt_Notice()
{
    ChoicePromptVars* v = VarsOf(AI_gpst_CurrentGameObject);
    if (!v) return AI_Cl_CompiledDone;
    // Counts down by frame time: a delay of 2 s at 0.05 s a frame takes about 40 runs. A delay of
    // 0 or less opens the box on the first run.
    if (v->f_Countdown > 0.0f)
    {
        v->f_Countdown -= AI_EvalFunc_TIMEGetFrameTime_C();
        return AI_Cl_CompiledDone;
    }
    if (v->i_MessageBox == 0)
    {
        v->i_MessageBox =
            AI_EvalFunc_MENUOpenMessageBox_C(QuestionText(kNoticeTitleOffset), kNoticeMode, kNoticeDefault, "", "", "");
        return AI_Cl_CompiledDone;
    }
    if (AI_EvalFunc_MENUGetMessageBoxResult_C(v->i_MessageBox) == 0) return AI_Cl_CompiledDone;
    v->i_MessageBox = 0;
    // Undoes the switch-on that Watch sent to the same receiver. The shown bit stays set, so the
    // watch does not start the notice again.
    if (OBJ_tdst_GameObject* receiver = Named(v->o_NoticeReceiver)) AI_EvalFunc_MSGSendId_C(receiver, kSwitchOff, 0);
    ToSlot(kWatch);
    return AI_Cl_CompiledDone;
}
