// Sound output over OpenAL Soft. Each device has its own context; calls make
// that context current before touching its sources, so several devices (the
// game's and a test's loopback) can coexist.

#include "platform/audio/AUDdevice.h"

#include "platform/audio/AUDinternal.h"
#include "platform/audio/AUDreverb.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct AUD_Stream
{
    AUD_Device* device = nullptr;
    ALuint source = 0;
    uint32_t rate = 0;
    uint32_t channels = 0;
    bool paused = false;
    std::vector<ALuint> free;
    std::vector<std::pair<ALuint, size_t>> queued;  // buffer, frames
};

namespace
{
std::string s_LastError;
AUD_OpenFailure s_LastFailure = AUD_OpenFailure::None;

// The audio libraries write their own diagnostics to the terminal (OpenAL
// Soft through its log level, ALSA through its error handler, e.g. on a
// machine without a sound card). Both are quietened once, before the first
// call into OpenAL; an explicit ALSOFT_LOGLEVEL in the environment is kept.
void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

void QuietAudioLibraries()
{
    static std::once_flag s_Once;
    std::call_once(s_Once, [] {
        setenv("ALSOFT_LOGLEVEL", "0", 0);
        typedef int (*SetHandler)(void (*)(const char*, int, const char*, int, const char*, ...));
        if (void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL))
            if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&QuietAlsaError);
    });
}

// The first output the library lists by name, "" when none: each backend
// also lists a generic entry ("ALSA Default") whether or not anything stands
// behind it, and those do not count.
std::string FirstListedOutput()
{
    const bool all = alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT") == ALC_TRUE;
    const ALCchar* list = alcGetString(nullptr, all ? ALC_ALL_DEVICES_SPECIFIER : ALC_DEVICE_SPECIFIER);
    for (const ALCchar* name = list; name && *name; name += std::strlen(name) + 1)
    {
        const size_t length = std::strlen(name);
        if (length < 8 || std::strcmp(name + length - 8, " Default") != 0) return name;
    }
    return std::string();
}

// Opening the default output and creating its context can block for good
// inside the system's audio libraries (an ALSA device file or a sound server
// that never answers). Both run on a thread of their own and the caller waits
// at most kOpenWait. An open that has not answered stays pending: later opens
// fail at once with the same cause, and should it answer after all, its
// device is closed there.
constexpr int kOpenWaitSeconds = 5;
constexpr const char* kNoAnswer = "the sound output device did not answer within 5 seconds";

struct PendingOpen
{
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
};
std::shared_ptr<PendingOpen> s_Unanswered;  // guarded by AUD_Lock

void OpenOnThread(const std::shared_ptr<PendingOpen>& open)
{
    ALCdevice* device = alcOpenDevice(nullptr);
    ALCcontext* context = device ? alcCreateContext(device, nullptr) : nullptr;
    {
        std::lock_guard<std::mutex> hold(open->lock);
        open->finished = true;
        if (!open->abandoned)
        {
            open->device = device;
            open->context = context;
            open->done.notify_all();
            return;
        }
    }
    std::lock_guard<std::recursive_mutex> guard(AUD_Lock());
    if (context) alcDestroyContext(context);
    if (device) alcCloseDevice(device);
}

// The device and its context as the opening thread made them; false when
// they did not come within the wait (the open is left pending).
bool OpenWithinWait(ALCdevice** device, ALCcontext** context)
{
    if (s_Unanswered)
    {
        std::lock_guard<std::mutex> hold(s_Unanswered->lock);
        if (!s_Unanswered->finished) return false;
    }
    s_Unanswered.reset();
    auto open = std::make_shared<PendingOpen>();
    std::thread([open] { OpenOnThread(open); }).detach();
    std::unique_lock<std::mutex> hold(open->lock);
    if (!open->done.wait_for(hold, std::chrono::seconds(kOpenWaitSeconds), [&] { return open->finished; }))
    {
        open->abandoned = true;
        s_Unanswered = open;
        return false;
    }
    *device = open->device;
    *context = open->context;
    return true;
}

// Returns the buffers the source has finished to the free list.
void Reclaim(AUD_Stream* stream)
{
    ALint processed = 0;
    alGetSourcei(stream->source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0 && !stream->queued.empty())
    {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(stream->source, 1, &buffer);
        stream->free.push_back(buffer);
        stream->queued.erase(stream->queued.begin());
    }
}
}  // namespace

std::recursive_mutex& AUD_Lock()
{
    static std::recursive_mutex s_Lock;
    return s_Lock;
}

void AUD_MakeCurrent(AUD_Device* device)
{
    alcMakeContextCurrent(device->context);
}

AUD_Device* AUD_OpenDevice()
{
    std::lock_guard<std::recursive_mutex> guard(AUD_Lock());
    QuietAudioLibraries();
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    if (!OpenWithinWait(&device, &context))
    {
        s_LastFailure = AUD_OpenFailure::NoAnswer;
        s_LastError = kNoAnswer;
        return nullptr;
    }
    if (!device)
    {
        const std::string listed = FirstListedOutput();
        s_LastFailure = listed.empty() ? AUD_OpenFailure::NoDevice : AUD_OpenFailure::Refused;
        s_LastError = listed.empty() ? std::string("no sound output device on this machine")
                                     : "the output device \"" + listed +
                                           "\" cannot be opened (in use by another program or gone)";
        return nullptr;
    }
    if (!context)
    {
        s_LastFailure = AUD_OpenFailure::Refused;
        s_LastError = "the output device refused a mixing context";
        alcCloseDevice(device);
        return nullptr;
    }
    AUD_Device* out = new AUD_Device;
    out->device = device;
    out->context = context;
    return out;
}

AUD_Device* AUD_OpenLoopback(uint32_t rate, uint32_t channels)
{
    std::lock_guard<std::recursive_mutex> guard(AUD_Lock());
    QuietAudioLibraries();
    if (channels < 1 || channels > 2) return nullptr;
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return nullptr;
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!open || !render) return nullptr;
    ALCdevice* device = open(nullptr);
    if (!device) return nullptr;
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, channels == 2 ? ALC_STEREO_SOFT : ALC_MONO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                                 ALC_FREQUENCY, ALCint(rate),
                                 ALC_HRTF_SOFT, ALC_FALSE,
                                 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context)
    {
        alcCloseDevice(device);
        return nullptr;
    }
    AUD_Device* out = new AUD_Device;
    out->device = device;
    out->context = context;
    out->loopback = true;
    out->loopbackChannels = channels == 2 ? ALC_STEREO_SOFT : ALC_MONO_SOFT;
    out->loopbackRate = ALCint(rate);
    out->render = render;
    return out;
}

bool AUD_RenderLoopback(AUD_Device* device, int16_t* out, size_t frames)
{
    std::lock_guard<std::recursive_mutex> guard(AUD_Lock());
    if (!device || !device->loopback) return false;
    AUD_MakeCurrent(device);
    device->render(device->device, out, ALCsizei(frames));
    return true;
}

void AUD_CloseDevice(AUD_Device* device)
{
    std::lock_guard<std::recursive_mutex> guard(AUD_Lock());
    if (!device) return;
    AUD_ReleaseReverb(device);
    if (alcGetCurrentContext() == device->context) alcMakeContextCurrent(nullptr);
    alcDestroyContext(device->context);
    alcCloseDevice(device->device);
    delete device;
}

AUD_Stream* AUD_CreateStream(AUD_Device* device, uint32_t rate, uint32_t channels)
{
    std::lock_guard<std::recursive_mutex> guard(AUD_Lock());
    if (!device || rate == 0 || channels < 1 || channels > 2) return nullptr;
    AUD_MakeCurrent(device);
    AUD_Stream* stream = new AUD_Stream;
    stream->device = device;
    stream->rate = rate;
    stream->channels = channels;
    alGenSources(1, &stream->source);
    if (alGetError() != AL_NO_ERROR)
    {
        delete stream;
        return nullptr;
    }
    alSourcei(stream->source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(stream->source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    return stream;
}

void AUD_StreamWrite(AUD_Stream* stream, const int16_t* samples, size_t frames)
{
    std::lock_guard<std::recursive_mutex> guard(AUD_Lock());
    if (!stream || !samples || frames == 0) return;
    AUD_MakeCurrent(stream->device);
    Reclaim(stream);
    ALuint buffer = 0;
    if (!stream->free.empty())
    {
        buffer = stream->free.back();
        stream->free.pop_back();
    }
    else
        alGenBuffers(1, &buffer);
    alBufferData(buffer, stream->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, samples,
                 ALsizei(frames * stream->channels * sizeof(int16_t)), ALsizei(stream->rate));
    alSourceQueueBuffers(stream->source, 1, &buffer);
    stream->queued.emplace_back(buffer, frames);
    ALint state = 0;
    alGetSourcei(stream->source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING && !stream->paused) alSourcePlay(stream->source);
}

void AUD_StreamSetVolume(AUD_Stream* stream, float gain)
{
    std::lock_guard<std::recursive_mutex> guard(AUD_Lock());
    if (!stream) return;
    AUD_MakeCurrent(stream->device);
    alSourcef(stream->source, AL_GAIN, gain < 0.0f ? 0.0f : gain);
}

void AUD_StreamPause(AUD_Stream* stream, bool paused)
{
    std::lock_guard<std::recursive_mutex> guard(AUD_Lock());
    if (!stream || stream->paused == paused) return;
    AUD_MakeCurrent(stream->device);
    stream->paused = paused;
    if (paused)
        alSourcePause(stream->source);
    else if (!stream->queued.empty())
        alSourcePlay(stream->source);
}

size_t AUD_StreamQueued(AUD_Stream* stream)
{
    std::lock_guard<std::recursive_mutex> guard(AUD_Lock());
    if (!stream) return 0;
    AUD_MakeCurrent(stream->device);
    Reclaim(stream);
    size_t frames = 0;
    for (const auto& entry : stream->queued) frames += entry.second;
    return frames;
}

void AUD_DestroyStream(AUD_Stream* stream)
{
    std::lock_guard<std::recursive_mutex> guard(AUD_Lock());
    if (!stream) return;
    AUD_MakeCurrent(stream->device);
    alSourceStop(stream->source);
    alSourcei(stream->source, AL_BUFFER, 0);
    alDeleteSources(1, &stream->source);
    for (const auto& entry : stream->queued) alDeleteBuffers(1, &entry.first);
    for (ALuint buffer : stream->free) alDeleteBuffers(1, &buffer);
    delete stream;
}

const char* AUD_GetLastError()
{
    std::lock_guard<std::recursive_mutex> guard(AUD_Lock());
    return s_LastError.c_str();
}

AUD_OpenFailure AUD_GetLastFailure()
{
    std::lock_guard<std::recursive_mutex> guard(AUD_Lock());
    return s_LastFailure;
}
