#pragma once
// The volley launcher (model IO_VolleyLauncher): at its start it makes up to
// fifty copies of a projectile template; each volley lines them up across
// the launcher five a frame, gives each a random turn and speed, flies them
// along ballistic paths for the flight time, then pauses for a random time
// before the next volley, for a random number of volleys or without end.
// The copies live as long as the launcher; its removal destroys them.

struct OBJ_tdst_GameObject;

/// Row 926: repairs the ranges, draws the volley count, registers row 927
/// for the removal; slot 2 = row 929.
int IO_VolleyLauncher_Start();
/// Row 927 (removal): destroys the projectiles.
int IO_VolleyLauncher_DestroyProjectiles();
/// Row 928, slot 2: the volley cycle.
int IO_VolleyLauncher_Loop();
/// Row 929, slot 2 once: makes the projectiles; slot 2 = row 928.
int IO_VolleyLauncher_CreateProjectiles();

/// Places the next group of up to five projectiles of the volley.
void IO_VolleyLauncher_fnv_LaunchGroup(OBJ_tdst_GameObject* launcher);
/// One flight step of every projectile at the AI game time.
void IO_VolleyLauncher_fnv_MoveProjectiles(OBJ_tdst_GameObject* launcher);
