#pragma once
// The swing pole (model SwingPole, 0x33000f88): the bar the hero hangs and
// swings on. Its wobble track shakes the pole with a decaying oscillation
// of its sight about an axis across its rest sight and ends with the pole
// exactly at rest. The hero's model starts the wobble and tells the pole
// how it was caught; its bend under the grip and its release are the
// hero's (HeroProcs.h).

#include <cstdint>

struct OBJ_tdst_GameObject;

/// Row 774: the rest sight is the pole's sight now; design flags 0x4000 and 0x10 set.
int SwingPole_Init();
/// Row 775, track slot 2: one step of the wobble; the slot is emptied when
/// the amplitude reaches 0.
int SwingPole_WobbleTrack();

/// Grab type 0 or 1 stops the wobble (scale, amplitude and phase 0); 2 arms
/// a full one (scale and amplitude 1, phase 0); any other type changes
/// nothing. Every call throws the particle burst at the grip.
void SwingPole_fnv_SetGrabType(OBJ_tdst_GameObject* pole, int32_t grabType);
/// A wobble from the pole's current sight: push direction = sight,
/// amplitude 1, phase 0, slot 2 = the wobble track.
void SwingPole_fnv_StartWobble(OBJ_tdst_GameObject* pole);
