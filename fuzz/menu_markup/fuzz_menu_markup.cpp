// Parses one menu markup text and walks it at random. The input is a count
// byte n, then n walk bytes, then the text. Each walk byte picks an operation
// (bits 0-1: find a child, enter, leave, read the child's text and tags) and
// a wanted name (bits 2-4) from names the package format uses.

#include "FuzzSupport.h"
#include "contentkit/menu/FrontEndMenus.h"
#include "menu/MNU_XmlDoc.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace
{
const char* const kNames[8] = {nullptr, "", "PACKAGE", "PAGE", "AREA", "ELEMENT[", "KEYFRAME x", "A"};

void OneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return;
    size_t walk = data[0];
    if (walk > size - 1) walk = size - 1;
    const uint8_t* steps = data + 1;
    std::string_view text(reinterpret_cast<const char*>(data + 1 + walk), size - 1 - walk);

    MNU_CXmlDoc doc;
    doc.Parse(text);
    size_t read = 0;
    for (size_t i = 0; i < walk; ++i)
    {
        const char* name = kNames[(steps[i] >> 2) & 7];
        switch (steps[i] & 3)
        {
        case 0: doc.FindChild(name); break;
        case 1: doc.EnterChild(); break;
        case 2: doc.LeaveElement(); break;
        default:
            read += doc.GetChildText().size() + doc.GetChildTag().size() + doc.GetTagName().size();
            if (steps[i] & 0x80) doc.SelectContainer(name);
            break;
        }
    }
    if (doc.GetDepth() < 0) __builtin_trap();  // the cursor never leaves the document level
    (void)read;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FUZZ_RunChecked(data, size, OneInput);
}

// One mutation in three puts a tag of the kit's front-end packages into the
// text; the count byte and the walk bytes stay then.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    static const std::vector<std::string> s_Tags = [] {
        std::string all;
        for (const auto& file : contentkit::WriteFrontEndMenus()) all += file.markup;
        return FUZZ_MarkupTags(all);
    }();
    const size_t keep = size ? std::min<size_t>(size, size_t(1) + data[0]) : 0;
    return FUZZ_MutateWithWords(data, size, maxSize, seed, s_Tags, keep);
}
