#pragma once
// The interpreter handler of an AI function, made from its C implementation.
// AI_Handler<&AI_EvalFunc_X_C> takes the arguments off the value stack, last
// argument first, converting each to its parameter type (an integer given as
// a float is rounded, a float given as an integer converted); resets the
// function registers; calls the C implementation with the arguments in
// declaration order; pushes the result with the row of its type.
// A non-const pointer parameter (MATH_tdst_Vector*, float*,
// AI_tdst_Message*) takes its argument by reference: the C implementation
// writes the variable the value came from (a value of another size is fatal).
// AI_ObjHandler<&Fn> does the same for a C implementation whose first
// parameter is the function object (AI_gpst_FuncGameObject, read before the
// registers are reset).
//
// A table row of a file of ai/functions/ is written AI_ROW(id, Name,
// handler), naming the handler AI_EvalFunc_Name in the id catalogue.

#include <tuple>
#include <type_traits>
#include <utility>

#include "ai/AIeval.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFarrayarg.h"
#include "sdk/MATHs/MATHvector.h"

namespace ai_detail
{
template <typename T>
struct Arg;

template <>
struct Arg<int32_t>
{
    using Store = int32_t;
    static Store Take() { return AI_TakeInt(); }
    static int32_t Pass(Store s) { return s; }
};

template <>
struct Arg<float>
{
    using Store = float;
    static Store Take() { return AI_TakeFloat(); }
    static float Pass(Store s) { return s; }
};

template <>
struct Arg<const MATH_tdst_Vector*>
{
    using Store = MATH_tdst_Vector;
    static Store Take()
    {
        Store v;
        AI_TakeVector(&v.x);
        return v;
    }
    static const MATH_tdst_Vector* Pass(const Store& s) { return &s; }
};

/// The storage a reference argument names, checked against the value size.
template <typename T>
T* TakeReference()
{
    const AI_tdst_StackDesc d = AI_TakeDesc();
    if (AI_TypeSize(d.w_Type) != sizeof(T)) [[unlikely]]
        AI_FatalStack("AI Engine Error: a reference argument of another type");
    return static_cast<T*>(d.p_Value);
}

template <typename T>
    requires(!std::is_const_v<T> && (std::is_same_v<T, MATH_tdst_Vector> || std::is_same_v<T, float> ||
                                     std::is_same_v<T, AI_tdst_Message>))
struct Arg<T*>
{
    using Store = T*;
    static Store Take() { return TakeReference<T>(); }
    static T* Pass(Store s) { return s; }
};

template <>
struct Arg<OBJ_tdst_GameObject*>
{
    using Store = OBJ_tdst_GameObject*;
    static Store Take() { return AI_TakeObject(); }
    static OBJ_tdst_GameObject* Pass(Store s) { return s; }
};

template <>
struct Arg<AI_tdst_Function*>
{
    using Store = AI_tdst_Function*;
    static Store Take() { return AI_ValueToFunction(uint32_t(AI_TakeInt())); }
    static AI_tdst_Function* Pass(Store s) { return s; }
};

inline void Push(int32_t v)
{
    AI_PushInt(v);
}
inline void Push(bool v)
{
    AI_PushInt(v ? 1 : 0);
}
inline void Push(float v)
{
    AI_PushFloat(v);
}
inline void Push(const MATH_tdst_Vector& v)
{
    AI_PushVector(&v.x);
}
inline void Push(OBJ_tdst_GameObject* v)
{
    AI_PushObject(v);
}
inline void Push(const AI_tdst_Message* v)
{
    AI_PushValue(v, AI_Cw_RowMessage);
}
inline void Push(AI_tdst_Function* v)
{
    const uint32_t w = AI_FunctionToValue(v);
    AI_PushValue(&w, AI_Cw_RowFunction);
}

template <typename... A, size_t... I>
std::tuple<typename Arg<A>::Store...> TakeReversed(std::index_sequence<I...>)
{
    std::tuple<typename Arg<A>::Store...> t;
    // Comma folds run left to right: the last argument is taken first.
    ((std::get<sizeof...(I) - 1 - I>(t) = Arg<std::tuple_element_t<sizeof...(I) - 1 - I, std::tuple<A...>>>::Take()), ...);
    return t;
}

template <typename R, typename... A, typename Call>
AI_tdst_Node* Run(AI_tdst_Node* node, const AI_tdst_Instance* funcInstance, Call call)
{
    AI_gst_ArgContext = AI_tdst_ArgContext{node, funcInstance};
    auto args = TakeReversed<A...>(std::index_sequence_for<A...>{});
    if constexpr (std::is_void_v<R>)
        std::apply([&](auto&... s) { call(Arg<A>::Pass(s)...); }, args);
    else
        Push(std::apply([&](auto&... s) { return call(Arg<A>::Pass(s)...); }, args));
    return node + 1;
}

template <auto Fn>
struct Handler;

template <typename R, typename... A, R (*Fn)(A...)>
struct Handler<Fn>
{
    static AI_tdst_Node* Eval(AI_tdst_Node* node)
    {
        const AI_tdst_Instance* funcInstance = AI_gpst_FuncInstance;
        AI_ResetFuncRegisters();
        return Run<R, A...>(node, funcInstance, [](A... a) { return Fn(a...); });
    }
};

template <auto Fn>
struct ObjHandler;

template <typename R, typename... A, R (*Fn)(OBJ_tdst_GameObject*, A...)>
struct ObjHandler<Fn>
{
    static AI_tdst_Node* Eval(AI_tdst_Node* node)
    {
        OBJ_tdst_GameObject* object = AI_gpst_FuncGameObject;
        const AI_tdst_Instance* funcInstance = AI_gpst_FuncInstance;
        AI_ResetFuncRegisters();
        return Run<R, A...>(node, funcInstance, [object](A... a) { return Fn(object, a...); });
    }
};

template <auto Fn, bool ResetAfter>
struct PlainHandler;

template <typename R, typename... A, R (*Fn)(A...), bool ResetAfter>
struct PlainHandler<Fn, ResetAfter>
{
    static AI_tdst_Node* Eval(AI_tdst_Node* node)
    {
        AI_tdst_Node* next = Run<R, A...>(node, AI_gpst_FuncInstance, [](A... a) { return Fn(a...); });
        if constexpr (ResetAfter) AI_ResetFuncRegisters();
        return next;
    }
};
}  // namespace ai_detail

/// For a C implementation that reads the function registers itself: they
/// are reset after the call.
template <auto Fn>
constexpr AI_tdpfn_Eval AI_HandlerResetAfter = &ai_detail::PlainHandler<Fn, true>::Eval;
/// For a function that leaves the function registers as they are.
template <auto Fn>
constexpr AI_tdpfn_Eval AI_HandlerKeepRegisters = &ai_detail::PlainHandler<Fn, false>::Eval;

template <auto Fn>
constexpr AI_tdpfn_Eval AI_Handler = &ai_detail::Handler<Fn>::Eval;
template <auto Fn>
constexpr AI_tdpfn_Eval AI_ObjHandler = &ai_detail::ObjHandler<Fn>::Eval;

#define AI_ROW(id, Name, handler) {id, handler, "AI_EvalFunc_" #Name}
