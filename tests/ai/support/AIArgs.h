#pragma once
// Typed constant arguments of AI function calls for the library tests: an
// integer, a float, a vector (made by MATHMakeVector) or an object handle,
// pushed in order before the call node.

#include <vector>
#include <ostream>

#include "ai/AIhandles.h"
#include "sdk/MATHs/MATHvector.h"
#include "support/AIAssembler.h"

// Vectors in failure messages (found by argument-dependent lookup).
inline std::ostream& operator<<(std::ostream& o, const MATH_tdst_Vector& v)
{
    return o << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

namespace kootest
{
struct AIArg
{
    enum Kind
    {
        Int,
        Float,
        Vector,
        Object,
    } kind;
    int32_t i = 0;
    float f = 0.0f;
    MATH_tdst_Vector v{};

    AIArg(int32_t value) : kind(Int), i(value) {}
    AIArg(float value) : kind(Float), f(value) {}
    AIArg(double value) : kind(Float), f(float(value)) {}
    AIArg(MATH_tdst_Vector value) : kind(Vector), v(value) {}
    AIArg(OBJ_tdst_GameObject* object) : kind(Object), i(int32_t(AI_ObjectToValue(object))) {}
};

inline void AIPushArgs(AINodeAssembler& a, const std::vector<AIArg>& args)
{
    for (const AIArg& x : args)
    {
        switch (x.kind)
        {
        case AIArg::Int: a.Const(x.i); break;
        case AIArg::Float: a.ConstF(x.f); break;
        case AIArg::Vector: a.ConstF(x.v.x).ConstF(x.v.y).ConstF(x.v.z).Func(0x1770); break;
        case AIArg::Object: a.Const(x.i, ai::Object); break;
        }
    }
}
}  // namespace kootest
