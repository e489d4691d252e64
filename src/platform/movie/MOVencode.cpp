/*
 * Encodes movies from pictures painted by a callback: lossless video with optional sine tones in a
 * Matroska file, or MPEG-2 video with or without a system stream around it. Both writers drive one
 * Output in a fixed order: Open, AddStream with the codec settings filled in, Start, Encode for
 * each frame, Finish. The FFmpeg functions are reached through MOV_Media(). Any failing step ends
 * the call with false, and Output's destructor then frees what was set up; a file already begun
 * stays on disk without its trailer.
 */
#include "platform/movie/MOVencode.h"

#include <cmath>
#include <cstring>

#include "platform/movie/MOVmedia.h"

namespace
{

constexpr int kRate = 44100;

// Owns the muxer, the encoders and the reusable packet. Entry i of codecs and of streams belong
// together, and i is also the stream index written into packets. The streams themselves belong to
// format and are not freed separately.
struct Output
{
    AVFormatContext* format = nullptr;
    std::vector<AVCodecContext*> codecs;  // one per stream
    std::vector<AVStream*> streams;
    AVPacket* packet = nullptr;

    ~Output()
    {
        for (AVCodecContext*& c : codecs) MOV_Media().avcodec_free_context(&c);
        MOV_Media().av_packet_free(&packet);
        if (format)
        {
            // The file handle is reached through format, so it must be closed before the context
            // is freed.
            if (format->pb) MOV_Media().avio_closep(&format->pb);
            MOV_Media().avformat_free_context(format);
        }
    }

    bool Open(const char* path, const char* muxer)
    {
        packet = MOV_Media().av_packet_alloc();
        return packet && MOV_Media().avformat_alloc_output_context2(&format, nullptr, muxer, path) >= 0 && format;
    }

    AVCodecContext* AddStream(AVCodecID id)
    {
        const AVCodec* codec = MOV_Media().avcodec_find_encoder(id);
        if (!codec) return nullptr;
        AVStream* stream = MOV_Media().avformat_new_stream(format, nullptr);
        AVCodecContext* c = MOV_Media().avcodec_alloc_context3(codec);
        if (!stream || !c)
        {
            // The encoder context is not in codecs yet, so the destructor would not free it; a
            // stream that was created goes away with format.
            MOV_Media().avcodec_free_context(&c);
            return nullptr;
        }
        // Containers with this flag keep the codec headers in the file header rather than in the
        // packets. The encoder has to know before it is opened in Start.
        if (format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        streams.push_back(stream);
        codecs.push_back(c);
        return c;
    }

    bool Start(const char* path)
    {
        for (size_t i = 0; i < codecs.size(); i++)
        {
            if (MOV_Media().avcodec_open2(codecs[i], codecs[i]->codec, nullptr) < 0) return false;
            // Must follow avcodec_open2, because opening the encoder can fill in header data that
            // the muxer needs.
            if (MOV_Media().avcodec_parameters_from_context(streams[i]->codecpar, codecs[i]) < 0) return false;
            // Only a request: writing the header may replace the stream's time base, which is why
            // Encode rescales each packet.
            streams[i]->time_base = codecs[i]->time_base;
        }
        if (MOV_Media().avio_open(&format->pb, path, AVIO_FLAG_WRITE) < 0) return false;
        return MOV_Media().avformat_write_header(format, nullptr) >= 0;
    }

    /// Sends a frame (null flushes) and writes every packet the encoder gives.
    bool Encode(size_t index, const AVFrame* frame)
    {
        AVCodecContext* c = codecs[index];
        if (MOV_Media().avcodec_send_frame(c, frame) < 0) return false;
        for (;;)
        {
            int r = MOV_Media().avcodec_receive_packet(c, packet);
            // EAGAIN means the encoder wants another frame before it gives more packets, EOF that
            // it has been flushed completely. Both are normal ends.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return false;
            // Matroska counts in milliseconds, so a packet with time 3 in units of 1/30 s becomes
            // 100.
            MOV_Media().av_packet_rescale_ts(packet, c->time_base, streams[index]->time_base);
            packet->stream_index = int(index);
            // The muxer takes over the packet's data and leaves the packet blank, so the same one
            // serves for the next round.
            if (MOV_Media().av_interleaved_write_frame(format, packet) < 0) return false;
        }
    }

    // Encoders may hold frames back, so each is flushed before the trailer is written. After this
    // no more frames can be sent.
    bool Finish()
    {
        for (size_t i = 0; i < codecs.size(); i++)
            if (!Encode(i, nullptr)) return false;
        return MOV_Media().av_write_trailer(format) >= 0;
    }
};

/// A frame of the format with its buffers.
AVFrame* NewVideoFrame(AVPixelFormat format, uint32_t width, uint32_t height)
{
    AVFrame* f = MOV_Media().av_frame_alloc();
    if (!f) return nullptr;
    f->format = format;
    f->width = int(width);
    f->height = int(height);
    // av_frame_free also sets f to null, so a failed allocation returns null.
    if (MOV_Media().av_frame_get_buffer(f, 0) < 0) MOV_Media().av_frame_free(&f);
    return f;
}

/// Paints frame n into a BGRA frame (the 0xAARRGGBB words in memory order).
bool PaintInto(AVFrame* bgra, std::vector<uint32_t>& pixels, uint32_t n, uint32_t width, uint32_t height,
               MOV_tdpfn_Paint paint, void* user)
{
    // The encoder may still hold a reference to the last picture's buffer; this call gives the
    // frame a buffer of its own before it is overwritten.
    if (MOV_Media().av_frame_make_writable(bgra) < 0) return false;
    paint(n, pixels.data(), width, height, user);
    // Rows of the frame can be padded, so linesize may exceed width * 4 and the rows are copied
    // singly.
    for (uint32_t y = 0; y < height; y++)
        std::memcpy(bgra->data[0] + size_t(y) * bgra->linesize[0], pixels.data() + size_t(y) * width, size_t(width) * 4);
    return true;
}

}  // namespace

bool MOV_WriteMovie(const char* path, uint32_t frames, uint32_t width, uint32_t height, MOV_tdpfn_Paint paint,
                    void* user, const std::vector<int>& tonesHz)
{
    if (!path || !paint || !width || !height) return false;
    Output out;
    if (!out.Open(path, "matroska")) return false;
    AVCodecContext* video = out.AddStream(AV_CODEC_ID_FFV1);
    if (!video) return false;
    video->width = int(width);
    video->height = int(height);
    video->pix_fmt = AV_PIX_FMT_BGR0;
    video->time_base = AVRational{1, 30};
    video->framerate = AVRational{30, 1};
    // Video was added first as stream 0, so tone t is stream t + 1.
    for (size_t t = 0; t < tonesHz.size(); t++)
    {
        AVCodecContext* audio = out.AddStream(AV_CODEC_ID_PCM_S16LE);
        if (!audio) return false;
        audio->sample_fmt = AV_SAMPLE_FMT_S16;
        audio->sample_rate = kRate;
        MOV_Media().av_channel_layout_default(&audio->ch_layout, 1);
        audio->time_base = AVRational{1, kRate};
    }
    if (!out.Start(path)) return false;

    AVFrame* picture = NewVideoFrame(AV_PIX_FMT_BGR0, width, height);
    AVFrame* sound = MOV_Media().av_frame_alloc();
    std::vector<uint32_t> pixels(size_t(width) * height);
    bool ok = picture && sound;
    // 44100 / 30 is exactly 1470 samples, so sound and picture stay in step without a remainder.
    const int perFrame = kRate / 30;
    if (ok)
    {
        sound->format = AV_SAMPLE_FMT_S16;
        sound->sample_rate = kRate;
        sound->nb_samples = perFrame;
        MOV_Media().av_channel_layout_default(&sound->ch_layout, 1);
        ok = MOV_Media().av_frame_get_buffer(sound, 0) >= 0;
    }
    for (uint32_t n = 0; ok && n < frames; n++)
    {
        ok = PaintInto(picture, pixels, n, width, height, paint, user);
        picture->pts = n;
        ok = ok && out.Encode(0, picture);
        for (size_t t = 0; ok && t < tonesHz.size(); t++)
        {
            ok = MOV_Media().av_frame_make_writable(sound) >= 0;
            if (!ok) break;
            auto* samples = reinterpret_cast<int16_t*>(sound->data[0]);
            for (int i = 0; i < perFrame; i++)
            {
                // Time comes from the sample's position in the whole movie, so the wave runs on
                // smoothly across frames: frame 2 starts at sample 2940.
                double time = double(int64_t(n) * perFrame + i) / kRate;
                // The amplitude is about half the 16-bit range, so the cast cannot overflow.
                samples[i] = int16_t(16383.0 * std::sin(2.0 * M_PI * tonesHz[t] * time));
            }
            // Sound is timed in samples and pictures in frames: frame 30 has sound time 44100 and
            // picture time 30, both one second.
            sound->pts = int64_t(n) * perFrame;
            ok = out.Encode(t + 1, sound);
        }
    }
    MOV_Media().av_frame_free(&picture);
    MOV_Media().av_frame_free(&sound);
    return ok && out.Finish();
}

bool MOV_WriteMpeg2(const char* path, uint32_t frames, uint32_t width, uint32_t height, MOV_tdpfn_Paint paint,
                    void* user, bool system)
{
    // YUV 4:2:0 stores colour at half the width and height, so odd sizes are refused.
    if (!path || !paint || !width || !height || (width & 1) || (height & 1)) return false;
    Output out;
    if (!out.Open(path, system ? "mpeg" : "mpeg2video")) return false;
    AVCodecContext* video = out.AddStream(AV_CODEC_ID_MPEG2VIDEO);
    if (!video) return false;
    video->width = int(width);
    video->height = int(height);
    video->pix_fmt = AV_PIX_FMT_YUV420P;
    video->time_base = AVRational{1, 25};
    video->framerate = AVRational{25, 1};
    video->gop_size = 3;
    // A B-frame needs the frame after it, so packets can lag behind the frames sent; Finish
    // collects the last ones.
    video->max_b_frames = 1;
    video->bit_rate = 2000000;
    if (!out.Start(path)) return false;

    AVFrame* bgra = NewVideoFrame(AV_PIX_FMT_BGRA, width, height);
    AVFrame* yuv = NewVideoFrame(AV_PIX_FMT_YUV420P, width, height);
    // Source and target have the same size, so this converts only the pixel format and does no
    // scaling.
    SwsContext* sws = MOV_Media().sws_getContext(int(width), int(height), AV_PIX_FMT_BGRA, int(width), int(height),
                                     AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr);
    std::vector<uint32_t> pixels(size_t(width) * height);
    bool ok = bgra && yuv && sws;
    for (uint32_t n = 0; ok && n < frames; n++)
    {
        ok = PaintInto(bgra, pixels, n, width, height, paint, user) && MOV_Media().av_frame_make_writable(yuv) >= 0;
        if (!ok) break;
        MOV_Media().sws_scale(sws, bgra->data, bgra->linesize, 0, int(height), yuv->data, yuv->linesize);
        yuv->pts = n;
        ok = out.Encode(0, yuv);
    }
    // The cleanup also runs when an allocation failed, as these functions accept null.
    MOV_Media().sws_freeContext(sws);
    MOV_Media().av_frame_free(&bgra);
    MOV_Media().av_frame_free(&yuv);
    return ok && out.Finish();
}
