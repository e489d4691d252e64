// The movie player over FFmpeg. The file is read through our own I/O
// callbacks (from memory when preloaded, else from the file), so FFmpeg never
// opens paths or protocols of its own and the container is found by probing
// the contents. Opening counts the video stream's frames once, because not
// every container stores the count.

#include "platform/movie/MOVplayer.h"

#include "platform/movie/MOVmedia.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audio/AUDdevice.h"
#include "platform/os/OSfile.h"

namespace
{
// Bounds each side of the picture, so the converted copy takes at most 4096 x 4096 x 4 =
// 67,108,864 bytes and a row's byte count fits an int.
constexpr uint32_t kMaxDimension = 4096;
constexpr int kIoBufferSize = 32768;

MOV_tdpfn_Clock s_Clock = nullptr;
// Read only while a movie is being opened, so a later change does not affect movies already open.
AUD_Device* s_SoundDevice = nullptr;
// -1 means no choice. The 64-bit type leaves room for it beside every uint32_t track number.
int64_t s_ChosenTrack = -1;
// Kept per thread: the failure text must be read on the thread that called MOV_Open.
thread_local std::string s_Error;

// Uses the steady clock because a change of the system time would otherwise stall the pacing or
// make it jump.
uint64_t SystemClock()
{
    using namespace std::chrono;
    return uint64_t(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

uint64_t Now()
{
    return s_Clock ? s_Clock() : SystemClock();
}

// The bytes of the movie: all of them in memory, or the open file.
struct Source
{
    std::vector<uint8_t> data;
    FILE* file = nullptr;
    int64_t size = 0;
    int64_t position = 0;
};

// FFmpeg's read callback: gives up to size bytes from the cursor and advances it. It reports the
// end as AVERROR_EOF, since a return of 0 does not mean end of file to FFmpeg.
int ReadPacket(void* opaque, uint8_t* buffer, int size)
{
    Source* source = static_cast<Source*>(opaque);
    if (size <= 0) return 0;
    int64_t left = source->size - source->position;
    if (left <= 0) return AVERROR_EOF;
    size_t count = size_t(left < size ? left : size);
    if (source->file)
    {
        // Seek only changes the stored cursor, so the file itself has to be positioned here before
        // each read.
        if (fseeko(source->file, source->position, SEEK_SET) != 0) return AVERROR(EIO);
        count = fread(buffer, 1, count, source->file);
        if (count == 0) return AVERROR_EOF;
    }
    else
        memcpy(buffer, source->data.data() + source->position, count);
    // Advances by what was really read, which fread may have cut short.
    source->position += int64_t(count);
    return int(count);
}

// FFmpeg's seek callback, which also answers size queries. With a size of 1000, SEEK_END and
// offset -100 give 900; a target of 1000 is allowed and reads as the end, while 1001 is refused
// and leaves the cursor alone.
int64_t Seek(void* opaque, int64_t offset, int whence)
{
    Source* source = static_cast<Source*>(opaque);
    // AVSEEK_FORCE is a flag combined with whence, so it must be removed before the comparisons
    // below.
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) return source->size;
    int64_t base = whence == SEEK_CUR ? source->position : whence == SEEK_END ? source->size : 0;
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
    int64_t target = base + offset;
    if (target < 0 || target > source->size) return -1;
    source->position = target;
    return target;
}
}  // namespace

// The public MOV_Movie is the base part of this object, and the API functions cast back down to
// it, so they accept only pointers from MOV_Open. Release frees everything owned here.
struct MOV_Player : MOV_Movie
{
    // The I/O context keeps this member's address, so the player must stay where it was allocated.
    Source source;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    int videoStream = -1;
    int audioStream = -1;       // the stream of the played track
    uint32_t audioTrack = 0;    // its track number
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    AUD_Stream* voice = nullptr;
    AVPacket* packet = nullptr;
    // Scratch frame that the video and audio decoders both receive into; it is emptied after each
    // use.
    AVFrame* frame = nullptr;
    AVFrame* picture = nullptr;   // the decoded frame shown, converted on demand
    std::vector<uint8_t> pixels;  // BGRA, Width x 4 bytes per row, once converted
    bool converted = false;
    std::vector<int16_t> samples;
    uint32_t decoded = 0;        // video frames decoded since the last rewind
    bool haveFrame = false;
    bool ended = false;          // the demuxer reached the end
    bool started = false;        // the pacing clock is running
    uint64_t startTime = 0;
    // Not reset when the movie loops, so the due times keep rising across the wrap.
    uint64_t shown = 0;          // frames advanced since the start
    std::vector<uint32_t> trackStreams;  // audio stream index per track
};

namespace
{
// The container goes first because it reads through io. With custom I/O, avformat_close_input
// leaves io alone, so it is freed here. The buffer is taken from io, as FFmpeg may have replaced
// the one first given. Works on a partly opened player too.
void CloseFormat(MOV_Player* player)
{
    if (player->format) MOV_Media().avformat_close_input(&player->format);
    if (player->io)
    {
        MOV_Media().av_freep(&player->io->buffer);
        MOV_Media().avio_context_free(&player->io);
    }
}

// Opens the container from byte 0, closing an earlier one first, so it serves both the first open
// and each rewind. On failure, whatever was created stays in the player for CloseFormat to free.
bool OpenFormat(MOV_Player* player)
{
    CloseFormat(player);
    player->source.position = 0;
    uint8_t* buffer = static_cast<uint8_t*>(MOV_Media().av_malloc(kIoBufferSize));
    if (!buffer) return false;
    player->io = MOV_Media().avio_alloc_context(buffer, kIoBufferSize, 0, &player->source, ReadPacket, nullptr, Seek);
    if (!player->io)
    {
        // Until the I/O context exists, nothing else owns the buffer.
        MOV_Media().av_free(buffer);
        return false;
    }
    player->format = MOV_Media().avformat_alloc_context();
    if (!player->format) return false;
    player->format->pb = player->io;
    player->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (MOV_Media().avformat_open_input(&player->format, nullptr, nullptr, nullptr) < 0)
    {
        player->format = nullptr;  // freed by the failed open
        return false;
    }
    return MOV_Media().avformat_find_stream_info(player->format, nullptr) >= 0;
}

// Copies the stream's parameters into the new context, so the decoder outlives the container it
// was made from. Rewind depends on this. Returns null on any failure, with nothing left allocated.
AVCodecContext* OpenDecoder(AVStream* stream)
{
    const AVCodec* codec = MOV_Media().avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return nullptr;
    AVCodecContext* context = MOV_Media().avcodec_alloc_context3(codec);
    if (!context) return nullptr;
    if (MOV_Media().avcodec_parameters_to_context(context, stream->codecpar) < 0 || MOV_Media().avcodec_open2(context, codec, nullptr) < 0)
    {
        MOV_Media().avcodec_free_context(&context);
        return nullptr;
    }
    context->thread_count = 1;
    return context;
}

// Accepts a player at any stage of opening, since each part is tested before it is freed. Fail
// uses it for that reason.
void Release(MOV_Player* player)
{
    if (player->voice) AUD_DestroyStream(player->voice);
    if (player->scaler) MOV_Media().sws_freeContext(player->scaler);
    if (player->resampler) MOV_Media().swr_free(&player->resampler);
    if (player->video) MOV_Media().avcodec_free_context(&player->video);
    if (player->audio) MOV_Media().avcodec_free_context(&player->audio);
    if (player->packet) MOV_Media().av_packet_free(&player->packet);
    if (player->frame) MOV_Media().av_frame_free(&player->frame);
    if (player->picture) MOV_Media().av_frame_free(&player->picture);
    CloseFormat(player);
    if (player->source.file) fclose(player->source.file);
    delete player;
}

MOV_Movie* Fail(MOV_Player* player, const char* why)
{
    s_Error = why;
    Release(player);
    return nullptr;
}

// Converts the audio frame in player->frame to 16-bit stereo and writes it to the voice. Does
// nothing when the voice or resampler could not be made.
void PlayAudio(MOV_Player* player)
{
    AVFrame* frame = player->frame;
    if (!player->voice || !player->resampler) return;
    int out = MOV_Media().swr_get_out_samples(player->resampler, frame->nb_samples);
    if (out <= 0) return;
    // Both counts are per channel, hence the factor 2: a bound of 1,024 needs 2,048 values. The
    // bound may exceed what is converted, so the write uses got.
    player->samples.resize(size_t(out) * 2);
    uint8_t* target = reinterpret_cast<uint8_t*>(player->samples.data());
    int got = MOV_Media().swr_convert(player->resampler, &target, out, const_cast<const uint8_t**>(frame->extended_data),
                          frame->nb_samples);
    if (got > 0) AUD_StreamWrite(player->voice, player->samples.data(), size_t(got));
}

// One packet can hold several frames, so this receives until the decoder has none left. It
// overwrites player->frame, which is free at this point because DecodeNext calls it only between
// video frames.
void DrainAudio(MOV_Player* player)
{
    while (MOV_Media().avcodec_receive_frame(player->audio, player->frame) == 0)
    {
        PlayAudio(player);
        MOV_Media().av_frame_unref(player->frame);
    }
}

// Keeps the decoded frame as the one shown; its conversion to BGRA waits for
// the copy, which then writes straight into the caller's buffer when it takes
// the whole picture.
bool KeepVideo(MOV_Player* player)
{
    AVFrame* frame = player->frame;
    // The pixel buffer and the copy's clipping rely on the size found at opening, so a frame of
    // another size is refused.
    if (frame->width != int(player->Width) || frame->height != int(player->Height)) return false;
    // Reuses the scaler while the pixel format stays the same. The size does not change, so point
    // sampling is enough.
    player->scaler = MOV_Media().sws_getCachedContext(player->scaler, frame->width, frame->height, AVPixelFormat(frame->format),
                                          frame->width, frame->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr,
                                          nullptr);
    if (!player->scaler) return false;
    // av_frame_move_ref overwrites its target without releasing it, so the old picture must be
    // dropped first.
    MOV_Media().av_frame_unref(player->picture);
    MOV_Media().av_frame_move_ref(player->picture, frame);
    player->converted = false;
    return true;
}

// Writes Height rows of Width x 4 bytes, stride bytes apart; the caller must provide that room.
// BGRA is packed, so there is a single plane.
void ConvertVideo(MOV_Player* player, uint8_t* out, int stride)
{
    AVFrame* frame = player->picture;
    uint8_t* planes[1] = {out};
    int strides[1] = {stride};
    MOV_Media().sws_scale(player->scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
}

// Reads until the video decoder gives its next frame. False at the end.
bool DecodeNext(MOV_Player* player)
{
    // Asks the decoder first and reads a packet only when it wants more input, because decoders
    // may hold frames back to reorder them. Sound packets met on the way are decoded and played,
    // which keeps the sound moving with the picture.
    for (;;)
    {
        int result = MOV_Media().avcodec_receive_frame(player->video, player->frame);
        if (result == 0)
        {
            bool ok = KeepVideo(player);
            MOV_Media().av_frame_unref(player->frame);
            if (!ok) return false;
            player->decoded++;
            player->haveFrame = true;
            return true;
        }
        if (result == AVERROR_EOF || (result != AVERROR(EAGAIN))) return false;
        // The decoder still wants input but none is left; without this check the loop would not
        // end.
        if (player->ended) return false;
        if (MOV_Media().av_read_frame(player->format, player->packet) < 0)
        {
            player->ended = true;
            // A null packet makes the decoder give out the frames it still holds, which the next
            // passes collect until it reports the end.
            MOV_Media().avcodec_send_packet(player->video, nullptr);
            continue;
        }
        if (player->packet->stream_index == player->videoStream)
            MOV_Media().avcodec_send_packet(player->video, player->packet);
        else if (player->audio && player->packet->stream_index == player->audioStream)
        {
            if (MOV_Media().avcodec_send_packet(player->audio, player->packet) == 0) DrainAudio(player);
        }
        // The packet read belongs to the caller, and the decoder keeps its own reference to what
        // it needs.
        MOV_Media().av_packet_unref(player->packet);
    }
}

// Starts over by reopening the container instead of seeking, so it does not depend on an index.
// Flushing drops the old frames and takes the decoders out of the drained state, after which they
// accept packets again. FrameNum is left to the caller.
bool Rewind(MOV_Player* player)
{
    if (!OpenFormat(player)) return false;
    MOV_Media().avcodec_flush_buffers(player->video);
    if (player->audio) MOV_Media().avcodec_flush_buffers(player->audio);
    player->decoded = 0;
    player->ended = false;
    return true;
}

bool ReadSource(MOV_Player* player, const char* path, bool preload)
{
    std::string host;
    // Falls back to the path as given when it cannot be resolved.
    if (!OS_ResolvePath(path, &host)) host = path;
    FILE* file = fopen(host.c_str(), "rb");
    if (!file) return false;
    if (fseeko(file, 0, SEEK_END) != 0)
    {
        fclose(file);
        return false;
    }
    player->source.size = ftello(file);
    // Covers both an empty file and a failed ftello, which gives -1.
    if (player->source.size <= 0)
    {
        fclose(file);
        return false;
    }
    if (!preload)
    {
        // The player now owns the open file, and Release closes it.
        player->source.file = file;
        return true;
    }
    player->source.data.resize(size_t(player->source.size));
    bool ok = fseeko(file, 0, SEEK_SET) == 0 &&
              fread(player->source.data.data(), 1, player->source.data.size(), file) == player->source.data.size();
    fclose(file);
    return ok;
}
}  // namespace

void MOV_SetClock(MOV_tdpfn_Clock clock)
{
    s_Clock = clock;
}

void MOV_SetSoundSystem(AUD_Device* device)
{
    s_SoundDevice = device;
}

void MOV_SetSoundTrack(uint32_t count, const uint32_t* tracks)
{
    s_ChosenTrack = count && tracks ? int64_t(tracks[0]) : -1;
}

const char* MOV_GetError()
{
    return s_Error.c_str();
}

MOV_Movie* MOV_Open(const char* path, uint32_t flags)
{
    s_Error.clear();
    MOV_Media().av_log_set_level(AV_LOG_QUIET);
    if (!path) return nullptr;
    MOV_Player* player = new MOV_Player;
    if (!ReadSource(player, path, flags & MOV_C_Preload)) return Fail(player, "cannot read the file");
    if (!OpenFormat(player)) return Fail(player, "not a movie");
    player->videoStream = MOV_Media().av_find_best_stream(player->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (player->videoStream < 0) return Fail(player, "no video stream");
    AVStream* stream = player->format->streams[player->videoStream];
    if (stream->codecpar->width <= 0 || stream->codecpar->height <= 0 ||
        uint32_t(stream->codecpar->width) > kMaxDimension || uint32_t(stream->codecpar->height) > kMaxDimension)
        return Fail(player, "bad picture size");
    player->Width = uint32_t(stream->codecpar->width);
    player->Height = uint32_t(stream->codecpar->height);
    AVRational rate = stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0 ? stream->avg_frame_rate
                                                                                      : stream->r_frame_rate;
    // Last resort of 25 per second. Both parts must be positive, because MOV_Wait divides by
    // FrameRate.
    if (rate.num <= 0 || rate.den <= 0) rate = AVRational{25, 1};
    player->FrameRate = uint32_t(rate.num);
    player->FrameRateDiv = uint32_t(rate.den);
    for (unsigned i = 0; i < player->format->nb_streams; i++)
        if (player->format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) player->trackStreams.push_back(i);
    player->NumTracks = uint32_t(player->trackStreams.size());

    // Count the video packets: each is one frame of the codecs movies use.
    player->packet = MOV_Media().av_packet_alloc();
    player->frame = MOV_Media().av_frame_alloc();
    player->picture = MOV_Media().av_frame_alloc();
    if (!player->packet || !player->frame || !player->picture) return Fail(player, "out of memory");
    uint32_t frames = 0;
    while (MOV_Media().av_read_frame(player->format, player->packet) >= 0)
    {
        if (player->packet->stream_index == player->videoStream) frames++;
        MOV_Media().av_packet_unref(player->packet);
    }
    if (frames == 0) return Fail(player, "no frames");
    player->Frames = frames;
    player->FrameNum = 1;

    // Must come before Rewind, which closes the container that stream points into.
    player->video = OpenDecoder(stream);
    if (!player->video) return Fail(player, "no decoder for the video");
    if (!Rewind(player)) return Fail(player, "cannot rewind");
    player->pixels.assign(size_t(player->Width) * player->Height * 4, 0);

    // Trouble with the sound does not fail the open: the movie then plays silently. A chosen track
    // outside the movie's range falls back to track 0.
    if ((flags & MOV_C_SoundTrack) && s_SoundDevice && player->NumTracks)
    {
        uint32_t track = 0;
        if ((flags & MOV_C_TrackChosen) && s_ChosenTrack >= 0 && uint64_t(s_ChosenTrack) < player->NumTracks)
            track = uint32_t(s_ChosenTrack);
        player->audioTrack = track;
        player->audioStream = int(player->trackStreams[track]);
        // Looks the stream up again, since Rewind has replaced the container.
        player->audio = OpenDecoder(player->format->streams[player->audioStream]);
        if (player->audio && player->audio->sample_rate > 0)
        {
            AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            if (MOV_Media().swr_alloc_set_opts2(&player->resampler, &stereo, AV_SAMPLE_FMT_S16, player->audio->sample_rate,
                                    &player->audio->ch_layout, player->audio->sample_fmt,
                                    player->audio->sample_rate, 0, nullptr) < 0 ||
                MOV_Media().swr_init(player->resampler) < 0)
                MOV_Media().swr_free(&player->resampler);
            if (player->resampler)
                player->voice = AUD_CreateStream(s_SoundDevice, uint32_t(player->audio->sample_rate), 2);
        }
    }
    return player;
}

void MOV_SetVolume(MOV_Movie* movie, uint32_t track, int32_t volume)
{
    MOV_Player* player = static_cast<MOV_Player*>(movie);
    if (!player || !player->voice || track != player->audioTrack) return;
    // 16384 gives a gain of 0.5 and 32768 gives 1.0; the values above that, up to 65536, are held
    // at 1.0.
    float gain = float(volume) / 32768.0f;
    AUD_StreamSetVolume(player->voice, gain > 1.0f ? 1.0f : gain);
}

// The first call starts the clock and reports the frame as due. Later calls compare the time with
// the number of frames advanced since then.
int MOV_Wait(MOV_Movie* movie)
{
    MOV_Player* player = static_cast<MOV_Player*>(movie);
    if (!player) return 0;
    uint64_t now = Now();
    if (!player->started)
    {
        player->started = true;
        player->startTime = now;
        return 0;
    }
    // Computed from the start each time, so rounding does not add up. At 30000/1001 frames per
    // second, 30 frames are due after 30 x 1,000,000 x 1001 / 30000 = 1,001,000 microseconds.
    // Multiplying before dividing keeps the precision.
    uint64_t due = player->startTime + player->shown * 1000000ull * player->FrameRateDiv / player->FrameRate;
    return now < due ? 1 : 0;
}

int MOV_DoFrame(MOV_Movie* movie)
{
    MOV_Player* player = static_cast<MOV_Player*>(movie);
    if (!player) return -1;
    if (!player->started)
    {
        player->started = true;
        player->startTime = Now();
    }
    // Decodes through any frames skipped since the last call: with decoded at 2 and FrameNum at 5,
    // three frames are decoded and the last is kept. A repeated call for the same frame decodes
    // nothing.
    while (player->decoded < player->FrameNum)
        if (!DecodeNext(player)) return -1;
    return 0;
}

int MOV_CopyToBuffer(MOV_Movie* movie, void* dest, uint32_t pitch, uint32_t destWidth, uint32_t destHeight,
                     uint32_t x, uint32_t y, uint32_t flags)
{
    MOV_Player* player = static_cast<MOV_Player*>(movie);
    if (!player || !dest || (flags & 0xF) != MOV_C_Surface32 || !player->haveFrame) return -1;
    // destWidth and destHeight measure the whole surface, offset included. These checks keep the
    // subtractions below from wrapping: a 320-pixel picture at x = 100 on a 400-pixel surface is
    // cut to 300.
    if (x >= destWidth || y >= destHeight || uint64_t(destWidth) * 4 > pitch) return -1;
    uint32_t width = player->Width < destWidth - x ? player->Width : destWidth - x;
    uint32_t height = player->Height < destHeight - y ? player->Height : destHeight - y;
    uint8_t* out = static_cast<uint8_t*>(dest);
    // A whole picture at the origin is converted straight into the caller's buffer. The pitch must
    // fit the int that the scaler takes.
    if (x == 0 && y == 0 && width == player->Width && height == player->Height && pitch <= uint32_t(INT32_MAX))
    {
        ConvertVideo(player, out, int(pitch));
        return 0;
    }
    // A clipped or offset copy goes through pixels, converted once per frame, so further copies of
    // the same frame only move rows.
    if (!player->converted)
    {
        ConvertVideo(player, player->pixels.data(), int(player->Width * 4));
        player->converted = true;
    }
    for (uint32_t row = 0; row < height; row++)
        memcpy(out + size_t(y + row) * pitch + size_t(x) * 4, player->pixels.data() + size_t(row) * player->Width * 4,
               size_t(width) * 4);
    return 0;
}

void MOV_NextFrame(MOV_Movie* movie)
{
    MOV_Player* player = static_cast<MOV_Player*>(movie);
    if (!player) return;
    player->shown++;
    if (player->FrameNum < player->Frames)
    {
        player->FrameNum++;
        return;
    }
    // After the wrap decoded is 0 again, so the next MOV_DoFrame decodes frame 1. The last picture
    // stays available to copy until then.
    player->FrameNum = 1;
    Rewind(player);
}

void MOV_Pause(MOV_Movie* movie, bool paused)
{
    MOV_Player* player = static_cast<MOV_Player*>(movie);
    if (player && player->voice) AUD_StreamPause(player->voice, paused);
}

void MOV_Close(MOV_Movie* movie)
{
    if (movie) Release(static_cast<MOV_Player*>(movie));
}
