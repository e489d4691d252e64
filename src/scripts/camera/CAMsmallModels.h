#pragma once
// The small models registered with the camera models: the free-fly camera
// object, the hero particle zone, the navigation blocker and the hit-linked
// object. None of them uses the game camera.

struct OBJ_tdst_GameObject;

// ---------------------------------------------------------------- CAM_FreeFly
/// Sets the focale of view mi_ViewIndex, makes the object its camera and
/// moves the slot on to the fly track.
int CAM_FreeFly_trk_Init();
/// Moves and turns the object by the sticks and buttons of pad mi_PadIndex.
int CAM_FreeFly_trk_Fly();

// ---------------------------------------------------------------- FX_ActorParticleZone
/// Squares the radius, finds the hero's nine bones, moves on to the wait.
int FX_ActorParticleZone_trk_Init();
/// One frame in eleven: the hero nearer than the radius starts the emission.
int FX_ActorParticleZone_trk_Emit();
int FX_ActorParticleZone_trk_Wait();

// ---------------------------------------------------------------- NavBlocker
/// Messages on, the box in world axes, the automatic message words decoded.
int NavBlocker_trk_Init();
/// Binds the run track to slot 0; sends the block message when starting blocked.
int NavBlocker_trk_Start();
/// The automatic toggles, then the waiting messages.
int NavBlocker_trk_Run();

// ---------------------------------------------------------------- IO_HitLinkedObject
/// Takes every waiting message; a melee strike of sub-type 1 and strength 1
/// finishes the object.
int IO_HitLinkedObject_trk_ProcessMessages();
/// Finishes the object (its end action, state 4), then its linked objects.
void IO_HitLinkedObject_fnv_Advance(OBJ_tdst_GameObject* object);
/// Finishes each linked object of the object.
void IO_HitLinkedObject_fnv_AdvanceLinked(OBJ_tdst_GameObject* object);
