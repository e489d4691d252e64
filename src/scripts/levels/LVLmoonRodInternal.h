#pragma once
// What the moon-rod puzzle's two sources share: its variables by rod, the
// well-known objects it reaches, and the small steps (voice lines, glows,
// sounds, tracks, the mark and the motions) both the mechanism and the
// sequences take.

#include <cstdint>

#include "scripts/levels/LVLmoonRod.h"

struct OBJ_tdst_GameObject;

namespace lvl::moonrod
{
using Vars = MoonRodVars;
using ObjWord = uint32_t MoonRodVars::*;
using IntWord = int32_t MoonRodVars::*;

/// The per-rod words, rod 0 to 3.
struct RodWords
{
    ObjWord rod, holderA, holderB, button, first, second, genStart, genEnd, receiver;
    IntWord hintSaid;
    int32_t hintLine, hintCount;
};
extern const RodWords kRods[4];
constexpr const char* kModel = "MoonRod_Puzzle";

/// The puzzle's variables; null for an object without them.
Vars* PuzzleVars(OBJ_tdst_GameObject* object);
/// The current object's variables (registered functions).
Vars* OwnVars();
OBJ_tdst_GameObject* Obj(uint32_t ref);
/// Rod r's object of the field (rod, holderA, ...).
OBJ_tdst_GameObject* Of(const Vars& v, int r, ObjWord RodWords::*field);

/// A line of the puzzle's voice bank on the speaker (or on the given object).
void Say(const Vars& v, int32_t line, int32_t mode, float delay);
void SayOn(OBJ_tdst_GameObject* speaker, int32_t line, int32_t mode, float delay);
/// The glow value on layer n of a sub-material of the object (nothing without it).
void Glow(OBJ_tdst_GameObject* object, int32_t subMaterial, int32_t layer, int32_t value);
void GlowButton(const Vars& v, int r, int32_t value);
/// A sound event on the current object, when the key names one.
void Sound(int32_t key);
/// Message id (value 0) from the current object, when the receiver exists.
void SendId(OBJ_tdst_GameObject* receiver, int32_t id);
/// Message 2 with value 3 set.
void SendRequest(OBJ_tdst_GameObject* receiver, int32_t value);
void Action(OBJ_tdst_GameObject* object, int32_t action);
void Attach(OBJ_tdst_GameObject* child, OBJ_tdst_GameObject* father);
void Detach(OBJ_tdst_GameObject* object);
/// A particle source at the generator's own position.
void Emit(OBJ_tdst_GameObject* generator);
void SetZoneTag(uint32_t zoneRef, int32_t tag);
/// The model's function of the key into a track slot of the current object; clears a slot.
void Track(int32_t slot, uint32_t key);
void ClearSlot(int32_t slot);
void Mark(Vars& v, float delay);
bool Waited(const Vars& v);
float Now();
float FrameTime();
OBJ_tdst_GameObject* Vcr();
OBJ_tdst_GameObject* HeroObject();

/// The motion feedback: camera shake, a pulse, and the start or end sound
/// of the lift, the lowering or the turn.
enum class Motion
{
    Lift,
    Lower,
    Turn
};
void Feedback(Vars& v, bool start, Motion motion);
/// One step of the platform's lift; true when the distance is done.
bool LiftStep(Vars& v, bool up, float distance, float speed);
/// One step of the platform's quarter turn; true when the limit is reached.
bool TurnStep(Vars& v, bool positive, float limit);
/// One step of the rod's slide (kinds 6 and 7) or its change of holder
/// (4: into B, 5: into A); true when done.
bool MoveRod(Vars& v, int rod, int32_t kind);

/// The end of the demonstration: the puzzle ready to play.
void EndDemonstration(Vars& v);
/// The demonstration's final placement at once (rods 1 and 2 in holders B,
/// the platform at its end point), as when the player takes control back;
/// the hero is put on the hall's floor when moveHero is set.
void SkipDemonstration(Vars& v, bool moveHero);
void PlaceRodsOnReceivers(Vars& v);
void ShowSolvedState(Vars& v);
/// Deletes the beams the puzzle keeps (only effect ids it made).
void DeleteBeams(Vars& v);
}  // namespace lvl::moonrod
