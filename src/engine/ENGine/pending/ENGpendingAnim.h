#pragma once
// The time recorder and the event tracks, as the main loop calls them.

#include "anim/EVErecord.h"
#include "anim/TIMErecorder.h"
#include "engine/ENGine/pending/ENGpendingCore.h"

void EVE_World_RunTracks(WOR_tdst_World* world);
