// The tutorial manager's camera rules on the camera scripts' kit world: the
// camera's own control track switches its state (the look button, the
// target button) and the built-in rules read that state.

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <map>
#include <string>

#include "contentkit/LevelWriter.h"
#include "scripts/camera/CAMvars.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/levels/LVLtutorial.h"
#include "scripts/levels/LVLtutorialVars.h"
#include "scripts/support/CameraHost.h"
#include "scripts/support/LevelWorld.h"

namespace tutorial_camera_test
{
using cam::CameraVars;
using cam::ZoneVars;
using camtest::CameraHost;
using camtest::Words;
using lvl::TutorialManagerVars;

constexpr uint32_t kDisplayModel = 0x3d730001u, kFreeZone = 0x3d00f001u, kFocusZone = 0x3d00f002u;

/// A camera in a free camera zone whose focus object is a focus zone, the
/// hero able to look (input on, an ordinary action), and the tutorial
/// display with its built-in rules on; every counted tutorial used up but
/// those given.
struct CameraTutorials
{
    explicit CameraTutorials(std::map<int32_t, int32_t> counters)
    {
        host.AddZone(kFreeZone, Words()
                                    .I(offsetof(ZoneVars, mi_ZoneType), 4)
                                    .O(offsetof(ZoneVars, mo_FocusObject), kFocusZone));
        host.AddZone(kFocusZone, Words(), {0, 10, 0}, true);
        host.camera.O(offsetof(CameraVars, mo_CurrentZone), kFreeZone);
        host.gameState.I(lvl::tutorialstate::kCounterCount, lvl::kCountedTutorials);
        for (int32_t i = 0; i < lvl::kCountedTutorials; ++i)
            host.gameState.I(lvl::tutorialstate::kCounters + 4 * uint32_t(i),
                             counters.count(i) ? counters.at(i) : 0);
        host.gameState.I(lvl::tutorialstate::kDisplaySwitch, 1).I(lvl::tutorialstate::kTutorialsOn, 1);
        host.world.model.initWords[hero::mb_InputEnabled.offset] = 1;
        host.world.model.initWords[hero::mi_Action.offset] = 1;
        std::map<uint32_t, uint32_t> words = leveltest::TutorialManagerWords();
        words[uint32_t(offsetof(TutorialManagerVars, b_BuiltInRules))] = 1u;
        host.world.wordObjects.push_back(leveltest::LevelModelObject(lvl::kTutorialDisplayKey,
                                                                     contentkit::LevelLayout::TutorialManager,
                                                                     kDisplayModel, leveltest::KeysTutorialManager(), words));
        host.Load();
        display = host.world.Other(lvl::kTutorialDisplayKey);
        leveltest::StartModel(display);
        host.Frame();
    }
    int32_t Selected() const
    {
        return reinterpret_cast<const TutorialManagerVars*>(AI_InstanceOfObject(display)->puc_Variables)->i_Selected;
    }
    CameraHost host;
    OBJ_tdst_GameObject* display = nullptr;
};

TEST(TutorialCamera, TheLookCameraAsksEightTheTargetCameraNineEachOnlyWhileItsOwnCounterLasts)
{
    const struct
    {
        const char* name;
        std::initializer_list<int32_t> press;
        int32_t counter8, counter9;
        int32_t state, selected;
    } cases[] = {
        {"look, 8 open", {7}, 3, 3, 1, 8},
        {"look, 8 used up: no 9 either", {7}, 0, 3, 1, -1},
        {"target, 9 open", {6}, 3, 3, 2, 9},
        {"target, 9 used up: no 8 either", {6}, 3, 0, 2, -1},
        {"follow", {}, 3, 3, 0, -1},
    };
    for (const auto& c : cases)
    {
        CameraTutorials t({{8, c.counter8}, {9, c.counter9}});
        ASSERT_NE(t.display, nullptr);
        EXPECT_EQ(t.Selected(), -1) << c.name << ": nothing before the camera's switch";
        t.host.Frame(c.press);
        t.host.Frame();
        t.host.Frame();
        EXPECT_EQ(t.host.C().mi_CameraState, c.state) << c.name;
        EXPECT_EQ(t.Selected(), c.selected) << c.name;
    }
}
}  // namespace tutorial_camera_test
