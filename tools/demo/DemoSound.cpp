// The demo's sound project and start bank, written with the content kit.

#include "DemoSound.h"
#include "DemoLevels.h"

#include "contentkit/sound/AdpcmWriter.h"
#include "contentkit/sound/CompositeWriter.h"
#include "contentkit/sound/MultiTrackWriter.h"
#include "contentkit/sound/SampleRecordWriter.h"
#include "contentkit/sound/SoundBankWriter.h"
#include "contentkit/sound/SoundProjectWriter.h"
#include "scripts/demo/SCRdemo.h"
#include "sound/SNDdirectory.h"

#include <cmath>
#include <fstream>

namespace demo
{
namespace
{
constexpr uint32_t kAmbient = kAmbientEvent, kHum = kHumEvent;

bool Write(const std::filesystem::path& path, const std::string& bytes)
{
    // This form throws if the directories cannot be made. A file that cannot be opened gives false
    // instead, as the stream stays failed through the write.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

// frames of a sine at frequency (Hz), amplitude out of 32767.
contentkit::SoundSample Sine(uint32_t id, double frequency, uint32_t frames, double amplitude)
{
    // The amplitude must not exceed 32767, or the conversion to 16 bits goes out of range. The
    // sample rate is fixed at 44100 frames a second.
    contentkit::SoundSample s;
    s.editorId = id;
    for (uint32_t f = 0; f < frames; ++f)
        s.samples.push_back(int16_t(amplitude * std::sin(2.0 * M_PI * frequency * f / 44100.0)));
    return s;
}

uint32_t Real(double v)
{
    // 16.16 fixed point: 1.0 becomes 65536 and -2.0 becomes 0xFFFE0000. The step through int32_t
    // is needed for negative values, as converting a negative double straight to unsigned is
    // undefined. The value must lie from -32768 to below 32768.
    return uint32_t(int32_t(v * 65536.0));
}

// The music's two tracks: 2 s of a tone each, IMA-ADPCM coded.
contentkit::MultiTrackStream MusicStream()
{
    // Called twice, by StartBank for the descriptors and the size and by WriteSound for the data
    // itself. It must give the same result each time, or the bank would describe a different
    // stream from the one in the pack.
    contentkit::MultiTrackStream stream;
    stream.nominal = 4096;
    for (double hertz : {kMusicHertz[0], kMusicHertz[1]})
    {
        contentkit::ImaAdpcmSound coded;
        for (uint32_t f = 0; f < kMusicFrames; ++f)
            coded.samples.push_back(int16_t(kMusicAmplitude * std::sin(2.0 * M_PI * hertz * f / 44100.0)));
        contentkit::MultiTrackTrack track;
        track.decoderType = 3;
        track.bytes = contentkit::ImaAdpcmData(coded);
        track.frames = kMusicFrames;
        stream.tracks.push_back(track);
    }
    return stream;
}

contentkit::SoundBank StartBank()
{
    // One second holds exactly 220 cycles, so the loop closes without a jump; the hum's 1250
    // cycles do the same. Changing the frequency or the frame count needs a whole number of cycles
    // again.
    contentkit::SoundSample ambient = Sine(0x10, 220.0, 44100, 6000.0);
    ambient.loops = true;
    contentkit::SoundSample hum = Sine(0x11, 1250.0, 44100, 9000.0);
    hum.loops = true;
    hum.positional = true;
    contentkit::SoundSample door = Sine(0x12, kDoorHertz, kDoorFrames, 12000.0);
    door.positional = true;
    door.reverb = true;
    contentkit::SoundSample voice = Sine(0x13, kVoiceLineHertz, 22050, 9000.0);
    contentkit::SoundSample sting = Sine(0x16, kStingHertz, kStingFrames, 9000.0);
    // The level controller's line (demo/DemoLevels.h), a voice event of bank 20101.
    contentkit::SoundSample levelLine = Sine(0x17, kLevelLineHertz, kLevelLineFrames, 9000.0);
    contentkit::SoundBank bank;
    std::string data;
    for (contentkit::SoundSample* s : {&ambient, &hum, &door, &voice, &sting, &levelLine})
    {
        // The offset is taken before the sample's data is appended, so the first sample starts at
        // 0 and the next where the first ends. The loop goes through pointers to set the
        // originals, and it must run before the records are made from them.
        s->dataOffset = uint32_t(data.size());
        data += contentkit::SampleData(*s);
    }
    // Position in this list is the index that the play events and the theme use: 0 ambient, 1 hum,
    // 2 door, 3 voice, 4 music, 5 theme, 6 sting, 7 level line. Append new resources at the end,
    // or renumber the users below.
    bank.resources = {contentkit::SampleRecord(ambient), contentkit::SampleRecord(hum), contentkit::SampleRecord(door),
                      contentkit::SampleRecord(voice)};
    bank.subBlocks = {{0, data}};
    // The music: a looping theme whose part is the two-track stream.
    const contentkit::MultiTrackStream stream = MusicStream();
    contentkit::MultiTrackResource music;
    music.editorId = 0x14;
    music.tracks = 2;
    music.channel = kMusicChannel;
    music.fileName = kMusicFile;
    music.dataBytes = uint32_t(contentkit::MultiTrackStreamData(stream).size());
    // Assigned before the theme is made: ThemeRecord is handed the same block, and a later
    // assignment would wipe whatever it had put there.
    bank.extra = contentkit::MultiTrackDescriptors(stream);
    bank.resources.push_back(contentkit::MultiTrackRecord(music));
    contentkit::SoundTheme theme;
    theme.editorId = 0x15;
    // Part 4 is the music resource pushed just above; the music event plays the theme, index 5,
    // and not the stream directly.
    theme.parts = {{4, false, false, 1}};
    bank.resources.push_back(contentkit::ThemeRecord(theme, &bank.extra));
    bank.resources.push_back(contentkit::SampleRecord(sting));
    bank.resources.push_back(contentkit::SampleRecord(levelLine));
    const uint32_t def = Real(-2.0);
    bank.events = {
        contentkit::SoundPlayEvent(kAmbient, 0, false),
        // The hum: DistSatur 1, linear fade from 8 to 12 units.
        contentkit::SoundEventRecord(kHum, 1, {{8, 1}, {16, Real(1.0)}, {28, Real(1.0)}, {32, def}, {36, Real(8.0)},
                                               {40, Real(12.0)}, {52, 1}, {56, 1}, {68, 1}, {76, 1}}),
        contentkit::SoundPlayEvent(kDoorEvent, 2, true),
        contentkit::SoundPlayEvent(scrdemo::kVoiceLineEvent, 3, false),
        contentkit::SoundPlayEvent(scrdemo::kMusicEvent, 5, false),
        contentkit::SoundPlayEvent(kStingEvent, 6, false),
        contentkit::SoundEventRecord(kRoomReverbEvent, 8, {{8, kRoomReverbPreset}}),
        contentkit::SoundPlayEvent(kLevelLineEvent, 7, false),
    };
    return bank;
}
}  // namespace

bool WriteSound(const std::filesystem::path& root)
{
    contentkit::SoundProject project;
    project.bankSets = {{"0x00d00001", {"start"}}};
    project.toc = {{kMusicFile, false}};
    project.channels = {{"music", kMusicChannel}};
    // The room's reverb: a stone room's long, strong tail.
    contentkit::SoundReverbPreset room;
    // The same id is stored in the bank's room reverb event, which is how the event finds this
    // preset.
    room.id = kRoomReverbPreset;
    room.room = -600;
    room.decayTime = 2.5f;
    room.reverb = 300;
    project.presets = {room};
    contentkit::SoundPack pack;
    // The member name without its folder must match the file name in the table of contents and in
    // the bank's music record.
    pack.members[std::string("sound/") + kMusicFile] = contentkit::MultiTrackStreamData(MusicStream());
    pack.members["sound/gamesnd.sp0"] = contentkit::SoundProjectFile(project, &SND_fn_lGenerateSndTocKey);
    // The name start matches the entry in the bank set above.
    pack.members["sound/start.sb0"] = contentkit::SoundBankFile(StartBank());
    // After the first failure the && skips the remaining writes, so a false result can leave only
    // some of the four files in place.
    bool ok = Write(root / "Sound/Sound.FAT", pack.BuildTable());
    ok = ok && Write(root / "Sound/Sound.BIG", pack.BuildData());
    ok = ok && Write(root / "Sound/SoundLocal.FAT", "");
    ok = ok && Write(root / "Sound/SoundLocal.BIG", "");
    return ok;
}

}  // namespace demo
