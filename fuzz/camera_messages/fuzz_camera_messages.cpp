// Random messages into the camera's box on a kit-built world: the camera
// (running its own start-up, message handler, control and effects tracks),
// the hero, the camera manager and two camera zones, written with the
// content kit and read through the object reader as the camera tests' host
// builds them. Each input is a list of messages: an id among 0 to 130 (now
// and then the event id 2 with an event number), a sender and a second
// object among the world's objects, no object or any word, two integers and
// eight floats (NaN, infinities and large values among them); every few
// messages a frame runs the AI pass. After every frame the camera's matrix
// must be finite. The fatal report is an accepted end of an input; the
// world goes after each input.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>

#include "FuzzScene.h"
#include "FuzzSupport.h"
#include "ai/AIhandles.h"
#include "ai/functions/AIFmessage.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/camera/CAMvars.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/CameraHost.h"

namespace
{
constexpr size_t kMaxMessages = 48;

void CheckCamera(const camtest::CameraHost& host)
{
    const MATH_tdst_Matrix& m = host.cameraObject->pst_Matrices[0];
    const float values[] = {m.I.x, m.I.y, m.I.z, m.J.x, m.J.y, m.J.z, m.K.x, m.K.y, m.K.z, m.T.x, m.T.y, m.T.z};
    for (float v : values)
    {
        if (std::isfinite(v)) continue;
        std::fprintf(stderr, "==FUZZ== the camera's matrix is not finite\n");
        std::abort();
    }
}

OBJ_tdst_GameObject* AnyObject(FuzzReader& in, const camtest::CameraHost& host)
{
    OBJ_tdst_GameObject* objects[] = {host.cameraObject, host.world.hero, host.managerObject, host.zones[0],
                                      host.zones[1], nullptr};
    return objects[in.Byte() % std::size(objects)];
}

/// Mostly small values in quarter steps; now and then a large one, one
/// beyond the integers' range, an infinity or a NaN.
float AnyFloat(FuzzReader& in)
{
    const uint8_t pick = in.Byte();
    if (pick == 255) return std::numeric_limits<float>::quiet_NaN();
    if (pick == 254) return -std::numeric_limits<float>::infinity();
    // Beyond the integers' range: converted to integers by some messages.
    if (pick == 253) return 3.0e9f;
    if (pick == 252) return -2147483904.0f;
    if (pick >= 240) return float(pick - 240) * 1000.0f;
    return float(int8_t(in.Byte())) * 0.25f;
}

int32_t AnyInt(FuzzReader& in)
{
    const uint8_t pick = in.Byte();
    return pick < 240 ? int32_t(pick % 8) : in.Word();
}

void Send(FuzzReader& in, camtest::CameraHost& host)
{
    const uint8_t pick = in.Byte();
    const int32_t id = pick % 131;
    OBJ_tdst_GameObject* sender = AnyObject(in, host);
    OBJ_tdst_GameObject* second = AnyObject(in, host);
    int32_t i1 = AnyInt(in), i2 = AnyInt(in);
    // Events (id 2) carry their number in the first integer.
    if (id == 2 && in.Byte() % 2) i1 = 200 + in.Byte() % 30;
    MATH_tdst_Vector v1{AnyFloat(in), AnyFloat(in), AnyFloat(in)}, v2{AnyFloat(in), AnyFloat(in), AnyFloat(in)};
    const float f1 = AnyFloat(in), f2 = AnyFloat(in);
    AI_EvalFunc_MSGSendFull_C(host.cameraObject, id, sender, second, &v1, &v2, f1, f2, i1, i2);
}

void Messages(FuzzReader& in, camtest::CameraHost& host)
{
    FUZZ_StepsWithFrames(
        in, kMaxMessages, [&] { Send(in, host); },
        [&] {
            host.Frame();
            CheckCamera(host);
        });
}

int OneInput(const uint8_t* data, size_t size)
{
    return FUZZ_RunScene([&] {
        camtest::CameraHost host;
        host.cameraScripts = true;
        host.startScripts = true;
        host.camera.I(offsetof(cam::CameraVars, mi_RequestedMode), 1);
        host.AddZone(0x3d00f001u, camtest::Words().I(offsetof(cam::ZoneVars, mi_ZoneType), 4));
        host.AddZone(0x3d00f002u, camtest::Words().I(offsetof(cam::ZoneVars, mi_ZoneType), 2), {0, 10, 0});
        host.Load();
        FuzzReader in(data, size);
        Messages(in, host);
    });
}
}  // namespace

FUZZ_MATH_TARGET(OneInput)
