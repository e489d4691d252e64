#pragma once
// The MPEG-2 video decoder of video textures, over libavcodec. The stream is
// read through two callbacks only (read at most 2,048 bytes; rewind to the
// first byte): elementary video streams (starting with a sequence header)
// and system streams (a pack header or a video packet). Pictures come out in
// display order; the state block exposes the current picture's planes and
// the fields the video-texture adapter reads.

#include <cstddef>
#include <cstdint>

/// Reads up to 2,048 bytes into buffer; 0 at the end.
typedef int32_t (*MPG2_tdpfn_Read)(uint8_t* buffer, void* user);
typedef void (*MPG2_tdpfn_Rewind)(void* user);

enum : int32_t
{
    MPG2_C_ReadSize = 2048,
    MPG2_C_Ok = 0,
    MPG2_C_TransportStream = -1,  // first byte 0x47
    MPG2_C_UnknownStartCode = -2, // neither a sequence header, a pack header nor a video packet
    MPG2_C_BadStream = -3,        // no picture can be decoded
};

struct MPG2_tdst_State
{
    int32_t i_Width;
    int32_t i_Height;
    int32_t i_ChromaFormat;        // 1 4:2:0, 2 4:2:2, 3 4:4:4
    int32_t i_PictureStructure;    // 1 top field, 2 bottom field, 3 frame
    int32_t i_TopFieldFirst;
    int32_t i_ProgressiveSequence;
    int32_t i_PictureCodingType;   // 1 I, 2 P, 3 B
    int32_t i_SystemStream;
    const uint8_t* apuc_Planes[3]; // Y, Cb, Cr of the current picture
    int32_t ai_Strides[3];
    int32_t i_ChromaWidth;
    int32_t i_ChromaHeight;
};

struct MPG2_tdst_Decoder;

/// Creates a decoder reading through the callbacks; rewinds the source,
/// checks the first start code and reads the first picture. On failure
/// returns null and sets *error to one of the codes above.
MPG2_tdst_Decoder* MPG2_Open(MPG2_tdpfn_Read read, MPG2_tdpfn_Rewind rewind, void* user, int32_t* error);
/// The state of the current picture.
const MPG2_tdst_State* MPG2_GetState(const MPG2_tdst_Decoder* decoder);
/// Moves to the next picture in display order: 1 when there is one, 0 at
/// the end of the stream.
int32_t MPG2_NextPicture(MPG2_tdst_Decoder* decoder);
void MPG2_Close(MPG2_tdst_Decoder* decoder);
