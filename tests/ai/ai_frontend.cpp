// Front-end and video functions: movie requests by number and by name, the
// loading screen's next movie, and the front end's result words.

#include <gtest/gtest.h>

#include "ai/functions/AIFfrontend.h"
#include "engine/VIDeo/VIDEO.h"
#include "engine/ENGine/ENGmain.h"
#include "pc/PCLoadingScreen.h"
#include "pc/PCProfile.h"
#include "pc/frontend/PCMenuManager.h"
#include "support/AITestActors.h"

using namespace kootest;

namespace
{
// Runs the movie and save or load result functions by id through short node lists, and checks both
// the integer they push and the state they leave in the video module, the loading screen and the
// menu manager. The result functions are polled: a first poll opens a message box, further polls
// answer 0 while it is open, and the poll after its answer gives 1. The tests that need a menu
// manager register a local one and unregister it at the end.
constexpr uint16_t kPlayFile = 0x3f48, kPlayNumber = 0x3f49, kSetNextMovie = 0x4076, kPollSave = 0x4077,
                   kPollLoad = 0x4078;

class AIFrontEnd : public AITest
{
protected:
    void SetUp() override
    {
        AITest::SetUp();
        RunAs(Actor());
    }
    void TearDown() override
    {
        // Video state is global, so a movie requested by one test is closed and its flag cleared
        // before the next test looks at it.
        VIDEO_Close();
        VIDEO_gb_Playing = 0;
        AITest::TearDown();
    }
    int32_t Int(AINodeAssembler& a)
    {
        RunToEnd(a.Finish());
        // Exactly one value must be left. Taking it empties the stack again, so several calls can
        // follow each other in one test.
        EXPECT_EQ(AI_gi_StackDepth, 1);
        return AI_TakeInt();
    }
};

TEST_F(AIFrontEnd, MovieRequestsByNumberOnlyForTheThreeKinds)
{
    AINodeAssembler bad;
    // The first argument is the kind. Kind 3 is refused with 0, while kind 0 below is accepted.
    bad.Const(3).Const(1).Const(0).Const(0).Func(kPlayNumber);
    EXPECT_EQ(Int(bad), 0);
    EXPECT_EQ(VIDEO_gb_Playing.load(), 0) << "nothing requested";
    AINodeAssembler good;
    good.Const(0).Const(7).Const(0).Const(1).Func(kPlayNumber);
    EXPECT_EQ(Int(good), 1);
    EXPECT_EQ(VIDEO_gb_Playing.load(), 1);
    VIDEO_Close();
    // Without this reset the flag would still be 1 from the request by number, and the check after
    // the request by name would prove nothing.
    VIDEO_gb_Playing = 0;
    AINodeAssembler byName;
    byName.String("Intro.int").Const(1).Const(0).Func(kPlayFile);
    EXPECT_EQ(Int(byName), 1);
    EXPECT_EQ(VIDEO_gb_Playing.load(), 1);
}

TEST_F(AIFrontEnd, TheNextMovieOfTheLoadingScreen)
{
    const struct
    {
        int32_t kind, number;
        // Kind 5 gives the same path as kind 1, so an unlisted kind falls back to the Cine_ name
        // here. Number 4 is padded to 004.
        const char* path;
    } cases[] = {{0, 4, "Vis_004.int"}, {2, 12, "Intersti\\Inter_12.int"}, {1, 9, "Cine_009.int"}, {5, 9, "Cine_009.int"}};
    for (const auto& c : cases)
    {
        AINodeAssembler a;
        a.Const(c.kind).Const(c.number).Func(kSetNextMovie);
        RunToEnd(a.Finish());
        EXPECT_STREQ(PCLoadingScreen::Get()->GetNextMoviePath(), c.path) << c.kind;
    }
    PCLoadingScreen::Get()->EndNextMovieWait();
}

TEST_F(AIFrontEnd, ResultWordsAnswerOnceTheFrontEndsBoxWasAnswered)
{
    PCMenuManager menus;  // without the framework root its boxes are recorded, not drawn
    PC_gpst_MenuManager = &menus;
    // Both flags are raised first, so that the later zeros show that the answered poll cleared
    // them.
    ENG_gb_Pause = 1;
    menus.m_bHoldPause = 1;
    auto poll = [&](uint16_t function, int32_t flag) {
        AINodeAssembler a;
        // The load function takes no argument. Pushing the flag for it as well would leave a
        // second value on the stack and fail the depth check in Int.
        if (function == kPollSave) a.Const(flag);
        a.Func(function);
        return Int(a);
    };
    EXPECT_EQ(poll(kPollSave, 1), 0);  // the first poll opens the saved box
    EXPECT_TRUE(menus.m_bMessageBoxOpen);
    EXPECT_EQ(menus.GetMessageBoxTextName(), "SaveSucceded");
    EXPECT_EQ(poll(kPollSave, 1), 0) << "the box is still open";
    menus.CloseMessageBox(PC_ANSWER_OK);
    EXPECT_EQ(poll(kPollSave, 1), 1);
    EXPECT_EQ(ENG_gb_Pause, 0);
    EXPECT_EQ(menus.m_bHoldPause, 0);
    EXPECT_EQ(menus.m_bUnloadInGameMenu, 1);

    // The answered poll ended the first round, so this one opens a new box. Flag 0 reports a
    // failed save, and the text depends on the last error: 2 names the read-only text, other
    // values the write failure.
    EXPECT_EQ(poll(kPollSave, 0), 0);
    EXPECT_EQ(menus.GetMessageBoxTextName(), PCHD_GetLastError() == 2 ? "SaveFailed_ReadOnly" : "SaveFailed_WriteFailed");
    menus.CloseMessageBox(PC_ANSWER_OK);
    EXPECT_EQ(poll(kPollSave, 0), 1);

    EXPECT_EQ(poll(kPollLoad, 0), 0);
    EXPECT_EQ(menus.GetMessageBoxTextName(), PCHD_GetLastError() == 4 ? "LoadFailed_InvalidData" : "LoadFailed_ReadFailed");
    EXPECT_EQ(poll(kPollLoad, 0), 0);
    menus.CloseMessageBox(PC_ANSWER_OK);
    EXPECT_EQ(poll(kPollLoad, 0), 1);
    // The manager is a local of this test, so the global pointer must be cleared before it goes
    // out of scope.
    PC_gpst_MenuManager = nullptr;
}

TEST_F(AIFrontEnd, ResultWordsAnswerNothingWithoutAFrontEnd)
{
    AINodeAssembler save, load;
    save.Const(1).Func(kPollSave);
    EXPECT_EQ(Int(save), 0);
    load.Func(kPollLoad);
    EXPECT_EQ(Int(load), 0);
}
}  // namespace
