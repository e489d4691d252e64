#pragma once
// C implementations of the front-end and video functions of the game-flow
// scripts: the loading screen and its next movie, the results of a save or
// load the front end ran, real time, the packed game settings, and
// full-screen movies by file name or number.

#include <cstdint>

/// The front end's current save point from a save-point code: its row in the
/// save-point table (-1 when absent), one more from row 2 on (the front end
/// numbers no save point 2).
void AI_EvalFunc_PCSetSavePoint_C(int32_t code);
void AI_EvalFunc_PCStartLoadingScreen_C();
/// The movie after the load: kind 0 vision, 2 interstitial, any other cinematic.
void AI_EvalFunc_PCSetNextMovie_C(int32_t kind, int32_t number);
/// 1 when the front end reported a save result (flag: it may show its messages).
int32_t AI_EvalFunc_PCPollSaveResult_C(int32_t flag);
int32_t AI_EvalFunc_PCPollLoadResult_C();
/// Real seconds since the frame timer started, at its last update.
float AI_EvalFunc_PCGetRealTime_C();
/// The game settings packed into one word; 0 without settings manager.
int32_t AI_EvalFunc_PCGetSettingsWord_C();
/// Requests the movie for the next frame; a loop is always skippable. 1 when requested.
int32_t AI_EvalFunc_VIDEOPlayFile_C(const char* name, int32_t skippable, int32_t loop);
/// The same by number; 0 for a kind other than 0, 1 and 2.
int32_t AI_EvalFunc_VIDEOPlayNumber_C(int32_t kind, int32_t number, int32_t skippable, int32_t loop);
