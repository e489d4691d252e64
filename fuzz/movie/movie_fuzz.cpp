// Opens arbitrary bytes as a movie file (read whole or streamed, as the first
// byte says) and decodes, copies and advances up to 40 frames.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/movie/MOVplayer.h"

static int OneInput(const uint8_t* data, size_t size)
{
    FUZZ_Init();
    if (size < 1) return 0;
    static const std::string s_Path = "/tmp/koo_fuzz_movie_" + std::to_string(getpid()) + ".int";
    FILE* file = std::fopen(s_Path.c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data + 1, 1, size - 1, file);
    std::fclose(file);
    MOV_Movie* movie = MOV_Open(s_Path.c_str(), data[0] & 1 ? uint32_t(MOV_C_Preload) : 0u);
    if (movie)
    {
        std::vector<uint32_t> pixels(size_t(movie->Width) * movie->Height);
        for (int frame = 0; frame < 40; frame++)
        {
            if (MOV_DoFrame(movie) == 0)
                MOV_CopyToBuffer(movie, pixels.data(), movie->Width * 4, movie->Width, movie->Height, 0, 0,
                                 MOV_C_Surface32);
            MOV_NextFrame(movie);
        }
        MOV_Close(movie);
    }
    else
        FUZZ_NoteRefused();
    std::remove(s_Path.c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FUZZ_RunChecked(data, size, OneInput);
}

namespace
{
void PutLE32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

/// RIFF chunks between p and p + size: each chunk's size fits its parent
/// (the file's own chunk takes the whole file), lists are walked inside.
void MendChunks(uint8_t* p, size_t size, int depth)
{
    size_t at = 0;
    while (size - at >= 8 && depth < 8)
    {
        uint8_t* chunk = p + at;
        const size_t room = size - at - 8;
        uint32_t length = FUZZ_LE32(chunk + 4);
        const bool list = std::memcmp(chunk, "RIFF", 4) == 0 || std::memcmp(chunk, "LIST", 4) == 0;
        if (depth == 0 && std::memcmp(chunk, "RIFF", 4) == 0) PutLE32(chunk + 4, length = uint32_t(room));
        else if (length > room) PutLE32(chunk + 4, length = uint32_t(length % (room + 1)));
        if (list && length >= 4) MendChunks(chunk + 12, length - 4, depth + 1);
        at += 8 + size_t(length) + (length & 1);
        if (at > size) return;
    }
}

/// The container elements whose bodies are elements again.
bool Master(uint32_t id)
{
    switch (id)
    {
    case 0x1A45DFA3: case 0x18538067: case 0x114D9B74: case 0x4DBB: case 0x1549A966: case 0x1654AE6B:
    case 0xAE: case 0xE0: case 0xE1: case 0x1F43B675: case 0xA0: case 0x1C53BB6B: case 0xBB: case 0xB7:
    case 0x1254C367: case 0x7373: case 0x6D80: return true;
    default: return false;
    }
}

/// The width of the variable-length number whose first byte is b (0: none).
size_t Width(uint8_t b)
{
    for (size_t w = 1; w <= 8; ++w)
        if (b & (0x80u >> (w - 1))) return w;
    return 0;
}

/// Elements between p and p + size: a size past its parent comes down to
/// one that fits in the same width; masters are walked inside, an unknown
/// size runs to the parent's end.
void MendElements(uint8_t* p, size_t size, int depth)
{
    size_t at = 0;
    while (at < size && depth < 8)
    {
        const size_t idWidth = Width(p[at]);
        if (!idWidth || idWidth > 4 || size - at <= idWidth) return;
        uint32_t id = 0;
        for (size_t i = 0; i < idWidth; ++i) id = id << 8 | p[at + i];
        uint8_t* field = p + at + idWidth;
        const size_t sizeWidth = Width(field[0]);
        if (!sizeWidth || size - at - idWidth < sizeWidth) return;
        uint64_t length = field[0] & (0xFFu >> sizeWidth);
        for (size_t i = 1; i < sizeWidth; ++i) length = length << 8 | field[i];
        const uint64_t unknown = (uint64_t(1) << (7 * sizeWidth)) - 1;
        const size_t room = size - at - idWidth - sizeWidth;
        if (length == unknown) length = room;
        else if (length > room)
        {
            length %= room + 1;
            uint64_t v = length | uint64_t(1) << (7 * sizeWidth);
            for (size_t i = sizeWidth; i-- > 0; v >>= 8) field[i] = uint8_t(v);
        }
        if (Master(id)) MendElements(field + sizeWidth, size_t(length), depth + 1);
        at += idWidth + sizeWidth + size_t(length);
    }
}
}  // namespace

// The mode byte and the container's first chunk header stay; three times in
// four the container's chunk or element sizes are mended to fit their
// parents, so that most runs get past the container to the frames.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    if (FUZZ_PlainMutation()) return LLVMFuzzerMutate(data, size, maxSize);
    size = FUZZ_MutateFramed(data, size, maxSize, seed, 13);
    if (seed % 4 == 3 || size < 5) return size;
    if (std::memcmp(data + 1, "RIFF", 4) == 0) MendChunks(data + 1, size - 1, 0);
    else if (std::memcmp(data + 1, "\x1A\x45\xDF\xA3", 4) == 0) MendElements(data + 1, size - 1, 0);
    return size;
}
