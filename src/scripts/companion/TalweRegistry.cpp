// The companion model's registered functions: rows 685 to 707 of the
// registry, a row per content key.

#include "ai/AIcompiled.h"
#include "scripts/companion/TalweProcs.h"

namespace
{
// Binds each content key to the function that runs for it and exposes the rows as one table named
// "companion". The rows follow the registry's numbering, not key order: 0x0a000511 comes after
// 0x3300068c.
constexpr CompiledEntry kCompanionCompiled[] = {
    {0x0a000557u, &Talwe_evt_ForgetCurrentObject},  // 685
    {0x33000689u, &Talwe_evt_Init},                 // 686
    {0x3300068au, &Talwe_evt_Deactivate},           // 687
    {0x3300068bu, &Talwe_evt_Register},             // 688
    {0x3300068cu, &Talwe_trk_Main},                 // 689
    {0x0a000511u, &Talwe_trk_ClimbLedge},           // 690
    {0x33000695u, &Talwe_trk_Frame},                // 691
    {0x0a0004d9u, &Talwe_trk_LeverUse},             // 692
    {0x0a0004e2u, &Talwe_trk_LeverEnd},             // 693
    {0x0a0004e9u, &Talwe_trk_ProcessMessages},      // 694
    {0x0a000503u, &Talwe_trk_OrientToObject},       // 695
    {0x0a00050au, &Talwe_trk_LeverWait},            // 696
    {0x3300074eu, &Talwe_trk_TakeOff},              // 697
    {0x33000750u, &Talwe_trk_Flight},               // 698
    {0x33000756u, &Talwe_trk_Hang},                 // 699
    {0x33000764u, &Talwe_trk_Combat},               // 700
    {0x0a000546u, &Talwe_trk_Look},                 // 701
    {0x6400052du, &Talwe_trk_OrderAction},          // 702
    {0x3300096du, &Talwe_trk_LadderClimb},          // 703
    {0x33000979u, &Talwe_trk_LadderExit},           // 704
    {0x640009d5u, &Talwe_evt_RequestComment},       // 705
    {0x0a00051cu, &Talwe_trk_Dead},                 // 706
    {0x6400744bu, &Talwe_trk_PushBlock},            // 707
};
// Rows 685 to 707 make 23 entries, so adding or dropping a row without adjusting these bounds
// stops the build.
static_assert(std::size(kCompanionCompiled) == 707 - 685 + 1);
}  // namespace

// A const at namespace scope has internal linkage by default; this declaration makes the table
// visible to other source files.
extern const AI_tdst_CompiledTable kCompanionCompiledTable;
// The entry count is computed from the array and so follows its size.
const AI_tdst_CompiledTable kCompanionCompiledTable{"companion", kCompanionCompiled,
                                                    sizeof kCompanionCompiled / sizeof kCompanionCompiled[0]};
