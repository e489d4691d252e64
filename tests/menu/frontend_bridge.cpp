// The front end's messages go to the owner of the scripts' current page; with
// no current page, to the last owner, but only while that object lives: once
// a world change took it away a message has nobody to go to, and never
// reaches an object that came after it (at its address or not).

#include "support/FrontEndFixture.h"
#include "support/ScriptOwner.h"

#include "pc/frontend/PCMenuBridge.h"

namespace
{
using namespace frontendtest;

using Messages = std::vector<std::pair<int32_t, int32_t>>;

TEST_F(FrontEndTest, TheLastPageOwnerHearsOnlyWhileItLives)
{
    ScriptOwner scripts;
    PC_SendCredits();
    EXPECT_EQ(FrontEndMessages(scripts.object), (Messages{{2007, 0}}));
    ScriptMenu_gpst_Manager->ClosePage(scripts.page, 0);
    ScriptMenu_gpst_Manager->Update();
    ASSERT_EQ(ScriptMenu_gpst_Manager->GetCurrentPage(), 0);
    PC_SendRetry();
    EXPECT_EQ(FrontEndMessages(scripts.object), (Messages{{2007, 0}, {6, 0}})) << "the last owner still hears";

    const OBJ_tdst_GameObject* gone = scripts.object;
    scripts.RemoveObject();
    OBJ_tdst_GameObject* next = NewReceiver();
    PC_SendRetry();
    EXPECT_TRUE(FrontEndMessages(next).empty()) << (next == gone ? "the next object at the gone owner's address"
                                                                 : "the next object elsewhere");
    OBJ_GameObject_Remove(next, false);
}
}  // namespace
