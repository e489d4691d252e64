// Voices, the output ring and the listener over OpenAL Soft.

#include "platform/audio/AUDvoice.h"

#include "platform/audio/AUDinternal.h"
#include "platform/audio/AUDreverb.h"

#include <AL/efx.h>

#include <algorithm>
#include <cstring>
#include <vector>

// Plays whole samples through voices, and circular memory that the caller keeps filling through
// rings. A 3-D sample is one mono buffer on one source; a 2-D sample is split into a left and a
// right buffer on two sources, so each side has its own gain. Placement, distances, listener and
// Doppler factor are stored first and reach OpenAL in AUD_CommitDeferred; AUD_VoicePlay also sends
// the voice's own. A ring moves on only when AUD_RingGetCursors is called.
struct AUD_Sample
{
    AUD_Device* device = nullptr;
    ALuint buffers[2] = {0, 0};  // 3-D: one mono buffer; 2-D: left-only and right-only stereo
    uint32_t count = 0;
    uint32_t frames = 0;
};

// A 2-D voice starts, pauses and stops its two sources together; a 3-D voice uses sources[0]
// alone. The device keeps a plain pointer to the voice until AUD_DestroyVoice.
struct AUD_Voice
{
    AUD_Device* device = nullptr;
    bool positional = false;
    ALuint sources[2] = {0, 0};
    uint32_t count = 0;
    float gain = 1.0f, left = 1.0f, right = 1.0f;
    bool placementPending = false;
    float placement[6] = {};
    bool distancesPending = false;
    float distances[2] = {1.0f, 1.0e9f};
    bool reverbSend = false;
};

// OpenAL plays copies of data, cut into buffers of chunk bytes. At most three are queued, and
// played ones go from busy to free to be refilled, so busy stays in queue order.
struct AUD_Ring
{
    AUD_Device* device = nullptr;
    ALuint source = 0;
    ALenum format = 0;
    uint32_t rate = 0, frameBytes = 0, bytes = 0, chunk = 0;
    std::vector<uint8_t> data;
    uint32_t write = 0;   // the next byte the device takes
    uint32_t queued = 0;  // bytes handed to OpenAL and not yet played
    std::vector<ALuint> free;
    std::vector<ALuint> busy;
};

namespace
{
using Guard = std::lock_guard<std::recursive_mutex>;

// A stereo buffer holding one channel of the sample, the other silent.
ALuint SplitBuffer(const int16_t* pcm, uint32_t frames, uint32_t channels, uint32_t rate, uint32_t side)
{
    std::vector<int16_t> stereo(size_t(frames) * 2, 0);
    // Stereo frames (10, 20) and (30, 40) with side 1 give 0, 20, 0, 40. Mono input puts the same
    // value on either side.
    for (uint32_t f = 0; f < frames; ++f)
        stereo[size_t(f) * 2 + side] = pcm[size_t(f) * channels + (channels == 2 ? side : 0)];
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_STEREO16, stereo.data(), ALsizei(stereo.size() * sizeof(int16_t)), ALsizei(rate));
    return buffer;
}

// Gain 0.5 with left 1 and right 0.4 sets the two sources of a 2-D voice to 0.5 and 0.2. The
// factors are kept apart in the voice, so changing one does not lose the others.
void ApplyGains(AUD_Voice* v)
{
    if (v->positional)
        alSourcef(v->sources[0], AL_GAIN, v->gain);
    else
    {
        alSourcef(v->sources[0], AL_GAIN, v->gain * v->left);
        alSourcef(v->sources[1], AL_GAIN, v->gain * v->right);
    }
}

void CommitVoice(AUD_Voice* v)
{
    if (v->placementPending)
    {
        alSourcefv(v->sources[0], AL_POSITION, v->placement);
        alSourcefv(v->sources[0], AL_VELOCITY, v->placement + 3);
        v->placementPending = false;
    }
    if (v->distancesPending)
    {
        alSourcef(v->sources[0], AL_REFERENCE_DISTANCE, v->distances[0]);
        alSourcef(v->sources[0], AL_MAX_DISTANCE, v->distances[1]);
        v->distancesPending = false;
    }
}

// The queue and busy are both first in, first out, so the buffer OpenAL returns is the one at the
// front of busy. Lowering queued is what lets TopUp hand over more.
void Reclaim(AUD_Ring* r)
{
    ALint processed = 0;
    alGetSourcei(r->source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0 && !r->busy.empty())
    {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(r->source, 1, &buffer);
        r->busy.erase(r->busy.begin());
        r->free.push_back(buffer);
        r->queued -= std::min(r->queued, r->chunk);
    }
}

// Hands the ring from the write cursor to OpenAL until three chunks wait.
void TopUp(AUD_Ring* r)
{
    std::vector<uint8_t> chunk(r->chunk);
    while (r->queued < 3 * r->chunk)
    {
        // A chunk may run over the end of the ring. With 44100 Hz stereo (chunk 1764), 8000 ring
        // bytes and write at 7056, first is 944, the other 820 bytes come from the start, and
        // write becomes 8820 % 8000 = 820.
        const uint32_t first = std::min(r->chunk, r->bytes - r->write);
        std::memcpy(chunk.data(), r->data.data() + r->write, first);
        std::memcpy(chunk.data() + first, r->data.data(), r->chunk - first);
        ALuint buffer = 0;
        if (!r->free.empty())
        {
            buffer = r->free.back();
            r->free.pop_back();
        }
        else
            alGenBuffers(1, &buffer);
        alBufferData(buffer, r->format, chunk.data(), ALsizei(r->chunk), ALsizei(r->rate));
        alSourceQueueBuffers(r->source, 1, &buffer);
        r->busy.push_back(buffer);
        r->queued += r->chunk;
        r->write = (r->write + r->chunk) % r->bytes;
    }
    ALint state = 0;
    alGetSourcei(r->source, AL_SOURCE_STATE, &state);
    // A source that ran out of buffers has stopped by itself, and a new one has not started yet;
    // both are set going here.
    if (state != AL_PLAYING) alSourcePlay(r->source);
}
}  // namespace

AUD_Sample* AUD_CreateSample(AUD_Device* device, const int16_t* pcm, uint32_t frames, uint32_t channels,
                             uint32_t rate, bool positional)
{
    Guard guard(AUD_Lock());
    if (!device || !pcm || frames == 0 || rate == 0 || channels < 1 || channels > 2) return nullptr;
    if (positional && channels != 1) return nullptr;
    AUD_MakeCurrent(device);
    alGetError();
    auto* s = new AUD_Sample;
    s->device = device;
    s->frames = frames;
    if (positional)
    {
        alGenBuffers(1, &s->buffers[0]);
        alBufferData(s->buffers[0], AL_FORMAT_MONO16, pcm, ALsizei(frames * sizeof(int16_t)), ALsizei(rate));
        s->count = 1;
    }
    else
    {
        s->buffers[0] = SplitBuffer(pcm, frames, channels, rate, 0);
        s->buffers[1] = SplitBuffer(pcm, frames, channels, rate, 1);
        s->count = 2;
    }
    // count is set by now, so AUD_DestroySample can free a half-made sample too; OpenAL ignores
    // buffer name 0.
    if (alGetError() != AL_NO_ERROR)
    {
        AUD_DestroySample(s);
        return nullptr;
    }
    return s;
}

// OpenAL does not delete a buffer still attached to a source, and AUD_VoiceStop leaves it
// attached. Destroy the voice or give it another sample first.
void AUD_DestroySample(AUD_Sample* s)
{
    Guard guard(AUD_Lock());
    if (!s) return;
    AUD_MakeCurrent(s->device);
    alDeleteBuffers(ALsizei(s->count), s->buffers);
    delete s;
}

uint32_t AUD_SampleFrames(const AUD_Sample* s)
{
    return s ? s->frames : 0;
}

AUD_Voice* AUD_CreateVoice(AUD_Device* device, bool positional)
{
    Guard guard(AUD_Lock());
    if (!device) return nullptr;
    AUD_MakeCurrent(device);
    alGetError();
    auto* v = new AUD_Voice;
    v->device = device;
    v->positional = positional;
    v->count = positional ? 1 : 2;
    alGenSources(ALsizei(v->count), v->sources);
    if (alGetError() != AL_NO_ERROR)
    {
        delete v;
        return nullptr;
    }
    // A 2-D voice stays with the listener, loses nothing over distance, and sends its channels
    // straight to the matching outputs, so each half of a split sample keeps to its side. A 3-D
    // voice gets the opposite settings.
    for (uint32_t i = 0; i < v->count; ++i)
    {
        const ALuint s = v->sources[i];
        alSourcei(s, AL_SOURCE_RELATIVE, positional ? AL_FALSE : AL_TRUE);
        alSourcei(s, AL_DIRECT_CHANNELS_SOFT, positional ? AL_FALSE : AL_TRUE);
        alSourcef(s, AL_ROLLOFF_FACTOR, positional ? 1.0f : 0.0f);
        alSourcef(s, AL_REFERENCE_DISTANCE, v->distances[0]);
        alSourcef(s, AL_MAX_DISTANCE, v->distances[1]);
    }
    device->voices.push_back(v);
    return v;
}

void AUD_DestroyVoice(AUD_Voice* v)
{
    Guard guard(AUD_Lock());
    if (!v) return;
    AUD_MakeCurrent(v->device);
    alSourceStopv(ALsizei(v->count), v->sources);
    for (uint32_t i = 0; i < v->count; ++i) alSourcei(v->sources[i], AL_BUFFER, 0);
    alDeleteSources(ALsizei(v->count), v->sources);
    // AUD_CommitDeferred walks this list, so the voice must leave it before it is deleted.
    auto& list = v->device->voices;
    list.erase(std::remove(list.begin(), list.end(), v), list.end());
    delete v;
}

// The counts must match: a 3-D voice takes a one-buffer sample, a 2-D voice a split one. A call
// refused by the first check leaves what is playing untouched.
bool AUD_VoicePlay(AUD_Voice* v, AUD_Sample* s, uint32_t frame, bool looping)
{
    Guard guard(AUD_Lock());
    if (!v || !s || s->count != v->count || frame >= s->frames) return false;
    AUD_MakeCurrent(v->device);
    alGetError();
    // OpenAL does not change the buffer of a playing or paused source, so the stop comes first.
    // The offset needs its buffer in place and takes effect at the start.
    alSourceStopv(ALsizei(v->count), v->sources);
    for (uint32_t i = 0; i < v->count; ++i)
    {
        alSourcei(v->sources[i], AL_BUFFER, ALint(s->buffers[i]));
        alSourcei(v->sources[i], AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
        alSourcei(v->sources[i], AL_SAMPLE_OFFSET, ALint(frame));
    }
    CommitVoice(v);
    // One call starts both halves of a 2-D voice, so left and right stay in step.
    alSourcePlayv(ALsizei(v->count), v->sources);
    return alGetError() == AL_NO_ERROR;
}

void AUD_VoiceStop(AUD_Voice* v)
{
    Guard guard(AUD_Lock());
    if (!v) return;
    AUD_MakeCurrent(v->device);
    alSourceStopv(ALsizei(v->count), v->sources);
}

// A pause keeps the position, which a stop loses: AUD_VoiceFrame can still read it, and
// AUD_VoicePlay with that frame goes on from there.
void AUD_VoicePause(AUD_Voice* v)
{
    Guard guard(AUD_Lock());
    if (!v) return;
    AUD_MakeCurrent(v->device);
    alSourcePausev(ALsizei(v->count), v->sources);
}

// The first source answers for both, and a paused voice counts as not playing.
bool AUD_VoiceIsPlaying(AUD_Voice* v)
{
    Guard guard(AUD_Lock());
    if (!v) return false;
    AUD_MakeCurrent(v->device);
    ALint state = 0;
    alGetSourcei(v->sources[0], AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

uint32_t AUD_VoiceFrame(AUD_Voice* v)
{
    Guard guard(AUD_Lock());
    if (!v) return 0;
    AUD_MakeCurrent(v->device);
    ALint frame = 0;
    alGetSourcei(v->sources[0], AL_SAMPLE_OFFSET, &frame);
    return frame < 0 ? 0u : uint32_t(frame);
}

void AUD_VoiceSetPitch(AUD_Voice* v, float factor)
{
    Guard guard(AUD_Lock());
    // Written this way round, the test turns away NaN as well as zero and negative factors.
    if (!v || !(factor > 0.0f)) return;
    AUD_MakeCurrent(v->device);
    for (uint32_t i = 0; i < v->count; ++i) alSourcef(v->sources[i], AL_PITCH, factor);
}

void AUD_VoiceSetGain(AUD_Voice* v, float gain)
{
    Guard guard(AUD_Lock());
    if (!v) return;
    AUD_MakeCurrent(v->device);
    v->gain = std::max(gain, 0.0f);
    ApplyGains(v);
}

void AUD_VoiceSetChannelGains(AUD_Voice* v, float left, float right)
{
    Guard guard(AUD_Lock());
    if (!v || v->positional) return;
    AUD_MakeCurrent(v->device);
    v->left = std::max(left, 0.0f);
    v->right = std::max(right, 0.0f);
    ApplyGains(v);
}

void AUD_VoiceSetPlacement(AUD_Voice* v, const float position[3], const float velocity[3])
{
    Guard guard(AUD_Lock());
    if (!v || !v->positional) return;
    std::memcpy(v->placement, position, 3 * sizeof(float));
    std::memcpy(v->placement + 3, velocity, 3 * sizeof(float));
    v->placementPending = true;
}

void AUD_VoiceSetDistances(AUD_Voice* v, float reference, float maximum)
{
    Guard guard(AUD_Lock());
    if (!v || !v->positional) return;
    v->distances[0] = reference;
    v->distances[1] = maximum;
    v->distancesPending = true;
}

void AUD_SetListener(AUD_Device* device, const float position[3], const float velocity[3], const float at[3],
                     const float up[3])
{
    Guard guard(AUD_Lock());
    if (!device) return;
    std::memcpy(device->listener, position, 3 * sizeof(float));
    std::memcpy(device->listener + 3, velocity, 3 * sizeof(float));
    std::memcpy(device->listener + 6, at, 3 * sizeof(float));
    std::memcpy(device->listener + 9, up, 3 * sizeof(float));
    device->listenerPending = true;
}

void AUD_SetDopplerFactor(AUD_Device* device, float factor)
{
    Guard guard(AUD_Lock());
    if (!device) return;
    device->doppler = factor;
    device->dopplerPending = true;
}

void AUD_CommitDeferred(AUD_Device* device)
{
    Guard guard(AUD_Lock());
    if (!device) return;
    AUD_MakeCurrent(device);
    if (device->listenerPending)
    {
        alListenerfv(AL_POSITION, device->listener);
        alListenerfv(AL_VELOCITY, device->listener + 3);
        alListenerfv(AL_ORIENTATION, device->listener + 6);
        device->listenerPending = false;
    }
    if (device->dopplerPending)
    {
        alDopplerFactor(device->doppler);
        device->dopplerPending = false;
    }
    // With reference 1 and rolloff 1, a source at distance 4 plays at a quarter of its gain.
    // Nearer than the reference it gets no louder, beyond the maximum no quieter.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    for (AUD_Voice* v : device->voices) CommitVoice(v);
}

bool AUD_SetHrtf(AUD_Device* device, bool on)
{
    Guard guard(AUD_Lock());
    if (!device || !alcIsExtensionPresent(device->device, "ALC_SOFT_HRTF")) return false;
    auto reset = reinterpret_cast<LPALCRESETDEVICESOFT>(alcGetProcAddress(device->device, "alcResetDeviceSOFT"));
    if (!reset) return false;
    // A loopback device is only reset with its format named again.
    const ALCint hrtf = on ? ALC_TRUE : ALC_FALSE;
    const ALCint plain[] = {ALC_HRTF_SOFT, hrtf, 0};
    const ALCint loopback[] = {ALC_FORMAT_CHANNELS_SOFT, device->loopbackChannels, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                               ALC_FREQUENCY, device->loopbackRate, ALC_HRTF_SOFT, hrtf, 0};
    if (!reset(device->device, device->loopback ? loopback : plain)) return false;
    // Keeps what was asked for; AUD_GetHrtf returns this flag without asking OpenAL.
    device->hrtf = on;
    return true;
}

bool AUD_GetHrtf(AUD_Device* device)
{
    return device && device->hrtf;
}

AUD_Ring* AUD_CreateRing(AUD_Device* device, uint32_t rate, uint32_t channels, uint32_t bytes)
{
    Guard guard(AUD_Lock());
    if (!device || rate == 0 || channels < 1 || channels > 2) return nullptr;
    const uint32_t frameBytes = channels * 2;
    // Dividing first keeps the chunk a whole number of frames: 44100 Hz stereo gives 441 * 4 =
    // 1764 bytes, 22050 Hz stereo 220 * 4 = 880.
    const uint32_t chunk = rate / 100 * frameBytes;  // 10 ms
    // Three chunks wait in OpenAL, so at least one more must lie outside the queue for the caller
    // to fill.
    if (bytes < 4 * chunk || bytes % frameBytes) return nullptr;
    AUD_MakeCurrent(device);
    alGetError();
    auto* r = new AUD_Ring;
    r->device = device;
    r->format = channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    r->rate = rate;
    r->frameBytes = frameBytes;
    r->bytes = bytes;
    r->chunk = chunk;
    r->data.assign(bytes, 0);
    alGenSources(1, &r->source);
    if (alGetError() != AL_NO_ERROR)
    {
        delete r;
        return nullptr;
    }
    alSourcei(r->source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcei(r->source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    alSourcef(r->source, AL_ROLLOFF_FACTOR, 0.0f);
    return r;
}

void AUD_DestroyRing(AUD_Ring* r)
{
    Guard guard(AUD_Lock());
    if (!r) return;
    AUD_MakeCurrent(r->device);
    alSourceStop(r->source);
    alSourcei(r->source, AL_BUFFER, 0);
    alDeleteSources(1, &r->source);
    for (ALuint b : r->busy) alDeleteBuffers(1, &b);
    for (ALuint b : r->free) alDeleteBuffers(1, &b);
    delete r;
}

// Also moves the ring on: played buffers are taken back and refilled before the cursors are worked
// out. The first call starts the sound, and later ones must come before the roughly 30 ms in the
// queue run out, or there is a gap.
bool AUD_RingGetCursors(AUD_Ring* r, uint32_t* play, uint32_t* write)
{
    Guard guard(AUD_Lock());
    if (!r) return false;
    AUD_MakeCurrent(r->device);
    Reclaim(r);
    TopUp(r);
    ALint offset = 0;
    alGetSourcei(r->source, AL_BYTE_OFFSET, &offset);
    // The offset counts from the start of the queue, which lies queued bytes behind write. With
    // write 820, queued 5292 and 1000 played in a ring of 8000, play is 820 + 8000 - 5292 + 1000 =
    // 4528. Adding bytes before subtracting keeps the unsigned sum from wrapping.
    const uint32_t played = std::min(uint32_t(offset < 0 ? 0 : offset), r->queued);
    *write = r->write;
    *play = (r->write + r->bytes - r->queued + played) % r->bytes;
    return true;
}

// Does not wrap: at offset 7500 in a ring of 8000 it takes at most 500 bytes, so the caller splits
// longer blocks. Data between the play and write cursors is already copied to OpenAL, and a change
// there is heard a lap later.
bool AUD_RingWrite(AUD_Ring* r, uint32_t offset, const uint8_t* data, uint32_t bytes)
{
    Guard guard(AUD_Lock());
    if (!r || !data || offset > r->bytes || bytes > r->bytes - offset) return false;
    std::memcpy(r->data.data() + offset, data, bytes);
    return true;
}

void AUD_VoiceSetReverbSend(AUD_Voice* v, bool on)
{
    Guard guard(AUD_Lock());
    if (!v || !v->positional || v->reverbSend == on) return;
    v->reverbSend = on;
    // Makes the slot if there is none yet, so reverbSlot can be used below.
    if (!AUD_ReverbSupported(v->device)) return;
    AUD_MakeCurrent(v->device);
    alSource3i(v->sources[0], AL_AUXILIARY_SEND_FILTER, on ? ALint(v->device->reverbSlot) : AL_EFFECTSLOT_NULL, 0,
               AL_FILTER_NULL);
}
