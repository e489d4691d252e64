/*
 * Lays out the tracks of a piece of music as a stream of equal-sized chunks, and separately writes
 * the descriptors and the resource record that describe it. The number of chunks follows from the
 * track that needs the most; shorter tracks simply contribute nothing to the later ones. The
 * caller places the descriptors and passes their offset, the track count and the data size to the
 * record itself.
 */
#include "contentkit/sound/MultiTrackWriter.h"

#include "contentkit/ContainerWriter.h"
#include "contentkit/sound/SoundProjectWriter.h"

#include <algorithm>
#include <cstring>

namespace contentkit
{
namespace
{
void PutU32(std::string* out, uint32_t v)
{
    // The qualified name is needed: inside this function a plain PutU32 finds the local one and
    // hides the kit's.
    contentkit::PutU32(*out, v, false);
}

// The result must not be zero, as the chunk count is found by dividing by it.
uint32_t PerChunk(const MultiTrackStream& s, const MultiTrackTrack& t)
{
    return t.chunkBytes ? t.chunkBytes : s.nominal;
}
}  // namespace

std::string MultiTrackStreamData(const MultiTrackStream& s)
{
    const uint32_t tracks = uint32_t(s.tracks.size());
    const uint32_t header = 12 + 4 * tracks;
    // There is at least one chunk, even when the tracks are empty. Two tracks at 4096 bytes have a
    // 20-byte chunk header and 8212-byte chunks; 5000 bytes in one track make two chunks.
    uint32_t chunkSize = header, chunks = 1;
    for (const MultiTrackTrack& t : s.tracks)
    {
        const uint32_t per = PerChunk(s, t);
        chunkSize += per;
        chunks = std::max(chunks, uint32_t((t.bytes.size() + per - 1) / per));
    }
    std::string table;
    for (const MultiTrackTrack& t : s.tracks) PutU32(&table, uint32_t(t.blob.size()));
    for (const MultiTrackTrack& t : s.tracks) table += t.blob;

    std::string out;
    // Chunk ids start at 1, so the last id equals the chunk count unless one is given. The delta
    // changes only the header size written here, not the layout of the chunks.
    for (uint32_t v : {s.version, tracks, uint32_t(32 + table.size() + uint64_t(chunkSize) * chunks),
                       s.lastId ? s.lastId : chunks, uint32_t(int32_t(header) + s.chunkHeaderDelta), chunkSize,
                       s.nominal, uint32_t(table.size())})
        PutU32(&out, v);
    out += table;
    for (uint32_t c = 0; c < chunks; ++c)
    {
        std::string chunk;
        PutU32(&chunk, c + 1);
        PutU32(&chunk, 0);
        PutU32(&chunk, 3);
        std::string data;
        for (const MultiTrackTrack& t : s.tracks)
        {
            // Clamping to the end makes take 0 once a track has run out, and keeps the subtraction
            // below from wrapping.
            const size_t from = std::min(t.bytes.size(), size_t(c) * PerChunk(s, t));
            const size_t take = std::min(t.bytes.size() - from, size_t(PerChunk(s, t)));
            PutU32(&chunk, uint32_t(take));
            // Data is collected apart because the sizes of all tracks must come before the first
            // byte. Tracks are packed without gaps; padding comes only at the end of the chunk.
            data.append(t.bytes, from, take);
        }
        chunk += data;
        chunk.resize(chunkSize, '\0');
        out += chunk;
    }
    return out;
}

std::string MultiTrackDescriptors(const MultiTrackStream& s)
{
    std::string out;
    for (const MultiTrackTrack& t : s.tracks)
    {
        PutU32(&out, t.rate);
        // Bits per sample fill the low half and channels the high half, so stereo gives
        // 0x00020010.
        PutU32(&out, 16u | uint32_t(t.channels) << 16);
        PutU32(&out, t.decoderType);
        PutU32(&out, uint32_t(t.volume));
        PutU32(&out, t.frames);
    }
    return out;
}

std::string MultiTrackRecord(const MultiTrackResource& r)
{
    std::string out(128, '\0');
    PokeU32(&out, 0, r.editorId);
    PokeU32(&out, 4, 13);
    PokeU32(&out, 12, r.tableOffset);
    PokeU32(&out, 20, uint32_t(r.volumeOffset));
    PokeU32(&out, 24, r.channel);
    PokeU32(&out, 28, r.dataBytes);
    PokeU32(&out, 32, r.tracks);
    PokeU32(&out, 40, r.loops ? 1 : 0);
    // A name of 36 characters fills bytes 48 to 83 and has no terminator of its own.
    std::memcpy(&out[48], r.fileName.data(), std::min<size_t>(r.fileName.size(), 36));
    PokeU32(&out, 88, r.fileOffset);
    return out;
}

}  // namespace contentkit
