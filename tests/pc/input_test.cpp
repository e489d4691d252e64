/*
 * Injects key, mouse and joystick events and checks what the input layer makes of them: the action
 * mask, the sticks, the bindings, key capture and the saved profile. Injected events are read by
 * INO_UpdateActions, so a test injects first and then calls Frame, which moves a fake clock on,
 * updates and returns the mask. Clock and region reach the code through the shell hooks, which
 * SetUp ties to g_Now and g_Region. Each test calls Start itself, since some must set the clock or
 * plug in a controller before INO_Init.
 */
#include "pc/InputManagerPC.h"
#include "pc/PCShellHooks.h"
#include "sdk/INOut/INOjoystick.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// In seconds. It runs on from test to test, because SetUp adds to it instead of resetting it.
float g_Now = 100.0f;
uint32_t g_Region = 0;

class InputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PC_gst_ShellHooks = PC_tdst_ShellHooks{};
        // A lambda without captures converts to a plain function pointer, which is why the clock
        // and region live at namespace scope. They are read at each call, so a test can change
        // them midway.
        PC_gst_ShellHooks.pfn_GetElapsedSeconds = [] { return g_Now; };
        PC_gst_ShellHooks.pfn_GetRegion = [] { return g_Region; };
        g_Region = 0;
        g_Now += 100.0f;  // far from any earlier latch
        INP_InjectReset();
    }
    void Start()
    {
        INO_Init(nullptr);
        INO_UpdateActions();
        INO_UpdateActions();
    }
    // The hooks are cleared last, so they are still in place while INO_Close runs.
    void TearDown() override
    {
        INO_Close();
        INP_InjectReset();
        PC_gst_ShellHooks = PC_tdst_ShellHooks{};
    }
    // Runs one frame dt seconds later and answers the mask.
    uint32_t Frame(float dt = 0.1f)
    {
        // The clock moves before the update, so the update already sees the time dt later.
        g_Now += dt;
        INO_UpdateActions();
        return INO_gul_ActionMask;
    }
};

TEST_F(InputTest, InjectedKeysGiveTheMaskFrameByFrame)
{
    Start();
    struct Step
    {
        uint8_t key;
        bool down;
        uint32_t mask;
    };
    // Each mask is the whole state after the step, not the change: R pressed while SPACE is held
    // gives bits 0 and 4, and letting SPACE go leaves bit 4. X stays down at the end for the
    // enable mask check.
    const Step steps[] = {
        {INP_KEY_SPACE, true, 1u << 0}, {INP_KEY_R, true, 1u << 0 | 1u << 4}, {INP_KEY_SPACE, false, 1u << 4},
        {INP_KEY_Q, true, 1u << 4 | 1u << 6}, {INP_KEY_R, false, 1u << 6}, {INP_KEY_Q, false, 0},
        {INP_KEY_ESCAPE, true, 1u << 9}, {INP_KEY_ESCAPE, false, 0}, {INP_KEY_X, true, 1u << 10},
    };
    for (const Step& s : steps)
    {
        INP_InjectKey(s.key, s.down);
        EXPECT_EQ(Frame(), s.mask) << "key " << int(s.key) << (s.down ? " down" : " up");
    }
    // X is still held, so only the cleared enable bit can make the mask 0. SetUp does not touch
    // the enable mask, hence the reset right after.
    INO_gul_EnableMask = ~(1u << 10);
    EXPECT_EQ(Frame(), 0u);
    INO_ResetEnableMask();
}

// A tap shorter than a frame (pressed and released between two updates, as a
// quick tap at a low frame rate or a scripted key is) still gives its action
// for one frame, then releases it; a key pressed, released and pressed again
// within a frame stays down, and a held key released goes up at once.
TEST_F(InputTest, AKeyTappedWithinAFrameActsForThatFrame)
{
    Start();
    INP_InjectKey(INP_KEY_ESCAPE, true);
    INP_InjectKey(INP_KEY_ESCAPE, false);
    EXPECT_EQ(Frame(), 1u << 9) << "the tap";
    EXPECT_TRUE(INO_IsActionJustPressed(0, 9));
    EXPECT_EQ(Frame(), 0u) << "released at the next frame";
    EXPECT_TRUE(INO_IsActionJustReleased(0, 9));

    INP_InjectKey(INP_KEY_SPACE, true);
    INP_InjectKey(INP_KEY_SPACE, false);
    INP_InjectKey(INP_KEY_SPACE, true);
    EXPECT_EQ(Frame(), 1u << 0);
    EXPECT_EQ(Frame(), 1u << 0) << "pressed again: still held";
    INP_InjectKey(INP_KEY_SPACE, false);
    EXPECT_EQ(Frame(), 0u) << "a held key's release acts at once";
}

// Bit 4u is action 2. The latch window counts from the first press, and a press inside it does not
// extend it: pressed again at +0.45, the action still drops at +0.55 and comes back at +0.65.
TEST_F(InputTest, Action2IsLatchedForHalfASecond)
{
    // Must come before Start. At time 0.1 a latch time that merely began as 0 would look less than
    // half a second old and report a press that never happened.
    g_Now = 0.0f;  // the game's first frames
    Start();
    EXPECT_FALSE(Frame(0.1f) & 4u) << "nothing pressed since the start: no latch";
    // Mouse button 0 is bound to action 2. Times are offsets from the tap.
    INP_InjectMouseButton(0, true);
    EXPECT_TRUE(Frame(0.1f) & 4u);
    INP_InjectMouseButton(0, false);
    EXPECT_TRUE(Frame(0.1f) & 4u);   // released at +0.1: still latched
    EXPECT_TRUE(Frame(0.25f) & 4u);  // +0.35
    INP_InjectMouseButton(0, true);
    EXPECT_TRUE(Frame(0.1f) & 4u);    // +0.45, pressed again inside the window
    EXPECT_FALSE(Frame(0.1f) & 4u);   // first frame after the window: clear though held
    EXPECT_TRUE(Frame(0.1f) & 4u);    // held: latched again
    EXPECT_TRUE(Frame(0.6f) & 4u);    // held throughout: no gap
    EXPECT_TRUE(Frame(0.6f) & 4u);
    INP_InjectMouseButton(0, false);
    EXPECT_TRUE(Frame(0.1f) & 4u);
    // This frame falls half a second after the release frame, right at the window's length, so its
    // mask is not checked. The next one, 0.6 seconds after the release, must be clear.
    Frame(0.5f);
    EXPECT_FALSE(Frame(0.1f) & 4u);
}

// SPACE is held throughout, so the forced frame shows that bit 0 is replaced, not joined, by bit
// 9. After the ten silent frames the held key is reported again without a new key event.
TEST_F(InputTest, ForcedPressReportsBit9AloneThenIgnoresTenFrames)
{
    Start();
    INP_InjectKey(INP_KEY_SPACE, true);
    Frame();
    INO_ForceActionPress();
    EXPECT_EQ(Frame(), 1u << 9);
    EXPECT_TRUE(INO_IsActionJustPressed(0, 9));
    EXPECT_FALSE(INO_IsActionJustPressed(1, 9));
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ(Frame(), 0u) << "frame " << i;
        EXPECT_FALSE(INO_IsActionDown(0, 0));
    }
    EXPECT_EQ(Frame(), 1u);  // SPACE still held
}

TEST_F(InputTest, OneControlPerSlotAndRegionLimit)
{
    Start();
    InputManagerPC& m = PC_gst_InputManager;
    uint8_t device, code;
    // SetBinding takes the slot before the action, while GetBinding takes the action before the
    // slot. SPACE was the default of action 0 in slot 0; binding it to action 5 takes it away
    // there, so one control never serves both.
    ASSERT_TRUE(m.SetBinding(0, 5, PC_INPUT_KEYBOARD, INP_KEY_SPACE));
    EXPECT_FALSE(m.GetBinding(0, 0, &device, &code));
    uint32_t action, slot;
    ASSERT_TRUE(m.FindBinding(PC_INPUT_KEYBOARD, INP_KEY_SPACE, &action, &slot));
    EXPECT_EQ(action, 5u);
    EXPECT_EQ(slot, 0u);
    EXPECT_TRUE(m.SetBinding(2, 12, PC_INPUT_MOUSE, 9));
    EXPECT_FALSE(m.SetBinding(2, 12, PC_INPUT_MOUSE, 10));  // beyond the mouse's controls
    EXPECT_FALSE(m.SetBinding(0, 12, PC_INPUT_JOYSTICK0, 0));  // no controller
    // The region is asked for when a binding is set, so no new Start is needed. In region 1 slot 2
    // is refused while slot 1 still works.
    g_Region = 1;
    EXPECT_FALSE(m.SetBinding(2, 13, PC_INPUT_KEYBOARD, INP_KEY_W));
    EXPECT_TRUE(m.SetBinding(1, 13, PC_INPUT_KEYBOARD, INP_KEY_W));
}

TEST_F(InputTest, SticksFromKeysMouseAndWalk)
{
    Start();
    INO_tdst_Vector v;
    struct Case
    {
        std::vector<uint8_t> keys;
        float x, y;
    };
    // Opposite keys cancel out, a Shift key cuts the full deflection to 0.4, and arrow and letter
    // keys can be mixed on one stick.
    const Case cases[] = {
        {{INP_KEY_A, INP_KEY_D}, 0.0f, 0.0f}, {{INP_KEY_W}, 0.0f, 1.0f}, {{INP_KEY_LSHIFT, INP_KEY_W}, 0.0f, 0.4f},
        {{INP_KEY_LEFT, INP_KEY_S}, -1.0f, -1.0f},
    };
    for (const Case& c : cases)
    {
        for (uint8_t k : c.keys) INP_InjectKey(k, true);
        Frame();
        INO_GetStick(0, &v, 0);
        EXPECT_FLOAT_EQ(v.x, c.x) << c.keys.size() << " keys, first " << int(c.keys[0]);
        EXPECT_FLOAT_EQ(v.y, c.y) << c.keys.size() << " keys, first " << int(c.keys[0]);
        // Keys are let go before the next case, or they would add to its stick.
        for (uint8_t k : c.keys) INP_InjectKey(k, false);
        Frame();
    }
    INP_InjectMouseMotion(50, -20);
    Frame();
    INO_GetStick(0, &v, 1);
    // Both axes come out with the opposite sign to the motion. With the default sensitivity of
    // 0.44 the values are -(3.96 + 1) = -4.96 and 0.44 + 1 = 1.44.
    EXPECT_NEAR(v.x, -(0.44f * 9 + 1), 1e-5);
    EXPECT_NEAR(v.y, 1.44f, 1e-5);
    INO_gul_EnableMask = ~(1u << 25);
    // The stick is read again without a frame in between: the enable mask acts on the reading
    // itself.
    INO_GetStick(0, &v, 1);
    EXPECT_EQ(v.x, 0.0f);
    INO_ResetEnableMask();
}

TEST_F(InputTest, JoystickAxesHatsAndPadDefaults)
{
    uint32_t pad = INP_InjectJoystick(0x1234, 0x5678);
    std::vector<uint8_t> record(31, 255);
    // The first four bytes repeat the two ids of the injected controller, each low byte first, so
    // that this record matches it. The scale follows as a float, then the control codes.
    record[0] = 0x34, record[1] = 0x12, record[2] = 0x78, record[3] = 0x56;
    float scale = 1.0f;
    std::memcpy(&record[4], &scale, 4);
    record[8] = 0;    // action 0: button 0
    record[23] = 35;  // action 39: Y positive
    // The layouts are set and the controller is plugged in before Start; the end of the test finds
    // the record's codes as bindings in slot 2.
    PC_gst_InputManager.SetPadLayouts(PC_ReadPadLayouts(record.data(), record.size()));
    Start();
    PCDeviceJoystick* j = PC_gst_InputManager.GetJoystick(0);
    ASSERT_NE(j, nullptr);
    struct Case
    {
        int32_t x;
        uint32_t hat;
        std::vector<std::pair<uint32_t, float>> states;
    };
    // Codes 32 and 33 are the two halves of the X axis, each read as a positive amount: -16384 /
    // 32768 gives 0.5 on code 32 and 0 on code 33. Hat angles are in hundredths of a degree, and a
    // diagonal presses two directions: 4500 gives 48 and 51, 31000 gives 48 and 50.
    const Case cases[] = {
        {-16384, INP_HAT_CENTRED, {{32, 0.5f}, {33, 0.0f}, {48, 0.0f}}},
        {32767, 4500, {{33, 32767.0f / 32768.0f}, {48, 1.0f}, {51, 1.0f}, {49, 0.0f}, {50, 0.0f}}},
        {0, 27000, {{50, 1.0f}, {48, 0.0f}, {32, 0.0f}}},
        {0, 31000, {{48, 1.0f}, {50, 1.0f}}},
    };
    for (const Case& c : cases)
    {
        INP_tdst_JoystickState s = INP_CentredJoystickState();
        s.al_Axes[0] = c.x;
        s.aul_Hats[0] = c.hat;
        INP_InjectJoystickState(pad, s);
        Frame();
        for (auto [code, state] : c.states)
            EXPECT_FLOAT_EQ(j->GetState(code), state) << "x " << c.x << " hat " << c.hat << " code " << code;
    }
    uint8_t device, code;
    ASSERT_TRUE(PC_gst_InputManager.GetBinding(0, 2, &device, &code));
    EXPECT_EQ(device, PC_INPUT_JOYSTICK0);
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(PC_gst_InputManager.GetBinding(39, 2, &device, &code));
    EXPECT_EQ(code, 35);
}

TEST_F(InputTest, CaptureReportsReleasesAndSpecialKeys)
{
    Start();
    InputManagerPC& m = PC_gst_InputManager;
    struct Case
    {
        uint8_t key;
        uint32_t result;
    };
    // Escape and Back end the capture without giving a normal binding, and SYSRQ is passed over,
    // so the capture goes on waiting.
    const Case cases[] = {{INP_KEY_ESCAPE, PC_CAPTURE_CANCELLED}, {INP_KEY_BACK, PC_CAPTURE_CLEARED},
                          {INP_KEY_E, PC_CAPTURE_DONE}, {INP_KEY_SYSRQ, PC_CAPTURE_WAITING}};
    for (const Case& c : cases)
    {
        m.StartCapture();
        uint8_t device = 9, code = 0;
        INP_InjectKey(c.key, true);
        Frame();
        EXPECT_EQ(m.GetCapture(&device, &code), PC_CAPTURE_WAITING) << int(c.key);  // held, not released
        INP_InjectKey(c.key, false);
        Frame();
        uint32_t result = m.GetCapture(&device, &code);
        EXPECT_EQ(result, c.result) << int(c.key);
        if (result != PC_CAPTURE_WAITING)
        {
            // The key's code is reported for a cancelled or cleared capture too, not just for a
            // finished one.
            EXPECT_EQ(code, c.key);
        }
    }
}

TEST_F(InputTest, ProfileChunkRoundTripAndRefusals)
{
    Start();
    InputManagerPC& m = PC_gst_InputManager;
    m.SetBinding(2, 44, PC_INPUT_MOUSE, 8);
    m.SetSensitivity(0.7f);
    PCChunkWriter w;
    m.SaveData(&w);
    std::vector<uint8_t> bytes(w.GetData(), w.GetData() + w.GetLength());
    // The defaults go in before loading, so the values checked below can only come from the saved
    // bytes.
    m.SetDefaultBindings();
    PCChunkReader r;
    r.SetData(bytes.data(), bytes.size());
    m.LoadData(&r);
    uint8_t device, code;
    ASSERT_TRUE(m.GetBinding(44, 2, &device, &code));
    EXPECT_EQ(code, 8);
    EXPECT_FLOAT_EQ(m.GetSensitivity(), 0.7f);

    // Out-of-range action or slot bytes, and a short chunk, give the defaults.
    struct Case
    {
        const char* what;
        size_t offset;
        uint8_t value;
        size_t cut;
    };
    // Offset 0 is the version byte, 6 an action and 7 a slot. A cut other than 0 shortens the
    // chunk to that many bytes and leaves offset and value unused.
    const Case cases[] = {{"action 46", 6, 46, 0}, {"action 255", 6, 255, 0}, {"slot 3", 7, 3, 0},
                          {"short", 0, 0, 5}, {"version", 0, 2, 0}};
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bad = bytes;
        if (c.cut) bad.resize(c.cut);
        else bad[c.offset] = c.value;
        r.SetData(bad.data(), bad.size());
        m.LoadData(&r);
        // A refused chunk is not kept in part: the binding of action 44 is gone, SPACE is back on
        // action 0 and the sensitivity is 0.44 again.
        EXPECT_FALSE(m.GetBinding(44, 2, &device, &code)) << c.what;
        ASSERT_TRUE(m.GetBinding(0, 0, &device, &code)) << c.what;
        EXPECT_EQ(code, INP_KEY_SPACE) << c.what;
        EXPECT_FLOAT_EQ(m.GetSensitivity(), 0.44f) << c.what;
    }
}
}  // namespace
