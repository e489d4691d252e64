// The ribbon mover's compiled track: its start kept in a factory record.

#include "scripts/demo/SCRdemoMover.h"

#include "ai/AIfactory.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/demo/SCRdemoEffects.h"

namespace
{
int KeepStartTrack()
{
    OBJ_tdst_GameObject* mover = AI_gpst_CurrentGameObject;
    if (!mover) return AI_Cl_CompiledDone;
    // A record made now holds nothing yet: the mover stands at its start.
    if (AI_EvalFunc_FACTInitKey_C(int32_t(scrdemo::kRibbonMoverKey)) == 0)
    {
        MATH_tdst_Vector start;
        AI_EvalFunc_OBJGetPos_C(mover, &start);
        AI_EvalFunc_FACTSetPosition_C(&start);
        AI_Factory_BackupCurrent();
    }
    return AI_Cl_CompiledDone;
}

const CompiledEntry kRows[] = {{scrdemo::kMoverStartTrackKey, &KeepStartTrack}};
}  // namespace

const AI_tdst_CompiledTable SCR_gst_DemoMoverTable{"demo mover", kRows, 1};
