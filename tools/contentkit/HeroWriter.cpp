#include "contentkit/HeroWriter.h"

#include <algorithm>

#include "contentkit/ActionWriter.h"
#include "contentkit/EffectModifierWriter.h"
#include "contentkit/ModifierWriter.h"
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

/// A track of two keys of these flags and fields, the first lasting frames.
Track HeldTrack(uint16_t value, uint16_t frames, uint16_t keyFlags, const std::vector<KeyField>& fields)
{
    TrackEvent a, b;
    a.duration = frames;
    a.flags = b.flags = 0x0080;
    a.keyFlags = b.keyFlags = keyFlags;
    a.key = b.key = fields;
    Track t;
    t.flags = 0x8003;
    t.value = value;
    t.events = {a, b};
    return t;
}

/// The bones that the feet, the hands and the body's lowering move: the
/// animation puts them back at rest every frame.
bool Posed(int32_t entry)
{
    using namespace herobone;
    return entry == Body || entry == FootA || entry == FootB || entry == HandA || entry == HandB ||
           (entry >= ThighA && entry <= ForearmB);
}

bool Travels(const HeroAction& a)
{
    return a.rootTravel[0] != 0.0f || a.rootTravel[1] != 0.0f || a.rootTravel[2] != 0.0f;
}

/// An action whose first item has a track list of its own.
bool OwnList(const HeroAction& a)
{
    return !a.code.empty() || Travels(a) || a.bodyLift != 0.0f || a.clip.has_value();
}

/// A list of one track holding the object still for frames; with a free root
/// the track only waits, so the object can be moved. With the skeleton the
/// posed bones are held at rest (the body raised by the action's lift), a
/// translation and a rotation track each, or play the action's motion. An
/// action's own list also moves the root or runs its code.
std::string StillList(uint16_t frames, bool freeRoot, bool skeleton, const HeroAction* own = nullptr)
{
    TrackList l;
    if (!freeRoot && !skeleton && !own) return MovingTrackList(frames, 0.0f);
    const float lift = own ? own->bodyLift : 0.0f;
    // Key events of no component: the cycle's end is reported (an action
    // that does not loop ends) and nothing moves the hero.
    l.tracks = {freeRoot ? HeldTrack(0xFFFF, frames, 0, {}) : HeldTrack(0xFFFF, frames, 0x0001, key::Floats({0, 0, 0}))};
    if (own && Travels(*own))
    {
        // The root's keys from rest to the travel, taken from where the
        // item starts (the list's first key re-bases the hero).
        l.tracks[0] = HeldTrack(0xFFFF, frames, 0x0001, key::Floats({0, 0, 0}));
        l.tracks[0].events[1].key = key::Floats({own->rootTravel[0], own->rootTravel[1], own->rootTravel[2]});
    }
    const HeroAction* code = own && !own->code.empty() ? own : nullptr;
    // As in content, the object's own two tracks come first and the bones'
    // from the third on (the second only waits here).
    if (skeleton) l.tracks.push_back(HeldTrack(0xFFFF, frames, 0, {}));
    if (skeleton && own && own->clip)
        for (Track& t : FigureTracks(*own->clip, frames, HeroFigureLook().body, HeroFigureEntries()))
            l.tracks.push_back(std::move(t));
    else if (skeleton)
        for (const HeroBoneRest& b : HeroSkeletonBones())
        {
            if (!Posed(b.entry)) continue;
            const uint16_t bone = uint16_t(b.entry);
            const float z = b.offset[2] + (b.entry == herobone::Body ? lift : 0.0f);
            l.tracks.push_back(HeldTrack(bone, frames, 0x0001, key::Floats({b.offset[0], b.offset[1], z})));
            l.tracks.push_back(HeldTrack(bone, frames, 0x0010, key::Floats({0, 0, 0, 1})));
        }
    if (code)
    {
        // A wait, then the code run once (event flags 0x41) for the rest of
        // the item, on a track of the object itself.
        TrackEvent wait, run;
        wait.duration = std::min(code->codeFrame, frames);
        run.duration = uint16_t(frames - wait.duration);
        run.flags = 0x0041;
        run.nodes = code->code;
        Track t;
        t.flags = 0x8001;
        t.value = 0xFFFF;
        t.events = {wait, run};
        if (!code->lateCode.empty())
        {
            // The first run lasts until the late one, which takes the rest.
            TrackEvent late;
            const uint16_t at = std::clamp(code->lateCodeFrame, wait.duration, frames);
            t.events[1].duration = uint16_t(at - wait.duration);
            late.duration = uint16_t(frames - at);
            late.flags = 0x0041;
            late.nodes = code->lateCode;
            t.events.push_back(late);
        }
        l.tracks.push_back(t);
    }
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
    if (model.rewindKey) vars.eventProcs.insert(vars.eventProcs.end(), {0, model.rewindKey});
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
        constexpr uint32_t kEightChannels = 0x10000000;
        for (const HeroAction& a : model.actions)
            if (a.blendChannel) g.identity |= kEightChannels;
        if (model.skeleton)
        {
            g.animWords[2] = kHeroSkeletonKey;
            // The bone matrix set that the skeleton's pose fills, one per bone.
            g.identity |= 0x200000;
            g.addMatrices.assign(size_t(herobone::Count), Matrix{});
        }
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
        const uint32_t listKey = model.kitKey + (OwnList(a) ? 0x30000u + a.number : 0x20000u + a.frames);
        entries[a.number] = actionKey;
        ActionItem item;
        item.lists = {listKey, a.blendChannel ? listKey : 0, 0, 0, 0, 0, 0, 0};
        item.flags = a.flags;
        item.extra = a.nextKey;
        item.extra2 = a.nextKey2;
        item.mode = a.mode;
        item.transitions = a.transitions;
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
        if (OwnList(a)) files.push_back({listKey, StillList(a.frames, model.freeRoot, model.skeleton, &a)});
        std::vector<uint16_t> shared = ItemFrames(a);
        if (OwnList(a)) shared.erase(shared.begin());
        for (uint16_t frames : shared)
        {
            if (!lists[frames]) files.push_back({model.kitKey + 0x20000u + frames, StillList(frames, model.freeRoot, model.skeleton)});
            lists[frames] = true;
        }
    }
    files.push_back({model.kitKey, ActionWriter::Kit(entries)});
    return files;
}

FigureLook HeroFigureLook()
{
    // A figure about 1.8 m tall standing on the origin: the hips 1 m up, the
    // legs 0.12 m to either side, the shoulders 0.21 m.
    return FigureLook{};
}

FigureEntries HeroFigureEntries()
{
    using namespace herobone;
    return {Body, Chest, Head, ThighA, ShinA, FootA, ThighB, ShinB, FootB,
            UpperArmA, ForearmA, HandA, UpperArmB, ForearmB, HandB};
}

std::vector<HeroBoneRest> HeroSkeletonBones(const FigureBody& body)
{
    using namespace herobone;
    std::vector<HeroBoneRest> bones;
    for (int32_t e = 0; e < Count; ++e) bones.push_back({e, Root, {0, 0, 1.0f}});
    bones[Root] = {Root, -1, {0, 0, 0}};
    bones[Skin] = {Skin, Root, {0, 0, 0}};
    bones[EffectA] = {EffectA, Root, {0.2f, 0.1f, 0.9f}};
    bones[EffectB] = {EffectB, Root, {-0.2f, -0.1f, 0.8f}};
    const FigureEntries entries = HeroFigureEntries();
    const auto offsets = FigureRestOffsets(body);
    for (size_t j = 0; j < kFigureJoints; ++j)
    {
        const FigureJoint father = FigureFather(FigureJoint(j));
        const auto& o = offsets[j];
        bones[size_t(entries[j])] = {entries[j], father == FigureJoint::Count ? Root : entries[size_t(father)],
                                     {o[0], o[1], o[2]}};
    }
    return bones;
}

std::vector<std::pair<uint32_t, std::string>> HeroSkeletonFiles(const FigureKeys* figure, uint32_t ownerKey,
                                                                const SkeletonPlace& place)
{
    using namespace herobone;
    constexpr uint32_t kBase = 0x1000, kExtended = 0x2000, kInitial = 0x10000, kHierarchy = 0x400000;
    const ModifierForm form;
    std::vector<std::pair<uint32_t, std::string>> files;
    std::vector<uint32_t> keys;
    for (const HeroBoneRest& b : HeroSkeletonBones(place.body))
    {
        Gao bone;
        bone.name = "hero bone " + std::to_string(b.entry);
        bone.identity = kBase | kExtended | kInitial | kHierarchy;
        bone.fatherKey = b.father < 0 ? ownerKey : place.bones + uint32_t(b.father);
        // The rest pose relative to the father, as the file's matrix and the
        // local one: the initial matrix of a bone is relative to its father.
        for (int k = 0; k < 3; ++k) bone.matrix.t[k] = bone.localMatrix.t[k] = b.offset[k];
        bone.matrix.type = bone.localMatrix.type = 2;
        std::vector<ModifierRecord> modifiers;
        if (b.entry == FootA || b.entry == FootB || b.entry == HandA || b.entry == HandB)
            modifiers.push_back({25, 0, ChainBlock(0, 1.0f, form)});
        if (b.entry == Body || b.entry == FlashA || b.entry == FlashB || b.entry == FlashC)
            modifiers.push_back({23, 0, StrandsBlock(StrandFields{}, form)});
        if (b.entry >= FirstDeformed) modifiers.push_back({0, 0, SnapBlock(0xFFFFFFFFu, {}, form)});
        if (!modifiers.empty()) bone.ext.modifierList = ModifierList(modifiers, form);
        if (figure && b.entry == Skin) ShowsFigure(bone, *figure);
        const uint32_t key = place.bones + uint32_t(b.entry);
        files.push_back({key, WriteGao(bone, false)});
        keys.push_back(key);
    }
    files.push_back({place.group, ActionWriter::Group(keys)});
    return files;
}
}  // namespace contentkit
