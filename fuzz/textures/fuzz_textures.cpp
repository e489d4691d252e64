// Feeds the input to the texture file reader (every kind, container and
// speed-mode forms, header-only or whole), the palette reader and the font
// descriptor reader. The first byte picks the reader and the form; the rest
// is the file's data. Pixels read are then run through the box filter and the
// power-of-two resize, which must stay inside the buffers the reader made.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FuzzSupport.h"
#include "base/memory/Allocator.h"
#include "gfx/TEXfile.h"
#include "gfx/TEXlist.h"
#include "gfx/TEXprepare.h"

namespace
{

void Texture(const uint8_t* data, uint32_t size, uint8_t mode)
{
    TEX_tdst_FileDesc d{};
    d.uw_Request = TEX_Cuw_ReqHeader | ((mode & 2) ? TEX_Cuw_ReqHeaderOnly : TEX_Cuw_ReqPixels);
    const bool stream = mode & 1;
    // The speed-mode form starts with the key the reader asked for.
    const uint32_t key = stream && size >= 4 ? uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 |
                                                   uint32_t(data[3]) << 24
                                             : 0x1C000001u;
    if (TEX_File_ReadData(key, &d, data, size, stream) && d.puc_Pixels && d.uc_Bits >= 8 && d.uc_Bits <= 32)
    {
        const uint64_t need = (uint64_t(d.uw_Width) * d.uw_Height * d.uc_Bits + 7) / 8;
        if (d.uc_Kind != 10 && need > d.ul_PixelBytes) abort();
        if (d.uc_Kind != 10 && (d.uc_Bits % 8) == 0)
        {
            TEX_tdst_FileDesc out = d;
            out.uw_Width = 7;
            out.uw_Height = 5;
            out.puc_Pixels = static_cast<uint8_t*>(calloc(7 * 5, 4));
            TEX_Resample(&d, &out);
            free(out.puc_Pixels);
            d.uw_TargetWidth = uint16_t(TEX_NextPowerOfTwo(d.uw_Width) * 2);
            d.uw_TargetHeight = 1;
            if (uint32_t(d.uw_TargetWidth) * d.uw_Height <= 65536) TEX_ResizePow2(&d);
        }
    }
    TEX_File_FreeDesc(&d);
}

}  // namespace

static int OneInput(const uint8_t* data, size_t size)
{
    FUZZ_Init();
    if (size < 1 || size > (1u << 20)) return 0;
    const uint8_t mode = data[0];
    const uint8_t* file = data + 1;
    const uint32_t n = uint32_t(size - 1);
    try
    {
        switch ((mode >> 2) & 3)
        {
        case 0:
        case 3: Texture(file, n, mode); break;
        case 1:
        {
            TEX_tdst_Palette p{};
            if (TEX_Palette_LoadData(&p, file, n, mode & 1) && !(p.uc_Flags & TEX_Cuc_PalOwned)) abort();
            MEM_Free(p.pul_Colors);
            break;
        }
        case 2:
        {
            TEX_tdst_FontTable* t = TEX_Font_New(nullptr);
            t->uw_TextureWidth = 64;
            TEX_Font_ReadDescriptor(t, file, n, 1);
            TEX_Font_Close();
            break;
        }
        }
    }
    catch (const FuzzFatalReport&)
    {
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FUZZ_RunChecked(data, size, OneInput);
}

// The texture trailer (after the key in the speed-mode form, else at the end)
// stays whole most of the time, so that most runs reach the kind's reader.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    if (size < 1) return LLVMFuzzerMutate(data, size, maxSize);
    const uint8_t mode = data[0];
    const bool texture = ((mode >> 2) & 3) == 0 || ((mode >> 2) & 3) == 3;
    if (!texture) return FUZZ_MutateAfter(data, size, maxSize, seed, 1);
    if (mode & 1) return FUZZ_MutateAfter(data, size, maxSize, seed, 1 + 4 + TEX_Cul_TrailerSize);
    return FUZZ_MutateBetween(data, size, maxSize, seed, 1, TEX_Cul_TrailerSize);
}
