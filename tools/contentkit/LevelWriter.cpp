#include "contentkit/LevelWriter.h"

#include <algorithm>
#include <string>

#include "scripts/levels/LVLpulse.h"

namespace contentkit
{
namespace
{
struct Row
{
    const char* name;
    uint32_t offset;
    uint16_t type;   ///< 0x21 integer, 0x22 float, 0x25 vector, 0x28 object
    uint32_t count;  ///< elements of an AI array; 0 for one value
};

constexpr Row kManagerRows[] = {
    {"i_PulseCount", 0, 0x21, 0},      {"af_PulseStrength", 4, 0x22, 10}, {"b_SwitchRequest", 48, 0x21, 0},
    {"af_PulseOverlap", 52, 0x22, 10}, {"i_LevelMode", 96, 0x21, 0},      {"f_SwitchTimer", 100, 0x22, 0},
    {"i_Cleared104", 104, 0x21, 0},    {"o_Marker", 108, 0x28, 0},        {"i_OtherMode", 112, 0x21, 0},
    {"i_LevelSum", 116, 0x21, 0},      {"af_PulseTime", 120, 0x22, 10},
};
constexpr Row kZoneRows[] = {
    {"i_LastSwitch", 0, 0x21, 0},     {"i_EdgeLevel", 4, 0x21, 0},     {"v_LastHeroPos", 8, 0x25, 0},
    {"ul_StartMessage", 20, 0x21, 0}, {"f_Phase", 24, 0x22, 0},        {"ul_StopMessage", 28, 0x21, 0},
    {"b_StartOn", 36, 0x21, 0},       {"f_Radius", 40, 0x22, 0},       {"i_LastLevel", 44, 0x21, 0},
    {"i_ZoneMode", 48, 0x21, 0},      {"i_ZoneOutput", 52, 0x21, 0},   {"i_CentreLevel", 60, 0x21, 0},
};

uint32_t Word(const LevelModel& model, uint32_t offset)
{
    auto it = model.initWords.find(offset);
    return it == model.initWords.end() ? 0 : it->second;
}

AiVariable Plain(std::string name, uint16_t type, uint32_t offset, uint32_t words, const LevelModel& model)
{
    AiVariable v;
    v.name = std::move(name);
    v.type = type;
    v.elementWord = type == 0x25 ? 1 : words;
    for (uint32_t k = 0; k < words; ++k) v.words.push_back(Word(model, offset + 4 * k));
    return v;
}
}  // namespace

AiVars LevelVariables(const LevelModel& model)
{
    const bool zone = model.layout == LevelLayout::PulseZone;
    const Row* rows = zone ? kZoneRows : kManagerRows;
    const size_t n = zone ? std::size(kZoneRows) : std::size(kManagerRows);
    const uint32_t end = zone ? sizeof(lvl::PulseZoneVars) : sizeof(lvl::PulseManagerVars);
    AiVars vars;
    uint32_t at = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const Row& row = rows[i];
        if (row.offset > at)
            vars.variables.push_back(Plain("pad_" + std::to_string(at), 0x21, at, (row.offset - at) / 4, model));
        if (row.count)
        {
            AiVariable v = Plain(row.name, row.type, row.offset + 4, row.count, model);
            v.elementWord = row.count | 1u << 30;
            v.words.insert(v.words.begin(), row.count);
            vars.variables.push_back(v);
            at = row.offset + 4 + 4 * row.count;
        }
        else
        {
            const uint32_t words = row.type == 0x25 ? 3 : 1;
            vars.variables.push_back(Plain(row.name, row.type, row.offset, words, model));
            at = row.offset + 4 * words;
        }
    }
    if (end > at) vars.variables.push_back(Plain("pad_" + std::to_string(at), 0x21, at, (end - at) / 4, model));
    std::copy(model.initTracks, model.initTracks + 5, vars.initTracks);
    vars.events = !model.eventProcs.empty();
    vars.eventProcs = model.eventProcs;
    return vars;
}
}  // namespace contentkit
