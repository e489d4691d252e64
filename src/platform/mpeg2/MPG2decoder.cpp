// The MPEG-2 video decoder over libavcodec, fed by an AVIOContext on the
// source's read callback. Elementary streams go through the video demuxer
// (its parser splits pictures), system streams through the program-stream
// demuxer.

#include "platform/mpeg2/MPG2decoder.h"

#include "platform/movie/MOVmedia.h"

#include <cstring>
#include <vector>

// Owns all that one open stream needs. MPG2_Open fills it step by step, so after a failed step
// some pointers are still null and the closing code tests each one. ReadPacket gets its address
// back from libavformat, so the object must not move.
struct MPG2_tdst_Decoder
{
    MPG2_tdst_State st_State{};
    MPG2_tdpfn_Read pfn_Read = nullptr;
    MPG2_tdpfn_Rewind pfn_Rewind = nullptr;
    void* p_User = nullptr;
    AVIOContext* pst_Io = nullptr;
    AVFormatContext* pst_Format = nullptr;
    AVCodecContext* pst_Codec = nullptr;
    AVPacket* pst_Packet = nullptr;
    AVFrame* pst_Frame = nullptr;
    std::vector<uint8_t> auc_Planes[3];  // the current picture, owned here
    int i_Stream = -1;
    // Set once the demuxer gives no more packets; b_Flushed follows when the codec has been told,
    // and the pictures it held back come out after that.
    bool b_Ended = false;
    bool b_Flushed = false;
};

namespace
{
// The callback takes no size and may fill a whole 2,048-byte chunk, so it writes to a local array
// first. A count of zero or less becomes AVERROR_EOF, which is how libavformat learns of the end.
int ReadPacket(void* opaque, uint8_t* buffer, int size)
{
    MPG2_tdst_Decoder* decoder = static_cast<MPG2_tdst_Decoder*>(opaque);
    uint8_t chunk[MPG2_C_ReadSize];
    int32_t got = decoder->pfn_Read(chunk, decoder->p_User);
    if (got <= 0) return AVERROR_EOF;
    if (got > MPG2_C_ReadSize) got = MPG2_C_ReadSize;
    if (got > size) got = size;  // the buffer below is never smaller than a chunk
    std::memcpy(buffer, chunk, size_t(got));
    return got;
}

// The first start code's kind: the first bytes of the stream.
int32_t CheckStart(MPG2_tdst_Decoder* decoder, int32_t* system)
{
    // This probe uses up the first chunk, so OpenStream rewinds again.
    decoder->pfn_Rewind(decoder->p_User);
    uint8_t chunk[MPG2_C_ReadSize];
    int32_t got = decoder->pfn_Read(chunk, decoder->p_User);
    if (got > MPG2_C_ReadSize) got = MPG2_C_ReadSize;
    if (got <= 0) return MPG2_C_BadStream;
    if (chunk[0] == 0x47) return MPG2_C_TransportStream;
    // Bytes ahead of the start code are skipped: for 00 00 00 01 BA the test fails at i = 0 and
    // matches at i = 1, where the code is BA. Only the first start code counts; one of another
    // kind ends the search.
    for (int32_t i = 0; i + 3 < got; i++)
    {
        if (chunk[i] != 0 || chunk[i + 1] != 0 || chunk[i + 2] != 1) continue;
        uint8_t code = chunk[i + 3];
        if (code == 0xB3)
        {
            *system = 0;
            return MPG2_C_Ok;
        }
        if (code == 0xBA || code == 0xE0)
        {
            *system = 1;
            return MPG2_C_Ok;
        }
        return MPG2_C_UnknownStartCode;
    }
    return MPG2_C_UnknownStartCode;
}

// The demuxer reads through the I/O context, so it is closed first. Copes with a stream that
// OpenStream left half built.
void CloseStream(MPG2_tdst_Decoder* decoder)
{
    if (decoder->pst_Codec) MOV_Media().avcodec_free_context(&decoder->pst_Codec);
    if (decoder->pst_Format) MOV_Media().avformat_close_input(&decoder->pst_Format);
    if (decoder->pst_Io)
    {
        // libavformat may have replaced the buffer it was given, so the one the context holds now
        // is freed, and before the context, which does not free it.
        MOV_Media().av_freep(&decoder->pst_Io->buffer);
        MOV_Media().avio_context_free(&decoder->pst_Io);
    }
}

bool OpenStream(MPG2_tdst_Decoder* decoder)
{
    decoder->pfn_Rewind(decoder->p_User);
    uint8_t* buffer = static_cast<uint8_t*>(MOV_Media().av_malloc(MPG2_C_ReadSize));
    if (!buffer) return false;
    // Without a seek function the source is read strictly forward. On success the buffer belongs
    // to the context.
    decoder->pst_Io = MOV_Media().avio_alloc_context(buffer, MPG2_C_ReadSize, 0, decoder, ReadPacket, nullptr, nullptr);
    if (!decoder->pst_Io)
    {
        MOV_Media().av_free(buffer);
        return false;
    }
    decoder->pst_Format = MOV_Media().avformat_alloc_context();
    if (!decoder->pst_Format) return false;
    decoder->pst_Format->pb = decoder->pst_Io;
    // Marks pb as the caller's, so avformat_close_input leaves it for CloseStream to free.
    decoder->pst_Format->flags |= AVFMT_FLAG_CUSTOM_IO;
    const AVInputFormat* format = MOV_Media().av_find_input_format(decoder->st_State.i_SystemStream ? "mpeg" : "mpegvideo");
    if (!format || MOV_Media().avformat_open_input(&decoder->pst_Format, nullptr, format, nullptr) < 0)
    {
        decoder->pst_Format = nullptr;
        return false;
    }
    // A program stream has no header that lists its streams; they appear as packets are read, so
    // this must come before the stream is chosen.
    if (MOV_Media().avformat_find_stream_info(decoder->pst_Format, nullptr) < 0) return false;
    decoder->i_Stream = MOV_Media().av_find_best_stream(decoder->pst_Format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (decoder->i_Stream < 0) return false;
    AVCodecParameters* parameters = decoder->pst_Format->streams[decoder->i_Stream]->codecpar;
    if (parameters->codec_id != AV_CODEC_ID_MPEG2VIDEO && parameters->codec_id != AV_CODEC_ID_MPEG1VIDEO)
        return false;
    const AVCodec* codec = MOV_Media().avcodec_find_decoder(parameters->codec_id);
    if (!codec) return false;
    decoder->pst_Codec = MOV_Media().avcodec_alloc_context3(codec);
    if (!decoder->pst_Codec) return false;
    decoder->pst_Codec->thread_count = 1;
    if (MOV_Media().avcodec_parameters_to_context(decoder->pst_Codec, parameters) < 0 ||
        MOV_Media().avcodec_open2(decoder->pst_Codec, codec, nullptr) < 0)
        return false;
    decoder->b_Ended = false;
    decoder->b_Flushed = false;
    return true;
}

// Turns pst_Frame into the public state and releases it. MPG2_NextPicture lets through only planar
// 4:2:0, 4:2:2 and 4:4:4, so the default case below means 4:2:0.
void Describe(MPG2_tdst_Decoder* decoder)
{
    AVFrame* frame = decoder->pst_Frame;
    MPG2_tdst_State& state = decoder->st_State;
    state.i_Width = frame->width;
    state.i_Height = frame->height;
    switch (frame->format)
    {
    case AV_PIX_FMT_YUV422P: state.i_ChromaFormat = 2; break;
    case AV_PIX_FMT_YUV444P: state.i_ChromaFormat = 3; break;
    default: state.i_ChromaFormat = 1; break;
    }
    // Halves round up: a 35 x 21 picture in 4:2:0 has chroma planes of 18 x 11, and in 4:2:2 of 18
    // x 21.
    state.i_ChromaWidth = state.i_ChromaFormat == 3 ? frame->width : (frame->width + 1) / 2;
    state.i_ChromaHeight = state.i_ChromaFormat == 1 ? (frame->height + 1) / 2 : frame->height;
    state.i_PictureStructure = 3;
    state.i_TopFieldFirst = frame->top_field_first;
    state.i_ProgressiveSequence = frame->interlaced_frame ? 0 : 1;
    state.i_PictureCodingType = frame->pict_type == AV_PICTURE_TYPE_I   ? 1
                                : frame->pict_type == AV_PICTURE_TYPE_B ? 3
                                                                        : 2;
    // The planes are copied while the frame is certainly the decoder's
    // current output: a stream that changes its sequence mid-way makes the
    // decoder drop its picture pool, and a kept reference must not outlive it.
    const int widths[3] = {frame->width, state.i_ChromaWidth, state.i_ChromaWidth};
    const int heights[3] = {frame->height, state.i_ChromaHeight, state.i_ChromaHeight};
    for (int i = 0; i < 3; i++)
    {
        std::vector<uint8_t>& plane = decoder->auc_Planes[i];
        // Resizing may move the storage, so the state's pointers are set anew for each picture,
        // and those kept from an earlier one must not be used.
        plane.resize(size_t(widths[i]) * size_t(heights[i]));
        // Goes row by row because linesize may include padding; the copy is packed, its stride
        // equal to the width.
        for (int row = 0; row < heights[i]; row++)
            std::memcpy(plane.data() + size_t(row) * widths[i], frame->data[i] + size_t(row) * frame->linesize[i],
                        size_t(widths[i]));
        state.apuc_Planes[i] = plane.data();
        state.ai_Strides[i] = widths[i];
    }
    MOV_Media().av_frame_unref(frame);
}
}  // namespace

MPG2_tdst_Decoder* MPG2_Open(MPG2_tdpfn_Read read, MPG2_tdpfn_Rewind rewind, void* user, int32_t* error)
{
    MOV_Media().av_log_set_level(AV_LOG_QUIET);
    int32_t dummy = 0;
    // From here on *error holds BadStream until success, unless CheckStart gives a more exact
    // code.
    if (!error) error = &dummy;
    *error = MPG2_C_BadStream;
    if (!read || !rewind) return nullptr;
    MPG2_tdst_Decoder* decoder = new MPG2_tdst_Decoder;
    decoder->pfn_Read = read;
    decoder->pfn_Rewind = rewind;
    decoder->p_User = user;
    int32_t system = 0;
    int32_t start = CheckStart(decoder, &system);
    if (start != MPG2_C_Ok)
    {
        *error = start;
        delete decoder;
        return nullptr;
    }
    decoder->st_State.i_SystemStream = system;
    decoder->pst_Packet = MOV_Media().av_packet_alloc();
    decoder->pst_Frame = MOV_Media().av_frame_alloc();
    // Decoding the first picture here means that a returned decoder already has a filled state; a
    // stream without a usable picture fails to open.
    if (!decoder->pst_Packet || !decoder->pst_Frame || !OpenStream(decoder) || MPG2_NextPicture(decoder) != 1)
    {
        MPG2_Close(decoder);
        return nullptr;
    }
    *error = MPG2_C_Ok;
    return decoder;
}

const MPG2_tdst_State* MPG2_GetState(const MPG2_tdst_Decoder* decoder)
{
    return decoder ? &decoder->st_State : nullptr;
}

// Takes a picture from the codec and feeds it a packet only when it asks for one. When this
// returns 0, the last picture's state and planes stay as they were.
int32_t MPG2_NextPicture(MPG2_tdst_Decoder* decoder)
{
    if (!decoder || !decoder->pst_Codec) return 0;
    MOV_Media().av_frame_unref(decoder->pst_Frame);
    for (;;)
    {
        int result = MOV_Media().avcodec_receive_frame(decoder->pst_Codec, decoder->pst_Frame);
        if (result == 0)
        {
            if (decoder->pst_Frame->width <= 0 || decoder->pst_Frame->height <= 0 ||
                (decoder->pst_Frame->format != AV_PIX_FMT_YUV420P && decoder->pst_Frame->format != AV_PIX_FMT_YUV422P &&
                 decoder->pst_Frame->format != AV_PIX_FMT_YUV444P))
            {
                MOV_Media().av_frame_unref(decoder->pst_Frame);
                continue;
            }
            Describe(decoder);
            return 1;
        }
        // EAGAIN asks for input. Any other result is the end after the flush or an error, and both
        // stop here.
        if (result != AVERROR(EAGAIN)) return 0;
        if (decoder->b_Ended)
        {
            if (decoder->b_Flushed) return 0;
            decoder->b_Flushed = true;
            // The null packet starts draining: the codec hands out the pictures it kept for
            // reordering, then reports its end.
            MOV_Media().avcodec_send_packet(decoder->pst_Codec, nullptr);
            continue;
        }
        if (MOV_Media().av_read_frame(decoder->pst_Format, decoder->pst_Packet) < 0)
        {
            decoder->b_Ended = true;
            continue;
        }
        // The codec has just answered EAGAIN, so it has room for this packet. The loop does not
        // stop for a packet it rejects.
        if (decoder->pst_Packet->stream_index == decoder->i_Stream)
            MOV_Media().avcodec_send_packet(decoder->pst_Codec, decoder->pst_Packet);
        MOV_Media().av_packet_unref(decoder->pst_Packet);
    }
}

void MPG2_Close(MPG2_tdst_Decoder* decoder)
{
    if (!decoder) return;
    CloseStream(decoder);
    if (decoder->pst_Packet) MOV_Media().av_packet_free(&decoder->pst_Packet);
    if (decoder->pst_Frame) MOV_Media().av_frame_free(&decoder->pst_Frame);
    delete decoder;
}
