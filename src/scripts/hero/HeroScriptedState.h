#pragma once
// The hero's scripted state, begun by level scripts that take him over.

struct OBJ_tdst_GameObject;

/// Switches the player's control off, stamps the AI time and puts the
/// hero's scripted-state track into slot 2.
void Kaelor_fnv_BeginScriptedState(OBJ_tdst_GameObject* obj);
