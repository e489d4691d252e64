/*
 * Turns a camera model into the variable list that AiWriter packs. The layout picks a field table,
 * whose rows are sorted by offset and turned into variables, with fillers closing the gaps. No
 * offset is stored, because AiWriter derives each one by adding up the words before it; the word
 * counts here must therefore match the byte layout exactly.
 */
#include "contentkit/CameraWriter.h"

#include <algorithm>
#include <span>
#include <string>

#include "scripts/camera/CAMvars.h"

namespace contentkit
{
namespace
{
std::span<const cam::FieldRow> Rows(CameraLayout layout)
{
    switch (layout)
    {
    case CameraLayout::Zone: return cam::kZoneVarsFields;
    case CameraLayout::Manager: return cam::kManagerVarsFields;
    case CameraLayout::Sequence: return cam::kSequenceVarsFields;
    case CameraLayout::Path: return cam::kPathVarsFields;
    default: return cam::kCameraVarsFields;
    }
}

uint16_t TypeId(cam::FieldType t)
{
    switch (t)
    {
    case cam::FieldType::F32: return 0x22;
    case cam::FieldType::Vec: return 0x25;
    case cam::FieldType::Obj: return 0x28;
    case cam::FieldType::Fn: return 0x27;
    default: return 0x21;
    }
}

uint32_t ElementBytes(cam::FieldType t)
{
    return t == cam::FieldType::Vec ? 12 : 4;
}

uint32_t RowBytes(const cam::FieldRow& row)
{
    // A count of 0 is taken as 1, as in Variable. An AI array of four floats takes 4 + 16 = 20
    // bytes.
    return (row.aiArray ? 4 : 0) + std::max(row.count, 1u) * ElementBytes(row.type);
}

AiVariable Filler(uint32_t offset, uint32_t bytes, const CameraModel& model)
{
    AiVariable v;
    v.name = "pad_" + std::to_string(offset);
    // Offsets and sizes are expected in multiples of 4, since the division drops a remainder.
    v.elementWord = bytes / 4;
    for (uint32_t k = 0; k < bytes / 4; ++k)
    {
        // Initial words that fall into a gap are kept, so bytes without a table row can still be
        // set.
        auto it = model.initWords.find(offset + 4 * k);
        v.words.push_back(it == model.initWords.end() ? 0 : it->second);
    }
    return v;
}

AiVariable Variable(const cam::FieldRow& row, const CameraModel& model)
{
    AiVariable v;
    v.name = row.name;
    v.type = TypeId(row.type);
    const uint32_t count = std::max(row.count, 1u);
    // The count is in elements, not words: two vectors give 2 here but six words below.
    v.elementWord = count | (row.aiArray ? 1u << 30 : 0u);
    if (row.aiArray) v.words.push_back(count);
    // Elements of an AI array start after the dimension word, so an initial word given at the
    // row's own offset is not used.
    const uint32_t first = row.offset + (row.aiArray ? 4 : 0), words = count * ElementBytes(row.type) / 4;
    for (uint32_t k = 0; k < words; ++k)
    {
        auto it = model.initWords.find(first + 4 * k);
        v.words.push_back(it == model.initWords.end() ? 0 : it->second);
    }
    return v;
}
}  // namespace

uint32_t CameraLayoutBytes(CameraLayout layout)
{
    switch (layout)
    {
    case CameraLayout::Zone: return sizeof(cam::ZoneVars);
    case CameraLayout::Manager: return sizeof(cam::ManagerVars);
    case CameraLayout::Sequence: return sizeof(cam::SequenceVars);
    case CameraLayout::Path: return sizeof(cam::PathVars);
    default: return sizeof(cam::CameraVars);
    }
}

AiVars CameraVariables(const CameraModel& model)
{
    std::vector<cam::FieldRow> rows(Rows(model.layout).begin(), Rows(model.layout).end());
    // The walk below only moves forward, so rows must come in offset order.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.offset < b.offset; });
    AiVars vars;
    uint32_t at = 0;
    for (const cam::FieldRow& row : rows)
    {
        // With the first row at offset 8, this adds pad_0 with two words.
        if (row.offset > at) vars.variables.push_back(Filler(at, row.offset - at, model));
        vars.variables.push_back(Variable(row, model));
        at = row.offset + RowBytes(row);
    }
    const uint32_t end = CameraLayoutBytes(model.layout);
    // Fills up to the size of the structure, so the packed buffer is as long as the structure
    // itself.
    if (end > at) vars.variables.push_back(Filler(at, end - at, model));
    std::copy(model.initTracks, model.initTracks + 5, vars.initTracks);
    // An empty list turns the event block off entirely, instead of writing a count of 0.
    vars.events = !model.eventProcs.empty();
    vars.eventProcs = model.eventProcs;
    return vars;
}
}  // namespace contentkit
