#pragma once
// The dial selector and choice prompt (model `Choice_Prompt`). A dial
// object reports its angle; near 0, 90 and 180 degrees one of three
// receivers is switched on and its neighbours off, and at 180 degrees the
// watch starts: once the hero touches the object the game pauses and a
// two-answer box asks the question; the answer sends the hero message 241
// towards one of two objects. A watched object may stand in for the box
// (it asks or answers by the game interface's choice mode), and a one-time
// notice opens when a collision source is switched off. Every function
// after the dial runs in track slot 2, one at a time.

#include <cstddef>
#include <cstdint>

struct OBJ_tdst_GameObject;

namespace lvl
{
/// The variable buffer of model `Choice_Prompt`.
struct ChoicePromptVars
{
    uint32_t pad_0;
    uint32_t o_TargetYes;  ///< second object of message 241 after the first answer
    uint32_t o_Watched;    ///< when set, the watch waits for this object
    uint32_t o_Receiver1, o_Receiver2, o_Receiver3;
    float f_Countdown;     ///< seconds left before the notice box opens
    int32_t i_PressCount;  ///< presses counted after the first answer
    uint32_t o_Dial;       ///< the dial whose messages count
    uint32_t o_TargetNo;   ///< second object of message 241 after the other answer
    uint32_t o_NoticeSource;
    int32_t i_MessageBox;  ///< handle of the open box, 0 for none
    uint32_t o_NoticeReceiver;
    float f_NoticeDelay;
    uint32_t pad_56;
    int32_t b_WatchedReady;
};
static_assert(offsetof(ChoicePromptVars, o_TargetYes) == 4);
static_assert(offsetof(ChoicePromptVars, o_Watched) == 8);
static_assert(offsetof(ChoicePromptVars, o_Receiver1) == 12);
static_assert(offsetof(ChoicePromptVars, o_Receiver3) == 20);
static_assert(offsetof(ChoicePromptVars, f_Countdown) == 24);
static_assert(offsetof(ChoicePromptVars, i_PressCount) == 28);
static_assert(offsetof(ChoicePromptVars, o_Dial) == 32);
static_assert(offsetof(ChoicePromptVars, o_TargetNo) == 36);
static_assert(offsetof(ChoicePromptVars, o_NoticeSource) == 40);
static_assert(offsetof(ChoicePromptVars, i_MessageBox) == 44);
static_assert(offsetof(ChoicePromptVars, o_NoticeReceiver) == 48);
static_assert(offsetof(ChoicePromptVars, f_NoticeDelay) == 52);
static_assert(offsetof(ChoicePromptVars, b_WatchedReady) == 60);
static_assert(sizeof(ChoicePromptVars) == 64);

constexpr uint32_t kPromptDialKey = 0x330027ffu, kPromptEnableKey = 0x33002802u, kPromptStartWatchKey = 0x33002803u,
                   kPromptWatchKey = 0x7b01fa85u, kPromptAnswerKey = 0x7b01fa8du, kPromptAfterYesKey = 0x7b01fa8au,
                   kPromptAfterNoKey = 0x7b01fa8bu, kPromptWatchObjectKey = 0x7b02196cu,
                   kPromptNoticeKey = 0x7b023edcu;
/// The game interface object: the question's text reference (bank, index),
/// its busy flag and its choice mode, by byte position.
constexpr uint32_t kInterfaceKey = 0x0e0001f6u, kInterfaceTextBank = 472, kInterfaceTextIndex = 476,
                   kInterfaceBusy = 392, kInterfaceChoiceMode = 828;
/// The universe's word at byte 8: bit 12 marks the notice as shown.
constexpr uint32_t kNoticeWord = 8, kNoticeShownBit = 0x1000u;
/// The watched object's state word, the state it waits for and the one it sets.
constexpr uint32_t kWatchedState = 12;
constexpr int32_t kWatchedReached = 9, kWatchedTaken = 1;
/// After the first answer: while actions 4 and 5 are held, presses of
/// action 6 count; past the limit the hidden movie plays.
constexpr int32_t kPromptHeldA = 4, kPromptHeldB = 5, kPromptPressed = 6, kPromptPressLimit = 5;
constexpr int32_t kPromptMovieKind = 0, kPromptMovieNumber = 7;
}  // namespace lvl

int Choice_Prompt_Dial();
int Choice_Prompt_StartWatch();
int Choice_Prompt_Watch();
int Choice_Prompt_Answer();
int Choice_Prompt_AfterYes();
int Choice_Prompt_AfterNo();
int Choice_Prompt_WatchObject();
int Choice_Prompt_Notice();

/// Pauses the game and sounds and opens the question box (mode 2, default
/// button 1); the answer function takes slot 2.
void Choice_Prompt_fnv_Ask(OBJ_tdst_GameObject* prompt);
/// Sends the hero message 241 for answer r (1: the first answer) with the
/// target's sight.
void Choice_Prompt_fnv_SendChoice(OBJ_tdst_GameObject* prompt, int32_t answer);
