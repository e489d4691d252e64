// The video-texture adapter over the MPEG-2 decoder.

#include "gfx/VIDmpeg.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/mpeg2/MPG2decoder.h"
#include "sdk/ERRors/ERRlog.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// The ordered-dither offsets of a 4 x 4 block, by row.
constexpr uint8_t kDither[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
// A cube index is luminance * 16 + U * 4 + V. The largest is 14 * 16 + 3 * 4 + 3 = 239, which fits
// a byte and the 240 entries of the cube.
constexpr int kLumaLevels = 15;
constexpr int kChromaLevels = 4;

// State of the one stream that can be open at a time, shared by all functions here. The source
// belongs to the caller and must outlive its use; the decoder is closed by VID_MpegClose.
struct Adapter
{
    VID_tdst_MpegSource* pst_Source = nullptr;
    MPG2_tdst_Decoder* pst_Decoder = nullptr;
    int32_t i_CallsSinceOpen = 0;
    int32_t i_IPictures = 0;
    uint32_t ul_Options = 0;
    std::vector<uint32_t> aul_Texels;
    std::vector<uint32_t> aul_Second;
    uint32_t aul_Cube[kLumaLevels * kChromaLevels * kChromaLevels] = {};
    // The start value matches neither 0 nor 1, so the first stored picture builds the tables.
    uint32_t ul_CubeOptions = ~0u;
    // Sixteen extra entries take the dither offset: sample 255 plus 15 is index 270.
    uint8_t auc_YTab[256 + 16] = {};
    // Chroma tables indexed by the full sample plus twice the offset: the
    // halving folded into the table.
    uint8_t auc_UTab[256 + 32] = {};
    // The largest index is 255 + 2 * 15 = 285.
    uint8_t auc_VTab[256 + 32] = {};
};
Adapter s_Adapter;

uint8_t Clamp(float value)
{
    // Adds a half to round, and limits the value before the cast because converting a float
    // outside the byte range is undefined.
    return uint8_t(std::clamp(value + 0.5f, 0.0f, 255.0f));
}

// The colour cube and its index tables: 15 luminance steps of 18 and four
// chroma steps of 16 on the halved chroma, placed so that neutral chroma
// falls between two steps; the dither offsets (0 to 15) added to the indices
// spread each step's error over a 4 x 4 block. Colours follow the video
// range of BT.601.
void BuildTables(bool swapRB)
{
    Adapter& a = s_Adapter;
    // Entries are already multiplied by 16, and the chroma entries by 4 and 1, so a lookup can
    // combine the three with OR. The cap matters from index 270 on, where 270 / 18 would give
    // level 15.
    for (int i = 0; i < 256 + 16; i++) a.auc_YTab[i] = uint8_t(std::min(kLumaLevels - 1, i / 18) * 16);
    for (int i = 0; i < 256 + 32; i++)
    {
        // Neutral chroma 128 gives (64 - 40) / 16 = 1 with offsets 0 to 7 and level 2 with offsets
        // 8 to 15, so a grey area alternates evenly between the two middle steps.
        int level = std::clamp((i / 2 - 40) / 16, 0, kChromaLevels - 1);
        a.auc_UTab[i] = uint8_t(level * 4);
        a.auc_VTab[i] = uint8_t(level);
    }
    for (int y = 0; y < kLumaLevels; y++)
        for (int u = 0; u < kChromaLevels; u++)
            for (int v = 0; v < kChromaLevels; v++)
            {
                // Level centres: luminance 9 + 18 y; chroma 81 + 32 k.
                float Y = 1.164f * (float(y * 18 + 9) - 16.0f);
                float Cb = float(81 + 32 * u) - 128.0f, Cr = float(81 + 32 * v) - 128.0f;
                uint32_t r = Clamp(Y + 1.596f * Cr), g = Clamp(Y - 0.391f * Cb - 0.813f * Cr),
                         b = Clamp(Y + 2.018f * Cb);
                if (swapRB) std::swap(r, b);
                // The top byte stays 0, as it does in the grey path of Dither.
                a.aul_Cube[y * 16 + u * 4 + v] = r << 16 | g << 8 | b;
            }
}

// Luminance or chroma row r of an image built from one field (parity 0 top,
// 1 bottom): the field's own rows, the others the average of their neighbours.
const uint8_t* FieldRow(const uint8_t* plane, int32_t stride, int32_t rows, int32_t r, int parity,
                        std::vector<uint8_t>* scratch, int32_t width)
{
    // A row that belongs to the wanted field, or any row of a whole frame, is returned in place
    // without a copy.
    if (parity < 0 || (r & 1) == parity) return plane + size_t(r) * stride;
    // At the first or last row the missing neighbour is replaced by the one on the other side, so
    // that row is averaged with itself. A plane of a single row falls back to r.
    int32_t above = r - 1 >= 0 ? r - 1 : r + 1;
    int32_t below = r + 1 < rows ? r + 1 : r - 1;
    if (above < 0 || above >= rows) above = r;
    if (below < 0 || below >= rows) below = r;
    // The result lives in the caller's buffer until the next call with that buffer, which is why
    // Dither keeps one for each plane.
    scratch->resize(size_t(width));
    const uint8_t* p = plane + size_t(above) * stride;
    const uint8_t* q = plane + size_t(below) * stride;
    // Rounds halves up: 10 and 13 give 12.
    for (int32_t x = 0; x < width; x++) (*scratch)[x] = uint8_t((p[x] + q[x] + 1) / 2);
    return scratch->data();
}

// Writes the picture into out; parity -1 the whole frame, 0 or 1 one field.
void Dither(uint32_t* out, int parity)
{
    const MPG2_tdst_State* state = MPG2_GetState(s_Adapter.pst_Decoder);
    const uint32_t options = s_Adapter.ul_Options;
    const int32_t width = state->i_Width, height = state->i_Height;
    std::vector<uint8_t> scratchY, scratchU, scratchV;
    for (int32_t row = 0; row < height; row++)
    {
        // Flips the destination row alone; source rows and the dither pattern still follow row.
        int32_t outRow = options & VID_C_MpegBottomUp ? height - 1 - row : row;
        uint32_t* line = out + size_t(outRow) * width;
        const uint8_t* Y = FieldRow(state->apuc_Planes[0], state->ai_Strides[0], height, row, parity, &scratchY, width);
        if (options & VID_C_MpegGrey)
        {
            // Copies the luminance into all three colour bytes: 0x80 becomes 0x808080. Chroma and
            // the cube are not used.
            for (int32_t x = 0; x < width; x++) line[x] = uint32_t(Y[x]) * 0x010101u;
            continue;
        }
        // Chroma format 1 is 4:2:0, with one chroma row for two luminance rows; the other formats
        // have a chroma row for each.
        int32_t chromaRow = state->i_ChromaFormat == 1 ? row / 2 : row;
        int chromaParity = parity < 0 ? -1 : parity;
        const uint8_t* U = FieldRow(state->apuc_Planes[1], state->ai_Strides[1], state->i_ChromaHeight, chromaRow,
                                    chromaParity, &scratchU, state->i_ChromaWidth);
        const uint8_t* V = FieldRow(state->apuc_Planes[2], state->ai_Strides[2], state->i_ChromaHeight, chromaRow,
                                    chromaParity, &scratchV, state->i_ChromaWidth);
        // Each column of the 4 x 4 block gets its own table pointers with its
        // dither offset folded in; four pixels per step, so the offsets are
        // constants of the loop and a chroma pair is loaded once.
        const uint8_t* d = kDither[row & 3];
        const uint32_t* cube = s_Adapter.aul_Cube;
        const uint8_t *y0 = s_Adapter.auc_YTab + d[0], *y1 = s_Adapter.auc_YTab + d[1],
                      *y2 = s_Adapter.auc_YTab + d[2], *y3 = s_Adapter.auc_YTab + d[3];
        const uint8_t *u0 = s_Adapter.auc_UTab + 2 * d[0], *u1 = s_Adapter.auc_UTab + 2 * d[1],
                      *u2 = s_Adapter.auc_UTab + 2 * d[2], *u3 = s_Adapter.auc_UTab + 2 * d[3];
        const uint8_t *v0 = s_Adapter.auc_VTab + 2 * d[0], *v1 = s_Adapter.auc_VTab + 2 * d[1],
                      *v2 = s_Adapter.auc_VTab + 2 * d[2], *v3 = s_Adapter.auc_VTab + 2 * d[3];
        // Format 3 is 4:4:4, with a chroma sample for each pixel. The others share one between two
        // pixels.
        const int shift = state->i_ChromaFormat == 3 ? 0 : 1;
        // The loops below share x and each goes on where the previous one stopped. With SSE2 and
        // halved chroma a width of 23 is split into 16, 4 and 3 pixels.
        int32_t x = 0;
#if defined(__SSE2__)
        // Sixteen cube indices at once with the table arithmetic: luminance
        // level min(14, (Y + o) / 18), the division as a multiply by 3641 and
        // a 16-bit shift (exact below 300); chroma level
        // min(3, max(0, (C + 2 o) / 2 - 40) / 16).
        if (shift == 1)
        {
            // Eight lanes hold the four offsets twice. This lines up with the 4 x 4 pattern
            // because x advances by 16 from 0.
            const __m128i offsets = _mm_setr_epi16(d[0], d[1], d[2], d[3], d[0], d[1], d[2], d[3]);
            const __m128i offsets2 = _mm_add_epi16(offsets, offsets);
            const __m128i zero = _mm_setzero_si128();
            // The high half of the product is the quotient: 17 * 3641 is below 65536 and gives 0,
            // while 18 * 3641 = 65538 gives 1.
            const __m128i recip = _mm_set1_epi16(3641);
            const __m128i maxY = _mm_set1_epi16(kLumaLevels - 1);
            const __m128i maxC = _mm_set1_epi16(kChromaLevels - 1);
            const __m128i bias = _mm_set1_epi16(40);
            alignas(16) uint8_t index[16];
            for (; x + 16 <= width; x += 16)
            {
                __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Y + x));
                __m128i u, v;
                {
                    uint64_t u8, v8;
                    // Sixteen pixels need eight chroma samples. Copying exactly eight avoids
                    // reading past them and needs no alignment.
                    std::memcpy(&u8, U + (x >> 1), 8);
                    std::memcpy(&v8, V + (x >> 1), 8);
                    u = _mm_cvtsi64_si128(int64_t(u8));
                    v = _mm_cvtsi64_si128(int64_t(v8));
                }
                // Doubles each chroma sample so that it lines up with its two pixels.
                u = _mm_unpacklo_epi8(u, u);
                v = _mm_unpacklo_epi8(v, v);
                __m128i half[2];
                // Bytes are widened to 16 bits for the arithmetic, first the low eight pixels and
                // then the high eight.
                for (int h = 0; h < 2; h++)
                {
                    __m128i yw = h ? _mm_unpackhi_epi8(y, zero) : _mm_unpacklo_epi8(y, zero);
                    __m128i uw = h ? _mm_unpackhi_epi8(u, zero) : _mm_unpacklo_epi8(u, zero);
                    __m128i vw = h ? _mm_unpackhi_epi8(v, zero) : _mm_unpacklo_epi8(v, zero);
                    __m128i ly = _mm_min_epi16(_mm_mulhi_epu16(_mm_add_epi16(yw, offsets), recip), maxY);
                    // The unsigned subtraction stops at 0, which replaces the max(0, ...) of the
                    // formula.
                    __m128i lu = _mm_min_epi16(
                        _mm_srli_epi16(_mm_subs_epu16(_mm_srli_epi16(_mm_add_epi16(uw, offsets2), 1), bias), 4), maxC);
                    __m128i lv = _mm_min_epi16(
                        _mm_srli_epi16(_mm_subs_epu16(_mm_srli_epi16(_mm_add_epi16(vw, offsets2), 1), bias), 4), maxC);
                    half[h] = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(ly, 4), _mm_slli_epi16(lu, 2)), lv);
                }
                // Narrowing to bytes loses nothing, since no index exceeds 239. The aligned store
                // relies on the alignas of the index array.
                _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm_packus_epi16(half[0], half[1]));
                for (int j = 0; j < 16; j++) line[x + j] = cube[index[j]];
            }
        }
#endif
        if (shift == 1)
            for (; x + 4 <= width; x += 4)
            {
                // Since x is a multiple of 4, two chroma pairs cover the four pixels.
                const uint32_t ua = U[x >> 1], va = V[x >> 1], ub = U[(x >> 1) + 1], vb = V[(x >> 1) + 1];
                line[x] = cube[y0[Y[x]] | u0[ua] | v0[va]];
                line[x + 1] = cube[y1[Y[x + 1]] | u1[ua] | v1[va]];
                line[x + 2] = cube[y2[Y[x + 2]] | u2[ub] | v2[vb]];
                line[x + 3] = cube[y3[Y[x + 3]] | u3[ub] | v3[vb]];
            }
        const uint8_t *yTab = s_Adapter.auc_YTab, *uTab = s_Adapter.auc_UTab, *vTab = s_Adapter.auc_VTab;
        // Finishes the last pixels of a row, and does the whole row when chroma is not halved,
        // since both loops above are skipped then.
        for (; x < width; x++)
        {
            const int32_t c = x >> shift;
            const uint8_t o = d[x & 3];
            line[x] = cube[yTab[Y[x] + o] | uTab[U[c] + 2 * o] | vTab[V[c] + 2 * o]];
        }
    }
}

// Bridges the decoder's callback to the source's own, which gets no user pointer. An error below 0
// is passed on as 0 bytes, and the count is capped at MPG2_C_ReadSize.
int32_t SourceRead(uint8_t* buffer, void* user)
{
    VID_tdst_MpegSource* source = static_cast<VID_tdst_MpegSource*>(user);
    int32_t got = source->pfn_Read(buffer);
    return got < 0 ? 0 : std::min<int32_t>(got, MPG2_C_ReadSize);
}

void SourceRewind(void* user)
{
    static_cast<VID_tdst_MpegSource*>(user)->pfn_Rewind();
}
}  // namespace

void VID_MpegDitherFrame()
{
    Dither(s_Adapter.aul_Texels.data(), -1);
}

// Fills the full height from the top field alone, with the bottom field's rows interpolated by
// FieldRow.
void VID_MpegDitherTopField()
{
    Dither(s_Adapter.aul_Texels.data(), 0);
}

void VID_MpegDitherBottomField()
{
    Dither(s_Adapter.aul_Texels.data(), 1);
}

// Replaces any open stream and returns 0, or -1 on failure. After a failure the source stays
// recorded without a decoder, so VID_MpegDecodeNext delivers no picture.
int32_t VID_MpegOpen(VID_tdst_MpegSource* source)
{
    VID_MpegClose();
    s_Adapter.pst_Source = source;
    s_Adapter.i_CallsSinceOpen = 0;
    s_Adapter.i_IPictures = 0;
    if (!source || !source->pfn_Read || !source->pfn_Rewind) return -1;
    source->pul_Texels = nullptr;
    int32_t error = 0;
    s_Adapter.pst_Decoder = MPG2_Open(SourceRead, SourceRewind, source, &error);
    if (!s_Adapter.pst_Decoder)
    {
        ERR_LogPrintf("VID_MpegOpen(): %s\n", error == MPG2_C_TransportStream    ? "transport streams are not supported"
                                              : error == MPG2_C_UnknownStartCode ? "unknown start code"
                                                                                 : "no picture");
        return -1;
    }
    const MPG2_tdst_State* state = MPG2_GetState(s_Adapter.pst_Decoder);
    size_t size = size_t(state->i_Width) * size_t(state->i_Height + 32);
    s_Adapter.aul_Texels.assign(size, 0);
    s_Adapter.aul_Second.assign(size, 0);
    // VID_MpegOutputPicture compares later pictures with this size, because the texel buffers were
    // allocated for it.
    source->i_Width = state->i_Width;
    source->i_Height = state->i_Height;
    // A fixed rate, not taken from the decoder's state.
    source->f_FrameRate = 30.0f;
    source->i_DecodeCalls = 0;
    source->i_Reserved = -1;
    return 0;
}

// Puts at most one new picture into pul_Texels, which stays null when there is none. Returns 1
// when the stream ended and was opened again, otherwise 0.
int32_t VID_MpegDecodeNext()
{
    VID_tdst_MpegSource* source = s_Adapter.pst_Source;
    if (!source) return 0;
    // Copied on each call, so the caller may change the options between pictures.
    s_Adapter.ul_Options = source->ul_Options;
    source->i_DecodeCalls++;
    source->pul_Texels = nullptr;
    if (!s_Adapter.pst_Decoder) return 0;
    // The first call after opening shows the picture the decoder already holds; advancing here
    // would skip it.
    if (s_Adapter.i_CallsSinceOpen++ == 0)
    {
        VID_MpegOutputPicture(nullptr, 0);
        return 0;
    }
    if (MPG2_NextPicture(s_Adapter.pst_Decoder))
    {
        VID_MpegOutputPicture(nullptr, 0);
        return 0;
    }
    // Loops the video by opening it from scratch. This call yields no picture, and the next one
    // shows the first again.
    VID_MpegOpen(source);
    return 1;
}

// Decides whether the current picture is shown. Each early return leaves pul_Texels null, so the
// caller keeps its previous image.
void VID_MpegOutputPicture(void*, int32_t)
{
    const MPG2_tdst_State* state = MPG2_GetState(s_Adapter.pst_Decoder);
    const uint32_t options = s_Adapter.ul_Options;
    bool intra = state->i_PictureCodingType == 1;
    // Counted before the filters so that skipped intra pictures still advance the count tested
    // below.
    if (intra) s_Adapter.i_IPictures++;
    if (options & VID_C_MpegNone) return;
    // A picture of another size than the stream's first (a new sequence
    // header mid-way) does not fit the texel buffers and is not shown.
    if (state->i_Width != s_Adapter.pst_Source->i_Width || state->i_Height != s_Adapter.pst_Source->i_Height) return;
    if ((options & VID_C_MpegOnlyI) && !intra) return;
    // Bits 3 to 6 pass pictures while the intra count is a multiple of 2, 4, 8 or 16. With bit 3
    // set, count 1 is skipped and count 2 is shown, together with the dependent pictures that
    // follow under the same count.
    for (int bit = 3; bit <= 6; bit++)
        if ((options >> bit & 1) && s_Adapter.i_IPictures % (1 << (bit - 2)) != 0) return;
    if ((options & VID_C_MpegNoB) && state->i_PictureCodingType == 3) return;
    VID_MpegStorePicture();
}

void VID_MpegStorePicture()
{
    const MPG2_tdst_State* state = MPG2_GetState(s_Adapter.pst_Decoder);
    bool swap = (s_Adapter.ul_Options & VID_C_MpegSwapRB) != 0;
    // The cube depends on the red and blue order alone, so it is rebuilt just when that option
    // changes.
    if (s_Adapter.ul_CubeOptions != uint32_t(swap))
    {
        BuildTables(swap);
        s_Adapter.ul_CubeOptions = uint32_t(swap);
    }
    if (state->i_ProgressiveSequence)
        VID_MpegDitherFrame();
    else
    {
        // Structure 3 is a frame picture holding both fields, so there the stream's own flag
        // decides which field comes first.
        bool topFirst = state->i_PictureStructure == 2 || (state->i_PictureStructure == 3 && state->i_TopFieldFirst);
        if (topFirst)
        {
            VID_MpegDitherTopField();
            Dither(s_Adapter.aul_Second.data(), 1);
        }
        else
        {
            VID_MpegDitherBottomField();
            Dither(s_Adapter.aul_Second.data(), 0);
        }
    }
    // Points into the adapter's buffer. The next stored picture overwrites it and reopening may
    // move it, so the caller has to copy the texels before decoding again.
    s_Adapter.pst_Source->pul_Texels = s_Adapter.aul_Texels.data();
}

// Does nothing without a decoder, so it can be called repeatedly. The texel buffers and the built
// tables are kept for the next stream.
void VID_MpegClose()
{
    if (s_Adapter.pst_Decoder) MPG2_Close(s_Adapter.pst_Decoder);
    s_Adapter.pst_Decoder = nullptr;
}

int32_t MPEG_OpenStream(VID_tdst_MpegSource* source)
{
    return VID_MpegOpen(source);
}

int32_t MPEG_DecodeNextPicture()
{
    return VID_MpegDecodeNext();
}
