#pragma once
// The video-texture adapter: opens an MPEG video on a source record filled
// by the video texture, decodes one picture per call, chooses which pictures
// are shown, writes each shown picture as 32-bit texels through an ordered
// dither and a colour cube, and starts the stream again at its end. One
// stream is decoded at a time.

#include <cstdint>

/// The source record a video texture fills (fields in their stored order).
struct VID_tdst_MpegSource
{
    uint32_t ul_Options;  // option bits below; the texture sets 0xC00
    int32_t i_Width;
    int32_t i_Height;
    float f_FrameRate;
    int32_t i_DecodeCalls;
    int32_t i_Reserved;
    /// Copies the next at most 2,048 bytes into buffer; 0 at the end.
    int32_t (*pfn_Read)(uint8_t* buffer);
    /// Goes back to the first byte of the video.
    void (*pfn_Rewind)();
    /// Texels of the picture the last decode call stored, or null.
    uint32_t* pul_Texels;
};

enum : uint32_t
{
    VID_C_MpegGrey = 1u << 0,
    VID_C_MpegNoB = 1u << 1,
    VID_C_MpegOnlyI = 0x7Cu,  // bits 2 to 6
    VID_C_MpegNone = 1u << 7,
    VID_C_MpegBottomUp = 1u << 10,
    VID_C_MpegSwapRB = 1u << 11,
};

/// Opens the stream of source: 0, or -1 when it is not an MPEG video stream
/// (a transport stream, an unknown first start code, no picture); then the
/// source's texels stay null and decode calls store nothing.
int32_t VID_MpegOpen(VID_tdst_MpegSource* source);
/// Decodes the next picture: 1 when the stream ended and was opened again.
int32_t VID_MpegDecodeNext();
/// Decides whether the current picture is decoded and shown.
void VID_MpegOutputPicture(void* unused, int32_t frame);
/// Writes the current picture's texels.
void VID_MpegStorePicture();
/// Frees the decoder (the texture's release).
void VID_MpegClose();

/// The decoder's service names used by the graphics library.
int32_t MPEG_OpenStream(VID_tdst_MpegSource* source);
int32_t MPEG_DecodeNextPicture();
