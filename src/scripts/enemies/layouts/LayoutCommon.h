#pragma once
// What the layout procedures share inside this folder: the run of a
// procedure on the fight manager, its targets and slots by index, and the
// angle and vector arithmetic of the rings.

#include "ai/AIcompiled.h"
#include "scripts/SCRmodelTarget.h"
#include "scripts/encounters/managers/FightManagerVars.h"
#include "scripts/enemies/EnemyCommon.h"

namespace enemy::layouts
{
constexpr float kTwoPi = 6.28318530718f;

/// A procedure's run on the fight manager: when the object's variables hold
/// the layout (block size and dimension words), the registers are switched
/// to it for the scope's life; otherwise the procedure reports it (once per
/// load generation) and answers its neutral value.
class Manager : public scripts::ModelTarget<encounters::fight::Vars>
{
public:
    Manager(OBJ_tdst_GameObject* manager, const char* procedure);

    /// The layout index (0 or 1) of the target; -1 for none.
    int32_t IndexOf(OBJ_tdst_GameObject* target) const;
    OBJ_tdst_GameObject* TargetOf(int32_t k) const;
    /// The raw occupant word of slot i of ring 0 of layout k.
    uint32_t Occupant(int32_t k, int32_t i) const { return V().Get(encounters::fight::ao_SlotOccupant, i, 0, k); }
    bool IsBlocked(uint32_t occupant) const { return occupant != 0 && occupant == V().Get(encounters::fight::o_Self); }
    /// The slot count of ring 0 of layout k, bounded to the arrays.
    int32_t SlotCount(int32_t k) const;
};

/// The AI time and the manager's frame time.
float Now();
float FrameTime();
/// The angle in [0, 2 pi); 0 for a value that is not finite.
float Wrap(float angle);
/// The horizontal unit vector along the angle from the x axis.
MATH_tdst_Vector Along(float angle);
float HorizontalDistance(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b);
}  // namespace enemy::layouts
