// A vision save point on a kit world: two spawners linked to it count
// themselves at their start and report their fractions; its pieces are
// copies of placed templates of the piece keys; objects of the save-box and
// scripted-path models send it 110.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmessage.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/VIDeo/VIDEO.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/flow/FLWsavepoint.h"
#include "scripts/support/EncounterWorld.h"

namespace vision_test
{
using namespace encounters::vision;
using encountertest::EncounterWorld;
using encountertest::V;

constexpr uint32_t kMenusModelKey = 0x3d1c0033u;
constexpr uint32_t kPieceModelKey = 0x3d1c0031u, kPathModelKey = 0x3200026eu, kPathObjectKey = 0x3d1c0032u,
                   kAfterPathKey = 0x3d1c0040u;
/// A scripted path's variables: its block's size and its finished flag.
constexpr uint32_t kPathWords = 852 / 4, kPathFinished = 812;
constexpr uint32_t kPieceKeys[] = {0x2e004bd3u, 0x2e004bd4u, 0x2e005667u, 0x2e004bdau,
                                   0x2e00566du, 0x2e0124aeu, 0x2e0056c3u, 0x2e0124b5u};

struct Scene
{
    EncounterWorld w;

    /// afterPaths: objects of the scripted-path model that have finished
    /// playing, the vision's after-paths.
    explicit Scene(const std::function<void(contentkit::EnemyModel&)>& edit = {}, int spawners = 2,
                   int afterPaths = 0)
    {
        float x = -4.0f;
        for (uint32_t key : kPieceKeys)
        {
            herotest::HeroWorld::WordObject piece{key, kPieceModelKey, {}};
            piece.position = {x += 0.5f, 4.5f, 0};
            w.e.world.wordObjects.push_back(piece);
        }
        herotest::HeroWorld::WordObject path{kPathObjectKey, kPathModelKey, {}};
        path.position = {4, 4.5f, 0};
        if (afterPaths > 0)
        {
            // One model: the objects of the path model share its initial words.
            path.wordCount = kPathWords;
            path.words[kPathFinished] = 1;
        }
        w.e.world.wordObjects.push_back(path);
        // The Menus object, whose words the save box sets.
        herotest::HeroWorld::WordObject menus{flow::kMenusKey, kMenusModelKey, {}};
        menus.wordCount = 216;
        w.e.world.wordObjects.push_back(menus);
        contentkit::EnemyModel v = contentkit::VisionModel();
        for (int i = 0; i < afterPaths; ++i)
        {
            herotest::HeroWorld::WordObject after{kAfterPathKey + uint32_t(i), kPathModelKey, {}};
            after.position = {4.5f, 3.0f + float(i), 0};
            after.wordCount = kPathWords;
            after.words[kPathFinished] = 1;
            after.identity = OBJ_C_IdentityFlag_Msg;  // its box keeps the vision's messages
            w.e.world.wordObjects.push_back(after);
            v.SetKey(ao_PathsAfter, i, kAfterPathKey + uint32_t(i));
        }
        if (edit) edit(v);
        w.AddVision(v, {3, 3, 0});
        for (int i = 0; i < spawners; ++i)
        {
            contentkit::EnemyModel s = contentkit::SpawnerModel();
            s.SetKey(encounters::spawners::o_ProgressDisplay, w.VisionKey(0));
            w.AddSpawner(s, {-3.0f + float(i), -3, 0});
        }
        w.Load();
        w.Frame();
    }
    Vars Vv() const { return w.Vi(0); }
    void Report(OBJ_tdst_GameObject* from, float fraction)
    {
        AI_tdst_Message m{};
        m.l_Id = 2;
        m.l_Int1 = 555;
        m.f_Float1 = fraction;
        m.ul_Sender = enemy::RefOf(from);
        AI_EvalFunc_MSGSend_C(w.Vision(0), &m);
    }
};

TEST(VeshVision, TheProgressIsTheSpawnersAverageAndBuildsThePiecesUpToIt)
{
    Scene s;
    ASSERT_EQ(s.Vv().Get(i_SpawnerCount), 2) << "each spawner counts itself at its start";
    s.Report(s.w.Spawner(0), 0.5f);
    s.Report(s.w.Spawner(1), 0.3f);
    s.w.Frame();
    EXPECT_NEAR(s.Vv().Get(f_Progress), 0.4f, 1e-6f);
    EXPECT_NE(s.Vv().Get(o_PieceA), 0u);
    EXPECT_NE(s.Vv().Get(o_PieceB), 0u);
    EXPECT_NE(s.Vv().Get(o_PieceC), 0u);
    EXPECT_EQ(s.Vv().Get(o_PieceD), 0u);

    // A lower report keeps the spawner's higher one.
    s.Report(s.w.Spawner(0), 0.2f);
    s.w.Frame();
    EXPECT_FLOAT_EQ(s.Vv().Get(af_SpawnerProgress, 0), 0.5f);
    EXPECT_NEAR(s.Vv().Get(f_Progress), 0.4f, 1e-6f);

    // Both complete: built.
    s.Report(s.w.Spawner(0), 1.0f);
    s.Report(s.w.Spawner(1), 1.0f);
    s.w.Frame();
    EXPECT_EQ(s.Vv().Get(f_Progress), 1.0f);
    EXPECT_NE(s.Vv().Get(o_PieceTop), 0u);
}

TEST(VeshVision, AReportBeforeAnySpawnerCountedItselfDividesByTheUsedSlots)
{
    Scene s({}, 0);
    ASSERT_EQ(s.Vv().Get(i_SpawnerCount), 0);
    s.Report(s.w.e.actors.empty() ? s.w.Hero() : s.w.e.actors[0], 0.5f);
    s.w.Frame();
    EXPECT_FLOAT_EQ(s.Vv().Get(f_Progress), 0.5f);
}

TEST(VeshVision, AScriptedPathsStartGoesToTheMovieAndTheSaveBox)
{
    struct Case
    {
        int32_t chapter;
        const char* movie;  ///< null: none requested
    } cases[] = {{0, nullptr}, {2, "Vis_023.int"}};
    for (const Case& c : cases)
    {
        VIDEO_gb_Playing = 0;
        Scene s([&](contentkit::EnemyModel& m) {
            m.Set(i_Chapter, c.chapter);
            m.Set(i_VisionIndex, 3);
            m.Set(b_NeedsSpawners, 0);
        });
        // The Global has no request pending.
        enemy::SetWordOf(s.w.e.global, 560, -1);
        AI_tdst_Message start{};
        start.l_Id = 110;
        start.ul_Sender = enemy::RefOf(s.w.e.world.Other(kPathObjectKey));
        AI_EvalFunc_MSGSend_C(s.w.Vision(0), &start);
        for (int f = 0; f < 6; ++f) s.w.Frame();
        EXPECT_EQ(s.Vv().Get(b_MoviePlayed), 1) << c.chapter;
        // The movie is the vision's index plus ten times the chapter; chapter 0 has none.
        EXPECT_EQ(VIDEO_gb_Playing.load(), c.movie ? 1 : 0) << c.chapter;
        if (c.movie)
        {
            EXPECT_STREQ(VIDEO_GetFileName(), c.movie);
        }
        // The save box runs on the Menus object with the chapter's value.
        OBJ_tdst_GameObject* menu = s.w.e.world.Other(flow::kMenusKey);
        ASSERT_NE(menu, nullptr);
        const auto word = [menu](uint32_t n) { return enemy::WordOf(menu, 4 * n); };
        EXPECT_EQ(word(flow::menus::kSaveValue), c.chapter * 10 + 3);
        EXPECT_EQ(word(flow::menus::kSaveBox), flow::menus::kBoxRunning) << c.chapter;
        EXPECT_EQ(word(flow::menus::kSaveStep), -7) << c.chapter;
    }
}
TEST(VeshVision, WithTheFirstVisitFlagTheFirstVisitRunsAfterPathZeroAndLaterVisitsTheOthers)
{
    // Each visit is a scripted path's start (110 from its model: straight to
    // the movie and the save box), then the after-paths run in order; a
    // finished path is passed at once, and the visit's end resets them all,
    // so the second visit waits on the first path it starts.
    struct Row
    {
        int32_t flags;
        std::vector<int> firstVisit, secondVisit;  ///< 110s each after-path got
    };
    for (const Row& r : {Row{4, {1, 0, 0, 0}, {0, 1, 0, 0}}, Row{0, {1, 1, 1, 1}, {1, 0, 0, 0}}})
    {
        SCOPED_TRACE(r.flags);
        Scene s(
            [&](contentkit::EnemyModel& m) {
                m.Set(i_Flags, r.flags);
                m.Set(b_NeedsSpawners, 0);
            },
            0, 4);
        // The Global has no request pending.
        enemy::SetWordOf(s.w.e.global, 560, -1);
        const auto visit = [&] {
            AI_tdst_Message start{};
            start.l_Id = 110;
            start.ul_Sender = enemy::RefOf(s.w.e.world.Other(kPathObjectKey));
            AI_EvalFunc_MSGSend_C(s.w.Vision(0), &start);
            for (int f = 0; f < 10; ++f) s.w.Frame();
            std::vector<int> got;
            for (uint32_t i = 0; i < 4; ++i)
            {
                int n = 0;
                for (const AI_tdst_Message& m : EncounterWorld::Take(s.w.e.world.Other(kAfterPathKey + i)))
                    n += m.l_Id == 110;
                got.push_back(n);
            }
            return got;
        };
        EXPECT_EQ(visit(), r.firstVisit);
        EXPECT_EQ(s.Vv().Get(i_VisionStep), 5) << "the visit is over";
        EXPECT_NE(s.Vv().Get(i_Flags) & 0x10000000, 0);
        EXPECT_EQ(visit(), r.secondVisit);
        EXPECT_EQ(s.Vv().Get(i_VisionStep), 8) << "waiting on the path it started";
    }
}
}  // namespace vision_test
