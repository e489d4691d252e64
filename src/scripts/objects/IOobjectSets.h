#pragma once
// The two object sets of a switching object: its words 412, 416 and 420
// name the first set, 688, 692 and 696 the second.

struct OBJ_tdst_GameObject;

/// Turns the first set on (active, every collision bit on) and the second
/// off (inactive, no collision bit); then the switch's word 128 := 1, its
/// event-track player loses its track and its extra flag 0x1000 is cleared.
/// The switch itself is never switched as a member of its sets.
void fnv_ActivateFirstObjectSet(OBJ_tdst_GameObject* switcher);
