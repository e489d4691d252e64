// Procedural textures: water ripples, fire and MPEG video.

#include "gfx/TEXproc.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "gfx/GDIdisplay.h"
#include "gfx/TEXfile.h"
#include "gfx/TEXlist.h"
#include "gfx/VIDmpeg.h"
#include "platform/crt/CRTrand.h"
#include "sdk/BIGfiles/BIGio.h"
#include "sdk/ERRors/ERRlog.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/BIGread.h"
#include "sdk/ERRors/ERRlog.h"

// Runs textures whose pixels are computed on the CPU, through a table of four kinds that each
// supply create, destroy, animate and render functions. A state made by TEX_Proc_Create passes to
// a record, TEX_Proc_AllocPixels gives the record a pixel buffer, and TEX_Proc_Update then
// animates, renders and sends the result to the display driver. Ripple, fire and video rendering
// return 0 while a record has no pixels, so allocation has to come before updates can show
// anything. All ripple textures share one set of drop positions, and all videos share one open
// MPEG stream, which moves to whichever video renders next.
TEX_tdst_ProcKind TEX_gast_ProcKinds[4];
// Index i here matches s_Keys[i], so records are added and cleared together with their keys.
// Adding a record may move the array, which invalidates pointers got from TEX_Proc_Find and
// TEX_Proc_FindKey.
std::vector<TEX_tdst_Procedural> TEX_gst_Procedurals;

namespace
{
// A and B are two successive height fields of the same water. Each render computes the next field
// from both, overwrites the older one and swaps them.
struct RippleState
{
    uint16_t uw_Width, uw_Height;
    std::vector<int16_t> A, B;
    // Indexed by 128 plus a signed 8-bit slope, so entries 0 to 255 are the ones read.
    uint32_t aul_Colours[1024];
};

// A drop source that walks at random: a heading in radians and a position in cells. The position
// is not bounded here and is wrapped to the texture size when used.
struct Wanderer
{
    float f_Angle, f_X, f_Y;
};

// The counter moves on once per ripple texture animated, so with two ripple textures the drop
// height runs through its sine twice as fast.
struct RippleDrops
{
    int32_t l_Counter;
    Wanderer ast_Wanderers[2];
};
RippleDrops s_Drops = {};

// Heat fields of one byte per cell, where the heat is the index into the colours. Mode 0 uses both
// fields, mode 1 works inside A alone, and another value just recolours A unchanged.
struct FireState
{
    uint16_t uw_Width, uw_Height;
    std::vector<uint8_t> A, B;
    uint32_t aul_Colours[256];
    uint32_t ul_Mode;
};

// ul_Read is the next byte to fetch and ul_End is one past the last. The decoder adapter keeps a
// pointer to st_Source inside this struct, so the stream must be closed before the state is
// deleted.
struct VideoState
{
    uint32_t ul_Key;
    int32_t l_Position;  // -1 without a file
    uint32_t ul_Read;
    uint32_t ul_End;
    VID_tdst_MpegSource st_Source;
    uint16_t uw_Width, uw_Height;
};
// The read and rewind callbacks take no user pointer, so they find their video here. It must
// therefore be set before a stream is opened.
VideoState* s_ActiveVideo = nullptr;

// Colours 0xAABBGGRR.
uint32_t Colour(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return a << 24 | b << 16 | g << 8 | r;
}

void* NoneCreate(const uint8_t*, uint32_t, uint16_t, uint16_t)
{
    return nullptr;
}
void NoneDestroy(TEX_tdst_Procedural*) {}
void NoneAnimate(TEX_tdst_Procedural*) {}
// Returning 0 makes TEX_Proc_Update skip the record, so a texture of kind 0 sends no pixels.
int32_t NoneRender(TEX_tdst_Procedural*)
{
    return 0;
}

// Ripples need a border of four cells on each side for their drops.
void* RippleCreate(const uint8_t*, uint32_t, uint16_t width, uint16_t height)
{
    // RippleAnimate takes a remainder by W - 8 and H - 8, which would divide by zero at a side of
    // 8.
    if (width <= 8 || height <= 8) return nullptr;
    RippleState* state = new RippleState;
    state->uw_Width = width;
    state->uw_Height = height;
    state->A.assign(size_t(width) * height, 0);
    state->B.assign(size_t(width) * height, 0);
    std::memset(state->aul_Colours, 0, sizeof state->aul_Colours);
    for (uint32_t n = 0; n < 256; n++)
    {
        // The factor is 4 pi, so 256 entries span two sine waves, or four humps once the sign is
        // dropped. Entry 128, level water, has alpha 0 and entry 160 has alpha 255.
        float s = std::fabs(std::sin(float(n) * 12.566371f / 256.0f));
        uint32_t alpha = uint32_t(s * 255.0f);
        // Grey is limited to slopes that fall towards the next cell, which lights one side of a
        // wave. The fourth power keeps the light near the steepest part of the hump: entry 160
        // gets 128.
        uint32_t grey = n > 128 ? uint32_t(s * s * s * s * 128.0f) : 0;
        state->aul_Colours[n] = Colour(alpha, grey, grey, grey);
    }
    return state;
}

void RippleDestroy(TEX_tdst_Procedural* record)
{
    delete static_cast<RippleState*>(record->p_State);
    record->p_State = nullptr;
}

// Raises a block of 2 x 2 cells, one row below the given y. Both fields get the same change, so
// the drop starts as a displacement without speed of its own.
void AddDrop(RippleState* state, uint32_t x, uint32_t y, int16_t height)
{
    const uint32_t W = state->uw_Width;
    const uint32_t cells[4][2] = {{x, y + 1}, {x + 1, y + 1}, {x, y + 2}, {x + 1, y + 2}};
    for (const auto& cell : cells)
    {
        size_t i = size_t(cell[1]) * W + cell[0];
        state->A[i] = int16_t(state->A[i] + height);
        state->B[i] = int16_t(state->B[i] + height);
    }
}

void RippleAnimate(TEX_tdst_Procedural* record)
{
    RippleState* state = static_cast<RippleState*>(record->p_State);
    if (!state) return;
    const uint32_t W = state->uw_Width, H = state->uw_Height;
    s_Drops.l_Counter++;
    // One step length for both wanderers in this call: 0 to 99 times 0.02, so less than two cells.
    int32_t c = CRT_rand() % 100;
    uint32_t drops[4][2];
    for (int d = 0; d < 2; d++)
    {
        int32_t r = CRT_rand();
        // Keeps random drops off the edges: with W = 64 the result is 4 to 59, and the 2 x 2 block
        // reaches column 60 at most.
        drops[d][0] = uint32_t(r) % (W - 8) + 4;
        drops[d][1] = uint32_t(CRT_rand()) % (H - 8) + 4;
    }
    for (int d = 2; d < 4; d++)
    {
        Wanderer& w = s_Drops.ast_Wanderers[3 - d];  // the second wanderer first
        int32_t r = CRT_rand();
        // Turns the heading by between +0.25 and -0.245 radians, so the path bends gradually
        // instead of jumping.
        w.f_Angle += float(50 - r % 100) / 200.0f;
        w.f_X += std::sin(w.f_Angle) * float(c) * 0.02f;
        w.f_Y += std::cos(w.f_Angle) * float(c) * 0.02f;
        // Converting a negative float straight to unsigned is undefined, hence the step through
        // int64_t. A position of -3 becomes 4294967293, and the remainder by 64 gives 61.
        uint32_t x = uint32_t(int64_t(w.f_X)) % W;
        uint32_t y = uint32_t(int64_t(w.f_Y)) % H;
        // Keeps the whole 2 x 2 block inside the field: for W = 64 the 61 from the wrap above
        // becomes 56.
        drops[d][0] = x > W - 8 ? W - 8 : x;
        drops[d][1] = y > H - 8 ? H - 8 : y;
    }
    // All four drops share this height. It swings between -200 and 200 and repeats after about 31
    // calls, so drops push the water up and down in turn.
    int16_t height = int16_t(int32_t(std::sin(float(s_Drops.l_Counter) * 0.2f) * 200.0f));
    for (const auto& drop : drops) AddDrop(state, drop[0], drop[1], height);
}

int32_t RippleRender(TEX_tdst_Procedural* record)
{
    RippleState* state = static_cast<RippleState*>(record->p_State);
    if (!state || !record->pul_Pixels) return 0;
    const int32_t W = state->uw_Width, H = state->uw_Height;
    int16_t* A = state->A.data();
    int16_t* B = state->B.data();
    // The first and last rows are held at zero in both fields. The loop below reads them as
    // neighbours but does not compute them.
    std::memset(A, 0, size_t(W) * 2);
    std::memset(B, 0, size_t(W) * 2);
    std::memset(A + size_t(H - 1) * W, 0, size_t(W) * 2);
    std::memset(B + size_t(H - 1) * W, 0, size_t(W) * 2);
    for (int32_t y = 1; y <= H - 2; y++)
    {
        for (int32_t x = 1; x <= W - 2; x++)
        {
            // A wave step: half the sum of the four neighbours in the current field B, minus the
            // cell's older height in A. With A at zero and a lone 100 in B, the cells beside it
            // become 50.
            int32_t v = ((int32_t(B[y * W + x - 1]) + B[(y + 1) * W + x] + B[(y - 1) * W + x] + B[y * W + x + 1]) >> 1) -
                        A[y * W + x];
            // Damps by 1/256. The shift rounds down, so -100 becomes -99 while 100 stays as it is.
            v -= v >> 8;
            // The bound keeps the height, with later drops added, well inside 16 bits.
            v = v < -8192 ? -8192 : v > 8192 ? 8192 : v;
            A[y * W + x] = int16_t(v);
        }
        // Clears the end of this row and the start of the next in both fields, so the next row
        // begins with a zero left neighbour.
        A[y * W + W - 1] = 0;
        A[(y + 1) * W] = 0;
        B[y * W + W - 1] = 0;
        B[(y + 1) * W] = 0;
    }
    const size_t cells = size_t(W) * H;
    for (size_t i = 0; i < cells; i++)
    {
        // A second, stronger damping by 1/64 on both fields: 100 becomes 99. Values from 0 to 63
        // stay, and negative ones move towards 0 by at least 1.
        A[i] = int16_t(A[i] - (A[i] >> 6));
        B[i] = int16_t(B[i] - (B[i] >> 6));
    }
    // Exchanges the buffers without copying. The local pointers A and B now belong to the opposite
    // members, so the colouring below fetches its pointer again. The field just computed is drawn
    // on the next render.
    std::swap(state->A, state->B);
    // The field read above is now A; the neighbour past its last cell
    // counts as 0.
    const int16_t* h = state->A.data();
    for (size_t i = 0; i < cells; i++)
    {
        int32_t next = i + 1 < cells ? h[i + 1] : 0;
        // The slope wraps to 8 bits so that the colour index stays within 0 to 255. Heights 700
        // and 100 give 600 >> 6 = 9 and colour 137. At the end of a row the next cell is the first
        // one of the following row.
        int32_t d = int8_t(uint8_t((int32_t(h[i]) - next) >> 6));
        record->pul_Pixels[i] = state->aul_Colours[128 + d];
    }
    return 1;
}

void* FireCreate(const uint8_t*, uint32_t, uint16_t width, uint16_t height)
{
    // Both modes read neighbours in adjacent columns and rows, so the field needs an inner column
    // and enough rows for the offsets below.
    if (width < 3 || height < 4) return nullptr;
    FireState* state = new FireState;
    state->uw_Width = width;
    state->uw_Height = height;
    state->A.assign(size_t(width) * height, 0);
    state->B.assign(size_t(width) * height, 0);
    state->ul_Mode = 0;
    // Four ranges of 64 heats: clear to yellow, yellow to white, solid white, then fading back to
    // clear. Heat 32 gives 128 in alpha, red and green, and heat 255 is fully transparent again.
    for (uint32_t i = 0; i < 256; i++)
    {
        if (i < 64)
            state->aul_Colours[i] = Colour(4 * i, 4 * i, 4 * i, 0);
        else if (i < 128)
            state->aul_Colours[i] = Colour(255, 255, 255, 4 * (i - 64));
        else if (i < 192)
            state->aul_Colours[i] = 0xFFFFFFFFu;
        else
            state->aul_Colours[i] = Colour(4 * (255 - i), 4 * (255 - i), 4 * (255 - i), 4 * (255 - i));
    }
    return state;
}

void FireDestroy(TEX_tdst_Procedural* record)
{
    delete static_cast<FireState*>(record->p_State);
    record->p_State = nullptr;
}

int32_t FireRender(TEX_tdst_Procedural* record)
{
    FireState* state = static_cast<FireState*>(record->p_State);
    if (!state || !record->pul_Pixels) return 0;
    const int32_t W = state->uw_Width, H = state->uw_Height;
    if (state->ul_Mode == 0)
    {
        uint8_t* A = state->A.data();
        const uint8_t* B = state->B.data();
        // Averages the four neighbours, cools by 1/16 (200 becomes 188) and writes two rows
        // further down, which makes the heat travel. Rows 0 to 2, the last row and the outer
        // columns are not written, so heat placed there stays as a source.
        for (int32_t y = 1; y <= H - 4; y++)
            for (int32_t x = 1; x <= W - 2; x++)
            {
                uint32_t c = (uint32_t(B[(y - 1) * W + x]) + B[(y + 1) * W + x] + B[y * W + x + 1] + B[y * W + x - 1]) >> 2;
                A[(y + 2) * W + x] = uint8_t(c - (c >> 4));
            }
        std::swap(state->A, state->B);
    }
    else if (state->ul_Mode == 1)
    {
        uint8_t* A = state->A.data();
        const int32_t last = W * H - 1;
        // Works in place because it runs backwards: all four cells it reads lie before k and still
        // hold their old heat. It stops at row 2, so k - 2 * W stays inside the field.
        for (int32_t k = last; k > last - (H - 2) * W; k--)
            A[k] = uint8_t((uint32_t(A[k - W]) + A[k - W - 1] + A[k - 2 * W] + A[k - W + 1]) >> 2);
    }
    const size_t cells = size_t(W) * H;
    for (size_t i = 0; i < cells; i++) record->pul_Pixels[i] = state->aul_Colours[state->A[i]];
    return 1;
}

// Hands the decoder its next chunk and returns the byte count, with 0 at the end of the data or
// without a playable active video. A file of 5000 bytes arrives as 2048, 2048 and 904, then 0.
int32_t VideoRead(uint8_t* buffer)
{
    VideoState* video = s_ActiveVideo;
    if (!video || video->l_Position < 0 || video->ul_Read >= video->ul_End) return 0;
    uint32_t count = video->ul_End - video->ul_Read;
    if (count > 2048) count = 2048;
    BIG_ReadAt(video->ul_Read, buffer, count);
    video->ul_Read += count;
    return int32_t(count);
}

void VideoRewind()
{
    VideoState* video = s_ActiveVideo;
    // The data starts after the four-byte length word.
    if (video && video->l_Position >= 0) video->ul_Read = uint32_t(video->l_Position) + 4;
}

// Assembles a little-endian word byte by byte, so p needs no alignment: bytes 10 27 00 00 give
// 10000.
uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void* VideoCreate(const uint8_t* data, uint32_t size, uint16_t width, uint16_t height)
{
    if (width == 0 || height == 0) return nullptr;
    VideoState* video = new VideoState{};
    video->l_Position = -1;
    video->uw_Width = width;
    video->uw_Height = height;
    // The block must begin with its own size, followed by the key of the video file. On a mismatch
    // the state is still returned, so the texture keeps its kind but renders nothing.
    if (!data || size < 8 || ReadU32(data) != size) return video;  // plays nothing
    video->ul_Key = ReadU32(data + 4);
    uint32_t position = BIG_FindPositionOfKey(video->ul_Key);
    // The key itself, all ones, or a position that does not fit the signed l_Position counts as
    // not found.
    if (position == video->ul_Key || position == 0xFFFFFFFFu || position > 0x7FFFFFFFu) return video;
    uint32_t length = BIG_GetFileLength(position);
    video->l_Position = int32_t(position);
    video->ul_Read = position + 4;
    // The data ends after the length word and the length bytes.
    video->ul_End = position + 4 + length;
    video->st_Source.ul_Options = 3072;
    video->st_Source.pfn_Read = VideoRead;
    video->st_Source.pfn_Rewind = VideoRewind;
    // Set before opening, because the decoder reads through VideoRead while it opens. Opening also
    // closes the stream of the previously active video, which reopens its own on its next render.
    s_ActiveVideo = video;
    if (MPEG_OpenStream(&video->st_Source) != 0)
    {
        // Not a stream the decoder plays: the texture stays blank.
        ERR_LogPrintf("Bad content: key %08X: not a playable MPEG video stream\n", video->ul_Key);
        video->l_Position = -1;
    }
    return video;
}

void VideoDestroy(TEX_tdst_Procedural* record)
{
    VideoState* video = static_cast<VideoState*>(record->p_State);
    // The stream is closed first because the adapter still points into this state. A video that is
    // not active has no open stream to close.
    if (video == s_ActiveVideo)
    {
        VID_MpegClose();
        s_ActiveVideo = nullptr;
    }
    delete video;
    record->p_State = nullptr;
}

int32_t VideoRender(TEX_tdst_Procedural* record)
{
    VideoState* video = static_cast<VideoState*>(record->p_State);
    if (!video || video->l_Position < 0 || !record->pul_Pixels) return 0;
    if (s_ActiveVideo != video)
    {
        // One stream at a time: this video's stream opens again.
        s_ActiveVideo = video;
        if (MPEG_OpenStream(&video->st_Source) != 0)
        {
            // From now on this video renders nothing and no further opening is tried.
            video->l_Position = -1;
            return 0;
        }
    }
    MPEG_DecodeNextPicture();
    const uint32_t* picture = video->st_Source.pul_Texels;
    // The pointer is null when the decoder stored no new picture in this call. The old pixels then
    // stay and are reported as rendered again.
    if (picture)
    {
        const uint32_t Wd = record->uw_Width, Hd = record->uw_Height;
        const uint32_t Ws = uint32_t(video->st_Source.i_Width), Hs = uint32_t(video->st_Source.i_Height);
        uint32_t columns[TEX_C_ProcMaxSize];
        float step = float(Ws) / float(Wd), at = 0.0f;
        // Nearest-neighbour scaling with the source column worked out once for all rows. From 320
        // to 256 the step is 1.25 and the columns run 0, 1, 2, 3, 5. The minimum catches rounding
        // at the right edge, and the record must not be wider than TEX_C_ProcMaxSize.
        for (uint32_t i = 0; i < Wd && i < TEX_C_ProcMaxSize; i++, at += step) columns[i] = std::min(Ws - 1, uint32_t(at));
        float rowStep = float(Hs) / float(Hd), rowAt = 0.0f;
        for (uint32_t j = 0; j < Hd; j++, rowAt += rowStep)
        {
            const uint32_t* source = picture + size_t(std::min(Hs - 1, uint32_t(rowAt))) * Ws;
            for (uint32_t i = 0; i < Wd; i++) record->pul_Pixels[size_t(j) * Wd + i] = source[columns[i]];
        }
    }
    return 1;
}

// Returns 0 when there is no display or the driver has no request function, so callers need no
// check of their own.
uintptr_t Request(GDI_tdst_DisplayData* display, uint32_t id, uintptr_t data)
{
    return display && display->st_Driver.pfn_Request ? display->st_Driver.pfn_Request(id, data) : 0;
}

bool Direct(GDI_tdst_DisplayData* display, const TEX_tdst_Procedural& record)
{
    return display && (display->st_TexSettings.ul_Flags & TEX_C_ProcDirectMode) && (record.uw_Flags & 1);
}

std::vector<uint32_t> s_Keys;  // content key per record
}  // namespace

// Fills the table so that the index equals the kind; other functions recognise a kind by its
// entry's address. Fire and video advance inside their render functions, hence their empty
// animate.
void TEX_Proc_Init()
{
    TEX_gast_ProcKinds[0] = {0, NoneCreate, NoneDestroy, NoneAnimate, NoneRender};
    TEX_gast_ProcKinds[1] = {1, RippleCreate, RippleDestroy, RippleAnimate, RippleRender};
    TEX_gast_ProcKinds[2] = {2, FireCreate, FireDestroy, NoneAnimate, FireRender};
    TEX_gast_ProcKinds[3] = {3, VideoCreate, VideoDestroy, NoneAnimate, VideoRender};
}

void* TEX_Proc_Create(uint16_t kind, const uint8_t* data, uint32_t size, uint16_t width, uint16_t height)
{
    if (kind > 3 || width > TEX_C_ProcMaxSize || height > TEX_C_ProcMaxSize) return nullptr;
    // The table fills itself on first use, so no explicit call to TEX_Proc_Init is needed.
    if (!TEX_gast_ProcKinds[kind].pfn_Create) TEX_Proc_Init();
    return TEX_gast_ProcKinds[kind].pfn_Create(data, size, width, height);
}

void TEX_Proc_AddRecord(int16_t texture, uint16_t kind, uint16_t flags, void* state, uint16_t width, uint16_t height,
                  uint32_t key)
{
    if (!TEX_gast_ProcKinds[0].pfn_Create) TEX_Proc_Init();
    TEX_tdst_Procedural record{};
    record.w_Texture = texture;
    record.uw_Flags = flags;
    record.uw_Width = width;
    record.uw_Height = height;
    // An unknown kind or a null state falls back to kind 0, so the record can be updated and
    // destroyed like the others.
    record.pst_Kind = &TEX_gast_ProcKinds[kind <= 3 && state ? kind : 0];
    record.p_State = state;
    TEX_gst_Procedurals.push_back(record);
    s_Keys.push_back(key);
}

void TEX_Proc_DestroyState(uint16_t kind, void* state)
{
    if (!state || kind > 3) return;
    if (!TEX_gast_ProcKinds[0].pfn_Create) TEX_Proc_Init();
    // The destroy functions take a record, so a temporary one carries the state.
    TEX_tdst_Procedural record{};
    record.p_State = state;
    TEX_gast_ProcKinds[kind].pfn_Destroy(&record);
}

void TEX_Proc_Add(int32_t texture, TEX_tdst_FileDesc* desc)
{
    if (!desc) return;
    const TEX_tdst_Texture* entry = TEX_List_GetTexture(texture);
    // For these textures the entry's w_Palette and w_Link fields supply the width and height. The
    // descriptor's size is used when the list has no entry.
    uint16_t width = entry ? uint16_t(entry->w_Palette) : desc->uw_Width;
    uint16_t height = entry ? uint16_t(entry->w_Link) : desc->uw_Height;
    TEX_Proc_AddRecord(int16_t(texture), uint16_t(desc->aul_Param[0]), uint16_t(desc->aul_Param[2]), desc->p_KindData,
                       width, height, entry ? entry->ul_Key : 0);
    desc->p_KindData = nullptr;  // the record owns the state now
}

void TEX_Proc_AllocPixels(GDI_tdst_DisplayData* display)
{
    for (size_t i = 0; i < TEX_gst_Procedurals.size(); i++)
    {
        TEX_tdst_Procedural& record = TEX_gst_Procedurals[i];
        // Records that have pixels are skipped, so the call can be repeated after adding more.
        if (record.pul_Pixels) continue;
        if (Direct(display, record))
        {
            TEX_tdst_ProcBuffer buffer{s_Keys[i], nullptr};
            Request(display, TEX_C_ProcRequestBuffer, reinterpret_cast<uintptr_t>(&buffer));
            record.pul_Pixels = buffer.pul_Pixels;
            record.b_OwnPixels = false;
        }
        // Also reached when the renderer gave no buffer. The new pixels start at zero, which is
        // transparent black, and b_OwnPixels tells TEX_Proc_FreeAll to delete them.
        if (!record.pul_Pixels)
        {
            record.pul_Pixels = new uint32_t[size_t(record.uw_Width) * record.uw_Height]();
            record.b_OwnPixels = true;
        }
    }
}

void TEX_Proc_Update(GDI_tdst_DisplayData* display)
{
    GDI_gpst_CurrentDisplay = display;
    for (TEX_tdst_Procedural& record : TEX_gst_Procedurals)
    {
        // Animate comes first so that new drops take part in this frame's wave step.
        record.pst_Kind->pfn_Animate(&record);
        if (!record.pst_Kind->pfn_Render(&record)) continue;
        if (Direct(display, record)) continue;
        TEX_tdst_ProcPixels pixels{record.pul_Pixels, record.w_Texture};
        Request(display, TEX_C_ProcRequestPixels, reinterpret_cast<uintptr_t>(&pixels));
    }
}

// Returns the first match. The pointer holds until a record is added or all are freed.
TEX_tdst_Procedural* TEX_Proc_Find(int16_t texture)
{
    for (TEX_tdst_Procedural& record : TEX_gst_Procedurals)
        if (record.w_Texture == texture) return &record;
    return nullptr;
}

TEX_tdst_Procedural* TEX_Proc_FindKey(uint32_t key)
{
    // TEX_Proc_Add stores key 0 for a texture without a list entry, so a search for 0 finds the
    // first of those.
    for (size_t i = 0; i < TEX_gst_Procedurals.size() && i < s_Keys.size(); i++)
        if (s_Keys[i] == key) return &TEX_gst_Procedurals[i];
    return nullptr;
}

void TEX_Proc_FreeAll(GDI_tdst_DisplayData*)
{
    for (TEX_tdst_Procedural& record : TEX_gst_Procedurals)
    {
        record.pst_Kind->pfn_Destroy(&record);
        // Buffers obtained from the renderer are left to it.
        if (record.b_OwnPixels) delete[] record.pul_Pixels;
    }
    TEX_gst_Procedurals.clear();
    TEX_gst_Procedurals.shrink_to_fit();
    s_Keys.clear();
}

// Zeroes the counter, headings and positions. The height fields of existing ripple textures keep
// their waves.
void TEX_Proc_ResetRipples()
{
    s_Drops = {};
}

void TEX_Proc_SetFireMode(TEX_tdst_Procedural* record, uint32_t mode)
{
    if (record && record->pst_Kind == &TEX_gast_ProcKinds[2] && record->p_State)
        static_cast<FireState*>(record->p_State)->ul_Mode = mode;
}

// Each completed render swaps the fields, so fetch the pointer again after an update.
int16_t* TEX_Proc_RippleField(TEX_tdst_Procedural* record)
{
    if (!record || record->pst_Kind != &TEX_gast_ProcKinds[1] || !record->p_State) return nullptr;
    return static_cast<RippleState*>(record->p_State)->A.data();
}

// In mode 0 the next render overwrites rows 3 to H - 2 of this field, outer columns excepted,
// before reading it, so seeds last in rows 0 to 2. That render also swaps the fields, so the
// pointer must then be fetched again.
uint8_t* TEX_Proc_FireField(TEX_tdst_Procedural* record)
{
    if (!record || record->pst_Kind != &TEX_gast_ProcKinds[2] || !record->p_State) return nullptr;
    return static_cast<FireState*>(record->p_State)->A.data();
}
