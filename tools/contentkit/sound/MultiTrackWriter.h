#pragma once
// Writes MultiTrack music: the stream (a 32-byte header, the track table of
// blob sizes and blobs, then fixed-size chunks interleaving every track's
// bytes), the 20-byte track descriptors a bank's extra data holds, and the
// 128-byte resource record (type 13) naming the stream's pack member.

#include <cstdint>
#include <string>
#include <vector>

namespace contentkit
{

struct MultiTrackTrack
{
    uint32_t rate = 44100;
    uint16_t channels = 1;
    uint32_t decoderType = 1;  ///< 1 PCM, 2 ADPCM, 3 IMA-ADPCM
    int32_t volume = 0;        ///< 16.16 dB
    std::string blob;          ///< handed to the track's decoder before its data
    std::string bytes;         ///< the track's data as its decoder reads it
    uint32_t chunkBytes = 0;   ///< of this track in each chunk; 0: the stream's nominal
    uint32_t frames = 0;       ///< the track's length (descriptor word 4: the resource's duration)
};

struct MultiTrackStream
{
    std::vector<MultiTrackTrack> tracks;
    uint32_t nominal = 4096;       ///< track bytes per chunk
    uint32_t version = 4;
    int32_t chunkHeaderDelta = 0;  ///< added to the chunk header size (a damaged file)
    uint32_t lastId = 0;           ///< 0: the number of chunks
};

/// The stream bytes.
std::string MultiTrackStreamData(const MultiTrackStream& stream);
/// The track descriptors {rate, bits 16 | channels << 16, decoder, volume, frames}.
std::string MultiTrackDescriptors(const MultiTrackStream& stream);

struct MultiTrackResource
{
    uint32_t editorId = 0;
    uint32_t tracks = 2;
    uint32_t tableOffset = 0;  ///< of the descriptors in the bank's extra data
    uint32_t channel = 0;      ///< MultiTrack channel id
    std::string fileName;      ///< the stream's member, at most 36 characters
    uint32_t fileOffset = 0;
    uint32_t dataBytes = 0;
    bool loops = false;
    int32_t volumeOffset = 0;
};

/// The 128-byte record of a MultiTrack resource.
std::string MultiTrackRecord(const MultiTrackResource& resource);

}  // namespace contentkit
