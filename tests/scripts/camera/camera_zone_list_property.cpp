// The manager's zone list under a seeded random run over 400 kit-written
// zones (more than the list holds): adds, removals, zone messages through
// the AI runtime, forced zones and releases, and manager restarts. The count
// always equals the listed entries, none twice, nothing past the array.

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIpass.h"
#include "ai/functions/AIFmessage.h"
#include "scripts/camera/CAMprocs.h"
#include "scripts/support/CameraHost.h"

using namespace camtest;
using cam::ManagerVars;
using cam::ZoneVars;

namespace
{
// More zones than the 300 entries of the list, so both filling it up and adding to a full list are
// exercised.
constexpr size_t kZones = 400;

// A failed ASSERT here leaves only this function, so the calling test goes on with its next step.
void ExpectListSound(const ManagerVars& m, int step)
{
    ASSERT_GE(m.mi_ZoneCount, 0) << "step " << step;
    ASSERT_LE(m.mi_ZoneCount, 300) << "step " << step;
    std::set<uint32_t> seen;
    for (int32_t i = 0; i < 300; ++i)
    {
        // With a count of 3, entries 0 to 2 must be distinct keys of existing objects and entries
        // 3 to 299 must be zero, so a removal may leave neither a gap nor a stale key.
        if (i >= m.mi_ZoneCount)
        {
            ASSERT_EQ(m.mao_Zones[i], 0u) << "step " << step << " entry " << i;
            continue;
        }
        ASSERT_NE(AI_ValueToObject(m.mao_Zones[i]), nullptr) << "step " << step << " entry " << i;
        ASSERT_TRUE(seen.insert(m.mao_Zones[i]).second) << "step " << step << " entry " << i << " twice";
    }
}

TEST(ZoneListProperty, RandomRunsKeepTheListSound)
{
    CameraHost host;
    host.controlTrack = false;
    host.startScripts = true;
    host.manager.I(offsetof(ManagerVars, mi_State), 1).I(offsetof(ManagerVars, mi_CurrentState), 1);
    for (size_t i = 0; i < kZones; ++i)
    {
        // Every seventh zone starts with the flag at 0, which leaves 342 of the 400 with it set,
        // still more than the list holds.
        Words w = Words().I(offsetof(ZoneVars, mb_Registered), i % 7 != 0 ? 1 : 0);
        if (i % 17 == 0) w.I(offsetof(ZoneVars, mi_ZoneUsedAs), 2);
        if (i % 5 == 0) w.O(offsetof(ZoneVars, mo_Actor), kHeroKey);
        // Rows of 20: zone 43 stands at (3, 2, 0).
        host.AddZone(0x3d010000u + uint32_t(i), w, {float(i % 20), float(i / 20), 0});
    }
    host.Load();
    host.Frame();
    ExpectListSound(host.M(), -1);
    EXPECT_EQ(host.M().mi_ZoneCount, 300) << "the full list dropped the rest";

    // The fixed seed repeats the run. The zone is drawn before the operation even where it goes
    // unused, so an added or dropped draw changes all later steps.
    std::mt19937 rng(58);
    std::uniform_int_distribution<size_t> zone(0, kZones - 1);
    std::uniform_int_distribution<int> op(0, 9);
    const MATH_tdst_Vector null{0, 0, 0};
    for (int step = 0; step < 1500; ++step)
    {
        OBJ_tdst_GameObject* z = host.zones[zone(rng)];
        switch (op(rng))
        {
        case 0:
        case 1: CAM_Manager_fn_AddZone(host.managerObject, z); break;
        case 2:
        case 3: CAM_Manager_fn_RemoveZone(host.managerObject, z); break;
        case 4: CAM_Manager_fn_EnterZone(host.managerObject, z, 0); break;
        case 5: CAM_Manager_fn_LeaveZone(host.managerObject, int32_t(rng() % 2)); break;
        case 6:
        {
            static constexpr int32_t kMessages[][2] = {{110, 0}, {111, 0}, {7, 5}, {7, 6}, {2, 206}, {2, 207}};
            const auto& m = kMessages[rng() % 6];
            AI_EvalFunc_MSGSendFull_C(z, m[0], nullptr, nullptr, &null, &null, 0, 0, m[1], 0);
            break;
        }
        case 7: AI_TriggerEvent(z, 6); break;
        case 8:
            // One step in 200 on average, about seven restarts in the run, which leaves the list
            // time to change in between.
            if (rng() % 20 == 0)
            {
                // A restart: the manager's start function runs again.
                AI2C_ScopedTarget scope(host.managerObject);
                // The start function takes no argument; the scope above makes the manager its
                // target.
                CAM_Manager_trk_Start();
                ASSERT_EQ(host.M().mi_ZoneCount, 0);
            }
            break;
        default: host.Frame(); break;
        }
        // Checked after each operation, so a failure names the step that broke the list.
        ExpectListSound(host.M(), step);
    }
}
}  // namespace
