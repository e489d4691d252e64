#pragma once
// The game interface manager (0x0e00027f) in a kit world whose tests watch
// what other scripts tell it: its object with its variables' initial values
// (words by byte offset)
// (no times, no warning, fade-in 0.5 s, fade-out 1 s) and, unless tracks are
// given, no tracks of its own; and a log of what it did, through the
// interface's trace hooks, while the log lives.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ai/functions/AIFtime.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/flow/FLWinterfaceVars.h"
#include "scripts/support/HeroWorld.h"

namespace flowtest
{
constexpr uint32_t kInterfaceModelKey = 0x3d1f0700u;

inline herotest::HeroWorld::WordObject InterfaceWordObject(bool withTracks = false)
{
    const auto bits = [](float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return u;
    };
    const uint32_t none = bits(-1.0f);
    herotest::HeroWorld::WordObject o{flow::kInterfaceKey,
                                      kInterfaceModelKey,
                                      {{4 * 6, bits(0.5f)},
                                       {4 * 12, none},
                                       {4 * 13, 0xFFFFFFFFu},
                                       {4 * 16, none},
                                       {4 * 18, bits(1.0f)},
                                       {4 * 19, none},
                                       {4 * 22, none},
                                       {4 * 23, none}}};
    o.wordCount = sizeof(flow::InterfaceVars) / 4;
    if (withTracks)
    {
        o.initTracks[0] = flow::kInterfaceMessagesKey;
        o.initTracks[2] = flow::kInterfaceInitKey;
    }
    o.functionKeys = {flow::kInterfaceInitKey, flow::kInterfaceMainKey, flow::kInterfaceMessagesKey,
                      flow::kInterfaceActivatingKey, flow::kInterfaceDeactivatedKey};
    o.identity = OBJ_C_IdentityFlag_Msg;
    return o;
}

/// What the interface did, with the AI time of each, from the log's start
/// or its last Clear.
class InterfaceLog
{
public:
    struct Sound
    {
        uint32_t event;
        float at;
    };
    struct Pulse
    {
        int32_t slot;
        float at;
    };
    InterfaceLog()
    {
        s_Log = this;
        flow::g_InterfaceTrace = {[](uint32_t e, int32_t) { s_Log->sounds.push_back({e, AI_EvalFunc_TIMEGet_C()}); },
                                  [](int32_t slot) { s_Log->pulses.push_back({slot, AI_EvalFunc_TIMEGet_C()}); },
                                  [](const char* t) { s_Log->texts.push_back(t); },
                                  [](int32_t kind) { s_Log->notices.push_back(kind); }};
    }
    ~InterfaceLog()
    {
        flow::g_InterfaceTrace = {};
        s_Log = nullptr;
    }
    InterfaceLog(const InterfaceLog&) = delete;
    InterfaceLog& operator=(const InterfaceLog&) = delete;
    void Clear()
    {
        sounds.clear();
        pulses.clear();
        texts.clear();
        notices.clear();
    }
    std::vector<float> SoundTimes(uint32_t event) const
    {
        std::vector<float> at;
        for (const auto& s : sounds)
            if (s.event == event) at.push_back(s.at);
        return at;
    }
    std::vector<float> PulseTimes(int32_t slot) const
    {
        std::vector<float> at;
        for (const auto& p : pulses)
            if (p.slot == slot) at.push_back(p.at);
        return at;
    }
    std::vector<int32_t> Slots() const
    {
        std::vector<int32_t> slots;
        for (const auto& p : pulses) slots.push_back(p.slot);
        return slots;
    }
    std::vector<Sound> sounds;
    std::vector<Pulse> pulses;
    std::vector<std::string> texts;
    /// The kinds the manager was told of (GameInterfaceManager_fnv_Notify
    /// under any of its names), in order.
    std::vector<int32_t> notices;

private:
    static inline InterfaceLog* s_Log = nullptr;
};
}  // namespace flowtest
