#pragma once
// The player's audio, video and game settings, the device capabilities and
// display modes measured by the installer (Hardware.INI), and the three
// settings chunks of the profile file. One instance, PC_gpst_GameSettingsMgr.

#include "pc/PCChunk.h"

#include <cstdint>
#include <vector>

enum : uint32_t
{
    PC_VIDEO_SWITCH_COUNT = 11,
    PC_VIDEO_OPTION_COUNT = 4,
    PC_FMT_X8R8G8B8 = 22,
    PC_FMT_A8R8G8B8 = 21,
    PC_FMT_R5G6B5 = 23,
    PC_FMT_X1R5G5B5 = 24,
    PC_FMT_A1R5G5B5 = 25,
    PC_FMT_P8 = 41,
    PC_FMT_D32 = 71,
    PC_FMT_D24S8 = 75,
    PC_FMT_D24X8 = 77,
    PC_FMT_D16 = 80,
    PC_ERROR_NO_DISPLAY_MODE = 1001,
};

/// The video settings record: the layout of the menus' working copy and of
/// the video chunk (20 values).
struct PC_tdst_VideoSettings
{
    uint32_t ul_Width;
    uint32_t ul_Height;
    uint32_t ul_Depth;  // 16 or 32
    uint32_t ul_FullScreen;
    uint32_t ul_Gamma;  // 0..100
    uint32_t aul_Options[PC_VIDEO_OPTION_COUNT];
    uint32_t aul_Switches[PC_VIDEO_SWITCH_COUNT];
};

struct PC_tdst_GameSettings
{
    uint32_t aul_AxisNormal[2];
    uint32_t ul_TutorialFrequency;
    uint32_t ul_TutorialsOn;
};

struct PC_tdst_DisplayMode
{
    uint32_t ul_Width;
    uint32_t ul_Height;
};

/// Formats measured for one adapter format (index 0: 16-bit, 1: 32-bit).
struct PC_tdst_FormatRecord
{
    std::vector<PC_tdst_DisplayMode> dst_Modes;
    std::vector<uint32_t> dul_TextureFormats;
    std::vector<uint32_t> dul_RenderTargets;
    std::vector<uint32_t> dul_DepthBuffers;
};

class GameSettingsMgr
{
public:
    GameSettingsMgr();
    ~GameSettingsMgr() = default;

    // Audio.
    void SetVolume(uint32_t index, float value);
    float GetAudioValue(uint32_t index) const { return index < 3 ? m_af_Volume[index] : 0.0f; }
    void Set3DSound(bool on);
    void SetEAX(bool wanted);
    bool IsEAXAvailable() const;
    void SetVirtualization(uint32_t choice);
    bool Is3DSound() const { return m_ul_3DSound != 0; }
    bool IsEAX() const { return m_ul_EAX != 0; }
    uint32_t GetVirtualization() const { return m_ul_Virtualization; }
    void BackupAudio();
    void RestoreAudio();
    bool IsAudioChanged() const;
    void SetDefaultAudio();
    void SaveAudioData(PCChunkWriter* writer) const;
    void LoadAudioData(PCChunkReader* reader);

    // Video.
    const PC_tdst_VideoSettings& GetVideoSettings() const { return m_st_Video; }
    void SetDefaultVideo(PC_tdst_VideoSettings* record);
    void CompleteVideoSettings(PC_tdst_VideoSettings* record);
    /// True when the display mode was applied (or no device exists).
    bool ApplyVideoSettings(PC_tdst_VideoSettings* record);
    void PreviewGamma(uint32_t value);
    bool IsVideoOptionSupported(uint32_t sw, uint32_t depth) const;
    bool IsVideoOptionSupported(uint32_t sw) const { return IsVideoOptionSupported(sw, m_st_Video.ul_Depth); }
    bool IsDisplayModeAvailable(uint32_t width, uint32_t height, uint32_t depth, uint32_t fullScreen) const;
    void FindAvailableDisplayMode(PC_tdst_VideoSettings* record);
    uint32_t GetDisplayModeCount(uint32_t depthIndex) const;
    /// False when the entry or depth index is out of range.
    bool GetDisplayMode(uint32_t entry, uint32_t depthIndex, PC_tdst_DisplayMode* mode) const;
    void BackupVideo();
    void SaveVideoData(PCChunkWriter* writer, bool dropVSync) const;
    void LoadVideoData(PCChunkReader* reader);
    /// A windowed size that every video record loaded from now on takes in
    /// place of its own (0 x 0: none). Test runs that take no screenshot
    /// render fewer pixels with it; the software rasteriser's cost follows
    /// the pixel count.
    static void SetWindowSizeOverride(uint32_t width, uint32_t height);

    // Game.
    void SetAxisNormal(uint32_t axis, uint32_t normal);
    bool IsAxisNormal(uint32_t axis) const { return axis < 2 && m_st_Game.aul_AxisNormal[axis] != 0; }
    void SetTutorialFrequency(uint32_t value);
    uint32_t GetTutorialFrequency() const { return m_st_Game.ul_TutorialFrequency; }
    void SetTutorials(uint32_t on);
    bool AreTutorialsOn() const { return m_st_Game.ul_TutorialsOn != 0; }
    /// Backs up the game group only (the video group's backup is left).
    void BackupGameSettings() { m_st_BackupGame = m_st_Game; }
    void RestoreGameSettings();
    bool IsGameSettingsChanged() const;
    void SetDefaultGameSettings();
    uint32_t GetPackedSettings(uint32_t extra) const;
    void SaveGameSettingsData(PCChunkWriter* writer) const;
    void LoadGameSettingsData(PCChunkReader* reader);

    // Capabilities.
    /// Reads the INI file at path (PC_GameSettingsHardwarePath() in the game).
    void LoadHardwareINI(const char* path);
    uint32_t GetCapabilities() const { return m_ul_Caps; }
    uint32_t GetRenderFlags() const { return m_ul_RenderFlags; }
    const PC_tdst_FormatRecord& GetFormatRecord(uint32_t depthIndex) const { return m_ast_Formats[depthIndex & 1]; }

private:
    void SetVideoDefaults();
    void SetGameDefaults();
    void CopyVideoGameToBackup();
    void TellAI(const PC_tdst_GameSettings& game);
    void ReadHardwareFormats(const char* path, uint32_t depthIndex);
    void ReadHardwareCaps(const char* path);

    // Audio group: set by the setters and the chunk reader.
    float m_af_Volume[3];
    uint32_t m_ul_3DSound;
    uint32_t m_ul_EAX;
    uint32_t m_ul_Virtualization;
    float m_af_BackupVolume[3];
    uint32_t m_ul_Backup3DSound;
    uint32_t m_ul_BackupEAX;
    uint32_t m_ul_BackupVirtualization;
    // Backup of the video and game groups, for the menus' cancel.
    PC_tdst_VideoSettings m_st_BackupVideo;
    PC_tdst_GameSettings m_st_BackupGame;
    PC_tdst_VideoSettings m_st_Video;
    PC_tdst_GameSettings m_st_Game;
    uint32_t m_ul_Caps = 0;
    uint32_t m_ul_RenderFlags = 0;
    PC_tdst_FormatRecord m_ast_Formats[2];
};

/// The instance created at start-up; null before.
extern GameSettingsMgr* PC_gpst_GameSettingsMgr;

/// The current directory + "/Hardware.INI".
const char* PC_GameSettingsHardwarePath();
