#include "DemoMovies.h"

#include <cstdint>
#include <string>

#include "platform/movie/MOVencode.h"

namespace demo
{
namespace
{

enum Kind : uint32_t { Logo, Outro, Loading, Interstitial };

struct Movie
{
    const char* name;
    Kind kind;
    uint32_t frames;
    int toneHz;
};

uint32_t Grey(uint32_t level)
{
    return 0xFF000000u | level << 16 | level << 8 | level;
}

// Logo: a gold bar growing across a dark blue field; outro: the field
// fading to black; loading: a white block running along a grey track;
// interstitial: a colour wash turning from red through green to blue.
void Paint(uint32_t frame, uint32_t* pixels, uint32_t width, uint32_t height, void* user)
{
    const Movie& movie = *static_cast<const Movie*>(user);
    const uint32_t last = movie.frames > 1 ? movie.frames - 1 : 1;
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++)
        {
            uint32_t c = 0xFF000000u;
            bool band = y >= height * 2 / 5 && y < height * 3 / 5;
            switch (movie.kind)
            {
            case Logo:
                c = band && x < width * frame / last ? 0xFFE0B030u : 0xFF102060u;
                break;
            case Outro:
            {
                uint32_t f = 255 * (last - frame) / last;
                c = 0xFF000000u | (0x10 * f / 255) << 16 | (0x20 * f / 255) << 8 | (0x60 * f / 255);
                break;
            }
            case Loading:
            {
                uint32_t at = width * frame / movie.frames, size = width / 8;
                c = band ? (x >= at && x < at + size ? Grey(255) : Grey(96)) : Grey(24);
                break;
            }
            case Interstitial:
            {
                uint32_t t = 510 * frame / last, shade = 128 + 127 * x / width;
                uint32_t r = t < 255 ? 255 - t : 0, g = t < 255 ? t : 510 - t, b = t > 255 ? t - 255 : 0;
                c = 0xFF000000u | (r * shade / 255) << 16 | (g * shade / 255) << 8 | (b * shade / 255);
                break;
            }
            }
            pixels[size_t(y) * width + x] = c;
        }
}

}  // namespace

bool WriteMovies(const std::filesystem::path& root)
{
    static const Movie movies[] = {
        {"koologo.int", Logo, 45, 440},
        {"koo_out.int", Outro, 15, 330},
        // The boot's other movies, short: its second and third, and the one
        // it cannot skip.
        {"studio.int", Interstitial, 15, 587},
        {"intro.int", Logo, 15, 494},
        {"legal.int", Outro, 15, 392},
        {"loading.int", Loading, 30, 220},
        {"Intersti/Inter_01.int", Interstitial, 60, 523},
        // The same movie as the universe's change movie 1 (a cinematic).
        {"Cine_001.int", Interstitial, 60, 523},
    };
    std::error_code error;
    std::filesystem::create_directories(root / "Video" / "Intersti", error);
    for (const Movie& movie : movies)
    {
        const std::string path = (root / "Video" / movie.name).string();
        if (!MOV_WriteMovie(path.c_str(), movie.frames, 320, 240, Paint, const_cast<Movie*>(&movie), {movie.toneHz}))
            return false;
    }
    return true;
}

}  // namespace demo
