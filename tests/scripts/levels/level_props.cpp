// The small prop models in a level world: the switchable object and its two
// message filters, the flash's keyed scale and its removal, the fade object
// (placed or made at run time), the bone holder without a skeleton, the
// particle pins and the sector's release of all its actors.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmaterial.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFmodifier.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "contentkit/ActionWriter.h"
#include "contentkit/GraphicWriter.h"
#include "contentkit/HeroWriter.h"
#include "contentkit/WorldWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "gfx/MATmaterial.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "contentkit/ModifierWriter.h"
#include "modifier/MDFmodifier.h"
#include "modifier/MDFspread.h"
#include "scripts/support/ModifierTypes.h"
#include "scripts/levels/LVLprops.h"
#include "scripts/support/LevelWorld.h"
#include "sdk/MATHs/MATHmatrix.h"

namespace level_props_test
{
using contentkit::LevelLayout;
using leveltest::LevelWorld;
using leveltest::ModelKeys;
using V = MATH_tdst_Vector;

constexpr uint32_t kToggleModel = 0x3d730010u, kFlashModel = 0x3d730011u, kFadeModel = 0x3d730012u,
                   kHolderModel = 0x3d730013u, kPinsModel = 0x3d730014u, kSectorModel = 0x6c00016du;

// The model variables are set as raw 32-bit words, so a float has to be given by its bit pattern:
// 1.0f goes in as 0x3f800000, not as the integer 1.
uint32_t Bits(float f)
{
    return std::bit_cast<uint32_t>(f);
}

// The way back from Bits: reads the variable word at a byte offset and takes its bits as a float,
// so only offsets that hold floats give a meaningful number.
float FloatWord(const LevelWorld& w, size_t model, uint32_t offset)
{
    return std::bit_cast<float>(w.Word(model, offset));
}

// Reads the display bit alone. The toggle and fade tests use it as their sign of activity, because
// switching these objects off also sets this bit.
bool Shown(OBJ_tdst_GameObject* o)
{
    return !(o->ul_ControlFlags & OBJ_C_ControlFlag_NoDisplay);
}

// Takes the scale from the object's own matrix, so a test sees what was really applied to the
// object and not what the script's variables say.
V ScaleOf(OBJ_tdst_GameObject* o)
{
    V s{0, 0, 0};
    MATH_GetMatrixScale(&s, o->pst_Matrices);
    return s;
}

// ---------------------------------------------------------------- Toggle_Object

/// A toggle object of the two filters, started off or on (off: inactive,
/// on: active), its messages enabled at its start event.
struct Toggle
{
    LevelWorld w;
    size_t toggle = 0;
    // The words are keyed by byte offset into the object's variables: the on filter at 0, started
    // off at 12, active when on at 16, the off filter at 24 and the modifier type to switch at 28.
    // This object carries no modifiers, so only its display changes.
    Toggle(uint32_t onFilter, uint32_t offFilter, bool startOff)
    {
        ModelKeys keys;
        keys.init = lvl::kToggleObjectInitKey;
        keys.start = lvl::kToggleObjectEnableKey;
        keys.others = {lvl::kToggleObjectMainKey};
        toggle = w.AddModel(LevelLayout::ToggleObject, kToggleModel, keys,
                            {{0, onFilter}, {12, startOff ? 1u : 0u}, {16, 1}, {24, offFilter}, {28, 23}});
        w.Load();
    }
    OBJ_tdst_GameObject* O() const { return w.Model(toggle); }
    // The message only waits in the object's box until its main track runs, so a frame must follow
    // before the result can be read.
    void Send(int32_t id, int32_t value3)
    {
        AI_EvalFunc_MSGSendId_C(O(), id, value3);
        w.Frame();
    }
};

TEST(LevelToggleObject, EachFilterTakesItsIdAndItsValueWhenItNamesOne)
{
    // A filter word holds the message id in its low 16 bits and the wanted value in its high 16. A
    // high half of 0 takes any value, so 110 alone accepts 0, 7 and -40, while 7 << 16 | 110
    // (0x7006e) accepts 7 only.
    constexpr uint32_t kAnyOf110 = 110, kOnlyOf110With7 = 7u << 16 | 110, kOffBy111 = 111;
    // The value half is signed: 0xfffe is -2 in 16 bits. The cases send -2, which matches, then 2
    // and 0, which must leave the object on.
    constexpr uint32_t kOnlyOf111WithMinus2 = 0xfffeu << 16 | 111;
    // Each row that expects no change starts in the state it expects at the end, so a wrongly
    // taken message shows up. The row with id 7 and value 110 swaps the two halves to catch a
    // filter that compares them the wrong way round.
    const struct
    {
        uint32_t on, off;
        bool startOff;
        int32_t id, value3;
        bool shown;
    } cases[] = {
        {kAnyOf110, kOffBy111, true, 110, 0, true},
        {kAnyOf110, kOffBy111, true, 110, 7, true},
        {kAnyOf110, kOffBy111, true, 110, -40, true},
        {kAnyOf110, kOffBy111, true, 112, 0, false},
        {kOnlyOf110With7, kOffBy111, true, 110, 7, true},
        {kOnlyOf110With7, kOffBy111, true, 110, 0, false},
        {kOnlyOf110With7, kOffBy111, true, 110, 8, false},
        {kOnlyOf110With7, kOffBy111, true, 7, 110, false},
        {kAnyOf110, kOffBy111, false, 111, 5, false},
        {kAnyOf110, kOnlyOf111WithMinus2, false, 111, -2, false},
        {kAnyOf110, kOnlyOf111WithMinus2, false, 111, 2, true},
        {kAnyOf110, kOnlyOf111WithMinus2, false, 111, 0, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << "on 0x" << c.on << " off 0x" << c.off << std::dec
                                        << " message " << c.id << "/" << c.value3);
        // A new world for each row keeps the state left by one message from deciding the next row.
        Toggle t(c.on, c.off, c.startOff);
        EXPECT_EQ(Shown(t.O()), !c.startOff) << "its start state";
        t.Send(c.id, c.value3);
        EXPECT_EQ(Shown(t.O()), c.shown);
    }
}

TEST(LevelToggleObject, OnAndOffFollowEachOtherAsOftenAsTheyCome)
{
    // One object serves all three rounds, so its track must go on listening after each switch in
    // both directions.
    Toggle t(110, 111, true);
    for (int round = 0; round < 3; ++round)
    {
        t.Send(110, 0);
        EXPECT_TRUE(Shown(t.O())) << round;
        t.Send(111, 0);
        EXPECT_FALSE(Shown(t.O())) << round;
    }
}

/// The raw block of a spark modifier (a type-28 spread of sub-kind 0, its
/// timings 0, no effects).
std::string SparkBlock()
{
    // Seven words, 28 bytes. The length is passed along because the block is full of zero bytes:
    // built from the pointer alone, the string would end at the first of them.
    const uint32_t block[] = {1, 0, 0, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu};
    return std::string(reinterpret_cast<const char*>(block), sizeof block);
}

/// A toggle (on by 110, off by 111, started off) switching the spark
/// modifiers on an object that carries two of them, one modifier of another
/// type and a collision box: each state gives the modifiers of the type its
/// disable flag, makes the object active or not by its flag, and its
/// collision with it.
TEST(LevelToggleObject, EachStateSwitchesItsModifiersItsActivityAndItsCollision)
{
    // Declared before any world of the test, so it outlives each of them, from loading to
    // destruction.
    const herotest::ModifierTypes types;
    const struct
    {
        // The rows cover the usual sense (on enables and shows), the reverse (on disables the
        // modifiers and hides the object) and a toggle whose two states are the same. The reverse
        // row fails if a state is hard-wired instead of read from its own words.
        uint32_t onModifiersOff, offModifiersOff, onActive, offActive;
    } cases[] = {{0, 1, 1, 0}, {1, 0, 0, 1}, {0, 0, 1, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "modifiers off " << c.onModifiersOff << "/" << c.offModifiersOff
                                        << ", active " << c.onActive << "/" << c.offActive);
        LevelWorld w;
        ModelKeys keys;
        keys.init = lvl::kToggleObjectInitKey;
        keys.start = lvl::kToggleObjectEnableKey;
        keys.others = {lvl::kToggleObjectMainKey};
        const size_t toggle = w.AddModel(LevelLayout::ToggleObject, kToggleModel, keys,
                                         {{0, 110}, {4, c.onModifiersOff}, {8, c.offActive}, {12, 1},
                                          {16, c.onActive}, {20, c.offModifiersOff}, {24, 111}, {28, 28}});
        // The object just added is the last in the list. It has to be changed here, before another
        // object is added and before Load reads the list.
        herotest::HeroWorld::WordObject& o = w.c.e.world.wordObjects.back();
        // The modifier of type 2 stands between the two of type 28, so a walk that stops at the
        // first match or at the first foreign type leaves the last one unswitched and fails.
        o.modifierList = contentkit::ModifierList(
            {{28, 0, SparkBlock()}, {2, 0, contentkit::SkipWordBlock({})}, {28, 0, SparkBlock()}}, {});
        // Without a box the object would have no collision for the toggle to switch, and the check
        // of its active zones would mean nothing.
        o.box = {-0.5f, -0.5f, 0, 0.5f, 0.5f, 1};
        w.Load();
        OBJ_tdst_GameObject* t = w.Model(toggle);
        // Finds the n-th modifier of a type, counted within that type, and tells whether it is
        // disabled. The expectation does not stop the test on a null, so the return guards against
        // it too.
        const auto off = [&](uint32_t type, int32_t n) {
            const MDF_tdst_Modifier* m = MDF_FindModifier(t, type, true, n);
            EXPECT_NE(m, nullptr) << "modifier " << n << " of type " << type;
            return m && (m->ul_Flags & MDF_Cul_Disabled) != 0;
        };
        const auto expect = [&](const char* state, uint32_t modifiersOff, uint32_t active) {
            EXPECT_EQ(off(28, 0), modifiersOff != 0) << state;
            EXPECT_EQ(off(28, 1), modifiersOff != 0) << state;
            EXPECT_FALSE(off(2, 0)) << state << ": another type is left alone";
            EXPECT_EQ(Shown(t), active != 0) << state;
            // An active object answers with the full mask 0xFF and an inactive one with 0.
            EXPECT_EQ(AI_EvalFunc_COLGetActiveCobs_C(t), active ? 0xFF : 0) << state;
        };
        // Load has already run the start event, so the off state must be in force before any
        // message is sent.
        expect("started off", c.offModifiersOff, c.offActive);
        AI_EvalFunc_MSGSendId_C(t, 110, 0);
        w.Frame();
        expect("on", c.onModifiersOff, c.onActive);
        AI_EvalFunc_MSGSendId_C(t, 111, 0);
        w.Frame();
        expect("off", c.offModifiersOff, c.offActive);
    }
}

// ---------------------------------------------------------------- Flash_Effect

/// A flash at (1, 2, 0) with its two templates; its start writes its keys,
/// its main track spawns (the world's first frame) and then animates.
struct Flash
{
    // The multi-material takes this key and its single layered material the next one, the link
    // between them being the key written in the first file.
    static constexpr uint32_t kShellMaterialKey = 0x3d7e0900u;
    LevelWorld w;
    size_t flash = 0;
    uint32_t shellTemplate = 0, secondTemplate = 0;
    /// With material, the shell template shows a kit material of one layer.
    explicit Flash(bool withTemplates = true, bool material = false)
    {
        if (withTemplates)
        {
            // The templates stand at (0, 5, 0) and (0, 6, 0), away from the flash, so a copy found
            // at the flash's own place must have been moved there.
            shellTemplate = w.c.AddMark({0, 5, 0}, 0, lvl::kFlashShellTemplate);
            if (material)
            {
                MAT_InitTypes();
                contentkit::LayeredMaterial one;
                one.layers.resize(1);
                // Must come before the second template is added, since back() would then name that
                // one instead of the shell's.
                w.c.e.world.wordObjects.back().materialKey = kShellMaterialKey;
                w.c.e.world.extraFiles.push_back({kShellMaterialKey, contentkit::WriteMultiMaterial({kShellMaterialKey + 1})});
                w.c.e.world.extraFiles.push_back({kShellMaterialKey + 1, contentkit::WriteLayeredMaterial(one, 4)});
            }
            secondTemplate = w.c.AddMark({0, 6, 0}, 0, lvl::kFlashSecondTemplate);
        }
        // Only the init and the spawn function are bound to events here. The animate and expire
        // functions are listed among the others so that the model carries them for the later
        // stages.
        ModelKeys keys;
        keys.init = lvl::kFlashInitKey;
        keys.main = lvl::kFlashSpawnKey;
        keys.others = {lvl::kFlashAnimateKey, lvl::kFlashExpireKey};
        flash = w.AddModelAt(0x3d730100u, LevelLayout::FlashEffect, kFlashModel, keys, {}, {1, 2, 0});
        w.Load();
    }
    // Refers to the live variables, so each call shows the state after the latest frame. A test
    // that needs earlier values has to copy the struct, as the test of ScaleKeys does.
    const lvl::FlashEffectVars& Vars() const
    {
        return *reinterpret_cast<const lvl::FlashEffectVars*>(AI_InstanceOfObject(w.Model(flash))->puc_Variables);
    }
    // Resolves the stored reference anew on each call and gives null once the copy is freed, or
    // when no template existed and the variable is 0.
    OBJ_tdst_GameObject* Shell() const { return AI_ValueToObject(Vars().o_Shell); }
    OBJ_tdst_GameObject* Second() const { return AI_ValueToObject(Vars().o_Second); }
};

// At t = 0.5 between keys 1 and 2 this gives (2.805, 2.805, 4), the scale expected of the shell at
// 0.25 s.
V Lerp(const V& a, const V& b, float t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

void ExpectNear(const V& a, const V& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-3f) << what;
}

// The expected keys are written out here instead of being read from the flash's variables, so a
// wrong value written by its start does not cancel itself out in the comparison.
const V kKey1{2.11f, 2.11f, 3.0f}, kKey2{3.5f, 3.5f, 5.0f};

TEST(LevelFlashEffect, SpawnsTwoCopiesAtItselfAndScalesTheShellBetweenItsKeys)
{
    Flash f;
    OBJ_tdst_GameObject* shell = f.Shell();
    OBJ_tdst_GameObject* second = f.Second();
    ASSERT_NE(shell, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(shell, f.w.Mark(f.shellTemplate)) << "a copy, not the template";
    EXPECT_NE(second, f.w.Mark(f.secondTemplate));
    // The flag marks an object made at run time, which the placed templates are not.
    EXPECT_NE(shell->ul_IdentityFlags & OBJ_C_IdentityFlag_Generated, 0u);
    V at{0, 0, 0};
    AI_EvalFunc_OBJGetPos_C(shell, &at);
    ExpectNear(at, {1, 2, 0}, "the shell where the flash stands");
    AI_EvalFunc_OBJGetPos_C(second, &at);
    ExpectNear(at, {1, 2, 0}, "the second object too");
    // The age already counts the start frame, so the next step is shortened by it to land on 0.125
    // s exactly. The limit of 0.1 keeps that step positive.
    const float started = f.Vars().f_Age;
    EXPECT_LT(started, 0.1f) << "spawned, then one frame of the world's start";
    EXPECT_EQ(f.Vars().i_ScaleKey, 0);

    f.w.Frame(0.125f - started);
    EXPECT_EQ(f.Vars().i_ScaleKey, 1);
    f.w.Frame(0.125f);
    EXPECT_NEAR(f.Vars().f_Age, 0.25f, 1e-6f);
    EXPECT_EQ(f.Vars().i_ScaleKey, 1);
    ExpectNear(ScaleOf(shell), Lerp(kKey1, kKey2, 0.5f), "halfway between keys 1 and 2 at 0.25 s");
}

/// The glow (bits 11 to 15 of layer 0's alpha word, the value / 8) of
/// sub-material 0 of what the object shows; -1 without that layer. Whether
/// the layer is on.
int32_t GlowOf(OBJ_tdst_GameObject* o)
{
    // The pointer stays null when there is no material, which gives -1 and so tells a missing
    // layer from a glow of 0. The field has five bits: 255 is stored as 31 and 94 as 11.
    MAT_tdst_Layer* l = nullptr;
    if (GFX_tdst_Object* m = AI_MAT_FindBySelector(o, 0)) MAT_GetLayer(m, &l, 0, 0);
    return l ? (l->uw_Alpha >> 11) & 31 : -1;
}
// Bit 0x800 turns a layer off. A missing layer also answers false, so a test for "off" needs the
// glow check beside it, which would give -1 in that case.
bool LayerOn(OBJ_tdst_GameObject* o)
{
    MAT_tdst_Layer* l = nullptr;
    if (GFX_tdst_Object* m = AI_MAT_FindBySelector(o, 0)) MAT_GetLayer(m, &l, 0, 0);
    return l && !(l->ul_Flags & 0x800u);
}

/// The shell's glow on its own copy of the material: full (255) until
/// 0.73 s, then down to 0 at 1 s, where the layer goes off; the template's
/// material keeps its glow.
TEST(LevelFlashEffect, TheShellsGlowFadesOnItsOwnMaterialAndItsLayerGoesOffAtTheEnd)
{
    Flash f(true, true);
    OBJ_tdst_GameObject* shell = f.Shell();
    OBJ_tdst_GameObject* shellTemplate = f.w.Mark(f.shellTemplate);
    ASSERT_NE(shell, nullptr);
    // Makes sure the template has a material at all; otherwise the next check could pass by
    // comparing the copy with null.
    ASSERT_NE(AI_MAT_FindBySelector(shellTemplate, 0), nullptr) << "the template shows the kit material";
    EXPECT_NE(AI_MAT_FindBySelector(shell, 0), AI_MAT_FindBySelector(shellTemplate, 0)) << "a copy of its own";
    const int32_t templateGlow = GlowOf(shellTemplate);
    ASSERT_GE(templateGlow, 0);
    // Steps to an absolute age in a single frame, so the ages must be asked for in rising order.
    // The assertion inside leaves only this lambda, and the test itself goes on.
    const auto at = [&](float age) {
        f.w.Frame(age - f.Vars().f_Age);
        ASSERT_NEAR(f.Vars().f_Age, age, 1e-5f);
    };
    at(0.5f);
    EXPECT_EQ(GlowOf(shell), 255 / 8) << "full before 0.73 s";
    at(0.9f);
    // At 0.9 s the fade has run 0.17 of its 0.27 s: 255 x 0.37 is 94.4, kept as 94, and 94 / 8
    // gives 11 in the five bits.
    EXPECT_EQ(GlowOf(shell), 94 / 8) << "255 x (1 - 0.17 / 0.27)";
    EXPECT_TRUE(LayerOn(shell));
    // One frame jumps from 0.9 s to well past the end at 1 s, so the glow must be clamped at 0 and
    // not run below it.
    at(1.5f);
    ASSERT_EQ(f.Vars().b_FadeDone, 1);
    EXPECT_EQ(GlowOf(shell), 0);
    EXPECT_FALSE(LayerOn(shell)) << "its layer off at the end";
    EXPECT_EQ(GlowOf(shellTemplate), templateGlow) << "the template's material untouched";
    EXPECT_TRUE(LayerOn(shellTemplate));
}

TEST(LevelFlashEffect, ALongFrameAdvancesOneScaleKeyOnly)
{
    Flash f;
    // The start frame has already added a little, so every age in this test lies slightly above
    // the sum of its steps.
    f.w.Frame(0.5f);
    EXPECT_EQ(f.Vars().i_ScaleKey, 1) << "past keys 1 and 2, but one key a frame";
    EXPECT_EQ(f.Vars().b_ScaleDone, 0);
    f.w.Frame(0.05f);
    EXPECT_EQ(f.Vars().i_ScaleKey, 2);
    f.w.Frame(0.05f);
    EXPECT_EQ(f.Vars().i_ScaleKey, 2) << "0.6 s is before key 3";
    // The index still stands at 2, yet one frame is enough to finish: the end is judged by the
    // last key's time and does not wait for the index to walk through the remaining keys.
    f.w.Frame(0.5f);
    EXPECT_EQ(f.Vars().b_ScaleDone, 1) << "past the last key time";
}

TEST(LevelFlashEffect, EverythingGoesSixteenSecondsAfterBothAnimationsEnd)
{
    Flash f;
    // The references are kept as values and not as pointers, since both objects are freed during
    // the test. A value can still be resolved afterwards and then gives null.
    const uint32_t shell = f.Vars().o_Shell, second = f.Vars().o_Second;
    ASSERT_NE(shell, 0u);
    // Forty frames of 0.125 s are 5 s, far beyond the animations. A flash that never finishes
    // therefore fails the assertion below instead of looping for ever.
    int frames = 0;
    while (!(f.Vars().b_ScaleDone && f.Vars().b_FadeDone) && frames++ < 40) f.w.Frame(0.125f);
    ASSERT_TRUE(f.Vars().b_ScaleDone && f.Vars().b_FadeDone);
    EXPECT_GT(f.Vars().f_Age, 1.0f) << "the glow ends after its last key at 1 s";
    // The two runs bracket the wait: 15.5 s is short of sixteen and the further second takes it to
    // 16.5, so neither check depends on the exact frame.
    f.w.Run(15.5f, 0.125f);
    EXPECT_NE(AI_ValueToObject(shell), nullptr) << "still there after 15.5 s";
    EXPECT_NE(AI_ValueToObject(second), nullptr);
    EXPECT_TRUE(OBJ_b_IsActive(f.w.Model(f.flash)));
    f.w.Run(1.0f, 0.125f);
    EXPECT_EQ(AI_ValueToObject(shell), nullptr) << "the shell copy freed";
    EXPECT_EQ(AI_ValueToObject(second), nullptr) << "the second copy freed";
    // Unlike its two copies the placed flash is not freed. It can still be looked up and is only
    // inactive.
    EXPECT_FALSE(OBJ_b_IsActive(f.w.Model(f.flash))) << "the flash itself switched off";
}

TEST(LevelFlashEffect, ScaleKeysMultipliesTheFiveKeysOnly)
{
    Flash f;
    // A copy of the struct, because Vars() refers to the live words that the call below changes.
    const lvl::FlashEffectVars before = f.Vars();
    Flash_Effect_fnv_ScaleKeys(f.w.Model(f.flash), 2.0f);
    for (int k = 0; k < lvl::kFlashScaleKeys; ++k)
    {
        ExpectNear(f.Vars().av_ScaleKey[k],
                   {2 * before.av_ScaleKey[k].x, 2 * before.av_ScaleKey[k].y, 2 * before.av_ScaleKey[k].z}, "doubled");
        EXPECT_EQ(f.Vars().af_ScaleTime[k], before.af_ScaleTime[k]) << "times kept";
    }
    Flash_Effect_fnv_ScaleKeys(nullptr, 2.0f);  // no object: nothing happens
}

TEST(LevelFlashEffect, WithoutTemplatesItAnimatesNothingAndStillGoes)
{
    // Must exist before the flash, whose constructor loads the world and so already runs the spawn
    // that logs the missing template.
    enemytest::LogCapture log;
    Flash f(false);
    EXPECT_EQ(f.Vars().o_Shell, 0u);
    EXPECT_EQ(log.Count("Flash_Effect: no shell template"), 1u) << log.Text();
    // 18 s covers the animation of about one second and the sixteen seconds of waiting, so the
    // flash must go through all its stages even with nothing to animate.
    f.w.Run(18.0f, 0.125f);
    EXPECT_FALSE(OBJ_b_IsActive(f.w.Model(f.flash)));
}

// ---------------------------------------------------------------- Fade_Object

TEST(LevelFadeObject, APlacedOneNeverGrowsNorGoesAndARunTimeCopyGrowsFadesAndGoes)
{
    LevelWorld w;
    ModelKeys keys;
    keys.init = lvl::kFadeInitKey;
    keys.others = {lvl::kFadeGrowKey, lvl::kFadeFadeKey};
    // The word at 0 is the life and the word at 4 the growth. A life of 1.0 is what the copy's
    // fading uses up further down.
    const size_t fade = w.AddModel(LevelLayout::FadeObject, kFadeModel, keys, {{0, Bits(1.0f)}});
    w.Load();
    OBJ_tdst_GameObject* placed = w.Model(fade);
    // Two seconds is far longer than a run-time copy lasts, so unchanged words show that the
    // placed object's track did not run.
    w.Run(2.0f, 0.125f);
    EXPECT_EQ(FloatWord(w, fade, 4), 0.0f) << "a placed one does not grow";
    EXPECT_EQ(FloatWord(w, fade, 0), 1.0f);
    EXPECT_FALSE(Shown(placed)) << "it is switched off";
    EXPECT_NE(placed->ul_ControlFlags & OBJ_C_ControlFlag_AIDisabled, 0u) << "its AI is off";

    // A copy made at run time, as a script makes one, starts over and grows.
    const V at{0, 3, 0};
    OBJ_tdst_GameObject* copy = AI_EvalFunc_OBJDuplicate_C(placed, &at, w.Hero());
    ASSERT_NE(copy, nullptr);
    // Taken while the copy lives, because the last check comes after it is freed, when the pointer
    // may no longer be followed.
    const uint32_t ref = AI_ObjectToValue(copy);
    // Reads through the copy's pointer, so it may be called only while the copy still exists.
    const auto grow = [&] {
        return reinterpret_cast<const lvl::FadeObjectVars*>(AI_InstanceOfObject(copy)->puc_Variables)->f_Grow;
    };
    w.Frame(0.125f);
    EXPECT_FLOAT_EQ(grow(), 0.5f) << "4 x the frame time";
    w.Frame(0.125f);
    // The second frame brings the growth to exactly 1.0, which does not yet end it: the third
    // still adds 0.5. Only 1.5, above 1, makes the following frame fade.
    w.Frame(0.125f);
    EXPECT_FLOAT_EQ(grow(), 1.5f) << "past 1 it turns to fading on the next frame";
    // The first fading frame adds 3 x 0.125 to the growth and takes 0.625 from the life, leaving
    // 0.375. The next one takes it to -0.25, and the copy is removed.
    w.Frame(0.125f);
    EXPECT_FLOAT_EQ(grow(), 1.875f) << "3 x the frame time while it fades";
    ASSERT_NE(AI_ValueToObject(ref), nullptr) << "life 1.0 - 0.625";
    w.Frame(0.125f);
    EXPECT_EQ(AI_ValueToObject(ref), nullptr) << "life at 0 or below: gone";
}

// ---------------------------------------------------------------- Bone_Holder

TEST(LevelBoneHolder, AHolderWithoutTheBoneLeavesItsObjectsLoose)
{
    LevelWorld w;
    const uint32_t a = w.AddMark({1, 0, 0}), b = w.AddMark({2, 0, 0});
    ModelKeys keys;
    keys.main = lvl::kBoneHolderMainKey;
    // Entry 0 names a bone the holder (no skeleton) lacks; entry 1 has no bone.
    w.AddModel(LevelLayout::BoneHolder, kHolderModel, keys,
               {{4, a}, {8, b}, {16, Bits(1)}, {48, Bits(1)}, {80, Bits(1)}, {100, 3}, {104, 0}});
    w.Load();
    // Runs many frames, so the holder is asked for its bone again and again and must neither fail
    // nor hang anything on itself.
    w.Run(0.5f);
    EXPECT_EQ(OBJ_GetFather(w.Mark(a)), nullptr);
    EXPECT_EQ(OBJ_GetFather(w.Mark(b)), nullptr);
    V p{0, 0, 0};
    AI_EvalFunc_OBJGetPos_C(w.Mark(a), &p);
    EXPECT_EQ(p.x, 1.0f) << "left where it stands";
}

/// A holder on a skeleton of three bones: held object a on bone 2, turned
/// by its axes (side +y, sight -x, up +z) in the bone's axes; object b
/// names bone 7, which the skeleton lacks.
TEST(LevelBoneHolder, ItHangsAnObjectOnItsBoneTurnedByItsAxesAndSkipsABoneItsSkeletonLacks)
{
    constexpr uint32_t kSkeletonKey = 0x3d7e0700u, kBoneKeys = 0x3d7e0710u, kHolderKey = 0x3d7e0720u;
    LevelWorld w;
    std::vector<uint32_t> bones;
    // A bone's number is its place in the group, so the files have to be added to the list in
    // order: the third one is bone 2.
    for (uint32_t n = 0; n < 3; ++n)
    {
        bones.push_back(kBoneKeys + n);
        w.c.e.world.extraFiles.push_back({bones.back(), contentkit::WriteGao(contentkit::PlacedGao(0), false)});
    }
    w.c.e.world.extraFiles.push_back({kSkeletonKey, contentkit::ActionWriter::Group(bones)});
    const uint32_t a = w.AddMark({1, 0, 0}), b = w.AddMark({2, 0, 0});
    ModelKeys keys;
    keys.main = lvl::kBoneHolderMainKey;
    // Entry 0 belongs to a and entry 1 to b. The objects start at 4 and the bone numbers at 100,
    // one word each; side, sight and up start at 16, 44 and 72 with three words an entry. So b's
    // side x is at 28, its sight y at 60 and its up z at 92.
    w.AddModelAt(kHolderKey, LevelLayout::BoneHolder, kHolderModel, keys,
                 {{4, a}, {8, b},
                  // side, sight and up of a, then b's (the identity's)
                  {16, Bits(0)}, {20, Bits(1)}, {24, Bits(0)}, {28, Bits(1)},
                  {44, Bits(-1)}, {48, Bits(0)}, {52, Bits(0)}, {60, Bits(-1)},
                  {72, Bits(0)}, {76, Bits(0)}, {80, Bits(1)}, {92, Bits(1)},
                  {100, 2}, {104, 7}},
                 {3, 4, 0});
    // Gives the skeleton to the holder, the object added last. The marks were added earlier, so
    // the order of these calls matters.
    w.c.e.world.wordObjects.back().skeletonKey = kSkeletonKey;
    w.Load();
    // The engine's animation step attaches the skeleton before the AI pass.
    w.c.e.world.Animate();
    w.Frame();
    OBJ_tdst_GameObject* holder = w.Mark(kHolderKey);
    OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIGetBoneObject_C(holder, 2);
    ASSERT_NE(bone, nullptr);
    // Confirms that the skeleton really lacks bone 7, so that b staying loose below is put down to
    // the missing bone.
    ASSERT_EQ(AI_EvalFunc_ANIGetBoneObject_C(holder, 7), nullptr);
    EXPECT_EQ(OBJ_GetFather(w.Mark(a)), bone) << "a hangs on bone 2";
    // Wraps the engine's getters, which write their result through a pointer, so that they can be
    // used inside an expression.
    const auto get = [](void (*f)(OBJ_tdst_GameObject*, V*), OBJ_tdst_GameObject* o) {
        V out{0, 0, 0};
        f(o, &out);
        return out;
    };
    ExpectNear(get(&AI_EvalFunc_OBJGetPos_C, w.Mark(a)), get(&AI_EvalFunc_OBJGetPos_C, bone), "a at its bone");
    // a's axes in the bone's: its side is the bone's y axis (against the
    // bone's sight), its sight -x (against the bone's side), its up the
    // bone's.
    const V boneSide = get(&AI_EvalFunc_OBJGetSide_C, bone), boneSight = get(&AI_EvalFunc_OBJGetSight_C, bone);
    const V aSide = get(&AI_EvalFunc_OBJGetSide_C, w.Mark(a)), aSight = get(&AI_EvalFunc_OBJGetSight_C, w.Mark(a));
    // An object's sight runs along its own -y axis, as b's identity entry shows with a sight y of
    // -1. A side along the bone's +y is therefore the bone's sight reversed.
    ExpectNear(aSide, {-boneSight.x, -boneSight.y, -boneSight.z}, "a's side against the bone's sight");
    ExpectNear(aSight, {-boneSide.x, -boneSide.y, -boneSide.z}, "a's sight against the bone's side");
    ExpectNear(get(&AI_EvalFunc_OBJGetUp_C, w.Mark(a)), {0, 0, 1}, "a's up");
    EXPECT_EQ(OBJ_GetFather(w.Mark(b)), nullptr) << "no bone 7: b left loose";
    ExpectNear(get(&AI_EvalFunc_OBJGetPos_C, w.Mark(b)), {2, 0, 0}, "b where it stands");
}

// ---------------------------------------------------------------- Particle_Pins

TEST(LevelParticlePins, TheRequestOf248MovesEverySetPinToTheHeroAndNothingElseDoes)
{
    // Slots 0 and 2 (offsets 4 and 12) are set and slot 1 is not, so a walk over the pins that
    // ends at the first empty slot would leave pin 2 behind.
    LevelWorld w;
    const uint32_t p0 = w.AddMark({5, 5, 0}), p2 = w.AddMark({-5, 5, 0});
    ModelKeys keys;
    keys.main = lvl::kParticlePinsMainKey;
    keys.start = lvl::kParticlePinsEnableKey;
    keys.others = {lvl::kParticlePinsOffKey};
    const size_t pins = w.AddModel(LevelLayout::ParticlePins, kPinsModel, keys, {{4, p0}, {12, p2}});
    w.Load();
    V hero{0, 0, 0};
    AI_EvalFunc_OBJGetPos_C(w.Hero(), &hero);
    const auto at = [&](uint32_t key) {
        V p{0, 0, 0};
        AI_EvalFunc_OBJGetPos_C(w.Mark(key), &p);
        return p;
    };
    // The right id with a wrong value, the right value with a wrong id, and neither of them: both
    // halves of the request have to match.
    for (auto [id, value3] : {std::pair{2, 247}, std::pair{8, 248}, std::pair{110, 0}})
    {
        AI_EvalFunc_MSGSendId_C(w.Model(pins), id, value3);
        w.Frame();
        EXPECT_EQ(at(p0).x, 5.0f) << id << "/" << value3 << " moves nothing";
    }
    AI_EvalFunc_MSGSendId_C(w.Model(pins), 2, 248);
    w.Frame();
    ExpectNear(at(p0), hero, "pin 0 at the hero");
    ExpectNear(at(p2), hero, "pin 2 at the hero");
}

// ---------------------------------------------------------------- Spark_Bone

TEST(LevelSparkBone, WithoutItsBoneItSaysSoOnceYetListensAndMarksItsDesignFlag)
{
    enemytest::LogCapture log;
    LevelWorld w;
    ModelKeys keys;
    keys.init = lvl::kSparkBoneInitKey;
    keys.others = {lvl::kSparkBoneMainKey};
    const size_t spark = w.AddModel(LevelLayout::SparkBone, 0x3d730015u, keys, {{8, 4}, {24, 7}});
    w.Load();
    OBJ_tdst_GameObject* o = w.Model(spark);
    // Word 0 keeps the reference to the bone that was found. It stays 0 when the number at offset
    // 24 leads to none.
    EXPECT_EQ(w.Word(spark, 0), 0u) << "no bone 7 on a holder without a skeleton";
    EXPECT_EQ(log.Count("Spark_Bone: no spark bone"), 1u) << log.Text();
    EXPECT_NE(AI_EvalFunc_OBJTestDesignFlags_C(o, 0x4000), 0) << "design flag 0x4000 set";
    // The start installs the main function in track 0 itself. The model binds only its init to an
    // event, so finding the main key here shows that the missing bone did not end the start early.
    const AI_tdst_Function* main = AI_ValueToFunction(AI_InstanceOfObject(o)->aul_TrackFunctions[0]);
    ASSERT_NE(main, nullptr) << "an object with a message box listens";
    EXPECT_EQ(main->ul_Key, lvl::kSparkBoneMainKey);
    AI_EvalFunc_MSGSendId_C(o, 8, 100);
    w.Frame();
    // An empty box shows that the request was read and dropped. Left unread, requests would pile
    // up on a holder that has no bone.
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(o), 0) << "its request taken, with no bone to pass it to";
}

/// A spark holder on a skeleton of three bones, bone 2 carrying a spark
/// modifier (a type-28 spread, its timings 0): its start sets the
/// modifier's timings and turns it on; each request 8/100 asks the
/// modifier for its palette run.
TEST(LevelSparkBone, ItsStartSetsTheSparkModifierOfItsBoneAndEachRequestStartsItsPaletteRun)
{
    const herotest::ModifierTypes types;
    constexpr uint32_t kSkeletonKey = 0x3d7e0800u, kBoneKeys = 0x3d7e0810u;
    LevelWorld w;
    std::vector<uint32_t> bones;
    for (uint32_t n = 0; n < 3; ++n)
    {
        contentkit::Gao g = contentkit::PlacedGao(n == 2 ? 0x1000 | 0x2000 : 0);
        // Only bone 2 carries the modifier, so a holder that picks another bone finds nothing to
        // set.
        if (n == 2)
            g.ext.modifierList = contentkit::ModifierList({{28, 0, SparkBlock()}}, {});
        bones.push_back(kBoneKeys + n);
        w.c.e.world.extraFiles.push_back({bones.back(), contentkit::WriteGao(g, false)});
    }
    w.c.e.world.extraFiles.push_back({kSkeletonKey, contentkit::ActionWriter::Group(bones)});
    ModelKeys keys;
    keys.init = lvl::kSparkBoneInitKey;
    keys.others = {lvl::kSparkBoneMainKey};
    const size_t spark = w.AddModel(LevelLayout::SparkBone, 0x3d730016u, keys, {{24, 2}});
    w.c.e.world.wordObjects.back().skeletonKey = kSkeletonKey;
    w.Load();
    OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIGetBoneObject_C(w.Model(spark), 2);
    ASSERT_NE(bone, nullptr);
    EXPECT_EQ(AI_ValueToObject(w.Word(spark, 0)), bone) << "its spark bone kept";
    // The modifier and its data are fetched once and read after later frames, so the palette
    // checks below see the live state.
    MDF_tdst_Modifier* m = MDF_Type28_Find(bone, 0);
    ASSERT_NE(m, nullptr) << "the bone's spark modifier";
    const auto* d = static_cast<const MDF_tdst_Spread*>(m->p_Data);
    const struct
    {
        int32_t n;
        float value;
    } params[] = {{0, 0.5f}, {1, 10.0f}, {2, 1.5f}, {3, 7.7f}, {4, 1.0f}, {6, 3.0f},
                  {7, 1.8f}, {8, 2.7f}, {10, 0.3f}, {11, 2.5f}};
    // Numbers 5 and 9 are not in the table. Parameter 9 is random and is checked by its range just
    // below.
    for (const auto& p : params) EXPECT_FLOAT_EQ(AI_EvalFunc_MDF28GetParam_C(bone, 0, p.n), p.value) << "parameter " << p.n;
    const float random = AI_EvalFunc_MDF28GetParam_C(bone, 0, 9);
    EXPECT_GE(random, 0.0f);
    EXPECT_LT(random, 2.0f);
    EXPECT_EQ(d->ul_Options & 0x2u, 0x2u) << "flag 0 on";
    // The baseline for the requests: the start alone must not ask for the palette run, or the last
    // check would prove nothing.
    EXPECT_EQ(d->ul_PaletteState, 0u);
    // One request has the right id with a wrong value, the other the right value with a wrong id;
    // neither may start the run.
    for (auto [id, value3] : {std::pair{8, 99}, std::pair{2, 100}})
    {
        AI_EvalFunc_MSGSendId_C(w.Model(spark), id, value3);
        w.Frame();
        EXPECT_EQ(d->ul_PaletteState, 0u) << id << "/" << value3 << " asks nothing";
    }
    AI_EvalFunc_MSGSendId_C(w.Model(spark), 8, 100);
    w.Frame();
    EXPECT_NE(d->ul_PaletteState, 0u) << "its palette run asked";
}

// ---------------------------------------------------------------- the sector

/// A sector whose three lists hold kit actors: its count, the entries by
/// list (A at 136, the four slots at 196, B at 232) as actor indexes.
struct SectorScene
{
    LevelWorld w;
    size_t sector = 0;
    std::vector<size_t> actors;
    SectorScene(int32_t count, const std::vector<std::pair<uint32_t, int>>& entries)
    {
        // The count goes in at 212 as a raw word, so -3 is stored as 0xfffffffd and reads back as
        // negative when the script takes it as signed.
        std::map<uint32_t, uint32_t> words{{176, 9}, {220, 4}, {212, uint32_t(count)}};
        // Actors are made up to the highest index named, each one metre further along x, and the
        // entry then holds the actor's object key. Keys must be in the words before Load.
        for (const auto& [offset, actor] : entries)
        {
            while (actors.size() <= size_t(actor)) actors.push_back(w.c.e.AddActor({float(actors.size()), 4, 0}));
            words[offset] = w.c.e.ActorKey(actors[size_t(actor)]);
        }
        sector = w.AddModel(LevelLayout::SectorActors, kSectorModel, {}, words);
        w.Load();
    }
};

TEST(LevelSector, RemoveAllActorsEmptiesTheThreeListsWithinTheCountAndTheirBounds)
{
    namespace s = lvl::sector_actors;
    // An entry's index is its offset less its list's start, divided by 4: with a count of 2,
    // offset 144 is index 2 of list A and is kept, while 200 is index 1 of the slots and is
    // emptied. The count of 40 reaches the entries at 172, 208 and 308 without the walk running
    // past the lists.
    const struct
    {
        const char* name;
        int32_t count;
        std::vector<std::pair<uint32_t, int>> entries;
        std::vector<uint32_t> kept;  ///< entries past the count, left alone
    } cases[] = {
        {"one of each list", 1, {{136, 0}, {196, 1}, {232, 2}}, {}},
        {"three deep", 3, {{136, 0}, {140, 1}, {144, 2}, {196, 3}, {204, 4}, {232, 5}, {240, 6}}, {}},
        {"past the count", 2, {{136, 0}, {144, 1}, {232, 2}, {200, 3}, {204, 4}}, {144, 204}},
        {"a count past every list", 40, {{172, 0}, {208, 1}, {232 + 4 * 19, 2}, {232, 3}}, {}},
        {"a negative count", -3, {{136, 0}}, {136}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SectorScene sc(c.count, c.entries);
        OBJ_tdst_GameObject* sector = sc.w.Model(sc.sector);
        Sector_fnv_RemoveAllActors(sector);
        EXPECT_EQ(sc.w.Word(sc.sector, s::kClearedB), 0u);
        // The recruited count is cleared first; each recruited entry (list
        // A within the group's ten) that the sector's removal then finds
        // lowers it.
        int32_t recruited = 0;
        // Counts the list A entries that lie within the count. The test for a positive count has
        // to come before the cast, since -3 as unsigned would let every index through. "three
        // deep" gives 3, "past the count" 1.
        for (const auto& entry : c.entries)
            recruited += entry.first >= s::kListA && entry.first < s::kListA + 4 * s::kListAEntries && c.count > 0 &&
                         (entry.first - s::kListA) / 4 < uint32_t(std::min(c.count, 10));
        // The counter goes below zero because it is set to 0 before the actors are removed and
        // each recruited one then takes 1 away: -3 for "three deep".
        EXPECT_EQ(int32_t(sc.w.Word(sc.sector, s::kClearedA)), -recruited);
        for (const auto& entry : c.entries)
        {
            const bool kept = std::find(c.kept.begin(), c.kept.end(), entry.first) != c.kept.end();
            EXPECT_EQ(sc.w.Word(sc.sector, entry.first) != 0, kept) << "entry at " << entry.first;
        }
    }
}

TEST(LevelSector, RemoveAllActorsOnAnObjectThatIsNoSectorSaysSoAndTouchesNothing)
{
    enemytest::LogCapture log;
    LevelWorld w;
    const uint32_t mark = w.AddMark({0, 0, 0});
    w.Load();
    // A plain mark has no sector variables, so the call must notice this and return before it
    // reads any list.
    Sector_fnv_RemoveAllActors(w.Mark(mark));
    EXPECT_EQ(log.Count("Sector_fnv_RemoveAllActors: not a sector"), 1u) << log.Text();
}
}  // namespace level_props_test
