// A box's answer belongs to whoever opened the box. A page takes the answer
// of every box it opened (the box of a failed profile save or load too), and
// the scripts' save and load results take only the answer of the box the
// bridge opened for them: an answer left behind never passes for a result,
// whose own box then shows.

#include "support/OptionsFixture.h"

#include "engine/ENGine/ENGmain.h"
#include "pc/frontend/PCMenuBridge.h"

#include <filesystem>

namespace
{
using namespace frontendtest;

class LeftAnswerTest;

struct LeftBox
{
    const char* name;
    /// Opens a page and has it open a box that the player answers "OK";
    /// the page is on top again afterwards.
    void (*leave)(LeftAnswerTest&);
    const char* page;
};

/// Which result the scripts poll next; Kept: none, the answer left is read.
enum class Result
{
    Save,
    Load,
    Kept
};

class LeftAnswerTest : public OptionsTest, public testing::WithParamInterface<std::tuple<LeftBox, Result>>
{
public:
    void Options(const char* item) { OpenOptions(item); }
    void Choose(const char* item) { Activate(item); }
    void Show(int32_t page) { menus.ShowPage(page, 1, 1); }
    /// The current profile goes: saving it fails.
    static void ForgetProfile() { PCHD_SetCurrentProfile(nullptr); }
    /// The profile's file no longer reads.
    void BreakProfile()
    {
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir.Path()))
            if (e.path().filename() == "Profile.DAT") kootest::WriteFile(e.path().string(), "broken");
    }
    /// Answers the open box "OK" as the player does.
    void AnswerOk(const char* box)
    {
        ASSERT_EQ(menus.GetMessageBoxTextName(), box);
        ASSERT_EQ(TopName(), "P_MessageBoxOK");
        Activate("OK");
    }

protected:
    void TearDown() override
    {
        ENG_gb_Pause = 0;
        OptionsTest::TearDown();
    }
};

/// A page's failed save: the defaults question answered Yes.
void FailedSave(LeftAnswerTest& t, const char* hubItem)
{
    t.Options(hubItem);
    LeftAnswerTest::ForgetProfile();
    t.Choose("DefaultSettings");
    t.Choose("Yes");
    t.AnswerOk("ProfileSavingFailed");
}

const LeftBox kBoxes[] = {
    {"SoundPage", [](LeftAnswerTest& t) { FailedSave(t, "Sounds"); }, "P_SoundsMenu"},
    {"GameOptions", [](LeftAnswerTest& t) { FailedSave(t, "Game"); }, "P_GameOptions"},
    {"ControlsPage", [](LeftAnswerTest& t) { FailedSave(t, "Controls"); }, "P_ControlsMenu"},
    {"VideoPage",
     [](LeftAnswerTest& t) {
         t.Options("Video");
         LeftAnswerTest::ForgetProfile();
         t.Choose("DefaultSettings");
         t.Choose("Yes");  // the default mode differs: the timed question first
         t.Choose("Yes");
         t.AnswerOk("ProfileSavingFailed");
     },
     "P_VideoMenu"},
    {"ProfileList",
     [](LeftAnswerTest& t) {
         t.BreakProfile();
         t.Show(PC_PAGE_PROFILE_MENU);
         t.Choose("Select");
         t.AnswerOk("ProfileLoadError");
     },
     "P_ProfileMenu"},
};

void PrintTo(const LeftBox& box, std::ostream* out)
{
    *out << box.name;
}

void PrintTo(Result result, std::ostream* out)
{
    *out << (result == Result::Save ? "save" : result == Result::Load ? "load" : "kept");
}

TEST_P(LeftAnswerTest, AnAnswerLeftByAPageDoesNotPassForTheResult)
{
    const auto& [left, result] = GetParam();
    ASSERT_NO_FATAL_FAILURE(left.leave(*this));
    ASSERT_EQ(TopName(), left.page);
    if (result == Result::Kept)
    {
        EXPECT_EQ(menus.TakeMessageBoxAnswer(), PC_ANSWER_NONE) << "the page took its box's answer";
        return;
    }
    menus.CloseAll();  // the scripts take over
    if (result == Result::Save)
    {
        EXPECT_EQ(PC_GetSaveResult(1), 0) << "the first poll shows the result";
        EXPECT_EQ(menus.GetMessageBoxTextName(), "SaveSucceded");
        menus.CloseMessageBox(PC_ANSWER_OK);
        EXPECT_EQ(PC_GetSaveResult(1), 1);
    }
    else
    {
        EXPECT_EQ(PC_GetLoadResult(), 0) << "the first poll shows the result";
        EXPECT_EQ(TopName(), "P_MessageBoxOK");
        EXPECT_NE(menus.GetMessageBoxTextName().find("LoadFailed_"), std::string::npos);
        Activate("OK");
        EXPECT_EQ(PC_GetLoadResult(), 1);
        EXPECT_EQ(TopName(), "P_LoadSavedGame");
    }
}

INSTANTIATE_TEST_SUITE_P(Boxes, LeftAnswerTest,
                         testing::Combine(testing::ValuesIn(kBoxes), testing::Values(Result::Save, Result::Load, Result::Kept)),
                         [](const testing::TestParamInfo<std::tuple<LeftBox, Result>>& info) {
                             const Result r = std::get<1>(info.param);
                             return std::string(std::get<0>(info.param).name) +
                                    (r == Result::Save ? "ThenASave" : r == Result::Load ? "ThenALoad" : "AnswerKept");
                         });

using ResultBoxTest = OptionsTest;

// A box that some page opened and nobody answered for is not the result's:
// its answer is dropped and the result's own box shows.
TEST_F(ResultBoxTest, OnlyTheAnswerOfItsOwnBoxIsAResult)
{
    menus.ShowMessageBox(PC_BOX_OK, "ProfileSavingFailed", PC_BOX_DEFAULT_OK);
    Activate("OK");
    EXPECT_EQ(PC_GetSaveResult(0), 0);
    const std::string box = menus.GetMessageBoxTextName();
    EXPECT_TRUE(box == "SaveFailed_ReadOnly" || box == "SaveFailed_WriteFailed") << box;
    EXPECT_EQ(PC_GetSaveResult(0), 0) << "its box is still open";
    Activate("OK");
    EXPECT_EQ(PC_GetSaveResult(0), 1);
}
}  // namespace
