// The hero's object setup: defaults, the saved values of the hero's factory
// record, and the constant tables the other hero scripts read; and the state
// snapshot written into that record.

#include <algorithm>

#include "ai/functions/AIFarray.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroProcs.h"

using namespace hero;

namespace
{
/// A field of the packed word 2 of the snapshot: bit position and width.
struct Field
{
    Var<VarType::I32> var;
    // The lowest bit and the number of bits. Ranges must not overlap, since saving combines them
    // with a plain OR.
    int32_t first, count;
};
// Loading and saving both walk this table, so they cannot disagree; but moving or resizing an
// entry changes how records already saved are read. Bits 26 to 28 and 31 belong to no field and
// are saved as 0.
constexpr Field kPacked[] = {
    {mi_ChargePieces, 0, 3}, {mi_RewindCharges, 3, 4},  {mi_MaxRewindCharges, 7, 4}, {mi_PowerUnits, 11, 5},
    {mi_MaxPowerUnits, 16, 5}, {mi_PowerGauge, 21, 5}, {mi_WeaponKind, 29, 2},
};

// Fills the words in list order from index 0. Nothing compares the two lengths, so a list must not
// be longer than the variable it fills.
void SetVectors(Vars& v, Words<VarType::Vec> w, std::initializer_list<MATH_tdst_Vector> values)
{
    uint32_t k = 0;
    for (const MATH_tdst_Vector& x : values) v.Set(w[k++], x);
}

void SetWords(Vars& v, Words<VarType::I32> w, std::initializer_list<int32_t> values)
{
    uint32_t k = 0;
    for (int32_t x : values) v.Set(w[k++], x);
}

void SetObjects(Vars& v, Words<VarType::Obj> w, std::initializer_list<uint32_t> keys)
{
    uint32_t k = 0;
    // The variables receive the resolved reference, not the key.
    for (uint32_t key : keys) v.Set(w[k++], AI_ResolveKey('(', key));
}

void SetZoneAndWeaponTables(Vars& v)
{
    SetWords(v, mai_SetupIds, {3, 21, 2, 15, 16, 17});
    SetVectors(v, mav_ZdeCentres, {{0, 0, 0.85f}, {0, -0.5f, 0.85f}, {0, -0.5f, 0.85f}, {0, -0.5f, 0.85f},
                                   {0, 0, 0.4f}, {0, 0, 0.4f}});
    // The heights match the centres above: 0.85 is half of 1.7 and 0.4 is half of 0.8. Changing
    // one without the other would lift the zone off the hero's origin or sink it.
    const MATH_tdst_Vector tall{0.6f, 0.6f, 1.7f}, low{0.6f, 0.6f, 0.8f};
    SetVectors(v, mav_ZdeSizes, {tall, tall, tall, tall, low, low});
    SetObjects(v, mao_WeaponTable, {0x057cc7ffu, 0x3300089eu, 0x330008a0u, 0x330008a2u, 0x057cc800u, 0x33000a12u});
    SetObjects(v, mao_WeaponObjects, {0x057cc7ffu, 0x057cc800u, 0x33000a12u});
    v.Set(mao_WeaponModObjects[0], AI_ResolveKey('(', 0x057cc7ffu));
    // Copies what the two effect bone variables hold at this moment, so they have to be filled
    // before the tables are set up.
    v.Set(mao_WeaponModObjects[1], v.Get(mo_EffectBoneB));
    v.Set(mao_WeaponModObjects[2], v.Get(mo_EffectBoneA));
    const MATH_tdst_Vector centres[3] = {{0, 0, 0.5f}, {0, -0.1f, 1.6f}, {0, -0.1f, 1.2f}};
    for (uint32_t k = 0; k < 3; ++k)
    {
        // Both ends of the pair start equal, so going from one to the other changes nothing until
        // a script sets them apart.
        v.Set(mav_ZoneCentresTo[k], centres[k]);
        v.Set(mav_ZoneCentresFrom[k], centres[k]);
    }
}

void SetActionTables(Vars& v)
{
    const float tableA[2][3] = {{-0.7f, -0.7f, -0.7f}, {1.4f, 1.2f, 0.5f}};
    const float tableB[2][3] = {{0, 0, 0}, {0.8f, 0.5f, 0.3f}};
    const int32_t moves[3][3] = {{1, 2, 1}, {3, 3, 3}, {4, 5, 6}};
    // Damage thresholds by column j for the rows i = 0..3.
    const int32_t thresholds[4][4] = {{20, 25, 25, 30}, {30, 38, 38, 45}, {40, 50, 50, 60}, {1000, 1000, 1000, 1000}};
    for (int32_t i = 0; i < 2; ++i)
        for (int32_t j = 0; j < 3; ++j)
        {
            v.SetF(maf_SetupTableA, i, j, tableA[i][j]);
            v.SetF(maf_SetupTableB, i, j, tableB[i][j]);
        }
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < 3; ++j) v.SetI(mai_MoveActions, i, j, moves[i][j]);
    SetWords(v, mai_UTurnActions, {7, 7, 11});
    const float gaits[3] = {0.0f, 0.25f, 0.99f};
    for (uint32_t k = 0; k < 3; ++k) v.Set(maf_GaitThresholds[k], gaits[k]);
    SetWords(v, mai_ActionSetA, {593, 594, 595});
    SetWords(v, mai_ActionSetB, {598, 599, 600, 601, 602, 603});
    for (int32_t i = 0; i < 4; ++i)
        for (int32_t j = 0; j < 4; ++j)
        {
            // Numbers the grid row by row: 484 to 487 for i = 0, up to 499 for i = j = 3.
            v.SetI(mai_ActionGrid, i, j, 484 + 4 * i + j);
            // The indexes are swapped against the local table: the entry i = 0, j = 1 takes
            // thresholds[1][0], which is 30.
            v.SetI(mai_ThresholdGrid, i, j, thresholds[j][i]);
        }
    // The same numbering over two rows: 512 to 515, then 516 to 519.
    for (int32_t i = 0; i < 2; ++i)
        for (int32_t j = 0; j < 4; ++j) v.SetI(mai_WallActions, i, j, 512 + 4 * i + j);
    const float buttons[5] = {0, 1, 2, 3, 11};
    for (uint32_t k = 0; k < 5; ++k) v.Set(maf_CodeButtons[k], buttons[k]);
}

/// Five button sequences of indexes into the button table, each ended by -1.
void SetCodeSequences(Vars& v)
{
    // The longest sequence has six steps plus its -1, so the terminator sits at index 6 at the
    // latest. The zeros after it equal a valid button index, so a reader has to stop at -1.
    const int32_t sequences[5][9] = {{0, 1, 2, 3, -1}, {3, 2, 1, 0, -1}, {0, 0, 1, 1, 2, 2, -1},
                                     {1, 3, 1, 3, -1}, {2, 0, 2, 0, 3, -1}};
    for (int32_t i = 0; i < 5; ++i)
        for (int32_t j = 0; j < 9; ++j) v.SetI(mai_CodeSequences, i, j, j < 7 ? sequences[i][j] : 0);
}
}  // namespace

// The three groups do not read each other's tables, so their order is free. What matters is that
// the effect bones are already set when this runs.
void hero::SetupTables(Vars& v)
{
    SetZoneAndWeaponTables(v);
    SetActionTables(v);
    SetCodeSequences(v);
}

void Kaelor_fn_LoadSavedValues(OBJ_tdst_GameObject* obj)
{
    Target t(obj, "Kaelor_fn_LoadSavedValues");
    if (!t) return;
    const uint32_t key = t.V().Get(mk_FactoryKey);
    // A hero without a factory key, or with a record that cannot be loaded, keeps the values he
    // already has.
    if (key == 0xFFFFFFFFu || !AI_EvalFunc_FACTLoadKey_C(int32_t(key))) return;
    t.V().Set(mi_Life, AI_EvalFunc_FACTGetValue_C(0));
    t.V().Set(mi_MaxLife, AI_EvalFunc_FACTGetValue_C(1));
    // The values come from the record loaded above, so the load has to stay in front of these
    // reads.
    const int32_t packed = AI_EvalFunc_FACTGetValue_C(2);
    for (const Field& f : kPacked) t.V().Set(f.var, AI_EvalFunc_MATHGetBitField_C(packed, f.first, f.count));
    // Only the low four bits are taken, although saving writes the whole word.
    t.V().Set(mi_IdleSet, AI_EvalFunc_MATHGetBitField_C(AI_EvalFunc_FACTGetValue_C(3), 0, 4));
}

void Kaelor_fnv_SaveStateToFactory(OBJ_tdst_GameObject* obj)
{
    Target t(obj, "Kaelor_fnv_SaveStateToFactory");
    if (!t) return;
    const uint32_t key = t.V().Get(mk_FactoryKey);
    if (key == 0xFFFFFFFFu) return;
    // A key without a record gets a new one first, so that the writes below have somewhere to go.
    if (!AI_EvalFunc_FACTLoadKey_C(int32_t(key))) AI_EvalFunc_FACTInitKey_C(int32_t(key));
    int32_t life = t.V().Get(mi_Life), maxLife = t.V().Get(mi_MaxLife);
    // In state 24 the record gets 15 more maximum life, up to 250, and full life: 100 becomes 115
    // and 245 becomes 250. The hero's own variables are not changed here.
    if (t.V().Get(mi_BhvState) == 24) life = maxLife = std::min(maxLife + 15, 250);
    // Each field is masked to its width: a count out of range cannot spill
    // into its neighbour.
    uint32_t packed = 0;
    // A rewind count of 5 is masked with 15 and shifted by 3, which adds 40 to the word.
    for (const Field& f : kPacked)
        packed |= (uint32_t(t.V().Get(f.var)) & ((1u << f.count) - 1u)) << f.first;
    // The indexes 0 to 3 have to match those read in LoadSavedValues.
    AI_EvalFunc_FACTSetValue_C(0, life);
    AI_EvalFunc_FACTSetValue_C(1, maxLife);
    AI_EvalFunc_FACTSetValue_C(2, int32_t(packed));
    AI_EvalFunc_FACTSetValue_C(3, t.V().Get(mi_IdleSet));
}
