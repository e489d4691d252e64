/*
 * Makes two flat textured quads for the demo room, one with a ripple texture and one playing a
 * video that is encoded on the spot. AddScreens writes the chain of files, in which a material
 * names a texture and the video texture names its stream. ScreenObjects makes the matching game
 * objects, which refer to the quads and materials by key, so both functions must serve the same
 * content.
 */
#include "DemoScreens.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "contentkit/GraphicWriter.h"
#include "contentkit/TextureWriter.h"
#include "platform/movie/MOVencode.h"

namespace demo
{
namespace
{
constexpr uint32_t kRippleTexture = 0x00D01150u, kVideoTexture = 0x00D01151u, kVideoStream = 0x00D01152u;
constexpr uint32_t kFloorQuad = 0x00D01153u, kWallQuad = 0x00D01154u;
constexpr uint32_t kRippleMaterial = 0x00D01155u, kVideoMaterial = 0x00D01156u;
constexpr uint32_t kRippleObject = 0x00D01157u, kScreenObject = 0x00D01158u;
// One size for both the encoder and the video texture, so the two agree.
constexpr uint16_t kVideoWidth = 128, kVideoHeight = 64;

/// A quad of w x h around the origin in the plane of two axes: (x, y) for
/// the floor, (x, z) for a wall seen from -y; UVs 0..1 with v down.
contentkit::Geometry Quad(float w, float h, bool wall)
{
    contentkit::Geometry g;
    for (int i = 0; i < 4; ++i)
    {
        // Bit 0 of i picks the side and bit 1 the height: 0 lower left, 1 lower right, 2 upper
        // left, 3 upper right. The UVs below follow this order.
        const float a = (i & 1) ? w / 2 : -w / 2, b = (i & 2) ? h / 2 : -h / 2;
        g.points.push_back(wall ? std::array<float, 3>{a, 0, b} : std::array<float, 3>{a, b, 0});
        g.normals.push_back(wall ? std::array<float, 3>{0, -1, 0} : std::array<float, 3>{0, 0, 1});
    }
    g.hasNormals = true;
    g.uvs = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    contentkit::GeoElement e;
    // Both triangles wind counter-clockwise seen from the side the normals face: +z for the floor,
    // -y for the wall.
    e.triangles.push_back({{0, 1, 3}, {0, 1, 3}, 0});
    e.triangles.push_back({{0, 3, 2}, {0, 3, 2}, 0});
    g.elements = {e};
    return g;
}

/// Frame n of the wall screen: colour bars sliding to the left over grey.
void PaintScreen(uint32_t frame, uint32_t* pixels, uint32_t width, uint32_t height, void*)
{
    static const uint32_t bars[6] = {0xFFE04040u, 0xFFE0E040u, 0xFF40E040u, 0xFF40E0E0u, 0xFF4040E0u, 0xFFE040E0u};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            // At width 128 a bar is 21 pixels wide. Pixel 21 starts the second bar in frame 0 and
            // pixel 17 does in frame 1, so the bars move 4 pixels a frame. Six bars cover 126
            // pixels, and the modulo gives the last two the first colour again. The width must be
            // at least 6.
            const uint32_t bar = ((x + frame * 4) / (width / 6)) % 6;
            pixels[y * width + x] = y < height / 6 || y >= height * 5 / 6 ? 0xFF303030u : bars[bar];
        }
}

std::string MpegStream()
{
    // The process id keeps two builds running at once from writing the same file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("koo_demo_screen_" + std::to_string(::getpid()) + ".m2v");
    std::string bytes;
    if (MOV_WriteMpeg2(path.c_str(), 32, kVideoWidth, kVideoHeight, PaintScreen, nullptr, false))
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The error code form does not throw, so a file that was never created is no problem. A failed
    // encode leaves bytes empty, which AddScreens takes as failure.
    std::error_code error;
    std::filesystem::remove(path, error);
    return bytes;
}

contentkit::Gao Placed(contentkit::Gao g, uint32_t quad, uint32_t material, float x, float y, float z)
{
    // g is a copy, so the caller's object stays as it was and everything not set here carries
    // over.
    g.visual.goKey = quad;
    g.visual.materialKey = material;
    g.matrix.t[0] = x;
    g.matrix.t[1] = y;
    g.matrix.t[2] = z;
    g.matrix.type |= 2;
    return g;
}
}  // namespace

bool AddScreens(contentkit::ContainerWriter& c)
{
    using namespace contentkit;
    // Encoded before anything is added, so a false answer leaves the container untouched.
    const std::string stream = MpegStream();
    if (stream.empty()) return false;
    c.AddFile(kVideoStream, stream);
    c.AddFile(kRippleTexture, WriteRippleTexture(64, 64));
    c.AddFile(kVideoTexture, WriteVideoTexture(kVideoWidth, kVideoHeight, kVideoStream));
    c.AddFile(kFloorQuad, WriteGeometry(Quad(2.0f, 2.0f, false), 5));
    c.AddFile(kWallQuad, WriteGeometry(Quad(2.0f, 1.0f, true), 5));
    for (auto [material, texture] : {std::pair{kRippleMaterial, kRippleTexture}, std::pair{kVideoMaterial, kVideoTexture}})
    {
        LayeredMaterial m;
        m.layers.push_back({0, 0, 0, 0, 0, texture});
        c.AddFile(material, WriteLayeredMaterial(m, 6));
    }
    return true;
}

std::vector<std::pair<uint32_t, contentkit::Gao>> ScreenObjects(const contentkit::Gao& shown)
{
    // The screen is 1 high and centred at z = 1.6, so without a turn or scale in shown it spans
    // 1.1 to 2.1.
    return {
        {kRippleObject, Placed(shown, kFloorQuad, kRippleMaterial, -2.5f, 0.5f, 0.11f)},
        {kScreenObject, Placed(shown, kWallQuad, kVideoMaterial, -2.5f, 5.75f, 1.6f)},
    };
}

}  // namespace demo
