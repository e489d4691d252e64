// The movie trigger on kit worlds: its layout and rows, the awaited message,
// the movie it plays or the number it hands to the game flow (the
// universe's and the Global's words), the follow-up message the frame after,
// and its start's message to itself.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ai/functions/AIFobjflags.h"
#include "contentkit/SmallObjectsWriter.h"
#include "engine/VIDeo/VIDEO.h"
#include "scripts/encounters/objects/MechanismTest.h"
#include "scripts/objects/MovieTriggerVars.h"
#include "scripts/support/VarLayouts.h"

namespace movie_trigger_test
{
using namespace mechanismtest;
namespace mv = objects::movie;

constexpr uint32_t kPlainModelKey = 0x3d6b0a31u;
/// The game flow's words the trigger writes: the universe's movie after a
/// list change, the Global's death movie (both -1 when none).
constexpr uint32_t kChangeMovieWord = 264, kDeathMovieWord = 516;
constexpr int32_t kAwaited = 300;
/// Follow-up id 321 with value 3 = 7.
constexpr int32_t kFollowUp = (7 << 16) | 321;

/// A movie asked for ends as the engine's step ends one whose file cannot
/// open (the kit world has no movies).
void EndMovie()
{
    VIDEO_Close();
    VIDEO_Update();
}

/// A movie trigger of the content and two plain objects that keep the
/// messages they get, the first receivers of the trigger's two entries.
struct MovieRoom
{
    explicit MovieRoom(contentkit::EnemyModel content, int32_t entries = 2)
    {
        EndMovie();
        contentkit::EnemyModel plain;
        plain.layout = contentkit::EnemyLayout::Plain;
        for (size_t i = 0; i < 2; ++i)
            receivers[i] = w.e.AddOther(plain, kPlainModelKey, {4.0f + float(i), 0, 0});
        for (int32_t i = 0; i < entries; ++i) content.SetKey(mv::ao_Receivers, i, w.e.OtherKey(receivers[i]));
        trigger = w.AddMechanism(content, contentkit::kMovieTriggerModelKey, {0, 2, 0});
        w.Load();
    }
    ~MovieRoom() { EndMovie(); }
    OBJ_tdst_GameObject* T() const { return w.Mechanism(trigger); }
    mv::Vars V() const { return mv::Vars(AI_InstanceOfObject(T())); }
    OBJ_tdst_GameObject* Receiver(size_t i) const { return w.e.others.at(receivers[i]); }
    int32_t ChangeMovie() const { return enemy::WordOf(w.e.gameState, kChangeMovieWord); }
    int32_t DeathMovie() const { return enemy::WordOf(w.e.global, kDeathMovieWord); }
    /// The message from the hero, then a frame.
    void Send(int32_t id, int32_t value3 = 0)
    {
        Tell(T(), id, value3, 0.0f, w.Hero());
        w.Frame();
    }
    EncounterWorld w;
    size_t receivers[2] = {0, 0};
    size_t trigger = 0;
};

contentkit::EnemyModel Trigger(int32_t kind, int32_t number, int32_t awaited = kAwaited, int32_t offset = 0)
{
    const uint32_t none[2] = {0, 0};
    contentkit::EnemyModel m = contentkit::MovieTriggerModel(kind, number, awaited, kFollowUp, none);
    m.Set(mv::i_NumberOffset, offset);
    return m;
}

TEST(MovieTriggerLayout, EveryVariableAtItsPositionAndEachRowBoundOnce)
{
    kootest::ExpectLayoutsMatchTable(__FILE__, "movie_trigger_layout.tsv", {{"MovieTrigger", mv::kVarTable}});
    EXPECT_EQ(mv::kBufferSize, 40u);
    kootest::ExpectRowsBoundOnce(__FILE__, "movie_trigger_rows.tsv", 4u, kootest::CountBindingsEverywhere);
}

TEST(MovieTrigger, ItsMessagePlaysTheNumberedMovieOrHandsTheNumberToTheGameFlow)
{
    const struct
    {
        int32_t kind, number, offset;
        const char* movie;  // the movie asked for ("" none)
        int32_t changeMovie, deathMovie;
    } cases[] = {
        {1, 82, 0, "", 820, -1},
        {1, 83, 0, "", -1, 830},
        {1, 1, 0, "", 10, -1},
        {1, 8, 30, "", 110, -1},
        {1, 8, 2, "Cine_082.int", -1, -1},
        // Only cinematics hand their number over.
        {0, 82, 0, "Vis_820.int", -1, -1},
        {2, 3, 1, "Intersti\\Inter_31.int", -1, -1},
    };
    for (const auto& c : cases)
    {
        const std::string what = "kind " + std::to_string(c.kind) + " number " + std::to_string(c.number) +
                                  " offset " + std::to_string(c.offset);
        MovieRoom r(Trigger(c.kind, c.number, kAwaited, c.offset));
        ASSERT_EQ(VIDEO_gb_Playing.load(), 0) << what;
        r.Send(kAwaited);
        const std::string movie = c.movie;
        EXPECT_EQ(VIDEO_gb_Playing.load(), movie.empty() ? 0 : 1) << what;
        if (!movie.empty())
        {
            EXPECT_EQ(std::string(VIDEO_GetFileName()), movie) << what;
        }
        EXPECT_EQ(r.ChangeMovie(), c.changeMovie) << what;
        EXPECT_EQ(r.DeathMovie(), c.deathMovie) << what;
    }
}
TEST(MovieTrigger, AKindOfNoMoviePlaysNothingIsLoggedAndStillSendsTheFollowUp)
{
    for (int32_t kind : {-1, 3, 1000})
    {
        const std::string what = "kind " + std::to_string(kind);
        enemytest::LogCapture log;
        MovieRoom r(Trigger(kind, 82));
        r.Send(kAwaited);
        EXPECT_EQ(VIDEO_gb_Playing.load(), 0) << what;
        EXPECT_EQ(r.ChangeMovie(), -1) << what;
        EXPECT_EQ(r.V().Get(mv::b_Done), 1) << what << ": fired all the same";
        r.w.Frame();
        for (size_t i = 0; i < 2; ++i)
        {
            EXPECT_EQ(Received(r.Receiver(i)), (std::vector<Got>{{321, 7}})) << what << " receiver " << i;
        }
        EXPECT_EQ(log.Count("MovieTrigger: i_MovieKind " + std::to_string(kind) +
                            " is no movie kind (0, 1 or 2): movie 820 not played"),
                  1u)
            << what;
    }
}

TEST(MovieTrigger, FiresOnItsIdAndOnTheValueTheHighBitsName)
{
    const struct
    {
        int32_t awaited, number, id, value3;
        bool fires;
    } cases[] = {
        {(5 << 16) | 110, 1, 110, 5, true},
        {(5 << 16) | 110, 1, 110, 4, false},
        {(5 << 16) | 110, 1, 110, 0, false},
        {(5 << 16) | 110, 1, 111, 5, false},
        // Without high bits any value 3 passes.
        {110, 1, 110, 77, true},
        {110, 1, 109, 0, false},
        // Number 0: never.
        {110, 0, 110, 0, false},
    };
    for (const auto& c : cases)
    {
        const std::string what = "awaiting " + std::to_string(c.awaited) + " number " + std::to_string(c.number) +
                                 ", got " + std::to_string(c.id) + "/" + std::to_string(c.value3);
        MovieRoom r(Trigger(1, c.number, c.awaited));
        r.Send(c.id, c.value3);
        EXPECT_EQ(r.ChangeMovie(), c.fires ? 10 : -1) << what;
        r.w.Frame();
        EXPECT_EQ(Received(r.Receiver(0)).size(), c.fires ? 1u : 0u) << what;
    }
}

TEST(MovieTrigger, TheFrameAfterItSendsTheFollowUpAndWaitsAgain)
{
    // One receiver only: the empty entry is skipped.
    MovieRoom r(Trigger(0, 4), 1);
    EXPECT_NE(AI_EvalFunc_OBJTestDesignFlags_C(r.T(), 0x4000), 0) << "the enable on start-up event 5";
    r.Send(kAwaited);
    EXPECT_EQ(std::string(VIDEO_GetFileName()), "Vis_040.int");
    EXPECT_TRUE(Received(r.Receiver(0)).empty()) << "nothing in the firing frame";
    r.w.Frame();
    EXPECT_EQ(Received(r.Receiver(0)), (std::vector<Got>{{321, 7}}));
    EXPECT_TRUE(Received(r.Receiver(1)).empty());
    EXPECT_EQ(r.V().Get(mv::b_Done), 0);

    // Armed again: the next message plays the movie again, and one arriving
    // in the frame of the follow-up counts.
    EndMovie();
    r.Send(kAwaited);
    ASSERT_EQ(VIDEO_gb_Playing.load(), 1);
    EndMovie();
    Tell(r.T(), kAwaited, 0, 0.0f, r.w.Hero());
    r.w.Frame();
    EXPECT_EQ(Received(r.Receiver(0)).size(), 1u) << "the follow-up of the second firing";
    EXPECT_EQ(VIDEO_gb_Playing.load(), 1) << "the third firing, in the follow-up's frame";
    r.w.Frame();
    EXPECT_EQ(Received(r.Receiver(0)).size(), 1u) << "its own follow-up";
}

TEST(MovieTrigger, ItsStartSendsItselfMessage110WhenAsked)
{
    for (const bool self : {true, false})
    {
        contentkit::EnemyModel content = Trigger(1, 11, 110);
        content.Set(mv::b_StartSelf, self ? 1 : 0);
        MovieRoom r(content);
        r.w.Frame();
        EXPECT_EQ(r.ChangeMovie(), self ? 110 : -1) << "start self " << self;
    }
}
}  // namespace movie_trigger_test
