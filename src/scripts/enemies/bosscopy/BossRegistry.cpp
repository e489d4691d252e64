// The boss's models' registered functions: a row per content key.

#include <iterator>

#include "ai/AIcompiled.h"
#include "scripts/enemies/bosscopy/MorcadBossProcs.h"
#include "scripts/enemies/villain/MorcadProcs.h"

namespace
{
// Each row pairs a content key with the function registered for it, so a wrong pairing compiles
// without complaint as long as the signatures match. The rows are grouped by model and not sorted
// by key (0x700013e0 stands before 0x6c0000dd), so nothing may assume ascending order.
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
    // The villain (Morcad).
    {0x6c0000cdu, &Morcad_Init},
    {0x6c0000ceu, &Morcad_Deactivate},
    {0x6c00010du, &Morcad_Trk_Ending},
    {0x700013e0u, &Morcad_Trk_HitReaction},
    {0x6c0000ddu, &Morcad_Trk_Phase6},
    {0x6c000104u, &Morcad_Trk_Messages},
    {0x6c000107u, &Morcad_Trk_StartByInput},
    {0x7000138du, &Morcad_Trk_Phase0},
    {0x7000138eu, &Morcad_Trk_Phase1},
    {0x7000138fu, &Morcad_Trk_Phase2},
    {0x70001390u, &Morcad_Trk_Phase3},
    {0x70001391u, &Morcad_Trk_Phase4},
    {0x70001392u, &Morcad_Trk_Phase5},
    {0x70001394u, &Morcad_Trk_Frame},
    {0x700013f1u, &Morcad_Trk_Effects},
};
// Adding or removing a row must be matched here, which turns an accidental loss into a compile
// error. It checks the number only, not duplicate keys.
static_assert(std::size(kBossCompiled) == 40);
}  // namespace

// A const object at namespace scope has internal linkage in C++; declaring it extern first makes
// the definition below visible to other translation units.
extern const AI_tdst_CompiledTable kBossCompiledTable;
// The row count is derived from the array, so it follows the table.
const AI_tdst_CompiledTable kBossCompiledTable{"boss", kBossCompiled, sizeof kBossCompiled / sizeof kBossCompiled[0]};
