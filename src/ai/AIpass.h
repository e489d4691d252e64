#pragma once
// The AI pass: the world's AI objects run their instances once per frame,
// fathers before children; an instance runs its five track slots; a slot
// runs its track as compiled code or node by node until a handler ends it
// with a run status. Also the AI events and the list of delayed messages.

#include <cstdint>

#include "ai/AIstruct.h"

struct OBJ_tdst_GameObject;
struct WOR_tdst_World;

/// AI_RunTrack's answer when the node list reached its end node.
constexpr int AI_Cl_EndNode = 7;

/// The AI pass over the world: due delayed messages, then every active AI
/// object once, fathers first. Answers nothing; status 3 ends the pass.
void AI_RunWorld(WOR_tdst_World* world);
/// Runs the five slots; 0 when a track returned status 3, else 1.
int AI_RunInstance(AI_tdst_Instance* instance);
/// Runs one track from *cursor; a run status, AI_Cl_EndNode, or what the
/// compiled function returns.
int AI_RunTrack(AI_tdst_Function* function, AI_tdst_Node** cursor, uint32_t frameBase, int32_t stackOffset);
/// Runs a bare node list (event-track AI code) as object until its end node
/// or a status, as a run of its own: its own list, cursor, registers and
/// frame, inside another AI run too, whose registers, stack marks and
/// locals are put back afterwards. True when the code left values on the
/// value stack; the first word of the lowest one goes to *baseWord.
bool AI_RunNodeList(OBJ_tdst_GameObject* object, const uint8_t* nodes, uint32_t count, uint32_t* baseWord);

/// Clears the AI state tied to the running world: the math tolerance back
/// to its start value and the zone table emptied (every world-list load and
/// world reinitialisation).
void AI_ResetWorldState();

/// Sends an AI event; 1 when anything ran.
int AI_TriggerEvent(OBJ_tdst_GameObject* object, int event);
/// Sends the event to every AI object of the world's AI table while the
/// main loop runs; 1 when any object took it.
int AI_TriggerEventAll(WOR_tdst_World* world, int event);

