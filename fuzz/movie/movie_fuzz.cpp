// Opens arbitrary bytes as a movie file (read whole or streamed, as the first
// byte says) and decodes, copies and advances up to 40 frames.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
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

// The mode byte and the container's first chunk header stay; chunk sizes stay
// true most of the time.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    if (FUZZ_PlainMutation()) return LLVMFuzzerMutate(data, size, maxSize);
    return FUZZ_MutateFramed(data, size, maxSize, seed, 13);
}
