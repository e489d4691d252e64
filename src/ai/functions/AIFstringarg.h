#pragma once
// String and text-reference parameters of the handlers of AIhandler.h: a
// const char* parameter takes its argument with AI_TakeString (a string or a
// text reference's string), a TEXT_tdst_Ref parameter the reference's two
// words.

#include <cstring>

#include "ai/AIhandler.h"
#include "ai/functions/AIFtext.h"
#include "engine/Text/TEXT.h"

namespace ai_detail
{
template <>
struct Arg<const char*>
{
    using Store = const char*;
    static Store Take() { return AI_TakeString(); }
    static const char* Pass(Store s) { return s; }
};

template <>
struct Arg<TEXT_tdst_Ref>
{
    using Store = TEXT_tdst_Ref;
    static Store Take()
    {
        alignas(8) uint8_t v[AI_Cul_TakeBufferSize] = {};
        AI_TakeValue(v);
        TEXT_tdst_Ref ref;
        std::memcpy(&ref, v, sizeof ref);
        return ref;
    }
    static TEXT_tdst_Ref Pass(Store s) { return s; }
};
}  // namespace ai_detail
