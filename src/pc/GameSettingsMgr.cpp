// Game settings manager.
//
// Three groups of settings live here: audio (handed to the sound engine),
// video (read by the renderer when it creates or resets its device) and game
// (handed to the game's AI). Each group keeps a backup copy so that a menu
// page can cancel its edits. The video settings are only ever stored in a
// "completed" form: a display mode the hardware lists, the effect level
// expanded into its switches, and every switch the device cannot honour
// turned off. What the hardware can do comes from Hardware.INI, written by
// the installer (GameSettingsMgrHardware.cpp). The services of the renderer,
// the sound engine and the AI are reached through PC_gst_ShellHooks.

#include "pc/GameSettingsMgr.h"

#include "pc/PCShellHooks.h"
#include "sdk/ERRors/ERRlog.h"

#include <cmath>
#include <cstring>

// Stores the player's settings and carries them between the menus, the profile chunks and the
// engine. Audio and game setters clamp or normalise a value, store it and pass it on through the
// hooks; the loaders read a chunk into locals, fall back to defaults when it fails, then push the
// result through those same setters. A video record takes a longer path: a listed display mode
// first, then the effect level, then the capability filter, and only then the comparison with the
// stored settings. That filter needs the hardware data, so it has to be read before a video record
// is completed or applied.
GameSettingsMgr* PC_gpst_GameSettingsMgr = nullptr;

namespace
{
// Written first in the audio, video and game chunks; a chunk that carries another value is not
// parsed and its group takes defaults.
constexpr uint16_t kChunkVersion = 0x0100;
// In field order: both axes normal, tutorial frequency 2, tutorials on.
constexpr PC_tdst_GameSettings kDefaultGame = {{1, 1}, 2, 1};

const PC_tdst_ShellHooks& Hooks() { return PC_gst_ShellHooks; }
// A hook that is not installed counts as no sound, so the setters still work before the sound
// engine is connected.
bool SoundOn() { return Hooks().pfn_IsSoundOn && Hooks().pfn_IsSoundOn(); }
bool HasDevice() { return Hooks().pfn_HasDevice && Hooks().pfn_HasDevice(); }
// Needs all bits of the mask, not just one: caps 1 with mask 3 gives 1, which is not 3, so the
// answer is false.
bool CapsHave(uint32_t caps, uint32_t mask) { return (caps & mask) == mask; }

void SendAI(uint32_t message, uint32_t value)
{
    // Without the hook the message is dropped, but the calling setter still stores its value.
    if (Hooks().pfn_SendAIMessage) Hooks().pfn_SendAIMessage(message, value);
}

void RendererGamma(float gamma)
{
    if (Hooks().pfn_SetGamma) Hooks().pfn_SetGamma(gamma);
}

// Switches 0 to 6 for effect levels 0, 1 and 2.
constexpr uint32_t kEffectLevels[3][7] = {
    {0, 1, 0, 0, 0, 0, 0},
    {1, 1, 0, 1, 0, 1, 0},
    {1, 1, 1, 1, 1, 1, 1},
};
}  // namespace

// Calls no hook: defaults go straight into the fields and their backups. Until the hardware data
// is read the capability bits are 0 and the mode lists empty, so full-screen modes are refused.
GameSettingsMgr::GameSettingsMgr()
{
    m_st_Game = kDefaultGame;
    m_st_BackupGame = kDefaultGame;
    SetVideoDefaults();
    m_ul_Caps = 0;
    m_ul_RenderFlags = 0;
    SetDefaultAudio();
    SetGameDefaults();
    CopyVideoGameToBackup();
}

void GameSettingsMgr::SetVideoDefaults()
{
    m_st_Video = PC_tdst_VideoSettings{800, 600, 32, 1, 0, {2, 2, 2, 2}, {}};
    for (uint32_t& s : m_st_Video.aul_Switches) s = 1;
}

void GameSettingsMgr::SetGameDefaults() { m_st_Game = kDefaultGame; }

void GameSettingsMgr::CopyVideoGameToBackup()
{
    m_st_BackupVideo = m_st_Video;
    m_st_BackupGame = m_st_Game;
}

// ---------------------------------------------------------------- audio

void GameSettingsMgr::SetVolume(uint32_t index, float value)
{
    if (index >= 3) return;
    float decibels;
    // Written as a negated test so that NaN lands here too and becomes silence; it also keeps 0
    // away from the logarithm.
    if (!(value > 0.0f))
    {
        value = 0.0f;
        decibels = -96.0f;
    }
    else if (value > 1.0f)
    {
        value = 1.0f;
        decibels = 0.0f;
    }
    else
    {
        decibels = 20.0f * std::log10(value);
        if (decibels < -96.0f) decibels = -96.0f;
        if (decibels > 0.0f) decibels = 0.0f;
    }
    m_af_Volume[index] = value;
    if (SoundOn() && Hooks().pfn_SetCategoryVolume) Hooks().pfn_SetCategoryVolume(index, decibels);
}

void GameSettingsMgr::Set3DSound(bool on)
{
    m_ul_3DSound = on ? 1 : 0;
    if (!SoundOn()) return;
    if (!on)
    {
        // EAX depends on 3D sound, so it falls with it. Turning 3D sound back on does not bring
        // EAX back; SetEAX has to be called for that.
        m_ul_EAX = 0;
        if (Hooks().pfn_EnableEAX) Hooks().pfn_EnableEAX(false);
    }
    if (Hooks().pfn_SetForceSoftwareMixing) Hooks().pfn_SetForceSoftwareMixing(!on);
}

void GameSettingsMgr::SetEAX(bool wanted)
{
    // With sound off the wish is not stored at all, which is why RestoreAudio writes the field
    // itself before calling here.
    if (!SoundOn()) return;
    bool compatible = Hooks().pfn_IsEAXCompatible && Hooks().pfn_IsEAXCompatible();
    m_ul_EAX = (compatible && m_ul_3DSound && wanted) ? 1 : 0;
    if (Hooks().pfn_EnableEAX) Hooks().pfn_EnableEAX(m_ul_EAX != 0);
}

bool GameSettingsMgr::IsEAXAvailable() const
{
    return SoundOn() && Hooks().pfn_IsEAXCompatible && Hooks().pfn_IsEAXCompatible() && m_ul_3DSound;
}

void GameSettingsMgr::SetVirtualization(uint32_t choice)
{
    // The engine's numbering runs the other way: choice 0 sends 2, choice 1 sends 1 and choice 2
    // sends 0.
    static constexpr uint32_t kAlgorithm[3] = {2, 1, 0};
    if (choice > 2) return;
    m_ul_Virtualization = choice;
    if (SoundOn() && Hooks().pfn_SetDS3DAlgorithm) Hooks().pfn_SetDS3DAlgorithm(kAlgorithm[choice]);
}

void GameSettingsMgr::BackupAudio()
{
    std::memcpy(m_af_BackupVolume, m_af_Volume, sizeof(m_af_Volume));
    m_ul_Backup3DSound = m_ul_3DSound;
    m_ul_BackupEAX = m_ul_EAX;
    m_ul_BackupVirtualization = m_ul_Virtualization;
}

void GameSettingsMgr::RestoreAudio()
{
    // The restored values go through the setters, so the engine hears them as well and
    // out-of-range volumes are clamped.
    for (uint32_t i = 0; i < 3; ++i) SetVolume(i, m_af_BackupVolume[i]);
    uint32_t eax = m_ul_BackupEAX;
    // Must come before SetEAX, which tests the 3D flag. It can also clear the EAX field, hence the
    // copy written back on the next line.
    Set3DSound(m_ul_Backup3DSound != 0);
    m_ul_EAX = eax;
    SetEAX(eax != 0);
    SetVirtualization(m_ul_BackupVirtualization);
    // The device may have refused EAX, so the backup is taken again from what was really set;
    // otherwise IsAudioChanged would report a change at once.
    BackupAudio();
}

bool GameSettingsMgr::IsAudioChanged() const
{
    return std::memcmp(m_af_BackupVolume, m_af_Volume, sizeof(m_af_Volume)) != 0 ||
           m_ul_Backup3DSound != m_ul_3DSound || m_ul_BackupEAX != m_ul_EAX ||
           m_ul_BackupVirtualization != m_ul_Virtualization;
}

void GameSettingsMgr::SetDefaultAudio()
{
    // Fields are written directly and the engine is not told; LoadAudioData follows up with
    // RestoreAudio to send them.
    for (float& v : m_af_Volume) v = 1.0f;
    m_ul_3DSound = 1;
    m_ul_EAX = 1;
    m_ul_Virtualization = 0;
    BackupAudio();
}

void GameSettingsMgr::SaveAudioData(PCChunkWriter* writer) const
{
    writer->WriteU16(kChunkVersion);
    for (float v : m_af_Volume) writer->WriteF32(v);
    writer->WriteU32(m_ul_3DSound);
    writer->WriteU32(m_ul_EAX);
    writer->WriteU32(m_ul_Virtualization);
}

void GameSettingsMgr::LoadAudioData(PCChunkReader* reader)
{
    uint16_t version = 0;
    // Locals keep a chunk that ends early from leaving the group half loaded.
    float volume[3];
    uint32_t sound3D = 0, eax = 0, virtualization = 0;
    bool read = reader->ReadU16(&version);
    if (read && version != kChunkVersion)
    {
        ERR_LogPrintf("[Error] GameSettingsMgr::LoadAudioData() - Unknown version\n");
        SetDefaultAudio();
    }
    else if (!read || !reader->ReadF32(&volume[0]) || !reader->ReadF32(&volume[1]) || !reader->ReadF32(&volume[2]) ||
             !reader->ReadU32(&sound3D) || !reader->ReadU32(&eax) || !reader->ReadU32(&virtualization))
    {
        ERR_LogPrintf("[Error] GameSettingsMgr::LoadAudioData() - Error while loading the profile\n");
        SetDefaultAudio();
    }
    else
    {
        std::memcpy(m_af_Volume, volume, sizeof(volume));
        m_ul_3DSound = sound3D != 0;
        m_ul_EAX = eax != 0;
        m_ul_Virtualization = virtualization <= 2 ? virtualization : 0;
    }
    // The loaded or default values become the backup first, so that RestoreAudio sends exactly
    // these to the engine, clamping the volumes on the way.
    BackupAudio();
    RestoreAudio();
}

// ---------------------------------------------------------------- video

bool GameSettingsMgr::IsVideoOptionSupported(uint32_t sw, uint32_t depth) const
{
    switch (sw)
    {
    case 0: case 1: case 3: case 4: case 5: case 10: return true;
    // Depends on the colour depth too, so a record that falls back to 16 bits loses this switch.
    case 2: return CapsHave(m_ul_Caps, 1u << 28) && depth == 32;
    case 6: return CapsHave(m_ul_Caps, 1u << 23);
    case 7: return CapsHave(m_ul_Caps, 3u);
    case 8: return CapsHave(m_ul_Caps, 1u << 15);
    case 9: return CapsHave(m_ul_Caps, 1u << 25);
    default: return false;
    }
}

bool GameSettingsMgr::IsDisplayModeAvailable(uint32_t width, uint32_t height, uint32_t depth,
                                             uint32_t fullScreen) const
{
    if (depth != 16 && depth != 32) return false;
    // A window may have any size; only full screen has to match a listed mode.
    if (!fullScreen) return true;
    for (const PC_tdst_DisplayMode& m : m_ast_Formats[depth == 32].dst_Modes)
        if (m.ul_Width == width && m.ul_Height == height) return true;
    return false;
}

void GameSettingsMgr::FindAvailableDisplayMode(PC_tdst_VideoSettings* r)
{
    if (IsDisplayModeAvailable(r->ul_Width, r->ul_Height, r->ul_Depth, r->ul_FullScreen)) return;
    // Tried in order, overwriting the record each time. If none fits, the record is left at 640 x
    // 480 x 16 and the error code is set. The full-screen flag is not touched, so a windowed
    // record with a bad depth takes 800 x 600 x 32 at once.
    static constexpr uint32_t kFallbacks[3][3] = {{800, 600, 32}, {640, 480, 32}, {640, 480, 16}};
    for (const auto& f : kFallbacks)
    {
        r->ul_Width = f[0];
        r->ul_Height = f[1];
        r->ul_Depth = f[2];
        if (IsDisplayModeAvailable(f[0], f[1], f[2], r->ul_FullScreen)) return;
    }
    if (Hooks().pfn_SetErrorCode) Hooks().pfn_SetErrorCode(PC_ERROR_NO_DISPLAY_MODE);
    ERR_LogPrintf("[Fatal] GameSettingsMgr::FindAvailableDisplayMode() - Unable to find a display mode\n");
}

uint32_t GameSettingsMgr::GetDisplayModeCount(uint32_t depthIndex) const
{
    return depthIndex < 2 ? static_cast<uint32_t>(m_ast_Formats[depthIndex].dst_Modes.size()) : 0;
}

bool GameSettingsMgr::GetDisplayMode(uint32_t entry, uint32_t depthIndex, PC_tdst_DisplayMode* mode) const
{
    // The count is 0 for a depth index above 1, so this one test covers both arguments and mode
    // stays unwritten on failure.
    if (entry >= GetDisplayModeCount(depthIndex)) return false;
    *mode = m_ast_Formats[depthIndex].dst_Modes[entry];
    return true;
}

void GameSettingsMgr::SetDefaultVideo(PC_tdst_VideoSettings* record)
{
    *record = PC_tdst_VideoSettings{800, 600, 32, 1, 0, {2, 2, 2, 2}, {}};
    for (uint32_t& s : record->aul_Switches) s = 1;
    record->aul_Switches[9] = 0;
    // With no capability bits and a 32-bit mode, switches 0, 1, 3, 4, 5 and 10 stay on and the
    // others go off.
    CompleteVideoSettings(record);
}

void GameSettingsMgr::CompleteVideoSettings(PC_tdst_VideoSettings* r)
{
    // Comes first because it may change the depth, on which switch 2 depends.
    FindAvailableDisplayMode(r);
    uint32_t level = r->aul_Options[1];
    // Levels 0 to 2 overwrite switches 0 to 6 only; level 1 turns on 0, 1, 3 and 5. A level of 3
    // or more keeps the switches chosen one by one. The loop below then turns any value other than
    // 1 into 0.
    if (level < 3) std::memcpy(r->aul_Switches, kEffectLevels[level], sizeof(kEffectLevels[level]));
    for (uint32_t i = 0; i < PC_VIDEO_SWITCH_COUNT; ++i)
        r->aul_Switches[i] = (r->aul_Switches[i] == 1 && IsVideoOptionSupported(i, r->ul_Depth)) ? 1 : 0;
}

// Completes the caller's record in place, so a menu sees what was really accepted. Gamma, options
// and switches take effect even when the result is false; the result speaks only of the display
// mode. Without a device nothing is stored.
bool GameSettingsMgr::ApplyVideoSettings(PC_tdst_VideoSettings* r)
{
    if (!HasDevice()) return true;
    CompleteVideoSettings(r);
    RendererGamma(static_cast<float>(r->ul_Gamma) / 100.0f);
    m_st_Video.ul_Gamma = r->ul_Gamma;
    // Read before the options are copied over it. A change from 2 to 1 releases the old textures
    // and then creates new ones; from 0 to 2 only creates them.
    uint32_t oldShadow = m_st_Video.aul_Options[3];
    std::memcpy(m_st_Video.aul_Options, r->aul_Options, sizeof(r->aul_Options));
    if (oldShadow != r->aul_Options[3])
    {
        if (oldShadow != 0 && Hooks().pfn_ReleaseShadowTextures) Hooks().pfn_ReleaseShadowTextures();
        if (r->aul_Options[3] != 0 && Hooks().pfn_CreateShadowTextures) Hooks().pfn_CreateShadowTextures();
    }
    bool vsyncChanged = false;
    for (uint32_t i = 0; i < PC_VIDEO_SWITCH_COUNT; ++i)
    {
        uint32_t value = (r->aul_Switches[i] && IsVideoOptionSupported(i, r->ul_Depth)) ? 1 : 0;
        bool changed = value != m_st_Video.aul_Switches[i];
        m_st_Video.aul_Switches[i] = value;
        if (changed && i == 7 && Hooks().pfn_SetTargetPass) Hooks().pfn_SetTargetPass(value != 0);
        if (changed && i == 9) vsyncChanged = true;
    }
    bool modeChanged = r->ul_Width != m_st_Video.ul_Width || r->ul_Height != m_st_Video.ul_Height ||
                       r->ul_Depth != m_st_Video.ul_Depth || r->ul_FullScreen != m_st_Video.ul_FullScreen;
    bool available = IsDisplayModeAvailable(r->ul_Width, r->ul_Height, r->ul_Depth, r->ul_FullScreen);
    // A change of switch 9 goes through the display mode call even when size, depth and full
    // screen are unchanged.
    if ((modeChanged && available) || vsyncChanged)
    {
        // Stored before the hook is called, since the hook is passed no mode.
        m_st_Video.ul_Width = r->ul_Width;
        m_st_Video.ul_Height = r->ul_Height;
        m_st_Video.ul_Depth = r->ul_Depth;
        m_st_Video.ul_FullScreen = r->ul_FullScreen;
        if (Hooks().pfn_ApplyDisplayMode) Hooks().pfn_ApplyDisplayMode();
        return true;
    }
    return false;
}

// Sends value / 100 (50 gives 0.5) without storing it, so a cancelled preview has to be undone by
// sending the stored gamma again.
void GameSettingsMgr::PreviewGamma(uint32_t value) { RendererGamma(static_cast<float>(value) / 100.0f); }

// Takes the game group's backup along with the video one.
void GameSettingsMgr::BackupVideo() { CopyVideoGameToBackup(); }

void GameSettingsMgr::SaveVideoData(PCChunkWriter* writer, bool dropVSync) const
{
    // The order is the one LoadVideoData decodes: five display values, four options, eleven
    // switches. dropVSync writes 0 for switch 9 in the chunk and leaves the running setting alone.
    const PC_tdst_VideoSettings& v = m_st_Video;
    writer->WriteU16(kChunkVersion);
    for (uint32_t x : {v.ul_Width, v.ul_Height, v.ul_Depth, v.ul_FullScreen, v.ul_Gamma}) writer->WriteU32(x);
    for (uint32_t x : v.aul_Options) writer->WriteU32(x);
    for (uint32_t i = 0; i < PC_VIDEO_SWITCH_COUNT; ++i)
        writer->WriteU32(i == 9 && dropVSync ? 0 : v.aul_Switches[i]);
}

namespace
{
// Shared by all loads; a zero in either one turns the override off, so 640 x 0 has no effect.
uint32_t g_OverrideWidth = 0, g_OverrideHeight = 0;
}  // namespace

void GameSettingsMgr::SetWindowSizeOverride(uint32_t width, uint32_t height)
{
    g_OverrideWidth = width;
    g_OverrideHeight = height;
}

void GameSettingsMgr::LoadVideoData(PCChunkReader* reader)
{
    uint16_t version = 0;
    uint32_t values[20];
    PC_tdst_VideoSettings record;
    bool read = reader->ReadU16(&version);
    bool ok = false;
    if (read && version != kChunkVersion)
        ERR_LogPrintf("[Error] GameSettingsMgr::LoadVideoData() - Unknown version\n");
    else if (!read || !reader->Read(values, sizeof(values)))
        ERR_LogPrintf("[Error] GameSettingsMgr::LoadVideoData() - Error while loading the profile\n");
    else
        ok = true;
    if (ok)
    {
        uint32_t* fields[5] = {&record.ul_Width, &record.ul_Height, &record.ul_Depth, &record.ul_FullScreen,
                               &record.ul_Gamma};
        // Decoded by byte offset: 5 display values fill bytes 0 to 19, 4 options 20 to 35 and 11
        // switches 36 to 79, which is the whole 80-byte array.
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(values);
        for (int i = 0; i < 5; ++i) *fields[i] = PC_GetU32(bytes + 4 * i);
        for (int i = 0; i < 4; ++i) record.aul_Options[i] = PC_GetU32(bytes + 20 + 4 * i);
        for (int i = 0; i < 11; ++i) record.aul_Switches[i] = PC_GetU32(bytes + 36 + 4 * i);
        if (record.ul_Gamma > 100) record.ul_Gamma = 100;
    }
    else
    {
        // The capabilities read from Hardware.INI are kept (see the report).
        record = PC_tdst_VideoSettings{800, 600, 32, 1, 0, {2, 2, 2, 2}, {}};
        for (uint32_t& s : record.aul_Switches) s = 1;
    }
    // Set to windowed so that a size missing from the mode lists is still accepted.
    if (g_OverrideWidth && g_OverrideHeight)
    {
        record.ul_Width = g_OverrideWidth;
        record.ul_Height = g_OverrideHeight;
        record.ul_FullScreen = 0;
    }
    if (HasDevice())
    {
        ApplyVideoSettings(&record);
        return;
    }
    // Without a device only the display mode is checked; effect level and switches are stored as
    // read. The game group is reset here too, so a game chunk has to be loaded after the video
    // chunk to survive.
    FindAvailableDisplayMode(&record);
    m_st_Video = record;
    SetGameDefaults();
}

// ---------------------------------------------------------------- game

void GameSettingsMgr::SetAxisNormal(uint32_t axis, uint32_t normal)
{
    if (axis >= 2) return;
    // The AI is sent the opposite sense: normal 1 sends 0, normal 0 sends 1. Only the low byte
    // counts, so 0x100 is taken as 0.
    SendAI(2000 + axis, (normal & 0xFF) == 0 ? 1 : 0);
    m_st_Game.aul_AxisNormal[axis] = normal & 0xFF;
}

void GameSettingsMgr::SetTutorialFrequency(uint32_t value)
{
    // Out-of-range values become the default 2, which keeps the stored value within the two bits
    // GetPackedSettings gives it.
    if (value > 3) value = 2;
    SendAI(2002, value);
    m_st_Game.ul_TutorialFrequency = value;
}

void GameSettingsMgr::SetTutorials(uint32_t on)
{
    SendAI(2006, on);
    m_st_Game.ul_TutorialsOn = on;
}

void GameSettingsMgr::TellAI(const PC_tdst_GameSettings& game)
{
    // The setters store as well as send, so this call also writes the values into the current game
    // group, with flags reduced to 0 or 1.
    SetAxisNormal(0, game.aul_AxisNormal[0] ? 1 : 0);
    SetAxisNormal(1, game.aul_AxisNormal[1] ? 1 : 0);
    SetTutorialFrequency(game.ul_TutorialFrequency);
    SetTutorials(game.ul_TutorialsOn ? 1 : 0);
}

void GameSettingsMgr::RestoreGameSettings()
{
    PC_tdst_GameSettings backup = m_st_BackupGame;
    TellAI(backup);
    // Taken after the setters so that the backup matches their normalised values. The current
    // video settings are copied to their backup too.
    CopyVideoGameToBackup();
}

bool GameSettingsMgr::IsGameSettingsChanged() const
{
    // Four 32-bit fields leave no padding, so a byte comparison is exact.
    return std::memcmp(&m_st_Game, &m_st_BackupGame, sizeof(m_st_Game)) != 0;
}

void GameSettingsMgr::SetDefaultGameSettings()
{
    // Changes the stored values and backups only; no message goes to the AI.
    SetGameDefaults();
    CopyVideoGameToBackup();
}

uint32_t GameSettingsMgr::GetPackedSettings(uint32_t extra) const
{
    // Bits 0 and 1 hold the tutorial frequency; bits 2, 3 and 9 are set when an axis is not normal
    // or tutorials are off. With the default settings and extra 0 the result is 0x0FFF0002.
    uint32_t packed = m_st_Game.ul_TutorialFrequency & 3;
    if (!m_st_Game.aul_AxisNormal[0]) packed |= 1u << 2;
    if (!m_st_Game.aul_AxisNormal[1]) packed |= 1u << 3;
    if (!m_st_Game.ul_TutorialsOn) packed |= 1u << 9;
    // Each volume is cut to four bits, rounding down: 0.5 gives 7 and 1.0 gives 15. This relies on
    // volumes staying within 0 to 1, as SetVolume ensures.
    packed |= (static_cast<uint32_t>(m_af_Volume[2] * 15.0f) & 0xF) << 16;
    packed |= (static_cast<uint32_t>(m_af_Volume[1] * 15.0f) & 0xF) << 20;
    packed |= (static_cast<uint32_t>(m_af_Volume[0] * 15.0f) & 0xF) << 24;
    // The mask lets through bits 4 to 8 and 12 to 15, none of which is used above.
    packed |= extra & 0xF1F0u;
    return packed;
}

void GameSettingsMgr::SaveGameSettingsData(PCChunkWriter* writer) const
{
    writer->WriteU16(kChunkVersion);
    writer->WriteU32(m_st_Game.aul_AxisNormal[0]);
    writer->WriteU32(m_st_Game.aul_AxisNormal[1]);
    writer->WriteU32(m_st_Game.ul_TutorialFrequency);
    writer->WriteU32(m_st_Game.ul_TutorialsOn);
}

void GameSettingsMgr::LoadGameSettingsData(PCChunkReader* reader)
{
    uint16_t version = 0;
    PC_tdst_GameSettings game{};
    bool read = reader->ReadU16(&version);
    if (read && version != kChunkVersion)
    {
        ERR_LogPrintf("[Error] GameSettingsMgr::LoadGameSettingsData() - Unknown version\n");
        game = kDefaultGame;
        m_st_Game = game;
        CopyVideoGameToBackup();
    }
    else if (!read || !reader->ReadU32(&game.aul_AxisNormal[0]) || !reader->ReadU32(&game.aul_AxisNormal[1]) ||
             !reader->ReadU32(&game.ul_TutorialFrequency) || !reader->ReadU32(&game.ul_TutorialsOn))
    {
        ERR_LogPrintf("[Error] GameSettingsMgr::LoadGameSettingsData() - Error while loading the profile\n");
        // Replaces whatever fields were read before the failure.
        game = kDefaultGame;
        m_st_Game = game;
        CopyVideoGameToBackup();
    }
    // Runs in all three cases, so the AI also receives the defaults after a failed load; after a
    // good one this is what stores the values.
    TellAI(game);
}
