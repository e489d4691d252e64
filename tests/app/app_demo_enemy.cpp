// The encounter managers in the demo room, played by the real game: the
// fight, sector, interactive-object and time-rewind managers are found by
// every script that asks for them by key (none logs it misses one), and
// each runs on its own object. And soldier S: its spawner brings it onto
// its spot as the hero comes within 5 m, and the enemy trace follows it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/support/DemoGame.h"
#include "contentkit/FigureMotion.h"
#include "contentkit/HeroWriter.h"
#include "demo/DemoEncounters.h"
#include "demo/DemoEnemies.h"
#include "demo/DemoHero.h"
#include "support/TestSupport.h"

// A named namespace: the unity build may compile this file with the other
// demo tests, whose file-local helpers have the same names.
namespace demoenemy
{
std::string KeyText(uint32_t key)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", key);
    return text;
}

TEST(DemoEncounters, EveryScriptFindsTheRoomsManagers)
{
    const apptest::SharedRun& run = apptest::ShortDemoRun();
    ASSERT_EQ(0, run.result.exitCode) << run.result.output;
    ASSERT_NE(run.log.find("AI demo: physics for 2 moving objects"), std::string::npos) << run.log;
    for (uint32_t key :
         {demo::kFightManagerKey, demo::kSectorManagerKey, demo::kIoManagerKey, demo::kRewindManagerKey})
        EXPECT_EQ(run.log.find("no object of key " + KeyText(key)), std::string::npos) << KeyText(key) << "\n" << run.log;
    // The managers' start-ups check that they run on the object of their key.
    EXPECT_EQ(run.log.find("runs on another object"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("[Content error]"), std::string::npos) << run.log;
}

using apptest::EnemyPoint;
using apptest::ReadSoldierTrace;

/// The enemy trace's count of active enemies (the actor manager's type 1),
/// by frame.
std::map<uint32_t, int> ReadActiveEnemies(const std::string& log)
{
    std::map<uint32_t, int> out;
    for (size_t at = 0; (at = log.find("actors frame ", at)) != std::string::npos; at += 13)
    {
        unsigned frame = 0;
        int count = 0;
        if (std::sscanf(log.c_str() + at, "actors frame %u active1 %d", &frame, &count) == 2) out[frame] = count;
    }
    return out;
}

/// The hero runs north along his lane, then north-west towards S's spot and
/// stops at frame 170 in the open, about 4 m from it; the run of frames
/// frames with the hero and enemy traces every 10 frames, the input lines
/// after the walk's. Its log.
void WalkTowardsTheSpot(uint32_t frames, std::string* log)
{
    apptest::DemoGame game;
    ASSERT_NO_FATAL_FAILURE(game.Build());
    kootest::WriteFile(game.Dir() / "input.txt", "60 key 17 1\n95 key 30 1\n170 key 30 0\n170 key 17 0\n");
    const kootest::ChildResult run = game.Run(
        frames, 16667, {{"KOO_INPUT_SCRIPT", "input.txt"}, {"KOO_HERO_TRACE", "10"}, {"KOO_ENEMY_TRACE", "10"}});
    ASSERT_EQ(0, run.exitCode) << run.output;
    *log = kootest::ReadFile(game.Dir() / "KOO.LOG");
}

// The hero runs north along his lane, then north-west towards S's spot: the
// spawner starts on the first frame he is within 5 m of it, S comes there
// with its full life and then leaves its idle and walks.
TEST(DemoSoldier, TheHeroComingWithin5mOfTheSpotBringsSoldierSWithItsFullLife)
{
    std::string log;
    ASSERT_NO_FATAL_FAILURE(WalkTowardsTheSpot(360, &log));
    EXPECT_EQ(log.find("[Content error]"), std::string::npos) << log;
    EXPECT_EQ(log.find("a bone of the soldier is missing"), std::string::npos) << log;
    EXPECT_EQ(log.find("has no action kit"), std::string::npos) << log;
    // The copy takes its first order (kind 1, to the room loop's first
    // waypoint through its spot) and is registered with the managers once.
    for (const char* fault : {"No other acceptable behavior", "MakeManagerOrder: Error", "Invalid Network",
                              "GiveOrder: Not a valid message"})
        EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;
    const size_t registered = log.find("AI demo: soldier copy registered");
    EXPECT_NE(registered, std::string::npos) << log;
    EXPECT_EQ(log.find("AI demo: soldier copy registered", registered + 1), std::string::npos) << log;
    const std::map<uint32_t, apptest::TracePoint> hero = apptest::ReadTrace(log);
    const std::map<uint32_t, EnemyPoint> s = ReadSoldierTrace(log);
    ASSERT_FALSE(s.empty()) << log;
    size_t started = 0;
    for (size_t at = log.find("AI demo: soldier spawner started"); at != std::string::npos;
         at = log.find("AI demo: soldier spawner started", at + 1))
        ++started;
    EXPECT_EQ(started, 1u);
    // No S while the hero is further than 5 m from the spot (a trace period
    // of slack for the frame the spawner takes its start in).
    uint32_t nearFrom = 0;
    for (const auto& [frame, h] : hero)
    {
        const float apart = std::hypot(h.x - demo::kSoldierStart[0], h.y - demo::kSoldierStart[1]);
        if (apart > 5.0f) EXPECT_EQ(s.count(frame), 0u) << "frame " << frame << " hero " << apart << " m away";
        else if (!nearFrom) nearFrom = frame;
    }
    ASSERT_NE(nearFrom, 0u) << "the walk brings the hero within 5 m";
    ASSERT_LE(s.begin()->first, nearFrom + 20) << "S comes as the hero does";
    // It comes on its spot; with its weight it then stays on the floor (met
    // through the broad phase) rather than sinking through it.
    EXPECT_NEAR(s.begin()->second.x, demo::kSoldierStart[0], 0.05f);
    EXPECT_NEAR(s.begin()->second.y, demo::kSoldierStart[1], 0.05f);
    for (const auto& [frame, p] : s)
    {
        EXPECT_NEAR(p.z, 0.0f, 0.05f) << frame;
        EXPECT_EQ(p.life, 60) << frame;
    }
    // Its idle lets it leave (the action's event): it walks off its spot
    // within two seconds of coming.
    uint32_t walks = 0;
    for (const auto& [frame, p] : s)
        if (p.action == 1 && !walks) walks = frame;
    ASSERT_NE(walks, 0u) << log;
    EXPECT_LE(walks, s.begin()->first + 120);
    const EnemyPoint& last = s.rbegin()->second;
    EXPECT_GT(std::hypot(last.x - demo::kSoldierStart[0], last.y - demo::kSoldierStart[1]), 0.5f);
    EXPECT_GT(hero.rbegin()->second.z, -0.5f) << "the hero still stands in the room";
}

// The hero walks up near S's spot and stands. S's sight and hit rays meet
// his body: it takes him as its target, walks up to him and attacks (its
// attack class) within its blade's reach (its longest attack range less
// 0.5), while he still stands where he stopped. It turns to him once it
// follows no path (the last metres are a direct move): it never walks on
// past him, further from him than when it took him as its target.
TEST(DemoSoldier, SoldierSSeesTheStillHerosBodyWalksUpToHimAndAttacks)
{
    constexpr int kAttackClass = 16;
    constexpr float kReach = 1.4f;
    std::string log;
    ASSERT_NO_FATAL_FAILURE(WalkTowardsTheSpot(700, &log));
    const std::map<uint32_t, apptest::TracePoint> hero = apptest::ReadTrace(log);
    const std::map<uint32_t, EnemyPoint> s = ReadSoldierTrace(log);
    ASSERT_FALSE(s.empty()) << log;
    uint32_t targets = 0, attacks = 0;
    for (const auto& [frame, p] : s)
    {
        if (p.target == demo::kHeroKey && !targets) targets = frame;
        if (p.cls == kAttackClass && !attacks) attacks = frame;
    }
    ASSERT_NE(targets, 0u) << "S takes the hero as its target\n" << log;
    ASSERT_NE(attacks, 0u) << "S attacks\n" << log;
    EXPECT_GE(attacks, targets);
    ASSERT_TRUE(hero.count(targets) && hero.count(attacks));
    const auto apart = [&](uint32_t frame) {
        const EnemyPoint& p = s.at(frame);
        const apptest::TracePoint& h = hero.at(frame);
        return std::hypot(p.x - h.x, p.y - h.y);
    };
    const float first = apart(targets);
    for (const auto& [frame, p] : s)
    {
        if (frame < targets || frame > attacks || !hero.count(frame)) continue;
        EXPECT_LE(apart(frame), first + 0.1f) << "frame " << frame << ": S walks on past him";
    }
    const EnemyPoint& at = s.at(attacks);
    EXPECT_EQ(at.target, demo::kHeroKey);
    ASSERT_TRUE(hero.count(attacks));
    const apptest::TracePoint& h = hero.at(attacks);
    EXPECT_LE(std::hypot(at.x - h.x, at.y - h.y), kReach) << "frame " << attacks;
    // He stood where he stopped all the while.
    ASSERT_TRUE(hero.count(250));
    EXPECT_NEAR(h.x, hero.at(250).x, 1e-3f);
    EXPECT_NEAR(h.y, hero.at(250).y, 1e-3f);
}

// S's blows reach the standing hero and go through his hurt path: his life
// (as the fight manager reads it) falls by one blow's strength, 10, at a
// time, each time while S plays an attack, and he plays his hurt reaction
// (state 18, 1801) and recovers from it (standing, state 3; he has not
// drawn his sword). A blow hurts
// him once however many frames its blade sweeps through him. Each hurt
// carries its attack's direction (none is reported invalid).
TEST(DemoSoldier, EachOfSoldierSsBlowsTakesTenOfTheStandingHerosLifeAndHeReacts)
{
    constexpr int kAttackClass = 16, kHurtState = 18, kHurtSub = 1801, kStanding = 3, kBlow = 10;
    std::string log;
    ASSERT_NO_FATAL_FAILURE(WalkTowardsTheSpot(1000, &log));
    const std::map<uint32_t, apptest::TracePoint> hero = apptest::ReadTrace(log);
    const std::map<uint32_t, EnemyPoint> s = ReadSoldierTrace(log);
    ASSERT_FALSE(s.empty()) << log;
    int life = 100, blows = 0;
    for (auto it = s.begin(); it != s.end(); ++it)
    {
        const auto& [frame, p] = *it;
        EXPECT_EQ(p.life, 60) << "the hero does not strike: S keeps its life, frame " << frame;
        if (p.target != demo::kHeroKey) continue;
        if (p.tlife == life) continue;
        ++blows;
        EXPECT_EQ(p.tlife, life - kBlow) << "frame " << frame;
        // The blow of an attack S plays now or played at the last trace.
        const bool attacking = p.cls == kAttackClass || (it != s.begin() && std::prev(it)->second.cls == kAttackClass);
        EXPECT_TRUE(attacking) << "frame " << frame;
        life = p.tlife;
    }
    EXPECT_GE(blows, 2) << log;
    EXPECT_GT(life, 0) << "he is still alive";
    EXPECT_EQ(log.find("Invalid Attack Direction"), std::string::npos) << log;
    uint32_t hurt = 0, recovered = 0;
    for (const auto& [frame, h] : hero)
    {
        if (h.state == kHurtState && h.sub == kHurtSub && !hurt) hurt = frame;
        if (hurt && frame > hurt && h.state == kStanding && !recovered) recovered = frame;
    }
    EXPECT_NE(hurt, 0u) << "his hurt reaction";
    EXPECT_NE(recovered, 0u) << "standing again";
}
// The hero walks up as above and S strikes him; then he strikes with his
// sword: mouse button 0 down and up every 20 frames from frame 400 to 800
// (the first press draws the sword, the next takes the fight stance, the
// others play his combo). S has hurt him (its attack class, his life below
// 100) before it dies; each of his blows takes one blow's damage off S's
// life (20: an ordinary attack with the demo's sword kind) while S plays a
// hurt reaction (23, 24, 27 or 28) now or at the next trace, until S dies:
// life 0, its death class, no target. The actor manager's count of active
// enemies follows S's coming and death. No blow of his lacks its direction,
// and his blows' sparks find their object. While S stands in its stance it
// is drawn where it was traced, to 3 pixels through the logged camera. At
// the end the hero still stands and S's body lies where it was traced: its
// colour is drawn near its place, and the last frame matches its reviewed
// golden.
TEST(DemoSoldier, TheHerosSwordBlowsHurtSoldierSUntilItDies)
{
    constexpr int kAttackClass = 16, kDeathClass = 64, kBlowDamage = 20;
    constexpr uint32_t kFirstPress = 400, kLastPress = 800, kFrames = 900;
    // A frame S stands in its fight stance, in full view of a still camera.
    constexpr uint32_t kStanding = 450;
    constexpr int kStance = 16;
    std::string input = "60 key 17 1\n95 key 30 1\n170 key 30 0\n170 key 17 0\n";
    for (uint32_t f = kFirstPress; f <= kLastPress; f += 20)
        input += std::to_string(f) + " mouse 0 1\n" + std::to_string(f + 10) + " mouse 0 0\n";
    apptest::DemoGame game;
    ASSERT_NO_FATAL_FAILURE(game.Build());
    kootest::WriteFile(game.Dir() / "input.txt", input);
    const kootest::ChildResult run =
        game.Run(kFrames, 16667,
                 {{"KOO_SCREENSHOT", "1"}, {"KOO_SCREENSHOT_AT", std::to_string(kStanding)},
                  {"KOO_INPUT_SCRIPT", "input.txt"}, {"KOO_HERO_TRACE", "10"},
                  {"KOO_ENEMY_TRACE", "10"}});
    ASSERT_EQ(0, run.exitCode) << run.output;
    const std::string log = kootest::ReadFile(game.Dir() / "KOO.LOG");
    EXPECT_EQ(log.find("[Content error]"), std::string::npos) << log;
    const std::map<uint32_t, apptest::TracePoint> hero = apptest::ReadTrace(log);
    const std::map<uint32_t, EnemyPoint> s = ReadSoldierTrace(log);
    ASSERT_FALSE(s.empty()) << log;
    ASSERT_FALSE(hero.empty()) << log;

    uint32_t attacked = 0, died = 0;
    int life = 60, blows = 0;
    for (auto it = s.begin(); it != s.end(); ++it)
    {
        const auto& [frame, p] = *it;
        if (p.cls == kAttackClass && p.tlife < 100 && !attacked) attacked = frame;
        if (p.life == life) continue;
        ++blows;
        EXPECT_EQ(p.life, std::max(0, life - kBlowDamage)) << "frame " << frame;
        EXPECT_GE(frame, kFirstPress) << "no blow before his first press";
        life = p.life;
        if (life == 0)
        {
            died = frame;
            continue;
        }
        const auto reacts = [](const EnemyPoint& q) {
            return q.action == 23 || q.action == 24 || q.action == 27 || q.action == 28;
        };
        const auto next = std::next(it);
        EXPECT_TRUE(reacts(p) || (next != s.end() && reacts(next->second)))
            << "frame " << frame << ": S reacts to the blow (action " << p.action << ")";
    }
    EXPECT_NE(attacked, 0u) << "S strikes him before it dies\n" << log;
    EXPECT_LT(attacked, died);
    ASSERT_NE(died, 0u) << "S dies of his blows\n" << log;
    EXPECT_EQ(blows, 3);
    for (const auto& [frame, p] : s)
    {
        if (frame < died) continue;
        EXPECT_EQ(p.life, 0) << frame;
        EXPECT_EQ(p.cls, kDeathClass) << frame;
        EXPECT_EQ(p.target, 0u) << frame;
    }
    // He lives and stands in the room.
    EXPECT_GT(hero.rbegin()->second.life, 0);
    EXPECT_GT(hero.rbegin()->second.z, -0.5f);

    // The actor manager counts S among the active enemies from the trace
    // after it comes (its copy registers itself there) while it lives, and
    // no more from its death on; none before it comes.
    const std::map<uint32_t, int> active = ReadActiveEnemies(log);
    ASSERT_FALSE(active.empty()) << log;
    const uint32_t came = s.begin()->first;
    for (const auto& [frame, count] : active)
    {
        if (frame == came) continue;  // it registers on this frame or the next
        const int expected = frame > came && frame < died ? 1 : 0;
        EXPECT_EQ(count, expected) << "frame " << frame << " (S came at " << came << ", died at " << died << ")";
    }
    ASSERT_TRUE(active.count(came + 10) && active.count(died) && active.begin()->first < came) << log;
    // Each of his blows carries its direction, and the sparks of each blow
    // come from the demo's hit-spark object.
    for (const char* fault : {"No Direction found in Attack Message", "no object of key 0x33000baa"})
        EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;

    // S's orange, lit or shaded: red leads, green at about two thirds of it,
    // hardly any blue.
    const auto orange = [](uint32_t c) {
        const int r = apptest::Channel(c, 16), g = apptest::Channel(c, 8), b = apptest::Channel(c, 0);
        return r > 60 && b * 4 < r && g * 20 > r * 9 && g * 20 < r * 17;
    };
    const std::vector<apptest::CameraLine> lines = apptest::ReadCameraLines(log);

    // Standing: S is drawn where it was traced. The middle of its tunic (half
    // way from the hips to the chest of the standing pose, over its traced
    // place) projected through that frame's camera falls on its colour, and
    // that row of its tunic is centred on it.
    ASSERT_TRUE(s.count(kStanding)) << log;
    const EnemyPoint& standing = s.at(kStanding);
    ASSERT_EQ(standing.action, kStance) << "S stands in its stance at " << kStanding;
    const apptest::CameraLine* view = nullptr;
    for (const apptest::CameraLine& l : lines)
        if (l.frame == kStanding) view = &l;
    ASSERT_NE(view, nullptr) << log;
    const contentkit::FigureBody figure = contentkit::HeroFigureLook().body;
    const auto places = contentkit::FigurePosePlaces(contentkit::FigurePoseAt({contentkit::FigureMotion::Stand}, 0.0f, figure), figure);
    const float tunicMiddle = (places[size_t(contentkit::FigureJoint::Hips)][2] + places[size_t(contentkit::FigureJoint::Chest)][2]) / 2;
    apptest::Image shot;
    ASSERT_TRUE(apptest::ReadBmp(kootest::ReadFile(game.Dir() / "Screenshot0000.BMP"), &shot));
    const auto [tx, ty] = apptest::Projected(*view, {standing.x, standing.y, standing.z + tunicMiddle}, shot.width, shot.height);
    float nearestAt = 1e9f;
    for (uint32_t y = 0; y < shot.height; ++y)
        for (uint32_t x = 0; x < shot.width; ++x)
            if (orange(shot.At(x, y))) nearestAt = std::min(nearestAt, std::hypot(float(x) - tx, float(y) - ty));
    int left = int(std::lround(tx)), right = left;
    const uint32_t row = uint32_t(std::lround(ty));
    while (left > 0 && orange(shot.At(uint32_t(left - 1), row))) --left;
    while (right + 1 < int(shot.width) && orange(shot.At(uint32_t(right + 1), row))) ++right;
    EXPECT_LE(nearestAt, 3.0f) << "S's colour at " << tx << ", " << ty;
    EXPECT_NEAR((left + right) / 2.0f, tx, 3.0f) << "its tunic's row " << row << " from " << left << " to " << right;

    // The last frame: S's body lies where it was traced. Its nearest pixel
    // to its traced place (its root, at the hips of the body lying on the
    // floor) within a metre of it as the camera draws it there: the tunic
    // starts at the hips.
    ASSERT_FALSE(lines.empty()) << log;
    const EnemyPoint& body = s.rbegin()->second;
    apptest::Image frame;
    ASSERT_TRUE(apptest::ReadBmp(kootest::ReadFile(game.Dir() / "Screenshot0001.BMP"), &frame));
    ASSERT_EQ(frame.width, apptest::kDemoWidth);
    ASSERT_EQ(frame.height, apptest::kDemoHeight);
    const auto [bx, by] = apptest::Projected(lines.back(), {body.x, body.y, body.z}, frame.width, frame.height);
    float nearest = 1e9f;
    for (uint32_t y = 0; y < frame.height; ++y)
        for (uint32_t x = 0; x < frame.width; ++x)
            if (orange(frame.At(x, y))) nearest = std::min(nearest, std::hypot(float(x) - bx, float(y) - by));
    const auto [mx, my] =
        apptest::Projected(lines.back(), {body.x, body.y, body.z + 1.0f}, frame.width, frame.height);
    const float metre = std::hypot(mx - bx, my - by);
    EXPECT_LE(nearest, metre) << "S's colour near its place at " << bx << ", " << by;
    apptest::ExpectMatchesGolden(frame, game.Dir() / "Screenshot0001.BMP", "demo_enemy.bmp");
}
}  // namespace demoenemy
