/*
 * Gives a world a fixed set of visual effects, then animates two of them frame by frame. The start
 * step looks up objects by key, creates effects for those it finds in the world's object list, and
 * adds a mask to its screen list. It keeps the world, the moving object and the ribbon and smoke
 * ids in one shared state. The frame step works from that state: it drives the object round a
 * circle, hands its position to the ribbon and prompts the smoke on a timer. Start has to run
 * first, as the frame step does nothing without a world.
 */
#include "engine/ENGine/pending/ENGdemoEffects.h"

#include <cmath>

#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"
#include "gfx/FXmanager.h"
#include "pc/TIMframe.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/ERRors/ERRlog.h"

namespace
{

struct DemoState
{
    WOR_tdst_World* world = nullptr;
    OBJ_tdst_GameObject* mover = nullptr;
    int32_t ribbon = -1;
    int32_t smoke = -1;
    float angle = 0.0f;
    float smokeCarry = 0.0f;
};
DemoState g_Demo;

OBJ_tdst_GameObject* Loaded(uint32_t key)
{
    // A position equal to the key itself counts as key not found and skips the address lookup;
    // either kind of miss ends as null.
    const uint32_t pos = BIG_FindPositionOfKey(key);
    void* object = pos == key ? LOA_pv_NotFound : LOA_FindAddressOfPos(pos);
    return object == LOA_pv_NotFound ? nullptr : static_cast<OBJ_tdst_GameObject*>(object);
}

MATH_tdst_Vector PositionOf(OBJ_tdst_GameObject* o, float lift)
{
    // Without an object or its matrices the answer is the plain origin, with no lift added.
    if (!o || !o->pst_Matrices) return {0, 0, 0};
    const MATH_tdst_Vector& t = o->pst_Matrices[0].T;
    return {t.x, t.y, t.z + lift};
}

FX_tdst_Effect** ObjectList()
{
    return &g_Demo.world->apst_EffectLists[FX_Cl_ObjectList];
}

/// Visible and relative to nothing.
void Show(int32_t id)
{
    if (id >= 0) FX_SetEffectFlag(*ObjectList(), id, 0, true);
}

}  // namespace

void ENG_DemoEffects_Start(WOR_tdst_World* world)
{
    // Resetting before the null test means that a call with no world also stops the frame step.
    g_Demo = DemoState{};
    if (!world) return;
    // ObjectList dereferences this pointer, so it has to be set before the call below.
    g_Demo.world = world;
    FX_tdst_Effect** list = ObjectList();
    int created = 0;
    // A flare on each lamp, drawn at the lamp's position.
    for (uint32_t key : demoeffects::kLampKeys)
        if (OBJ_tdst_GameObject* lamp = Loaded(key))
        {
            const int32_t id = FX_CreateEffect(list, 4, lamp);
            const MATH_tdst_Vector at = PositionOf(lamp, 0.0f);
            FX_SetEffectVector(*list, id, 4200, &at);
            FX_SetEffectFloat(*list, id, 4000, 2.0f);
            FX_SetEffectInt(*list, id, 4102, int32_t(0xFF60D0FFu));
            Show(id);
            created += id >= 0;
        }
    // A beam between the two posts, a little above their tops.
    OBJ_tdst_GameObject* a = Loaded(demoeffects::kPostKeys[0]);
    OBJ_tdst_GameObject* b = Loaded(demoeffects::kPostKeys[1]);
    if (a && b)
    {
        const int32_t id = FX_CreateEffect(list, 1, a);
        const MATH_tdst_Vector from = PositionOf(a, 0.8f), to = PositionOf(b, 0.8f);
        FX_SetEffectVector(*list, id, 1200, &from);
        FX_SetEffectVector(*list, id, 1201, &to);
        FX_SetEffectFloat(*list, id, 1000, 0.05f);
        FX_SetEffectFloat(*list, id, 1001, 0.3f);
        FX_SetEffectInt(*list, id, 1100, int32_t(0xFFFFA040u));
        Show(id);
        created += id >= 0;
    }
    // Smoke from the chimney's top.
    if (OBJ_tdst_GameObject* chimney = Loaded(demoeffects::kChimneyKey))
    {
        g_Demo.smoke = FX_CreateEffect(list, 6, chimney);
        const MATH_tdst_Vector top = PositionOf(chimney, 0.6f), up = {0.1f, 0, 0.8f};
        FX_SetEffectVector(*list, g_Demo.smoke, 6200, &top);
        FX_SetEffectVector(*list, g_Demo.smoke, 6201, &up);
        FX_SetEffectInt(*list, g_Demo.smoke, 6100, 24);
        FX_SetEffectInt(*list, g_Demo.smoke, 6101, int32_t(0xC0A0A0A0u));
        FX_SetEffectFloat(*list, g_Demo.smoke, 6001, 0.99f);
        FX_SetEffectFloat(*list, g_Demo.smoke, 6000, 3.0f);
        Show(g_Demo.smoke);
        created += g_Demo.smoke >= 0;
    }
    // A ribbon of two points per cross-section behind the moving object.
    if ((g_Demo.mover = Loaded(demoeffects::kRibbonMoverKey)))
    {
        const int32_t id = g_Demo.ribbon = FX_CreateEffect(list, 12, g_Demo.mover);
        FX_SetEffectInt(*list, id, 12100, 2);
        FX_SetEffectInt(*list, id, 12101, 1);
        FX_SetEffectInt(*list, id, 12102, 32);
        FX_SetEffectFloat(*list, id, 12004, 0.05f);
        FX_SetEffectInt(*list, id, 12105, 0);
        FX_SetEffectInt(*list, id, 12107, 1);
        FX_SetEffectFloat(*list, id, 12002, 1.0f);
        const MATH_tdst_Vector offsets[2] = {{0, 0, -0.2f}, {0, 0, 0.2f}};
        for (int k = 0; k < 2; ++k)
        {
            // Both passes write the same properties, 12200 and 12109, so the index k goes in first
            // to tell the two points apart.
            FX_SetEffectInt(*list, id, 12104, k);
            FX_SetEffectVector(*list, id, 12200, &offsets[k]);
            FX_SetEffectInt(*list, id, 12109, int32_t(0xFF40FF80u));
        }
        const MATH_tdst_Vector axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        // Writes the x, y and z unit axes to 12203, 12204 and 12205 in turn.
        for (int k = 0; k < 3; ++k) FX_SetEffectVector(*list, id, 12203 + k, &axes[k]);
        FX_SetEffectInt(*list, id, 12103, 1);
        Show(id);
        created += id >= 0;
    }
    // The screen mask opens from the centre over two seconds.
    FX_tdst_Effect** screen = &world->apst_EffectLists[FX_Cl_ScreenList];
    const int32_t mask = FX_CreateEffectWithId(screen, 14, 1, nullptr);
    if (mask >= 0)
    {
        FX_SetEffectInt(*screen, mask, 14100, 0x100 | 0x2 | 0x1);
        const float rect[4] = {0.5f, 0.5f, 0.5f, 0.5f};
        for (int k = 0; k < 4; ++k) FX_SetEffectFloat(*screen, mask, 14000 + k, rect[k]);
        FX_SetEffectFloat(*screen, mask, 14004, 0.5f);
        FX_SetEffectFloat(*screen, mask, 14005, 2.0f);
        FX_SetEffectFlag(*screen, mask, 0, true);
        ++created;
    }
    // At most 6: two flares, the beam, the smoke, the ribbon and the mask, each counted only if
    // its id is not negative.
    ERR_LogPrintf("Demo flow: %d effects\n", created);
}

void ENG_DemoEffects_Frame()
{
    if (!g_Demo.world) return;
    FX_tdst_Effect** list = ObjectList();
    // The stored id may outlive its effect, so the effect is looked up again on each frame.
    if (g_Demo.mover && g_Demo.mover->pst_Matrices && g_Demo.ribbon >= 0 && FX_FindEffect(list, g_Demo.ribbon))
    {
        // At 1.2 radians a second a full turn takes 2π / 1.2, about 5.2 seconds. Angle 0 gives (0,
        // -1, 1.2) and half a turn gives (-5, -1, 1.2).
        g_Demo.angle += TIM_gf_FrameTime * 1.2f;
        MATH_tdst_Matrix& m = g_Demo.mover->pst_Matrices[0];
        // The circle stays left of the line from the camera to the box.
        m.T = {2.5f * std::cos(g_Demo.angle) - 2.5f, 2.5f * std::sin(g_Demo.angle) - 1.0f, 1.2f};
        m.lType |= MATH_Cul_TypeTranslation;
        FX_SetEffectVector(*list, g_Demo.ribbon, 12206, &m.T);
        FX_SetEffectInt(*list, g_Demo.ribbon, 12103, 1);
    }
    if (g_Demo.smoke >= 0 && FX_FindEffect(list, g_Demo.smoke))
    {
        g_Demo.smokeCarry += TIM_gf_FrameTime;
        if (g_Demo.smokeCarry > 0.2f)
        {
            // The excess is dropped, not carried over, so a long frame prompts the smoke only
            // once. With frames of 0.03 s the test passes on the seventh, at 0.21 s, and the count
            // restarts from 0.
            g_Demo.smokeCarry = 0.0f;
            FX_SetEffectInt(*list, g_Demo.smoke, 6103, 0);
        }
    }
}
