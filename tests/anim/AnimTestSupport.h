#pragma once
// Track lists written by the content kit and read through the loader, and
// hand-built tracks for the player tests.

#include "sdk/BigTestSupport.h"

#include "anim/EVEtrack.h"
#include "contentkit/TrackListWriter.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/EVEnts/EVEload.h"

#include <memory>
#include <vector>

namespace animtest
{
constexpr uint32_t kListKey = 0x2B000010u;

/// Loads one list file through the loader; keeps the container open for the
/// scope of the object and frees the list on destruction.
class LoadedList
{
public:
    explicit LoadedList(const contentkit::TrackList& list, bool bigEndian = false)
    {
        LOA_InitAddressTables();
        contentkit::ContainerWriter kit(bigEndian);
        kit.AddFile(kListKey, contentkit::TrackListWriter::Write(list, bigEndian));
        m_Open = std::make_unique<bigtest::OpenContainer>(kit.Build(), bigEndian);
        void* out = nullptr;
        LOA_AddPendingRef(kListKey, &out, &EVE_ul_CallbackLoadTrackList, LOA_C_MustExist);
        LOA_Resolve();
        m_Data = static_cast<EVE_tdst_TrackListData*>(out);
        if (m_Data) EVE_ResolveTrackList(m_Data);
    }
    ~LoadedList()
    {
        EVE_FreeTrackListData(m_Data);
        LOA_ClearAddressTables();
    }
    EVE_tdst_TrackListData* Data() const { return m_Data; }
    EVE_tdst_Track* Track(uint32_t i) const { return &m_Data->pst_AllTracks[i]; }
    EVE_tdst_KeyView Key(uint32_t track, uint32_t event) const
    {
        return EVE_GetKey(Track(track), &Track(track)->pst_AllEvents[event]);
    }

private:
    std::unique_ptr<bigtest::OpenContainer> m_Open;
    EVE_tdst_TrackListData* m_Data = nullptr;
};

/// Writes the list and loads it in a child that must end in the fatal report;
/// answers what the child printed.
inline std::string LoadExpectingFatal(const contentkit::TrackList& list)
{
    return bigtest::FatalOutput([&list] { LoadedList loaded(list); });
}

/// A key event of a track without object (load flag 0x8000).
inline contentkit::TrackEvent KeyEvent(uint16_t duration, uint16_t keyFlags, std::vector<contentkit::KeyField> fields,
                                       uint16_t eventFlags = 0x0080)
{
    contentkit::TrackEvent e;
    e.duration = duration;
    e.flags = eventFlags;
    e.keyFlags = keyFlags;
    e.key = std::move(fields);
    return e;
}

inline contentkit::Track PlainTrack(std::vector<contentkit::TrackEvent> events, uint16_t flags = 0x8000 | 0x0003,
                                    uint16_t bone = 0xFFFF)
{
    contentkit::Track t;
    t.flags = flags;
    t.value = bone;
    t.events = std::move(events);
    return t;
}

inline contentkit::TrackList OneTrack(contentkit::Track t)
{
    contentkit::TrackList l;
    l.tracks = {std::move(t)};
    return l;
}
}  // namespace animtest
