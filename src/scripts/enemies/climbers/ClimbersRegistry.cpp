// The climbing models' registered functions: a row per content key.

#include "ai/AIcompiled.h"
#include "scripts/enemies/climbers/ColumnManagerProcs.h"
#include "scripts/enemies/climbers/KomodoProcs.h"

namespace
{
// Each row ties a content key to the function that runs for it. The column manager's first key
// also appears in its own source, where it is used to recognise the model, so the two must stay
// equal.
constexpr CompiledEntry kClimbersCompiled[] = {
    // The column manager.
    {0x0a00071eu, &Column_Manager_Init},
    {0x0a000722u, &Column_Manager_Trk_Frame},
    // The climbing creature.
    {0x33000a8au, &VeshKomodo_Init},
    {0x0a0006b2u, &VeshKomodo_Trk_Frame},
    {0x0a0006b3u, &VeshKomodo_Trk_Messages},
    {0x0a000709u, &VeshKomodo_Trk_Idle},
    {0x0a0006afu, &VeshKomodo_Trk_Chase},
    {0x0a0006bcu, &VeshKomodo_Trk_Attack},
    {0x0a0006f9u, &VeshKomodo_Trk_Jump},
    {0x0a0006c4u, &VeshKomodo_Trk_Fall},
    {0x0a00076du, &VeshKomodo_Trk_Ground},
    {0x0a000773u, &VeshKomodo_Trk_GroundDeath},
    {0x0a0006c5u, &VeshKomodo_Trk_GiveUp},
    {0x0a0006c6u, &VeshKomodo_Trk_Removal},
    {0x0a00073au, &VeshKomodo_Trk_Error},
};
}  // namespace

// A const object at namespace scope is private to its source file in C++; this declaration gives
// the table external linkage.
extern const AI_tdst_CompiledTable kClimbersCompiledTable;
const AI_tdst_CompiledTable kClimbersCompiledTable{"climbers", kClimbersCompiled,
                                                   sizeof kClimbersCompiled / sizeof kClimbersCompiled[0]};
