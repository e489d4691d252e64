// The layout procedures' run on the fight manager and their arithmetic.

#include "scripts/enemies/layouts/LayoutCommon.h"

#include <cmath>

#include "ai/AIstack.h"
#include "ai/functions/AIFtime.h"

using namespace encounters::fight;

namespace enemy::layouts
{
namespace
{
/// Every array of the layout has the dimension words of its row.
bool Shaped(const Vars& v)
{
    // Compares the dimension words stored in the block with those the table expects, since
    // indexing relies on them; rows without dimensions skip the inner loop.
    for (const VarRow& row : kVarTable)
        for (int d = 0; d < row.dims; ++d)
            if (v.DimensionAt(row.offset, d) != DimensionWord(row, d)) return false;
    return true;
}
}  // namespace

Manager::Manager(OBJ_tdst_GameObject* manager, const char* procedure)
{
    if (!manager)
    {
        ReportMissing(procedure, kFightManagerKey);
        return;
    }
    const Vars v(AI_InstanceOfObject(manager));
    // Validity is tested first, so no dimension word is read from an unusable block. Both failure
    // paths return before Bind, which is what callers detect with their test of the manager.
    if (!v.Valid() || !Shaped(v))
    {
        Report(procedure, "the fight manager's variables hold no attack layouts", manager);
        return;
    }
    Bind(manager, v);
}

int32_t Manager::IndexOf(OBJ_tdst_GameObject* target) const
{
    // Without this test a null target could match an entry that names no object.
    if (!target) return -1;
    for (int32_t k = 0; k < kLayouts; ++k)
        if (TargetOf(k) == target) return k;
    return -1;
}

OBJ_tdst_GameObject* Manager::TargetOf(int32_t k) const
{
    return AI2C_RefToObject(V().Get(ao_LayoutTargets, k));
}

int32_t Manager::SlotCount(int32_t k) const
{
    // The stored count bounds loops and divisions elsewhere, so -2 reads 0 and anything above
    // kSlots reads kSlots.
    const int32_t n = V().Get(ai_SlotCount, 0, k);
    return n < 0 ? 0 : n > kSlots ? kSlots : n;
}

float Now()
{
    return AI_EvalFunc_TIMEGet_C();
}

float FrameTime()
{
    return AI_EvalFunc_TIMEGetFrameTime_C();
}

float Wrap(float angle)
{
    if (!std::isfinite(angle)) return 0.0f;
    float a = std::fmod(angle, kTwoPi);
    if (a < 0.0f) a += kTwoPi;
    // A tiny negative angle plus 2 pi can round to 2 pi itself, which is outside the range, so it
    // becomes 0. An ordinary -1.571 becomes 4.712.
    return a >= kTwoPi ? 0.0f : a;
}

MATH_tdst_Vector Along(float angle)
{
    return {std::cos(angle), std::sin(angle), 0.0f};
}

float HorizontalDistance(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}
}  // namespace enemy::layouts
