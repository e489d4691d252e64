// The hint controllers 0to4 and 1400 with the sound on a loopback output:
// the lines they queue, read from the voice manager, as the Sector_Manager
// and the interactive objects send their requests; the narrated hints held
// back by their game flags, the remarks chosen by the game state's word 236.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <vector>

#include "engine/Sound/SNDinterface.h"
#include "scripts/support/LevelVoiceRoad.h"
#include "scripts/support/LevelWorld.h"
#include "sound/SoundRoadFixture.h"

namespace level_hint_controllers_test
{
using contentkit::LevelLayout;
using leveltest::LevelWorld;
using leveltest::VoiceLog;

constexpr uint32_t kModel0to4 = 0x3d710500u, kModel1400 = 0x3d710501u, kRegistrarModel = 0x3d710600u;

struct Heard
{
    uint32_t bank;
    int32_t line;
    OBJ_tdst_GameObject* speaker;
    bool operator==(const Heard&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Heard& h)
{
    return os << "{" << h.bank << " line " << h.line << " by " << h.speaker << "}";
}
std::vector<Heard> HeardOf(const VoiceLog& log)
{
    std::vector<Heard> out;
    for (const VoiceLog::Line& l : log.Lines()) out.push_back({l.bank, l.line, l.speaker});
    return out;
}

class HintControllers : public leveltest::LevelVoiceRoad
{
};

void AddBank(LevelWorld& w, int32_t bank)
{
    std::map<uint32_t, uint32_t> words{{0, uint32_t(bank)}};
    for (int32_t k = 0; k < 8; ++k) words[8 + 4 * uint32_t(k)] = 0x00d0c800u + uint32_t(k);
    leveltest::ModelKeys keys;
    keys.init = 0x640008b7u;
    keys.exit = 0x640008b8u;
    w.AddModel(LevelLayout::Registrar, kRegistrarModel + uint32_t(bank % 0x10000), keys, words);
}

/// The banks both controllers speak from, the sectors of the ids, the controllers.
struct Section
{
    explicit Section(std::vector<int32_t> sectorIds, std::map<uint32_t, uint32_t> gameState = {})
    {
        for (const auto& [pos, value] : gameState) w.GameState()[pos] = value;
        for (int32_t bank : {10202, 10301, 140101, 140102, 450101}) AddBank(w, bank);
        for (size_t i = 0; i < sectorIds.size(); ++i)
            sectorOf[sectorIds[i]] = w.AddSector(sectorIds[i], {100.0f + 3.0f * float(i), 0, -0.5f});
    }
    size_t Add0to4(uint32_t saveKey)
    {
        return w.AddModel(LevelLayout::PlainController, kModel0to4 + uint32_t(count++) * 16u, leveltest::Keys0to4(),
                          {{12, saveKey}});
    }
    size_t Add1400()
    {
        return w.AddModel(LevelLayout::PlainController, kModel1400, leveltest::Keys1400(), {{12, 0xFFFFFFFFu}});
    }
    void On(int32_t id)
    {
        w.Enter(sectorOf.at(id));
        w.Frame();
    }
    void Off(int32_t id)
    {
        w.Leave(sectorOf.at(id));
        w.Frame();
    }
    void Done(int32_t id)
    {
        w.Notify(id);
        w.Frame();
    }

    LevelWorld w;
    std::map<int32_t, size_t> sectorOf;
    int count = 0;
};

TEST_F(HintControllers, ANarratedHintPlaysOncePerGameAcrossAReloadAndForEveryController)
{
    // Two controllers of the same model in the section, neither keeping a
    // record: after the reload their started bits are gone, the game flags
    // of the hints are not.
    Section s({0, 1, 2});
    s.Add0to4(0xFFFFFFFFu);
    s.Add0to4(0xFFFFFFFFu);
    s.w.Load();
    OBJ_tdst_GameObject* camera = s.w.Camera();
    for (int32_t id : {0, 1, 2}) s.On(id);
    const std::vector<Heard> once{{10202, 0, camera}, {10202, 1, camera}, {10301, 0, camera}};
    EXPECT_EQ(HeardOf(log), once) << "the second controller hears the flags the first one set";
    for (int32_t id : {0, 1, 2}) s.Off(id);
    s.w.Reload();
    s.w.Frame();
    for (int32_t id : {0, 1, 2}) s.On(id);
    EXPECT_EQ(HeardOf(log), once) << "nor after a reload";
}

TEST_F(HintControllers, TheRemarksOf1400FollowWord236)
{
    struct Case
    {
        int32_t word236;
        std::vector<int32_t> lines;  ///< of bank 450101 on the hero, 350 then 352 of index 1
    } cases[] = {{0, {0, 1}}, {1, {2}}, {2, {}}, {-3, {}}};
    for (const Case& k : cases)
    {
        log.Clear();
        Section s({1401}, {{236, uint32_t(k.word236)}});
        s.Add1400();
        s.w.Load();
        s.On(1401);
        s.Done(1401);
        std::vector<Heard> expected;
        for (int32_t line : k.lines) expected.push_back({450101, line, s.w.Hero()});
        EXPECT_EQ(HeardOf(log), expected) << "word 236 = " << k.word236;
    }
}

TEST_F(HintControllers, The1400HintOnCompletionZeroPlaysOncePerGame)
{
    Section s({1400});
    s.Add1400();
    s.w.Load();
    s.On(1400);
    s.Done(1400);
    s.Done(1400);
    s.w.Reload();
    s.w.Frame();
    s.Done(1400);
    OBJ_tdst_GameObject* hero = s.w.Hero();
    EXPECT_EQ(HeardOf(log),
              (std::vector<Heard>{{140102, 0, hero}, {140102, 1, hero}, {140101, 0, s.w.Camera()}}));
}
}  // namespace level_hint_controllers_test
