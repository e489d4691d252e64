#pragma once
// The actor launcher (model IO_ActorLauncher): while running it throws a
// copy of a template actor into play at a fixed rate, at a random spot in
// front of or behind a centre object (the hero by default), with the launch
// message 2/502; the actor's own model flies it in. It keeps at most five
// copies, made at the first launch and recalled into its pool once they
// are out of play. 110 starts it, 111 stops it, 104 stops and disables it;
// its removal and the reset request 7/5 destroy the copies.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

/// Row 919, slot 0: the messages.
int IO_ActorLauncher_MessageTrack();
/// Row 921: the centre, the run from the start, the removal registration;
/// slot 0 = row 919.
int IO_ActorLauncher_Init();
/// Row 922 (removal): detaches and destroys every copy.
int IO_ActorLauncher_DestroyCopies();
/// Row 923, slot 2 while running: recalls and launches.
int IO_ActorLauncher_Loop();

/// Sends the actor the launch message: id 2, value 3 = 502, value 4 = 3,
/// values 1 and 2 = a and b, vector 1 = (message x, message y, 0), vector 2
/// = the base point, the launcher as sender.
void IO_ActorLauncher_fnv_SendLaunch(OBJ_tdst_GameObject* launcher, OBJ_tdst_GameObject* actor, float a, float b,
                                     const MATH_tdst_Vector& base);
