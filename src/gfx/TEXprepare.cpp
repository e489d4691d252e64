// Texture preparation: settings, palette set-up, budget, resize, resample,
// conversions and upload.

#include "gfx/TEXprepare.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/memory/Allocator.h"
#include "gfx/GDIdisplay.h"
#include "gfx/TEXfile.h"
#include "gfx/TEXlist.h"

namespace
{

// Prepares texture pixels in memory and passes them to the driver. Palette set-up turns file keys
// into list indices, and the budget then picks a target size and depth for each descriptor. The
// upload brings the pixels to that target by halving and doubling or by a box filter, then
// converts the depth. Much of the work is done in place, so the direction of a loop and the room
// in a buffer matter: shrinking runs forwards and growing runs backwards. A descriptor's size,
// depth, masks and pixel pointer must change together, because each step trusts what the last one
// left there.
uint8_t* AllocZeroed(uint64_t size)
{
    // A size of zero still requests one byte, while the memset clears just the size asked for.
    auto* p = static_cast<uint8_t*>(MEM_GetAllocator(MEM_ALLOCATOR_DEFAULT)->MallocOrThrow(uint32_t(size ? size : 1)));
    std::memset(p, 0, size);
    return p;
}

bool IsPow2(uint32_t n)
{
    // Clearing the lowest set bit leaves zero only for a power of two: 8 & 7 is 0, but 12 & 11 is
    // 8. Zero is refused explicitly.
    return n && !(n & (n - 1));
}

uint32_t Shift(uint32_t mask)
{
    // Position of the mask's lowest bit, 16 for 0x00FF0000. An absent channel has mask 0, for
    // which __builtin_ctz is undefined, hence the test.
    return mask ? uint32_t(__builtin_ctz(mask)) : 0;
}

uint32_t Load(const uint8_t* p, uint32_t bytes)
{
    // At most 4 bytes fit. Bytes not read stay zero, so on a little-endian machine the bytes 11 22
    // 33 give 0x00332211; memcpy allows pixels at odd addresses.
    uint32_t v = 0;
    std::memcpy(&v, p, bytes);
    return v;
}

void Store(uint8_t* p, uint32_t v, uint32_t bytes)
{
    std::memcpy(p, &v, bytes);
}

uint32_t Swap(uint32_t c)
{
    // Alpha and green stay and the outer two colours trade places: 0xFF112233 becomes 0xFF332211.
    return (c & 0xFF00FF00u) | (c >> 16 & 0xFFu) | (c & 0xFFu) << 16;
}

// Returns null, leaving mask unset, when there is no palette or it has no colours; callers must
// test the result before they index.
const uint32_t* Colours(const TEX_tdst_Palette* p, uint32_t* mask)
{
    if (!p || !p->pul_Colors) return nullptr;
    // A 16-colour palette is indexed by the low four bits only.
    *mask = (p->uc_Flags & TEX_Cuc_Pal16) ? 0x0F : 0xFF;
    return p->pul_Colors;
}

/// Adds weight x each channel of a row of pixels of Bytes bytes to acc.
template <uint32_t Bytes>
void AccumulateRow(uint32_t* acc, const uint8_t* line, uint32_t count, uint32_t wgt, const uint32_t* mask,
                   const uint32_t* shift)
{
    // acc holds four sums per pixel, in the order of mask and shift, which TEX_Resample fills as
    // alpha, red, green, blue. Bytes is a template parameter so that the copy has a fixed size in
    // this inner loop.
    for (uint32_t x = 0; x < count; ++x, acc += 4)
    {
        uint32_t v = 0;
        std::memcpy(&v, line + uint64_t(x) * Bytes, Bytes);
        acc[0] += wgt * ((v & mask[0]) >> shift[0]);
        acc[1] += wgt * ((v & mask[1]) >> shift[1]);
        acc[2] += wgt * ((v & mask[2]) >> shift[2]);
        acc[3] += wgt * ((v & mask[3]) >> shift[3]);
    }
}

// ------------------------------------------------------------ halving and doubling

void HalveWidth(uint8_t* px, uint32_t w, uint32_t h, uint32_t bits)
{
    // Works in place going forwards. The output pixel y * nw + x never lies beyond the first
    // source pixel y * w + 2 * x, so no unread source is overwritten.
    const uint32_t nw = w / 2;
    for (uint32_t y = 0; y < h; ++y)
    {
        switch (bits)
        {
        case 32:
        {
            for (uint32_t x = 0; x < nw; ++x)
            {
                uint32_t a = Load(px + (uint64_t(y) * w + 2 * x) * 4, 4);
                uint32_t b = Load(px + (uint64_t(y) * w + 2 * x + 1) * 4, 4);
                // Averages four channels at once. The mask removes the bit shifted in from the
                // neighbouring channel and the lowest bit, so a sum is at most 126 + 126 = 252 and
                // cannot carry into the next byte. The cost is precision: 255 with 255 gives 252.
                Store(px + (uint64_t(y) * nw + x) * 4, ((a >> 1) & 0x7E7E7E7Eu) + ((b >> 1) & 0x7E7E7E7Eu), 4);
            }
            break;
        }
        case 24:
            for (uint32_t x = 0; x < nw; ++x)
                for (uint32_t k = 0; k < 3; ++k)
                {
                    uint32_t a = px[(uint64_t(y) * w + 2 * x) * 3 + k];
                    uint32_t b = px[(uint64_t(y) * w + 2 * x + 1) * 3 + k];
                    // Rounds the same way as the 32-bit case: 255 and 255 give (63 + 63) * 2 =
                    // 252.
                    px[(uint64_t(y) * nw + x) * 3 + k] = uint8_t((a / 4 + b / 4) * 2);
                }
            break;
        case 8:
            // Keeps the left pixel of each pair. Averaging two palette indices would select an
            // unrelated colour.
            for (uint32_t x = 0; x < nw; ++x) px[uint64_t(y) * nw + x] = px[uint64_t(y) * w + 2 * x];
            break;
        case 4:
            // Row of w/2 bytes to one of w/4: keep the high nibble of each byte pair.
            for (uint32_t x = 0; x < nw / 2; ++x)
            {
                // Two bytes hold four pixels, of which the first and third survive: 0x12 and 0x34
                // become 0x13. This needs a width of at least 4, which TEX_ResizePow2 checks.
                uint8_t a = px[uint64_t(y) * (w / 2) + 2 * x];
                uint8_t b = px[uint64_t(y) * (w / 2) + 2 * x + 1];
                px[uint64_t(y) * (nw / 2) + x] = uint8_t((a & 0xF0) | (b >> 4));
            }
            break;
        }
    }
}

void HalveHeight(uint8_t* px, uint32_t w, uint32_t h, uint32_t bits)
{
    // Bytes per row with no padding; at 4 bits this is half the width.
    const uint64_t row = uint64_t(w) * bits / 8;
    for (uint32_t y = 0; y < h / 2; ++y)
    {
        // In place and forwards: row y is written from rows 2y and 2y + 1, which are never before
        // it.
        uint8_t* out = px + y * row;
        const uint8_t* a = px + 2 * y * row;
        const uint8_t* b = a + row;
        // True-colour rows are averaged with the same rounding as in HalveWidth. Lower depths keep
        // the upper row of each pair, since indices cannot be averaged.
        if (bits == 32)
            for (uint64_t x = 0; x < w; ++x)
                Store(out + x * 4, ((Load(a + x * 4, 4) >> 1) & 0x7E7E7E7Eu) + ((Load(b + x * 4, 4) >> 1) & 0x7E7E7E7Eu), 4);
        else if (bits == 24)
            for (uint64_t i = 0; i < row; ++i) out[i] = uint8_t((a[i] / 4 + b[i] / 4) * 2);
        else
            std::memmove(out, a, row);
    }
}

void DoubleWidth(uint8_t* px, uint32_t w, uint32_t h, uint32_t bits)
{
    // Runs from the last pixel of the last row to the first, because the output grows over the
    // input in the same buffer. The buffer must already have room for the doubled image.
    for (uint32_t yy = h; yy-- > 0;)
    {
        if (bits == 4)
        {
            // A source row takes w / 2 bytes and the doubled row takes w, so each source pixel
            // becomes one whole byte.
            const uint8_t* src = px + uint64_t(yy) * (w / 2);
            uint8_t* dst = px + uint64_t(yy) * w;
            for (uint32_t x = w; x-- > 0;)
            {
                const uint8_t n = (x & 1) ? (src[x / 2] & 0x0F) : (src[x / 2] >> 4);
                // Multiplying by 17 copies the nibble into both halves: 0xA becomes 0xAA, two
                // equal pixels.
                dst[x] = uint8_t(n * 17);
            }
            continue;
        }
        const uint32_t bytes = bits / 8;
        const uint8_t* src = px + uint64_t(yy) * w * bytes;
        uint8_t* dst = px + uint64_t(yy) * w * 2 * bytes;
        for (uint32_t x = w; x-- > 0;)
        {
            // The pixel is held in a local because source and destination overlap near the start
            // of the buffer.
            uint8_t pixel[4];
            std::memcpy(pixel, src + uint64_t(x) * bytes, bytes);
            std::memcpy(dst + (2 * uint64_t(x) + 1) * bytes, pixel, bytes);
            std::memcpy(dst + (2 * uint64_t(x)) * bytes, pixel, bytes);
        }
    }
}

void DoubleHeight(uint8_t* px, uint32_t w, uint32_t h, uint32_t bits)
{
    const uint64_t row = uint64_t(w) * bits / 8;
    // Bottom row first, so that the copies land on rows already read. Source row 0 is its own
    // first destination, which memmove permits.
    for (uint32_t y = h; y-- > 0;)
    {
        std::memmove(px + (2 * uint64_t(y) + 1) * row, px + y * row, row);
        std::memmove(px + (2 * uint64_t(y)) * row, px + y * row, row);
    }
}

}  // namespace

void TEX_InitDisplaySettings(GDI_tdst_DisplayData* display)
{
    GDI_tdst_TextureSettings& s = display->st_TexSettings;
    // Resets the whole structure first, so fields not set below, such as the used and remaining
    // counts, do not keep old values.
    s = GDI_tdst_TextureSettings{};
    s.ul_Flags = TEX_Cul_InitialSettings;
    // Of the named flags this turns on power-of-two resizing, mip levels, renderer palettes,
    // red-first order and kept palettes. Direct upload and the flags that keep 16-bit and 24-bit
    // depths are off.
    s.ul_Second = 1024;
    // Budgets are in bytes, like the result of TEX_File_MemorySize: 16 MiB for normal textures and
    // 512 KiB for direct ones.
    s.ul_Budget = 0x01000000;
    s.ul_DirectBudget = 0x00080000;
}

// Replaces the file keys in the descriptor with list indices, so it must run once per header read;
// a second call would take indices for keys. The palette mode it stores decides later whether the
// texture is expanded, linked to a raw texture or replaced by its alternative.
int32_t TEX_File_SetupPalette(uint32_t flags, TEX_tdst_FileDesc* d, int32_t index)
{
    // The flag is several bits wide and counts only when all of them are set.
    const bool rendererPalettes = (flags & TEX_Cul_SetRendererPalettes) == TEX_Cul_SetRendererPalettes;
    if (d->uc_Kind == 7)
    {
        // Raw pixels with a palette are chosen when both keys exist and either there is no
        // alternative or the renderer handles palettes. Otherwise the alternative texture is used.
        if (d->l_RawKey != -1 && d->l_PaletteKey != -1 && (d->l_AltKey == -1 || rendererPalettes))
        {
            const int16_t pal = TEX_List_AddPalette(uint32_t(d->l_PaletteKey), 0);
            const int16_t raw = TEX_List_AddTexture(uint32_t(d->l_RawKey), 0, 0);
            d->l_PaletteKey = pal;
            d->l_RawKey = raw;
            TEX_List_SetTexturePalette(index, pal);
            TEX_List_LinkTexture(index, raw);
            d->ul_PaletteMode = rendererPalettes ? TEX_Cul_PalRenderer : (TEX_Cul_PalRenderer | TEX_Cul_PalExpand);
            // The owned flag keeps TEX_LoadCollectedTextures from freeing these colours after the
            // upload.
            if (d->uw_TrailerFlags & TEX_Cuw_TrPaletteLoaded)
                if (TEX_tdst_Palette* p = TEX_List_GetPalette(pal)) p->uc_Flags |= TEX_Cuc_PalLoaded | TEX_Cuc_PalOwned;
            d->aul_Param[0] = uint32_t(raw);
            d->aul_Param[1] = uint32_t(pal);
            return raw;
        }
        // With no alternative key either, -1 is stored and returned, and the caller collects
        // nothing.
        int32_t alt = -1;
        if (d->l_AltKey != -1) alt = TEX_List_AddTexture(uint32_t(d->l_AltKey), 0, 0);
        d->l_AltKey = alt;
        d->ul_PaletteMode = TEX_Cul_PalAlternative;
        d->aul_Param[2] = uint32_t(alt);
        return alt;
    }
    if (d->uc_Kind == 10 && (d->uc_Format == TEX_FMT_P8 || d->uc_Format == TEX_FMT_P4))
    {
        const int16_t pal = TEX_List_AddPalette(uint32_t(d->l_PaletteKey), 0);
        d->l_PaletteKey = pal;
        // A kind 10 texture carries its own indices, so it is its own raw texture and is linked to
        // itself.
        d->l_RawKey = index;
        TEX_List_SetTexturePalette(index, pal);
        TEX_List_LinkTexture(index, index);
        if (!rendererPalettes) d->ul_PaletteMode |= TEX_Cul_PalExpand;
        if (d->uw_TrailerFlags & TEX_Cuw_TrPaletteLoaded)
            if (TEX_tdst_Palette* p = TEX_List_GetPalette(pal)) p->uc_Flags |= TEX_Cuc_PalLoaded | TEX_Cuc_PalOwned;
        d->aul_Param[0] = uint32_t(index);
        d->aul_Param[1] = uint32_t(pal);
        return index;
    }
    return -1;
}

// Estimates the bytes of a texture at its target size and depth, with its mip chain if flagged. A
// 64 x 16 texture at 32 bits takes 4096 bytes, and its levels add 1024, 256, 64, 16, 8 and 4 for a
// total of 5468.
uint32_t TEX_File_MemorySize(const TEX_tdst_FileDesc* d)
{
    uint64_t s = uint64_t(d->uc_TargetBits) * d->uw_TargetWidth * d->uw_TargetHeight / 8;
    if (d->uw_TrailerFlags & TEX_Cuw_TrMipmapped)
    {
        uint32_t m = std::min(d->uw_TargetWidth, d->uw_TargetHeight);
        uint64_t c = s;
        // While both sides can still be halved, each level is a quarter of the one before.
        while (m > 1)
        {
            m /= 2;
            c /= 4;
            s += c;
        }
        // The shorter side has reached 1, so only the longer one halves. The loop ends at 4 bytes,
        // one 32-bit pixel.
        while (c > 4)
        {
            c /= 2;
            s += c;
        }
    }
    // Clamped so that a huge texture does not wrap to a small size.
    return uint32_t(std::min<uint64_t>(s, 0xFFFFFFFFu));
}

void TEX_ComputeBudget(GDI_tdst_TextureSettings* settings, TEX_tdst_FileDesc* descs, int32_t pass)
{
    // Each pass fills its own counter, restarted from zero, so running a pass again does not add
    // to the old sum.
    uint32_t& used = pass ? settings->ul_DirectUsed : settings->ul_Used;
    used = 0;
    int16_t cursor = 0;
    while (TEX_tdst_Texture* t = TEX_List_NextTexture(&cursor))
    {
        // The walk covers the whole texture list, so descs needs an entry for each index. A
        // texture that was not collected has a zeroed descriptor and adds nothing.
        TEX_tdst_FileDesc* d = &descs[t->w_Index];
        if (d->uw_Request & TEX_Cuw_ReqDone) continue;
        // A texture is direct only if both its own flag and the setting say so; each one is thus
        // handled by exactly one of the two passes.
        const int32_t own = (d->uw_TrailerFlags & TEX_Cuw_TrDirect) && (settings->ul_Flags & TEX_Cul_SetDirect) ? 1 : 0;
        if (own != pass) continue;
        d->uw_TargetWidth = d->uw_Width;
        d->uw_TargetHeight = d->uw_Height;
        d->uc_TargetBits = d->uc_Bits;
        // 24-bit and 16-bit pixels are widened to 32 bits unless the settings keep them. The
        // upload compares current and target depth to decide on the conversion.
        if (d->uc_Bits == 24 && !(settings->ul_Flags & TEX_Cul_SetKeep24)) d->uc_TargetBits = 32;
        if (d->uc_Bits == 16 && !(settings->ul_Flags & TEX_Cul_SetKeep16)) d->uc_TargetBits = 32;
        // Kind 7 indices are expanded to colours before the upload, so they count at 32 bits.
        if (d->uc_Kind == 7 && (d->uc_Bits == 8 || d->uc_Bits == 4)) d->uc_TargetBits = 32;
        used += TEX_File_MemorySize(d);
    }
    if (pass)
        settings->ul_DirectRemaining = settings->ul_DirectBudget - used;
    else
        settings->ul_Remaining = settings->ul_Budget - used;
}

uint32_t TEX_NextPowerOfTwo(uint32_t n)
{
    // Values 0 and 1 give 1, 5 gives 8 and 8 stays 8. The cap stops the shift at 1 << 30, before p
    // could overflow to zero and loop forever.
    uint32_t p = 1;
    while (p < n && p < (1u << 30)) p <<= 1;
    return p;
}

int32_t TEX_ResizePow2(TEX_tdst_FileDesc* d)
{
    uint32_t w = d->uw_Width, h = d->uw_Height;
    const uint32_t tw = d->uw_TargetWidth, th = d->uw_TargetHeight;
    const uint32_t bits = d->uc_Bits;
    // A result of 0 leaves the descriptor untouched, so the caller can fall back to TEX_Resample.
    if (!IsPow2(w) || !IsPow2(h) || !IsPow2(tw) || !IsPow2(th)) return 0;
    if (bits != 32 && bits != 24 && bits != 8 && bits != 4) return 0;
    if (bits == 4 && (w < 4 || tw < 4)) return 0;  // a row of 4-bit pixels is whole bytes in pairs
    if (!d->puc_Pixels) return 0;
    // When the target has no more pixels than the source, the old buffer is large enough: halvings
    // run first, so 4 x 256 to 256 x 4 passes through 4 x 4 and never exceeds the source size.
    if (uint64_t(tw) * th > uint64_t(w) * h)
    {
        // Room for the largest stage: the doublings run after the halvings.
        const uint64_t most = uint64_t(std::max(w, tw)) * std::max(h, th) * bits / 8;
        // The target depth counts too, because TEX_File_Upload may widen the pixels in place after
        // this.
        const uint64_t need = std::max<uint64_t>(most, uint64_t(tw) * th * std::max<uint32_t>(bits, d->uc_TargetBits) / 8);
        uint8_t* grown = AllocZeroed(need);
        std::memcpy(grown, d->puc_Pixels, uint64_t(w) * h * bits / 8);
        MEM_Free(d->puc_Pixels);
        d->puc_Pixels = grown;
        d->ul_PixelBytes = uint32_t(need);
    }
    // Width and height are updated as the loops go, so each helper gets the current size. Going
    // from 256 x 64 to 64 x 128 halves the width twice, then doubles the height once. Powers of
    // two make every step exact.
    for (; tw < w; w /= 2) HalveWidth(d->puc_Pixels, w, h, bits);
    for (; th < h; h /= 2) HalveHeight(d->puc_Pixels, w, h, bits);
    for (; w < tw; w *= 2) DoubleWidth(d->puc_Pixels, w, h, bits);
    for (; h < th; h *= 2) DoubleHeight(d->puc_Pixels, w, h, bits);
    d->uw_Width = uint16_t(w);
    d->uw_Height = uint16_t(h);
    return 1;
}

// Each output pixel is the weighted mean of the source area it covers. Positions and weights are
// in 1/256 of a source pixel. On an early return dst keeps the zeroes its caller put there.
void TEX_Resample(const TEX_tdst_FileDesc* s, TEX_tdst_FileDesc* d)
{
    const uint32_t ws = s->uw_Width, hs = s->uw_Height, wd = d->uw_Width, hd = d->uw_Height;
    const uint32_t cs = s->uc_Bits / 8, cd = d->uc_Bits / 8;
    // Depths below 8 bits give zero bytes per pixel and are refused.
    if (!ws || !hs || !wd || !hd || !cs || !cd || cs > 4 || cd > 4 || !s->puc_Pixels || !d->puc_Pixels) return;
    // Step between output pixels: 300 pixels to 200 gives 384, or 1.5 source pixels. Enlarging
    // more than 256 times would round it to 0, which would later be a division by zero.
    const uint32_t X = ws * 256 / wd, Y = hs * 256 / hd;
    if (!X || !Y) return;

    struct Span
    {
        uint32_t first, count, wFirst, wLast;  // weights of the first and last source; 256 between
    };
    // Computes, for one axis, which source pixels each output pixel covers and with what weight.
    auto spans = [](uint32_t n, uint32_t step, uint32_t size) {
        std::vector<Span> out(n);
        for (uint32_t i = 0; i < n; ++i)
        {
            // The last footprint ends at the image's end, so that the last
            // source pixel is covered and every footprint weighs step.
            const uint32_t p = i == n - 1 ? size * 256 - step : i * step;
            // With step 384, output 0 covers pixel 0 fully and half of pixel 1, with weights 256
            // and 128. Output 1 covers half of pixel 1 and all of pixel 2, with 128 and 256. Both
            // add up to 384.
            uint32_t first = p >> 8, last = (p + step) >> 8;
            uint32_t wf = 256 - (p & 255), wl = (p + step) & 255;
            // A footprint that ends exactly on a pixel boundary does not touch the next pixel, so
            // its last full pixel gets weight 256 instead.
            if (wl == 0 && last > first)
            {
                last--;
                wl = 256;
            }
            if (last >= size) last = size - 1;
            // A footprint inside one source pixel, common when enlarging, puts the whole weight on
            // it.
            if (first == last) wf = wl = step;
            out[i] = Span{first, last - first + 1, wf, wl};
        }
        return out;
    };
    const std::vector<Span> cols = spans(wd, X, ws), rows = spans(hd, Y, hs);
    const uint32_t smask[4] = {s->ul_AMask, s->ul_RMask, s->ul_GMask, s->ul_BMask};
    const uint32_t dmask[4] = {d->ul_AMask, d->ul_RMask, d->ul_GMask, d->ul_BMask};
    uint32_t sshift[4], dshift[4];
    for (int k = 0; k < 4; ++k)
    {
        sshift[k] = Shift(smask[k]);
        dshift[k] = Shift(dmask[k]);
    }
    // Rows first: per output row, the weighted sums of its source rows for
    // every source column; then each output pixel sums its columns.
    uint64_t maxChannel = 0;
    for (int k = 0; k < 4; ++k) maxChannel = std::max<uint64_t>(maxChannel, smask[k] >> sshift[k]);
    // Row sums are 32 bits wide and reach at most Y times the largest channel value. With 8-bit
    // channels and the greatest height, 65535 * 256 * 255 = 4278124800 still fits.
    if (uint64_t(Y) * maxChannel > 0xFFFFFFFFull) return;  // masks wider than any pixel format
    std::vector<uint32_t> acc(size_t(ws) * 4);
    // The weights of each footprint add up to X * Y, so dividing by it keeps an area of one colour
    // unchanged.
    const uint64_t div = uint64_t(X) * Y;
    for (uint32_t oy = 0; oy < hd; ++oy)
    {
        // The sums belong to one output row and must start from zero for the next.
        std::fill(acc.begin(), acc.end(), 0u);
        const Span& r = rows[oy];
        for (uint32_t k = 0; k < r.count; ++k)
        {
            const uint32_t wgt = k == 0 ? r.wFirst : (k == r.count - 1 ? r.wLast : 256);
            if (!wgt) continue;
            const uint8_t* line = s->puc_Pixels + uint64_t(r.first + k) * ws * cs;
            switch (cs)
            {
            case 4: AccumulateRow<4>(acc.data(), line, ws, wgt, smask, sshift); break;
            case 3: AccumulateRow<3>(acc.data(), line, ws, wgt, smask, sshift); break;
            case 2: AccumulateRow<2>(acc.data(), line, ws, wgt, smask, sshift); break;
            default: AccumulateRow<1>(acc.data(), line, ws, wgt, smask, sshift); break;
            }
        }
        uint8_t* out = d->puc_Pixels + uint64_t(oy) * wd * cd;
        for (uint32_t ox = 0; ox < wd; ++ox)
        {
            const Span& c = cols[ox];
            // 64 bits, because the 32-bit row sums are multiplied by the column weights again.
            uint64_t sum[4] = {0, 0, 0, 0};
            for (uint32_t k = 0; k < c.count; ++k)
            {
                const uint64_t wgt = k == 0 ? c.wFirst : (k == c.count - 1 ? c.wLast : 256);
                const uint32_t* a = &acc[size_t(c.first + k) * 4];
                sum[0] += wgt * a[0];
                sum[1] += wgt * a[1];
                sum[2] += wgt * a[2];
                sum[3] += wgt * a[3];
            }
            uint32_t v = 0;
            // The division rounds down: values 100 and 200 with weights 256 and 128 give 51200 /
            // 384 = 133. Channels are placed by the destination's masks but not rescaled, so both
            // sides need channels of equal width.
            for (int k = 0; k < 4; ++k) v |= uint32_t((sum[k] / div) << dshift[k]) & dmask[k];
            Store(out + uint64_t(ox) * cd, v, cd);
        }
    }
}

void TEX_Expand24To32(uint8_t* px, uint32_t count, bool redFirst)
{
    // Backwards, since four bytes are written for every three read; the buffer must hold count * 4
    // bytes.
    for (uint32_t i = count; i-- > 0;)
    {
        const uint8_t* p = px + uint64_t(i) * 3;
        // The bytes are read before the store because the two overlap for the first pixels. Bytes
        // 11 22 33 give 0xFF112233 with red first and 0xFF332211 otherwise.
        const uint32_t r = redFirst ? p[0] : p[2], g = p[1], b = redFirst ? p[2] : p[0];
        Store(px + uint64_t(i) * 4, 0xFF000000u | r << 16 | g << 8 | b, 4);
    }
}

void TEX_Expand16To32(uint8_t* px, uint32_t count, uint32_t alphaMask)
{
    // Any other alpha mask is treated as 1555.
    const bool is4444 = alphaMask == 0xF000u;
    // Backwards for the same reason as the 24-bit case, with room for count * 4 bytes.
    for (uint32_t i = count; i-- > 0;)
    {
        const uint32_t v = Load(px + uint64_t(i) * 2, 2);
        uint32_t a, r, g, b;
        if (is4444)
        {
            // Multiplying by 17 spreads 0 to 15 over the full range: 15 gives 255 and 8 gives 136.
            a = (v >> 12 & 15) * 17;
            r = (v >> 8 & 15) * 17;
            g = (v >> 4 & 15) * 17;
            b = (v & 15) * 17;
        }
        else
        {
            a = (v & 0x8000) ? 255 : 0;
            r = v >> 10 & 31;
            g = v >> 5 & 31;
            b = v & 31;
            // Repeating the top bits below makes 31 give 255, not 248; 16 gives 132.
            r = r << 3 | r >> 2;
            g = g << 3 | g >> 2;
            b = b << 3 | b >> 2;
        }
        Store(px + uint64_t(i) * 4, a << 24 | r << 16 | g << 8 | b, 4);
    }
}

void TEX_SwapRedBlue(uint8_t* px, uint32_t count)
{
    // Swaps bytes 0 and 2 of each 4-byte pixel, so a second call undoes the first.
    for (uint32_t i = 0; i < count; ++i) std::swap(px[uint64_t(i) * 4], px[uint64_t(i) * 4 + 2]);
}

void TEX_ExpandPaletted8(const uint8_t* in, uint32_t* out, uint32_t count, const TEX_tdst_Palette* palette)
{
    uint32_t mask = 0;
    const uint32_t* c = Colours(palette, &mask);
    if (!c) return;
    // The mask keeps the index inside the palette: 0x1F in a 16-colour palette reads entry 15.
    for (uint32_t i = 0; i < count; ++i) out[i] = c[in[i] & mask];
}

void TEX_ExpandPaletted8Swap(const uint8_t* in, uint32_t* out, uint32_t count, const TEX_tdst_Palette* palette)
{
    uint32_t mask = 0;
    const uint32_t* c = Colours(palette, &mask);
    if (!c) return;
    // The swap is applied to each value written, so the shared palette itself keeps its order.
    for (uint32_t i = 0; i < count; ++i) out[i] = Swap(c[in[i] & mask]);
}

void TEX_ExpandPaletted4(const uint8_t* in, uint32_t* out, uint32_t count, const TEX_tdst_Palette* palette)
{
    uint32_t mask = 0;
    const uint32_t* c = Colours(palette, &mask);
    if (!c) return;
    // A nibble is at most 15, so it fits either palette size and the mask is not needed.
    for (uint32_t i = 0; i < count; ++i) out[i] = c[(i & 1) ? (in[i / 2] & 15) : (in[i / 2] >> 4)];
}

void TEX_ExpandPaletted4Swap(const uint8_t* in, uint32_t* out, uint32_t count, const TEX_tdst_Palette* palette)
{
    uint32_t mask = 0;
    const uint32_t* c = Colours(palette, &mask);
    if (!c) return;
    for (uint32_t i = 0; i < count; ++i) out[i] = Swap(c[(i & 1) ? (in[i / 2] & 15) : (in[i / 2] >> 4)]);
}

void TEX_Unpack4To8(const uint8_t* in, uint8_t* out, uint32_t count)
{
    // Byte 0xA5 becomes 0x0A and 0x05. The loop runs forwards, so out must not share memory with
    // in.
    for (uint32_t i = 0; i < count; ++i) out[i] = (i & 1) ? (in[i / 2] & 15) : (in[i / 2] >> 4);
}

// Brings one descriptor's pixels to the target size and depth chosen by TEX_ComputeBudget, then
// passes them to the driver. An early return skips the uploaded mark and leaves the descriptor for
// its owner to free.
void TEX_File_Upload(GDI_tdst_DisplayData* g, TEX_tdst_Texture* t, TEX_tdst_FileDesc* d, int32_t index)
{
    const uint32_t flags = g->st_TexSettings.ul_Flags;
    // Such a texture is uploaded as a zeroed image of the target size and depth, without reading
    // its file.
    if (d->uw_Request & TEX_Cuw_ReqNoFilePixels)
    {
        const uint64_t bytes = uint64_t(d->uw_TargetWidth) * d->uw_TargetHeight * d->uc_TargetBits / 8;
        MEM_Free(d->puc_Pixels);
        d->puc_Pixels = AllocZeroed(bytes);
        d->ul_PixelBytes = uint32_t(bytes);
    }
    else
    {
        // Kind 7 gets its pixels from ExpandPalettedTexture beforehand, so nothing is read here.
        if (d->uc_Kind != 7 && !TEX_File_ReadPixels(t->ul_Key, d)) return;
        if (!d->puc_Pixels) return;
        if (d->uw_Width != d->uw_TargetWidth || d->uw_Height != d->uw_TargetHeight)
        {
            // Power-of-two resizing is tried only if allowed; when it refuses the size or depth,
            // the box filter takes over.
            if (!((flags & TEX_Cul_SetPow2) && TEX_ResizePow2(d)))
            {
                TEX_tdst_FileDesc copy = *d;
                copy.uw_Width = d->uw_TargetWidth;
                copy.uw_Height = d->uw_TargetHeight;
                // Room for the larger of the two depths, since the conversions below widen the
                // pixels in place.
                const uint64_t bytes =
                    uint64_t(copy.uw_Width) * copy.uw_Height * std::max(d->uc_Bits, d->uc_TargetBits) / 8;
                copy.puc_Pixels = AllocZeroed(bytes);
                copy.ul_PixelBytes = uint32_t(bytes);
                // The copy shares its pointers with d. Those that TEX_File_FreeDesc releases must
                // not survive in the copy.
                copy.puc_Pixels2 = nullptr;
                copy.puc_CMap = nullptr;
                copy.ul_Pixel2Bytes = 0;
                copy.p_KindData = d->p_KindData;
                TEX_Resample(d, &copy);
                // The copy now holds this pointer; clearing it here keeps the free below from
                // releasing it.
                d->p_KindData = nullptr;
                TEX_File_FreeDesc(d);
                const uint16_t cmapLength = copy.uw_CMapLength;
                *d = copy;
                d->uw_CMapLength = cmapLength;
            }
        }
        const uint32_t count = uint32_t(d->uw_Width) * d->uw_Height;
        if (d->uc_Bits == 24 && d->uc_TargetBits == 32)
        {
            TEX_Expand24To32(d->puc_Pixels, count, flags & TEX_Cul_SetRedFirst);
            d->uc_Bits = 32;
            d->ul_AMask = 0xFF000000u;
        }
        else if (d->uc_Bits == 16 && d->uc_TargetBits == 32)
        {
            // The source alpha mask selects the 16-bit format, so it must be passed before it is
            // overwritten.
            TEX_Expand16To32(d->puc_Pixels, count, d->ul_AMask);
            d->uc_Bits = 32;
            d->ul_AMask = 0xFF000000u;
            d->ul_RMask = 0x00FF0000u;
            d->ul_GMask = 0x0000FF00u;
            d->ul_BMask = 0x000000FFu;
        }
        else if (d->uc_Bits == 32 && d->uc_TargetBits == 32 && (flags & TEX_Cul_SetRedFirst))
            TEX_SwapRedBlue(d->puc_Pixels, count);
    }
    // Kinds 7 and 10 keep their palette and link indices in these two fields; the others store
    // their size there.
    if (d->uc_Kind != 10 && d->uc_Kind != 7)
    {
        t->w_Palette = int16_t(d->uw_TargetWidth);
        t->w_Link = int16_t(d->uw_TargetHeight);
    }
    if (!(flags & TEX_Cul_SetMips)) d->uw_TrailerFlags &= ~TEX_Cuw_TrMipmapped;
    // A nonzero result from the direct slot ends the upload here. Zero falls through to the normal
    // one.
    if ((d->uw_TrailerFlags & TEX_Cuw_TrDirect) && (flags & TEX_Cul_SetDirect))
        if (g->st_Driver.pfn_LoadTextureDirect(g, t, d) != 0) return;
    g->st_Driver.pfn_LoadTexture(g, t, d);
    TEX_List_MarkTextureUploaded(index);
    // Freed last, because the driver call still reads the pixels.
    TEX_File_FreeDesc(d);
}
