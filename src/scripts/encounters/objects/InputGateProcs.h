#pragma once
// The two-input gate (model IO_InputGate): a logic object that combines
// the on and off messages of up to two inputs (110 or 2/206 on, 2/207 off,
// the sender being the input) and passes the combined result to up to two
// targets, each with the message code chosen for the transition.

#include <cstdint>

struct OBJ_tdst_GameObject;

/// Row 805, slot 0.
int IO_InputGate_MessageTrack();
/// Row 806.
int IO_InputGate_Init();
/// Row 807: slot 0 = row 805; row 808 on AI event 6.
int IO_InputGate_Start();
/// Row 808.
int IO_InputGate_OnRemove();

void IO_InputGate_fnv_SetInputOn(OBJ_tdst_GameObject* gate, OBJ_tdst_GameObject* object);
void IO_InputGate_fnv_SetInputOff(OBJ_tdst_GameObject* gate, OBJ_tdst_GameObject* object);
/// out = 1 when every configured input has the state (empty slots match).
void IO_InputGate_fni_AllInputsAre(OBJ_tdst_GameObject* gate, int32_t* out, int32_t state);
void IO_InputGate_fnv_SendOutputs(OBJ_tdst_GameObject* gate);
