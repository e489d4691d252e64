// Random text through the input-script reader: no crash, no hang, and every
// line it keeps lies within its kind's ranges with frames in order.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/KOOInputScript.h"

namespace
{
bool InRange(const KOO_tdst_InputLine& l)
{
    switch (l.kind)
    {
    case KOO_tdst_InputLine::Key: return l.code >= 1 && l.code <= 255 && (l.value == 0.0f || l.value == 1.0f);
    case KOO_tdst_InputLine::Mouse: return l.code < 8 && (l.value == 0.0f || l.value == 1.0f);
    case KOO_tdst_InputLine::Button: return l.code < 32 && (l.value == 0.0f || l.value == 1.0f);
    case KOO_tdst_InputLine::Axis: return l.code < 6 && std::isfinite(l.value) && l.value >= -1.0f && l.value <= 1.0f;
    }
    return false;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> problems;
    const std::vector<KOO_tdst_InputLine> lines = KOO_ParseInputScript(text, "fuzz.txt", &problems);
    uint32_t frame = 0;
    for (const KOO_tdst_InputLine& l : lines)
    {
        if (!InRange(l) || l.frame < frame) std::abort();
        frame = l.frame;
    }
    return 0;
}
