#pragma once
// The event sequence (model IO_EventSequence): a one-shot scripted event.
// Triggered (110 or 2/206), it sets going up to fifteen entry objects (an
// action, their event tracks or a message), plays start sounds, spawns an
// effect object at a waypoint and switches particle generators; once the
// entries it waits for have finished it plays the end step (end actions and
// messages, collisions, inactive flags, end sounds, the effect removed,
// notices). Done is stored through the owner key: a sequence restored as
// done shows its end state without messages, sounds or notices.

#include <cstdint>

struct OBJ_tdst_GameObject;

/// Row 908 (bound by content): restores done, clears the entry states.
int IO_EventSequence_Setup();
/// Row 909: the end state when done, else the reset state (and the trigger
/// when the content asks for it); slot 0 = row 911.
int IO_EventSequence_Init();
/// Row 910, slot 2 while triggered: waits for the entries.
int IO_EventSequence_WaitTrack();
/// Row 911, slot 0.
int IO_EventSequence_MessageTrack();
/// Row 912 (bound by content).
int IO_EventSequence_SaveTrack();
/// Row 913 (bound by content): on the last step of a rewind that has run
/// out of recorded time, a sequence not done goes back to its reset state.
int IO_EventSequence_RewindEndTrack();

/// Triggers the sequence when it is neither running nor done.
void IO_EventSequence_fnv_Start(OBJ_tdst_GameObject* sequence);
/// The trigger's actions.
void IO_EventSequence_fnv_Activate(OBJ_tdst_GameObject* sequence);
/// The end step; restore mode 1 sends no messages, plays no sounds, no notices.
void IO_EventSequence_fnv_Finish(OBJ_tdst_GameObject* sequence, int32_t restoreMode);
/// The reset state; flag 0 gives flagged particle objects their own generator.
void IO_EventSequence_fnv_Reset(OBJ_tdst_GameObject* sequence, int32_t flag);
/// Forced end while not done: every entry finished, the end step once.
void IO_EventSequence_fnv_Stop(OBJ_tdst_GameObject* sequence);
void IO_EventSequence_fnv_SaveState(OBJ_tdst_GameObject* sequence);
void IO_EventSequence_fnv_RestoreState(OBJ_tdst_GameObject* sequence);
/// Id 0 sends nothing; else the message (id, value 3 = value, sender the
/// sequence), at once for a delay of 0, else after the delay.
void IO_EventSequence_fnv_SendEntryMessage(OBJ_tdst_GameObject* sequence, OBJ_tdst_GameObject* target, int32_t id,
                                           int32_t value, float delay);
