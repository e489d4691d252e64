// The boss's models' registered functions: a row per content key.

#include <iterator>

#include "ai/AIcompiled.h"
#include "scripts/enemies/bosscopy/MorcadBossProcs.h"

namespace
{
constexpr CompiledEntry kBossCompiled[] = {
    // The villain's fighting copies (Morcad_Boss).
    {0x70000457u, &Morcad_Boss_Trk_Messages},
    {0x7000045au, &Morcad_Boss_Create},
    {0x7000045bu, &Morcad_Boss_Start},
    {0x7000045cu, &Morcad_Boss_Remove},
    {0x7000045du, &Morcad_Boss_Trk_Wait},
    {0x7000045eu, &Morcad_Boss_Trk_Attack},
    {0x7000045fu, &Morcad_Boss_Trk_ThreeActions},
    {0x70000460u, &Morcad_Boss_Trk_QuickStrike},
    {0x70000461u, &Morcad_Boss_Trk_Death},
    {0x70000462u, &Morcad_Boss_Trk_Navigate},
    {0x70000463u, &Morcad_Boss_Trk_Stand0},
    {0x70000464u, &Morcad_Boss_Trk_HoldDistance},
    {0x70000465u, &Morcad_Boss_Trk_Counter},
    {0x70000466u, &Morcad_Boss_Trk_Stand32},
    {0x7000046cu, &Morcad_Boss_Trk_HitReaction},
    {0x7000046eu, &Morcad_Boss_Trk_Dispatcher},
    {0x70000486u, &Morcad_Boss_Trk_Reposition},
    {0x7000048au, &Morcad_Boss_Trk_Perception},
    {0x70000531u, &Morcad_Boss_Trk_Approach},
    {0x700005b8u, &Morcad_Boss_Trk_Recover},
    {0x700006b0u, &Morcad_Boss_Trk_Clash},
    {0x70001376u, &Morcad_Boss_Trk_Init},
    {0x70001379u, &Morcad_Boss_Trk_Idle},
    {0x7000137au, &Morcad_Boss_Trk_GuardedStrike},
    {0x700013aeu, &Morcad_Boss_Trk_HoldSequence},
};
static_assert(std::size(kBossCompiled) == 25);
}  // namespace

extern const AI_tdst_CompiledTable kBossCompiledTable;
const AI_tdst_CompiledTable kBossCompiledTable{"boss", kBossCompiled, sizeof kBossCompiled / sizeof kBossCompiled[0]};
