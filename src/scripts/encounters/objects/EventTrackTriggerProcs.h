#pragma once
// The event-track trigger (model IO_EventTrackTrigger): a one-shot scripted
// animation. Activated (110 or 2/206), it starts the event tracks of up to
// five objects, waits until they have all stopped and marks itself done;
// done is stored through the owner key, so a finished trigger stays inert
// after a reload.

struct OBJ_tdst_GameObject;

/// Row 789.
int IO_EventTrackTrigger_Init();
/// Row 790: restores the state; slot 0 = row 792 unless done.
int IO_EventTrackTrigger_Start();
/// Row 791, slot 2: starts the tracks and waits for them.
int IO_EventTrackTrigger_PlayTrack();
/// Row 792, slot 0.
int IO_EventTrackTrigger_MessageTrack();
