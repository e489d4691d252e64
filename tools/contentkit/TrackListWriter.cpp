#include "contentkit/TrackListWriter.h"

namespace contentkit
{
namespace
{
class Out
{
public:
    explicit Out(bool bigEndian) : m_BigEndian(bigEndian) {}
    void U8(uint8_t v) { m_Bytes.push_back(char(v)); }
    void U16(uint16_t v) { Put(v, 2); }
    void U32(uint32_t v) { Put(v, 4); }
    void Bytes(const std::string& s) { m_Bytes += s; }
    const std::string& Result() const { return m_Bytes; }

private:
    void Put(uint32_t v, int n)
    {
        for (int i = 0; i < n; i++) U8(uint8_t(v >> (8 * (m_BigEndian ? n - 1 - i : i))));
    }
    std::string m_Bytes;
    bool m_BigEndian;
};

void WriteEvent(Out& out, const Track& track, const TrackEvent& event, size_t index, bool wideFlags)
{
    if (track.flags & 0x200)
        out.U8(uint8_t(event.duration));
    else
        out.U16(event.duration);
    // With shared flags only the first event stores them; the others follow them.
    uint16_t flags = (track.flags & 0x800) ? track.events[0].flags : event.flags;
    if (index == 0 || !(track.flags & 0x800))
    {
        if (wideFlags)
            out.U32(flags);
        else
            out.U16(flags);
    }
    uint16_t type = flags & 0x17C0;
    if (type == 0x40)
    {
        out.U32(event.nodeCount >= 0 ? uint32_t(event.nodeCount) : uint32_t(event.nodes.size()));
        for (const TrackEvent::Node& node : event.nodes)
        {
            out.U32(uint32_t(node.value));
            out.U16(uint16_t(node.param));
            out.U8(node.a);
            out.U8(node.b);
        }
    }
    else if (type == 0x80 && (flags & 0x20))
        out.U32(event.reference);
}

void WriteTrack(Out& out, const Track& track, bool wideFlags, bool streamForm)
{
    out.U16(track.flags);
    out.U16(track.value);
    out.U32(track.dataSize >= 0 ? uint32_t(track.dataSize) : TrackListWriter::DataSize(track));
    if (!(track.flags & 0x8000))
    {
        out.U32(track.objectKey);
        if (!streamForm) out.Bytes((track.name + std::string(16, '\0')).substr(0, 16));
    }
    else if (!(track.flags & 0x3F00))
        out.U32(track.extra);
    out.U32(track.eventCount >= 0 ? uint32_t(track.eventCount) : uint32_t(track.events.size()));
    for (size_t i = 0; i < track.events.size(); i++) WriteEvent(out, track, track.events[i], i, wideFlags);
}
}  // namespace

uint32_t TrackListWriter::DataSize(const Track& track)
{
    uint32_t size = 0;
    for (const TrackEvent& event : track.events)
    {
        uint16_t flags = (track.flags & 0x800) ? track.events[0].flags : event.flags;
        if ((flags & 0x17C0) == 0x40 && !event.nodes.empty()) size += 4 + 8 * uint32_t(event.nodes.size());
    }
    return size;
}

std::string TrackListWriter::Write(const TrackList& list, bool bigEndian, bool streamForm)
{
    Out out(bigEndian);
    uint16_t count = list.trackCount >= 0 ? uint16_t(list.trackCount) : uint16_t(list.tracks.size());
    if (list.headerWord) out.U16(0x8000);
    out.U16(count);
    out.U16(list.listFlags);
    for (const Track& track : list.tracks) WriteTrack(out, track, list.headerWord, streamForm);
    return out.Result();
}

}  // namespace contentkit
