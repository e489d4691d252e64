// Feeds arbitrary sample records and data to the sound engine: the first 128
// bytes are a sample's file record, the rest the block holding its data. A
// record the engine accepts is played on a loopback output device, flat and
// positional, for a few engine frames and ticks, then stopped and released.

#include "platform/audio/AUDdevice.h"
#include "sound/SNDconvert.h"
#include "sound/SNDframe.h"
#include "sound/SNDmanager.h"
#include "sound/SNDrdprivate.h"
#include "sound/SNDrenderer.h"
#include "sound/SNDresource.h"
#include "sound/SNDtool.h"

#include <cstddef>
#include <cstdint>
#include <vector>
#include "FuzzSupport.h"

namespace
{
// Setup fills both once per process; Par links each voice to s_Mic, so it may run only after Setup
// has succeeded.
AUD_Device* s_Device = nullptr;
void* s_Mic = nullptr;

// The static initialiser runs on the first call only and keeps its result, so a failed step makes
// every later input return at once instead of trying again. The order matters: the ring needs the
// open device, the renderer needs the ring, and the listener is attached last, once the manager
// exists.
bool Setup()
{
    static const bool s_Ready = [] {
        const SndFormat format = {1, 16, 2, 44100};
        s_Device = AUD_OpenLoopback(44100, 2);
        if (!s_Device) return false;
        RDSound3D* renderer = nullptr;
        if (RDSound3D_Create(&format, SND_CreateDeviceRing(s_Device, &format), &renderer) != 0) return false;
        RDSound3D_AttachDevice(renderer, s_Device);
        SND_InitMicrophoneList();
        const SND_tdst_InitParameters parameters = {nullptr, nullptr, ""};
        if (SndManager_Create(&g_pSndManager, &format, &parameters) != 0) return false;
        const SND_tdst_MicroPlacement mic = {{0, 0, 0}, {0, 0, 0}, {SND_C_RealOne, 0, 0}, {0, SND_C_RealOne, 0}};
        s_Mic = AttachListenerTool(&mic);
        return true;
    }();
    return s_Ready;
}

// Reads bytes 0 to 15 from the given pointer, so the caller must leave at least 16 there.
SndPar Par(const uint8_t* bytes, bool positional)
{
    SndPar par = {};
    par.r_Pitch = SndReal(FUZZ_LE32(bytes));
    // Zero or negative, in quarter steps of SND_C_RealOne: a byte of 10 gives -2.5 times it.
    par.r_Volume = -SndReal(bytes[4]) * SND_C_RealOne / 4;
    // The remainder gives 0 to 128, both ends included.
    par.ul_Pan = bytes[5] % 129;
    par.ul_Flags = positional ? (bytes[6] & 6) : SND_C_SndParNotPositional;
    par.st_Position = {SndReal(FUZZ_LE32(bytes + 8)), SndReal(FUZZ_LE32(bytes + 12)), 0};
    par.ul_NbMicroLinks = 1;
    par.ast_Links[0] = {s_Mic, 1};
    par.st_RollOff = {SND_C_RealOne, SND_C_MinusOne, 10 * SND_C_RealOne, 20 * SND_C_RealOne};
    return par;
}

void Play(SND_tdst_BinRes* res, const uint8_t* record)
{
    // The two parameter sets come from record bytes 100 to 115 and 84 to 99, which do not overlap
    // and stay inside the 128-byte record.
    SndPar flat = Par(record + 100, false), placed = Par(record + 84, true);
    const int32_t voices[2] = {PlaySampleTool(res, &flat, nullptr), PlaySampleTool(res, &placed, nullptr)};
    std::vector<int16_t> out(2 * 441);
    // Each pass renders 441 stereo frames, 10 ms at 44100 Hz. Changes follow the render, so the
    // flat voice paused in pass 1 is paused for the render of pass 2 and resumed before that of
    // pass 3.
    for (int frame = 0; frame < 4; ++frame)
    {
        EndOfPassTool();
        AUD_RenderLoopback(s_Device, out.data(), 441);
        RDSound3D_SwitchFinishedAttacks(g_pRDSound3D);
        placed.st_Position.x += SND_C_RealOne;
        SetVoiceParametersTool(voices[1], &placed, nullptr);
        if (frame == 1) PauseVoiceTool(voices[0]);
        if (frame == 2) ResumeVoiceTool(voices[0]);
        GetVoicePositionTool(voices[frame & 1]);
        IsVoicePlayingTool(voices[frame & 1]);
    }
    StopVoiceTool(voices[0]);
    StopVoiceTool(voices[1]);
}

void OneInput(const uint8_t* data, size_t size)
{
    // The size is tested first, as the record is read without further checks; exactly 128 bytes
    // leave an empty block.
    if (size < 128 || !Setup()) return;
    const uint8_t* block = data + 128;
    const uint32_t blockBytes = uint32_t(size - 128);
    SND_tdst_BinRes res = {};
    if (!CreateResourceAndWait(data, &res, block, blockBytes, nullptr)) return;
    GetResourceDuration(&res);
    Play(&res, data);
    // Comes after Play, which has stopped both voices using this resource.
    ReleaseResourceDataTool(&res);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FUZZ_RunChecked(data, size, &OneInput);
}

// Offset 76 lies before the bytes Play turns into parameters, so these fall in the part after it,
// together with the sample data.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    return FUZZ_MutateAfter(data, size, maxSize, seed, 76);
}
