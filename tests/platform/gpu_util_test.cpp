// Utilities over a live device: textures from files in memory with their
// mip levels, the texture filter, and screenshots written as BMP.

#include <cstring>
#include <functional>
#include <vector>

#include "gpu_image_support.h"
#include "gpu_support.h"
#include "platform/gpu/GPUformat.h"
#include "platform/gpu/GPUutil.h"
#include "support/TestSupport.h"

using namespace gputest;
using kootest::ReadFile;
using kootest::TempDir;

namespace
{

// Puts bytes stored blue, green, red, alpha back together as 0xAARRGGBB. Each byte is widened to
// unsigned before its shift, since a promoted signed int could overflow at << 24.
uint32_t Word(const uint8_t* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24; }

// 4x2 texels, 24-bit BMP: the top row 0x102030.. the bottom 0xF0E0D0..
Bytes FourByTwoBmp()
{
    // Rows go in bottom first and each texel as blue, green, red, so D0 E0 F0 reads as 0xF0E0D0. A
    // row is 4 * 3 = 12 bytes, already a multiple of four, and needs no padding.
    return MakeBmp(4, 2, 24, 0, {},
                   {},
                   {{0xD0, 0xE0, 0xF0, 0xD0, 0xE0, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
                    {0x30, 0x20, 0x10, 0x30, 0x20, 0x10, 0x60, 0x50, 0x40, 0x62, 0x52, 0x42}});
}

} // namespace

TEST_F(DeviceTest, TextureFromFileGetsEveryLevelBoxFiltered)
{
    Bytes file = FourByTwoBmp();
    GPU_Texture* tex = nullptr;
    GPU_ImageInfo info;
    ASSERT_EQ(GPU_CreateTextureFromFileInMemory(dev, file.data(), file.size(), GPU_DEFAULT_LEVELS, 0,
                                                GPU_POOL_MANAGED, &info, &tex),
              GPU_OK);
    EXPECT_EQ(info.width, 4u);
    EXPECT_EQ(info.height, 2u);
    EXPECT_EQ(info.fileFormat, GPU_IFF_BMP);
    // The default level count asks for the full chain: 4x2, 2x1, 1x1.
    ASSERT_EQ(tex->GetLevelCount(), 3u);
    // Level 1 (2x1): averages of 2x2 boxes, e.g. red (0x40 + 0x42 + 0 + 0 + 2) / 4
    // = 0x21; level 2 (1x1): of its two texels, red (0x80 + 0x21 + 1) / 2 = 0x51.
    const uint32_t expected[3][2] = {{0xFF102030, 0xFF102030}, {0xFF808080, 0xFF212931}, {0xFF515559, 0}};
    for (uint32_t l = 1; l < 3; l++)
    {
        GPU_LockedRect lr;
        ASSERT_EQ(tex->LockRect(l, &lr, nullptr, GPU_LOCK_READONLY), GPU_OK);
        // Level 1 holds two texels and level 2 one. Both are a single row high, so the pitch plays
        // no part in the address.
        for (uint32_t x = 0; x < (l == 1 ? 2u : 1u); x++)
            EXPECT_EQ(Word((uint8_t*)lr.pBits + 4 * x), expected[l][x]) << "level " << l << " texel " << x;
        tex->UnlockRect(l);
    }
    tex->Release();
}

TEST_F(DeviceTest, TextureFromFileInTheDefaultPoolDrawsItsTexels)
{
    Bytes file = FourByTwoBmp();
    GPU_Texture* tex = nullptr;
    // Asks for one level only, and passes null for the image info, which is optional.
    ASSERT_EQ(GPU_CreateTextureFromFileInMemory(dev, file.data(), file.size(), 1, 0, GPU_POOL_DEFAULT, nullptr, &tex),
              GPU_OK);
    ASSERT_EQ(tex->GetLevelCount(), 1u);
    dev->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    dev->SetTexture(0, tex);
    // Colour and alpha both take the texture argument alone, so the quad's white vertex colour
    // cannot tint the texels compared below.
    dev->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_SELECTARG1);
    dev->SetTextureStageState(0, GPU_TSS_COLORARG1, GPU_TA_TEXTURE);
    dev->SetTextureStageState(0, GPU_TSS_ALPHAOP, GPU_TOP_SELECTARG1);
    dev->SetTextureStageState(0, GPU_TSS_ALPHAARG1, GPU_TA_TEXTURE);
    DrawQuad(0, 0, 4, 2, 0xFFFFFFFFu);
    std::vector<uint32_t> px = ReadBack();
    const uint32_t expected[8] = {0xFF102030, 0xFF102030, 0xFF405060, 0xFF425262,
                                  0xFFF0E0D0, 0xFFF0E0D0, 0xFF000000, 0xFF000000};
    // Turns i into a column and a row of the back buffer, which is W pixels wide: i = 6 is column
    // 2 of row 1, the pixel px[W + 2].
    for (uint32_t i = 0; i < 8; i++)
        EXPECT_EQ(px[(i / 4) * W + i % 4], expected[i]) << "pixel " << i % 4 << ", " << i / 4;
    // Unbinds the texture from stage 0 before this test gives up its reference.
    dev->SetTexture(0, nullptr);
    tex->Release();
}

TEST_F(DeviceTest, TextureFromAnUnreadableFileIsRefused)
{
    Bytes file = FourByTwoBmp();
    // Cuts the last byte of the pixel data; the headers still describe a full 4x2 image.
    file.resize(file.size() - 1);
    // Starts as a non-null pointer that is never dereferenced, so the null check at the end proves
    // that the failing call itself cleared the output.
    GPU_Texture* tex = reinterpret_cast<GPU_Texture*>(&file);
    EXPECT_EQ(GPU_CreateTextureFromFileInMemory(dev, file.data(), file.size(), 0, 0, GPU_POOL_MANAGED, nullptr, &tex),
              GPU_E_INVALIDDATA);
    EXPECT_EQ(tex, nullptr);
}

TEST_F(DeviceTest, CompressedFileWithoutMipsGetsEncodedLevels)
{
    // One solid red DXT1 block per 4x4 of an 8x8 file: the generated 4x4
    // level is one block that decodes to the same red.
    Bytes blocks;
    // Both end colours are 0xF800, low byte first, which is full red in 5-6-5, and the zero
    // indices pick the first colour for each texel. An 8x8 image is 2x2 such blocks, hence four.
    for (int i = 0; i < 4; i++)
        Append(blocks, {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0});
    Bytes file = MakeDds(8, 8, 1, DDS_FOURCC, FourCC("DXT1"), 0, {}, blocks);
    GPU_Texture* tex = nullptr;
    // The file holds one level and two are asked for, so level 1 has to be generated and
    // compressed by the loader.
    ASSERT_EQ(GPU_CreateTextureFromFileInMemory(dev, file.data(), file.size(), 2, 0, GPU_POOL_MANAGED, nullptr, &tex),
              GPU_OK);
    ASSERT_EQ(tex->GetLevelCount(), 2u);
    GPU_LockedRect lr;
    ASSERT_EQ(tex->LockRect(1, &lr, nullptr, GPU_LOCK_READONLY), GPU_OK);
    std::vector<uint32_t> texels(16);
    // A 4x4 DXT1 level is a single 8-byte block; it decodes to 16 texels of four bytes, which
    // exactly fill the vector.
    GPU_DecodeDXT(GPU_FMT_DXT1, (const uint8_t*)lr.pBits, 4, 4, (uint8_t*)texels.data());
    tex->UnlockRect(1);
    for (uint32_t i = 0; i < 16; i++)
        EXPECT_EQ(texels[i], 0xFFFF0000u) << "texel " << i;
    tex->Release();
}

TEST_F(DeviceTest, FilterTextureRefusesADefaultPoolTexture)
{
    GPU_Texture* tex = nullptr;
    ASSERT_EQ(dev->CreateTexture(4, 4, 0, 0, GPU_FMT_A8R8G8B8, GPU_POOL_DEFAULT, &tex), GPU_OK);
    // The same error is expected for 0 and for 7, so the refusal does not hinge on this argument.
    EXPECT_EQ(GPU_FilterTexture(tex, 0), GPU_E_INVALIDCALL);
    EXPECT_EQ(GPU_FilterTexture(tex, 7), GPU_E_INVALIDCALL);
    tex->Release();
}

// The known scene: a dark blue clear, a red 3x2 quad at (1, 1) and a green
// pixel at (4, 0) on the 64 x 64 back buffer, saved as the 6 x 4 rectangle at
// the top-left corner.
class Screenshot : public DeviceTest
{
protected:
    void DrawScene()
    {
        dev->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFF102030u, 1.0f, 0);
        // Selects the vertex colour alone for colour and alpha, so the quads come out in exactly
        // the colours given whatever texture stage setup came before.
        dev->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_SELECTARG2);
        dev->SetTextureStageState(0, GPU_TSS_COLORARG2, GPU_TA_DIFFUSE);
        dev->SetTextureStageState(0, GPU_TSS_ALPHAOP, GPU_TOP_SELECTARG2);
        dev->SetTextureStageState(0, GPU_TSS_ALPHAARG2, GPU_TA_DIFFUSE);
        // Right and bottom edges are exclusive: this covers columns 1 to 3 and rows 1 to 2, and
        // the next quad only the pixel (4, 0).
        DrawQuad(1, 1, 4, 3, 0xFFFF0000u);
        DrawQuad(4, 0, 5, 1, 0xFF00FF00u);
    }

    // 54-byte header, then 4 rows of 6 * 3 = 18 bytes padded to 20, bottom row first.
    static Bytes Expected()
    {
        const uint8_t bg[3] = {0x30, 0x20, 0x10}, red[3] = {0, 0, 0xFF}, green[3] = {0, 0xFF, 0};
        // Zero-filled, so the two padding bytes that end each row are already right when only the
        // texels are written.
        Bytes b(54 + 4 * 20, 0);
        // The file size is 54 + 80 = 134 and the pixels start at 54. Then come the 40-byte info
        // header, 6 x 4, one plane, 24 bits and 80 bytes of pixels. The positive height means rows
        // run bottom up.
        const uint8_t header[54] = {'B', 'M', 134, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 6, 0, 0, 0, 4, 0,
                                    0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 80, 0, 0, 0};
        memcpy(b.data(), header, 54);
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 6; x++)
            {
                const uint8_t* c = (x >= 1 && x < 4 && y >= 1 && y < 3) ? red : (x == 4 && y == 0) ? green : bg;
                // Flips the row: the green pixel (4, 0) lands at 54 + 3 * 20 + 4 * 3 = 126.
                memcpy(&b[54 + (3 - y) * 20 + x * 3], c, 3);
            }
        return b;
    }
};

TEST_F(Screenshot, BackBufferCopySavesTheExpectedBytes)
{
    DrawScene();
    GPU_Surface* back = nullptr;
    GPU_Surface* copy = nullptr;
    ASSERT_EQ(dev->GetBackBuffer(&back), GPU_OK);
    // The copy has the size and format of the back buffer, which it receives whole; the 6 x 4 part
    // is cut out only when saving.
    ASSERT_EQ(dev->CreateOffscreenPlainSurface(W, H, GPU_FMT_A8R8G8B8, &copy), GPU_OK);
    ASSERT_EQ(dev->GetRenderTargetData(back, copy), GPU_OK);
    GPU_Rect rect = {0, 0, 6, 4};
    Bytes file;
    ASSERT_EQ(GPU_SaveSurfaceToBMP(copy, &rect, &file), GPU_OK);
    EXPECT_EQ(file, Expected()) << "got " << file.size() << " bytes";

    TempDir dir;
    ASSERT_EQ(GPU_SaveSurfaceToFile((dir / "Screenshot0000.BMP").c_str(), copy, &rect), GPU_OK);
    EXPECT_EQ(ReadFile(dir / "Screenshot0000.BMP"), std::string(file.begin(), file.end()));

    // In turn: one pixel past the 64-pixel width, a negative left edge, an empty width, and a
    // bottom above the top.
    const GPU_Rect bad[] = {{0, 0, 65, 4}, {-1, 0, 6, 4}, {3, 0, 3, 4}, {0, 4, 6, 2}};
    for (const GPU_Rect& r : bad)
        EXPECT_EQ(GPU_SaveSurfaceToBMP(copy, &r, &file), GPU_E_INVALIDCALL) << r.left << "," << r.top << "," << r.right
                                                                              << "," << r.bottom;
    copy->Release();
    back->Release();
}

TEST_F(Screenshot, FrontBufferCopyAfterPresentSavesTheSameBytes)
{
    DrawScene();
    // The front buffer shows the scene only once it has been presented.
    ASSERT_EQ(dev->Present(), GPU_OK);
    GPU_Surface* front = nullptr;
    ASSERT_EQ(dev->CreateOffscreenPlainSurface(W, H, GPU_FMT_A8R8G8B8, &front), GPU_OK);
    ASSERT_EQ(dev->GetFrontBufferData(front), GPU_OK);
    GPU_Rect rect = {0, 0, 6, 4};
    Bytes file;
    ASSERT_EQ(GPU_SaveSurfaceToBMP(front, &rect, &file), GPU_OK);
    EXPECT_EQ(file, Expected());
    front->Release();
}

namespace
{

/// The surface's pixels as 0xAARRGGBB words (an A8R8G8B8 surface of w x h).
std::vector<uint32_t> Pixels(GPU_Surface* surface, uint32_t w, uint32_t h)
{
    // A failed lock gives an empty vector, so callers must check the size before they index it.
    GPU_LockedRect lr{};
    std::vector<uint32_t> out(size_t(w) * h);
    if (surface->LockRect(&lr, nullptr, GPU_LOCK_READONLY) != GPU_OK) return {};
    // Copies row by row because the pitch may be larger than w * 4.
    for (uint32_t y = 0; y < h; y++) memcpy(&out[size_t(y) * w], (const uint8_t*)lr.pBits + y * lr.pitch, w * 4);
    surface->UnlockRect();
    return out;
}

} // namespace

// What was presented stays readable as the front image whatever next changes
// the back buffer (a whole clear, a clear of a part, a draw over it), and the
// back buffer keeps the shown frame until something changes it.
TEST_F(Screenshot, FrontImageIsTheShownFrameWhateverChangesTheBackBufferNext)
{
    GPU_Surface *back = nullptr, *front = nullptr, *copy = nullptr;
    ASSERT_EQ(dev->GetBackBuffer(&back), GPU_OK);
    ASSERT_EQ(dev->CreateOffscreenPlainSurface(W, H, GPU_FMT_A8R8G8B8, &front), GPU_OK);
    ASSERT_EQ(dev->CreateOffscreenPlainSurface(W, H, GPU_FMT_A8R8G8B8, &copy), GPU_OK);
    // A clear is limited to the viewport. The part spans 8 to 23 both ways, so (10, 10) changes
    // and (2, 2) stays red; the full viewport is then put back for the next case's scene.
    const GPU_Viewport full{0, 0, W, H, 0.0f, 1.0f}, part{8, 8, 16, 16, 0.0f, 1.0f};
    struct Case
    {
        const char* name;
        std::function<void()> next;
        uint32_t at[2][3];  ///< back-buffer pixels after the change: x, y, colour
    } cases[] = {
        {"nothing", [] {}, {{0, 0, 0xFF102030u}, {2, 2, 0xFFFF0000u}}},
        {"a whole clear", [&] { dev->Clear(GPU_CLEAR_TARGET, 0xFF0000FFu, 1.0f, 0); },
         {{0, 0, 0xFF0000FFu}, {2, 2, 0xFF0000FFu}}},
        {"a clear of a part",
         [&] {
             dev->SetViewport(part);
             dev->Clear(GPU_CLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
             dev->SetViewport(full);
         },
         {{2, 2, 0xFFFF0000u}, {10, 10, 0xFF0000FFu}}},
        {"a draw over it", [&] { DrawQuad(0, 0, 2, 2, 0xFFFFFFFFu); }, {{0, 0, 0xFFFFFFFFu}, {2, 2, 0xFFFF0000u}}},
        {"a whole clear and a draw",
         [&] {
             dev->Clear(GPU_CLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
             DrawQuad(0, 0, 2, 2, 0xFFFFFFFFu);
         },
         {{0, 0, 0xFFFFFFFFu}, {2, 2, 0xFF0000FFu}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DrawScene();
        ASSERT_EQ(dev->Present(), GPU_OK);
        // Read after Present and before the change, this is both the reference for the front image
        // and the check that the back buffer can still be read. The lambda returns a value, so it
        // can use EXPECT but not ASSERT.
        const std::vector<uint32_t> shown = [&] {
            EXPECT_EQ(dev->GetRenderTargetData(back, copy), GPU_OK);
            return Pixels(copy, W, H);
        }();
        ASSERT_EQ(shown.size(), size_t(W) * H);
        c.next();
        // The front is read before the back buffer, straight after the change, when a late copy of
        // the shown frame would pick up the new pixels.
        ASSERT_EQ(dev->GetFrontBufferData(front), GPU_OK);
        EXPECT_EQ(Pixels(front, W, H), shown);
        ASSERT_EQ(dev->GetRenderTargetData(back, copy), GPU_OK);
        const std::vector<uint32_t> now = Pixels(copy, W, H);
        for (const auto& p : c.at) EXPECT_EQ(now[p[1] * W + p[0]], p[2]) << p[0] << "," << p[1];
        // Shown again: the front image follows.
        ASSERT_EQ(dev->Present(), GPU_OK);
        ASSERT_EQ(dev->GetFrontBufferData(front), GPU_OK);
        EXPECT_EQ(Pixels(front, W, H), now);
    }
    copy->Release();
    front->Release();
    back->Release();
}
