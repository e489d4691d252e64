#include "DemoFigureKit.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "contentkit/ActionWriter.h"
#include "contentkit/HeroWriter.h"
#include "contentkit/TrackListWriter.h"

namespace demo
{
namespace
{
/// A track moving the root forward (the object's sight, -J) by forward over
/// frames, up by rise and back; neither holds it still (the track only
/// waits, so the game places the object) unless keyed.
contentkit::Track RootTrack(uint16_t frames, float forward, float rise, bool keyed)
{
    contentkit::Track t;
    t.flags = 0x8003;
    t.value = 0xFFFF;
    contentkit::TrackEvent a, b;
    a.duration = frames;
    if (rise > 0.0f)
    {
        contentkit::TrackEvent up, top, down;
        // A quick push up (7 m/s over the first tenth of the item), the
        // rest of the way down; forward at one speed all the way.
        up.duration = uint16_t(frames / 10);
        top.duration = uint16_t(frames - up.duration);
        up.flags = top.flags = down.flags = 0x0080;
        up.keyFlags = top.keyFlags = down.keyFlags = 0x0001;
        up.key = contentkit::key::Floats({0, 0, 0});
        top.key = contentkit::key::Floats({0, -forward * float(up.duration) / float(frames), rise});
        down.key = contentkit::key::Floats({0, -forward, 0});
        t.events = {up, top, down};
        return t;
    }
    if (forward != 0.0f || keyed)
    {
        a.flags = b.flags = 0x0080;
        a.keyFlags = b.keyFlags = 0x0001;
        a.key = contentkit::key::Floats({0, 0, 0});
        b.key = contentkit::key::Floats({0, -forward, 0});
    }
    t.events = {a, b};
    return t;
}

/// The root's track of a U-turn: half a turn about the up axis over frames,
/// through a quarter turn halfway (each key turns the shorter way).
contentkit::Track TurnTrack(uint16_t frames)
{
    const auto about = [](float angle) { return contentkit::key::Floats({0, 0, std::sin(angle / 2), std::cos(angle / 2)}); };
    contentkit::TrackEvent start, half, end;
    start.duration = uint16_t(frames / 2);
    half.duration = uint16_t(frames - start.duration);
    start.flags = half.flags = end.flags = 0x0080;
    start.keyFlags = half.keyFlags = end.keyFlags = 0x0010;
    start.key = about(0.0f);
    half.key = about(1.5707963f);
    end.key = about(3.14159265f);
    contentkit::Track t;
    t.flags = 0x8003;
    t.value = 0xFFFF;
    t.events = {start, half, end};
    return t;
}

/// AI code sending the owner event number with its value (a message of id 2).
std::vector<contentkit::TrackEvent::Node> EventCode(int32_t number, int32_t value = 0)
{
    constexpr uint8_t kConstant = 0x01, kFunction = 0x03, kEnd = 31;
    constexpr int16_t kInt = 0x21, kSendId = 0x1f83;
    return {{2, kInt, 0, kConstant}, {number, kInt, 0, kConstant}, {value, kInt, 0, kConstant},
            {0, kSendId, 0, kFunction}, {0, 0, 0, kEnd}};
}

/// AI code running the owner's function of content key key at once.
std::vector<contentkit::TrackEvent::Node> CallCode(uint32_t key)
{
    constexpr uint8_t kConstant = 0x01, kFunction = 0x03, kEnd = 31;
    constexpr int16_t kFunctionRef = 0x27, kExecute = 0x1784;
    return {{int32_t(key), kFunctionRef, 0, kConstant}, {0, kExecute, 0, kFunction}, {0, 0, 0, kEnd}};
}

/// One piece of AI code and the frame it runs at.
struct CodeAt
{
    uint16_t frame;
    std::vector<contentkit::TrackEvent::Node> nodes;
};

/// A track of the owner that waits until the first code's frame, then runs
/// each code once at its frame (frames in increasing order, below frames).
contentkit::Track CodeTrack(uint16_t frames, const std::vector<CodeAt>& code)
{
    contentkit::Track t;
    t.flags = 0x8001;
    t.value = 0xFFFF;
    contentkit::TrackEvent wait;
    wait.duration = code.front().frame;
    t.events = {wait};
    for (size_t i = 0; i < code.size(); ++i)
    {
        contentkit::TrackEvent run;
        const uint16_t next = i + 1 < code.size() ? code[i + 1].frame : frames;
        run.duration = uint16_t(next - code[i].frame);
        run.flags = 0x0041;
        run.nodes = code[i].nodes;
        t.events.push_back(run);
    }
    return t;
}

/// The sword's hit window: opened and later closed, each once.
contentkit::Track HitWindow(const FigureMove& m)
{
    return CodeTrack(m.frames, {{m.hitOpen, EventCode(213)}, {m.hitClose, EventCode(214)}});
}

/// The calls of the owner's function at their frames.
contentkit::Track Calls(const FigureMove& m)
{
    std::vector<CodeAt> code;
    for (uint16_t frame : m.callFrames) code.push_back({frame, CallCode(m.callKey)});
    return CodeTrack(m.frames, code);
}

/// The object's own two tracks (the root's, then one that only waits), the
/// figure's bones from the third on, the hit window's and the calls'.
std::string MoveList(const FigureMove& m, const contentkit::FigureBody& body, const contentkit::FigureEntries& entries)
{
    contentkit::TrackList l;
    contentkit::Track waits;
    waits.flags = 0x8003;
    waits.value = 0xFFFF;
    contentkit::TrackEvent a, b;
    a.duration = m.frames;
    waits.events = {a, b};
    l.tracks = {m.uTurn ? TurnTrack(m.frames) : RootTrack(m.frames, m.forward, m.rise, m.keyedRoot), waits};
    for (contentkit::Track& t : contentkit::FigureTracks(m.clip, m.frames, body, entries))
        l.tracks.push_back(std::move(t));
    if (m.hitOpen) l.tracks.push_back(HitWindow(m));
    if (m.callKey && !m.callFrames.empty()) l.tracks.push_back(Calls(m));
    if (!m.events.empty())
    {
        std::vector<CodeAt> code;
        for (const FigureMove::Event& e : m.events) code.push_back({e.frame, EventCode(e.number, e.value)});
        l.tracks.push_back(CodeTrack(m.frames, code));
    }
    return contentkit::TrackListWriter::Write(l);
}

}  // namespace

void AddFigureKit(contentkit::ContainerWriter& c, const std::vector<FigureMove>& moves, const FigureKitKeys& keys,
                  const contentkit::FigureBody& body, const contentkit::FigureEntries& figureEntries)
{
    uint16_t highest = 0;
    for (const FigureMove& m : moves) highest = std::max(highest, m.number);
    std::vector<uint32_t> entries(highest + 1u, 0);
    for (size_t i = 0; i < moves.size(); ++i)
    {
        const FigureMove& m = moves[i];
        const uint32_t actionKey = keys.firstAction + uint32_t(i), listKey = keys.firstList + uint32_t(i);
        c.AddFile(listKey, MoveList(m, body, figureEntries));
        contentkit::ActionItem item;
        item.lists = {listKey, 0, 0, 0, 0, 0, 0, 0};
        item.frequency = m.frequency;
        item.mode = m.rootMode;
        item.flags = m.itemFlags;
        item.extra = m.itemKey;
        item.extra2 = m.itemKey2;
        if (m.uTurn) item.flags |= 0x02 | 0x10;
        contentkit::Action action;
        action.loopItem = m.loops ? 0 : 255;
        action.items = {item};
        const auto then = std::find_if(moves.begin(), moves.end(),
                                       [&](const FigureMove& o) { return m.thenMove && o.number == m.thenMove; });
        if (then != moves.end())
        {
            contentkit::ActionItem second = item;
            second.lists[0] = keys.firstList + uint32_t(then - moves.begin());
            second.flags = then->itemFlags;
            second.extra = then->itemKey;
            second.extra2 = then->itemKey2;
            action.items.push_back(second);
        }
        c.AddFile(actionKey, contentkit::ActionWriter::Write(action));
        entries[m.number] = actionKey;
    }
    c.AddFile(keys.kit, contentkit::ActionWriter::Kit(entries));
}

}  // namespace demo
