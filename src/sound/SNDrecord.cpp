// Headless recording of the mix (see SNDrecord.h).

#include "sound/SNDrecord.h"

#include "platform/audio/AUDdevice.h"
#include "sdk/ERRors/ERRlog.h"
#include "sound/SNDfile.h"
#include "sound/SNDtimer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace
{
// Records the mix to a WAV file by rendering a loopback device on demand. SND_OpenRecordingDevice
// comes first, then SND_SetRecordingStep, because opening clears the step; after that each
// SND_RecordFrame call appends the samples due. One static Recording holds the state, and its
// frame count also drives the sound timers, so their time advances with the recording and not with
// the wall clock.
constexpr const char* kFileName = "Sound0000.WAV";

struct Recording
{
    AUD_Device* p_Device = nullptr;
    std::FILE* p_File = nullptr;
    uint32_t ul_Rate = 0, ul_Channels = 0;
    uint64_t ull_Frames = 0;    // written
    double d_Seconds = 0.0;     // asked for
    void (*pfn_Step)(void*) = nullptr;
    void* p_StepContext = nullptr;
};

Recording& R()
{
    static Recording s_Recording;
    return s_Recording;
}

// The sound timers' time: the frames recorded so far.
uint64_t RecordedMicroseconds()
{
    const Recording& r = R();
    // Multiplied before dividing to keep the fraction: 441 frames at 44100 Hz give 10000. It is 0
    // while nothing is recorded.
    return r.ul_Rate ? r.ull_Frames * 1000000u / r.ul_Rate : 0;
}

// Least significant byte first, as WAV requires, whatever the host's byte order.
void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

void Put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v), p[1] = uint8_t(v >> 8);
}

/// The 44-byte header of a PCM file holding the frames written so far.
void WriteHeader(const Recording& r)
{
    uint8_t h[44];
    const uint32_t block = 2 * r.ul_Channels;
    // Capped so that the RIFF size, 36 bytes more, still fits in 32 bits.
    const uint32_t data = uint32_t(std::min<uint64_t>(r.ull_Frames * block, 0xFFFFFFFFull - 36));
    std::memcpy(h, "RIFF", 4);
    Put32(h + 4, 36 + data);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 16);
    Put16(h + 20, 1);
    Put16(h + 22, uint16_t(r.ul_Channels));
    Put32(h + 24, r.ul_Rate);
    Put32(h + 28, r.ul_Rate * block);
    Put16(h + 32, uint16_t(block));
    Put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    Put32(h + 40, data);
    std::fseek(r.p_File, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, r.p_File);
    // Back to the end, where the next samples are appended.
    std::fseek(r.p_File, 0, SEEK_END);
    std::fflush(r.p_File);
}
}  // namespace

bool SND_IsRecordingRequested()
{
    const char* v = std::getenv("KOO_SOUND_WAV");
    return v && std::strcmp(v, "1") == 0;
}

AUD_Device* SND_OpenRecordingDevice(uint32_t rate, uint32_t channels)
{
    Recording& r = R();
    // One recording at a time; a second request gets null.
    if (r.p_Device) return nullptr;
    AUD_Device* device = AUD_OpenLoopback(rate, channels);
    if (!device)
    {
        ERR_LogPrintf("[Sound] No recording: the loopback output is missing.\n");
        return nullptr;
    }
    std::FILE* file = std::fopen(kFileName, "wb+");
    if (!file)
    {
        AUD_CloseDevice(device);
        ERR_LogPrintf("[Sound] No recording: %s cannot be written.\n", kFileName);
        return nullptr;
    }
    r = {device, file, rate, channels, 0, 0.0, nullptr, nullptr};
    WriteHeader(r);
    SND_SetTimeSource(&RecordedMicroseconds);
    SND_SetStreamsFollowPulls(true);
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(kFileName, error);
    ERR_LogPrintf("[Sound] Recording the mix to %s\n", path.c_str());
    std::printf("Sound recorded to %s\n", path.c_str());
    std::fflush(stdout);
    return device;
}

void SND_SetRecordingStep(void (*step)(void* context), void* context)
{
    R().pfn_Step = step;
    R().p_StepContext = context;
}

void SND_RecordFrame(double seconds)
{
    Recording& r = R();
    if (!r.p_Device || !(seconds > 0.0)) return;
    r.d_Seconds += seconds;
    // Rounding the running total keeps errors from adding up: 16 calls of 1/64 s at 44100 Hz make
    // 11025 frames, where rounding each call to 689 would make 11024.
    const uint64_t due = uint64_t(std::llround(r.d_Seconds * r.ul_Rate));
    if (due <= r.ull_Frames) return;
    // Slices start every 10 ms of recorded time, wherever the frames end.
    const uint64_t slice = r.ul_Rate / 100 ? r.ul_Rate / 100 : 1;
    std::vector<int16_t> samples(size_t(due - r.ull_Frames) * r.ul_Channels);
    int16_t* at = samples.data();
    while (r.ull_Frames < due)
    {
        // The step runs at slice boundaries alone, so a call that resumes in the middle of a slice
        // does not run it again.
        if (r.ull_Frames % slice == 0 && r.pfn_Step) r.pfn_Step(r.p_StepContext);
        // Up to the next boundary or the frames due: with slices of 441 and 735 due, the loop
        // renders to 441, then 735; the next call goes on to 882.
        const uint64_t end = std::min(due, (r.ull_Frames / slice + 1) * slice);
        // After a failure the frames rendered so far are still written, and the next call tries
        // the rest again.
        if (!AUD_RenderLoopback(r.p_Device, at, size_t(end - r.ull_Frames))) break;
        at += (end - r.ull_Frames) * r.ul_Channels;
        r.ull_Frames = end;
    }
    std::fwrite(samples.data(), sizeof(int16_t), size_t(at - samples.data()), r.p_File);
    // Rewritten on each call that adds frames, so the header's sizes keep up with the data.
    WriteHeader(r);
}

bool SND_IsRecordingDevice(const AUD_Device* device)
{
    return device && device == R().p_Device;
}

// Ignores a device that is not the recording one. The device itself is left open, and the frame
// count returns to 0.
void SND_StopRecording(const AUD_Device* device)
{
    Recording& r = R();
    if (!device || device != r.p_Device) return;
    WriteHeader(r);
    std::fclose(r.p_File);
    r = Recording();
    SND_SetTimeSource(nullptr);
    SND_SetStreamsFollowPulls(false);
}

uint64_t SND_GetRecordedFrames()
{
    return R().ull_Frames;
}
