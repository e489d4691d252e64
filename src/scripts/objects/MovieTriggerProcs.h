#pragma once
// The movie trigger (model MovieTrigger): an object that waits for one
// configured message, then plays a numbered movie (or hands the number to
// the game flow: kind 1 with 10, 110 or 820 to the universe's change movie,
// 830 to the Global's death movie), and the frame after sends a configured
// message to up to two receivers and waits again. Its one-shot enable (row
// 709) is the game flow's save-point enable, one body for both.

/// Row 710, slot 0: with b_StartSelf, message 110 (value 0) to itself;
/// slot 0 = row 708.
int MovieTrigger_trk_Start();
/// Row 708, slot 0, every frame: the follow-up message of the last firing,
/// then the awaited message.
int MovieTrigger_trk_Wait();
