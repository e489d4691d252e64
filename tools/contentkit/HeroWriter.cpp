#include "contentkit/HeroWriter.h"

#include <algorithm>

#include "contentkit/ActionWriter.h"
#include "contentkit/TrackListWriter.h"
#include "scripts/hero/HeroVars.h"

namespace contentkit
{
namespace
{
uint16_t TypeId(hero::VarType t)
{
    switch (t)
    {
    case hero::VarType::F32: return 0x22;
    case hero::VarType::Vec: return 0x25;
    case hero::VarType::Obj: return 0x28;
    case hero::VarType::Fn: return 0x27;
    default: return 0x21;
    }
}

AiVariable Filler(uint32_t offset, uint32_t bytes)
{
    AiVariable v;
    v.name = "pad_" + std::to_string(offset);
    v.elementWord = bytes / 4;
    v.words.assign(bytes / 4, 0);
    return v;
}

/// Elements a row keeps in the file: a table of plain words stops where the
/// next variable starts (that variable names its later element).
uint32_t KeptCount(const hero::VarRow& row, uint32_t next)
{
    if (row.dims != 0 || hero::RowEnd(row) <= next) return row.count;
    return (next - row.offset) / hero::TypeBytes(row.type);
}

AiVariable Variable(const hero::VarRow& row, uint32_t count, const HeroModel& model)
{
    AiVariable v;
    v.name = row.name;
    v.type = TypeId(row.type);
    v.elementWord = count | (uint32_t(row.dims) << 30);
    if (row.dims == 2) v.words = {row.outer, row.count / row.outer};
    const uint32_t first = row.offset + 4u * row.dims, words = count * hero::TypeBytes(row.type) / 4;
    for (uint32_t k = 0; k < words; ++k)
    {
        auto it = model.initWords.find(first + 4 * k);
        v.words.push_back(it == model.initWords.end() ? 0 : it->second);
    }
    return v;
}

/// A list of one track holding the object still for frames; with a free root
/// the track only waits, so the object can be moved.
std::string StillList(uint16_t frames, bool freeRoot)
{
    if (!freeRoot) return MovingTrackList(frames, 0.0f);
    // Key events of no component: the cycle's end is reported (an action
    // that does not loop ends) and nothing moves the hero.
    TrackEvent a, b;
    a.duration = frames;
    a.flags = b.flags = 0x0080;
    a.keyFlags = b.keyFlags = 0;
    Track t;
    t.flags = 0x8003;
    t.value = 0xFFFF;
    t.events = {a, b};
    TrackList l;
    l.tracks = {t};
    return TrackListWriter::Write(l);
}

}  // namespace

AiVars HeroVariables(const HeroModel& model)
{
    AiVars vars;
    uint32_t at = 0;
    const size_t n = std::size(hero::kVarTable);
    for (size_t i = 0; i < n; ++i)
    {
        const hero::VarRow& row = hero::kVarTable[i];
        const uint32_t next = i + 1 < n ? hero::kVarTable[i + 1].offset : hero::kBufferSize;
        if (row.offset > at) vars.variables.push_back(Filler(at, row.offset - at));
        AiVariable v = Variable(row, KeptCount(row, next), model);
        at = row.offset + uint32_t(v.words.size() * 4);
        auto moved = model.moved.find(row.name);
        if (moved != model.moved.end()) v.offset = int64_t(row.offset) + moved->second;
        vars.variables.push_back(std::move(v));
    }
    for (int s = 0; s < 5; ++s) vars.initTracks[s] = model.initTracks[s];
    vars.events = true;
    vars.eventProcs = {0, 0, 0, 0, 0, model.setupKey};
    return vars;
}

std::vector<std::pair<uint32_t, std::string>> HeroModelFiles(const HeroModel& model, uint32_t modelKey,
                                                             const AiWriter& writer)
{
    std::vector<AiModelEntry> entries{{model.varsKey, ".ova"}};
    for (uint32_t key : model.functionKeys) entries.push_back({key, ".ofc"});
    std::vector<std::pair<uint32_t, std::string>> files{{modelKey, writer.Model(entries)},
                                                        {model.varsKey, writer.Vars(HeroVariables(model))}};
    for (uint32_t key : model.functionKeys) files.push_back({key, writer.Function(AiFunction{})});
    return files;
}

Gao PlacedGao(uint32_t identity)
{
    Gao g;
    g.identity = 0x1000 | 0x2000 | identity;
    g.matrix.type = 2;
    const float box[6] = {-1, -1, -1, 1, 1, 1};
    std::copy(box, box + 6, g.bv);
    return g;
}

Gao HeroGao(const HeroModel& model, uint32_t instanceKey)
{
    constexpr uint32_t kAI = 0x20, kDynamics = 0x4, kAnimated = 0x2;
    Gao g = PlacedGao(kAI | kDynamics);
    g.ext.aiKey = instanceKey;
    g.ext.recordFlags = 0x0500;
    // The hero's sound parameters (identity bit 29): no own roll-off, so the
    // project's distance law places its sounds; game value 1 from the scripts.
    g.identity |= 0x20000000;
    g.ext.params[0] = 1;
    g.ext.params[3] = g.ext.params[4] = 0xBF800000u;  // -1.0
    if (!model.actions.empty())
    {
        g.identity |= kAnimated;
        g.actionKitKey = model.kitKey;
    }
    return g;
}

namespace
{
std::vector<uint16_t> ItemFrames(const HeroAction& a)
{
    std::vector<uint16_t> frames{a.frames};
    for (const HeroItem& more : a.moreItems) frames.push_back(more.frames);
    return frames;
}
}  // namespace

std::vector<std::pair<uint32_t, std::string>> HeroActionKitFiles(const HeroModel& model)
{
    std::vector<std::pair<uint32_t, std::string>> files;
    if (model.actions.empty()) return files;
    uint16_t highest = 0;
    for (const HeroAction& a : model.actions) highest = std::max(highest, a.number);
    std::vector<uint32_t> entries(highest + 1u, 0);
    std::map<uint16_t, bool> lists;
    for (const HeroAction& a : model.actions)
    {
        const uint32_t actionKey = model.kitKey + 0x10000u + a.number;
        const uint32_t listKey = model.kitKey + 0x20000u + a.frames;
        entries[a.number] = actionKey;
        ActionItem item;
        item.lists = {listKey, 0, 0, 0, 0, 0, 0, 0};
        item.flags = a.flags;
        item.extra = a.nextKey;
        Action action;
        action.loopItem = a.loops ? 0 : 255;
        action.items = {item};
        for (const HeroItem& more : a.moreItems)
        {
            ActionItem next;
            next.lists = {model.kitKey + 0x20000u + more.frames, 0, 0, 0, 0, 0, 0, 0};
            next.flags = more.flags;
            action.items.push_back(next);
        }
        files.push_back({actionKey, ActionWriter::Write(action)});
        for (uint16_t frames : ItemFrames(a))
        {
            if (!lists[frames]) files.push_back({model.kitKey + 0x20000u + frames, StillList(frames, model.freeRoot)});
            lists[frames] = true;
        }
    }
    files.push_back({model.kitKey, ActionWriter::Kit(entries)});
    return files;
}
}  // namespace contentkit
