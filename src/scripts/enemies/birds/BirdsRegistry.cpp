// The flying and ranged models' registered functions: a row per content key.

#include "ai/AIcompiled.h"
#include "scripts/enemies/birds/ProjectileProcs.h"

namespace
{
constexpr CompiledEntry kBirdsCompiled[] = {
    // The projectile.
    {0x32000f90u, &Projectile_Init},
    {0x32000f91u, &Projectile_Start},
    {0x32000f92u, &Projectile_Detach},
    {0x32000f93u, &Projectile_Trk_Launch},
    {0x32000f94u, &Projectile_Trk_Messages},
    {0x32000f95u, &Projectile_Trk_Flight},
    {0x32000f96u, &Projectile_Trk_Stuck},
    {0x32000f97u, &Projectile_Trk_Shatter},
    {0x32001fb7u, &Projectile_Trk_Destroy},
    {0x3200347au, &Projectile_Trk_Visible},
};
}  // namespace

extern const AI_tdst_CompiledTable kBirdsCompiledTable;
const AI_tdst_CompiledTable kBirdsCompiledTable{"birds", kBirdsCompiled,
                                                sizeof kBirdsCompiled / sizeof kBirdsCompiled[0]};
