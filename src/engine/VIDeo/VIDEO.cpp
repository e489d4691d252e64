// The full-screen video player.

#include "engine/VIDeo/VIDEO.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "ai/functions/AIFsfx.h"
#include "ai/functions/AIFtime.h"
#include "engine/DynamicLoading/cLoader.h"
#include "engine/ENGine/ENGmain.h"
#include "gfx/TEXproc.h"
#include "render/PCRenderVideo.h"
#include "engine/WORld/WORworld.h"
#include "engine/Sound/SNDinterface.h"
#include "engine/Text/TEXT.h"
#include "pc/GameSettingsMgr.h"
#include "pc/PCLoadingScreen.h"
#include "pc/PCLocalSettings.h"
#include "pc/PCmain.h"
#include "pc/TIMframe.h"
#include "platform/audio/AUDdevice.h"
#include "platform/movie/MOVplayer.h"
#include "render/PCRenderLock.h"
#include "sdk/BIGfiles/LOAding/LOAyield.h"
#include "sdk/ERRors/ERRlog.h"
#include "sdk/INOut/INOjoystick.h"
#include "sound/SNDrenderer.h"

// Set by the request, before a movie is open, and cleared when playback ends or the load fails. A
// value of 1 therefore does not promise that s_Movie exists.
std::atomic<int> VIDEO_gb_Playing{0};
AUD_Device* VIDEO_gpst_SoundDevice = nullptr;

namespace
{
constexpr uint32_t kAnySizeTextures = 0x800;
// Includes the terminating zero, so a name has at most 63 characters.
constexpr size_t kNameSize = 64;

MOV_Movie* s_Movie = nullptr;
// The current movie came from VIDEO_SetCurrentBink; the next VIDEO_Load plays it instead of
// opening s_FileName, then clears this.
bool s_HandedOver = false;
VIDEO_tdst_Texture* s_Texture = nullptr;
AUD_Device* s_OwnDevice = nullptr;
VIDEO_tdst_Vertex s_Quad[4] = {};
bool s_HaveQuad = false;
char s_FileName[kNameSize] = "";
int s_Requested = 0;
// Set by VIDEO_Close; the next VIDEO_Update then ends playback without closing again.
int s_StopRequested = 0;
int s_Skippable = 0;
int s_Loop = 0;
int s_Paused = 0;
int s_SkipClear = 0;
int s_QuadOutdated = 0;
int s_TextureOutdated = 0;  // the renderer's texture is made again before the next frame
// Game time when the movie started; skipping is allowed one second later.
float s_StartTime = 0.0f;
float s_UScale = 1.0f;
float s_VScale = 1.0f;
bool s_ShownLast = false;

bool SetName(const char* name)
{
    // A refused name leaves the previous one in place.
    if (!name || std::strlen(name) >= kNameSize) return false;
    std::snprintf(s_FileName, sizeof s_FileName, "%s", name);
    return true;
}

void Request(int skippable, int loop)
{
    VIDEO_gb_Playing = 1;
    s_Requested = 1;
    // A close that came before this request must not end the new movie.
    s_StopRequested = 0;
    s_Skippable = loop ? 1 : skippable;
    s_Loop = loop;
}

// The smallest power of two strictly greater than size, up to 4096; size
// itself when none is.
uint32_t TextureSize(uint32_t size)
{
    // 640 gives 1024 and 256 gives 512, while 4096 stays 4096.
    for (uint32_t p = 1; p <= 4096; p <<= 1)
        if (p > size) return p;
    return size;
}

void ClearScreen()
{
    // VIDEO_DrawFrame calls this with the lock already held, so the lock must allow the same
    // thread to take it twice.
    PCRenderLock lock;
    ENG_Step("PCRender_ClearAndPresent");
    PCRender_ClearAndPresent();
    PCRender_ClearAndPresent();
}

void BuildQuad()
{
    float width = float(s_Movie ? s_Movie->Width : 0);
    float height = float(s_Movie ? s_Movie->Height : 0);
    float offsetX = 0.0f, offsetY = 0.0f;
    PCRender_GetScreenOffsets(&offsetX, &offsetY);
    // Centres the picture in a 640 by 480 space: a 512 by 384 movie starts at (64, 48) before the
    // screen offsets. A larger one starts at negative coordinates and overhangs evenly.
    float x0 = (640.0f - width) / 2.0f + offsetX;
    float y0 = (480.0f - height) / 2.0f + offsetY;
    s_Quad[0] = {x0, y0, 0.0f, 0.0f};
    s_Quad[1] = {x0 + width, y0, s_UScale, 0.0f};
    s_Quad[2] = {x0, y0 + height, 0.0f, s_VScale};
    s_Quad[3] = {x0 + width, y0 + height, s_UScale, s_VScale};
    s_HaveQuad = true;
    s_QuadOutdated = 0;
}

void ReleaseTexture()
{
    delete s_Texture;
    s_Texture = nullptr;
}

// The track of the local settings' language (as the text banks map it).
uint32_t LanguageTrack()
{
    int32_t language = PC_gpst_LocalSettings ? int32_t(PC_gpst_LocalSettings->GetLanguage()) : 0;
    return uint32_t(TEXT_MapSettingsLanguage(language));
}

int32_t Volume()
{
    float volume = PC_gpst_GameSettingsMgr ? PC_gpst_GameSettingsMgr->GetAudioValue(0) : 1.0f;
    // Full volume 1.0 becomes 32768, and 0.5 becomes 16384.
    return int32_t(volume * 32768.0f);
}

// Switches the dynamic loader's list requests on again, unless the loading
// screen still waits for the movie it chose to follow the load.
void ResumeLoader()
{
    PCLoadingScreen* screen = PC_gpst_LoadingScreen;
    bool waiting = screen && screen->IsNextMovieChosen();
    if (ENG_gb_DynamicLoading && !waiting && cLoader_gpst_Loader) cLoader_gpst_Loader->i_Enabled = 1;
}

void SetVolumes(MOV_Movie* movie, int32_t volume)
{
    for (uint32_t track = 0; track < 5; track++) MOV_SetVolume(movie, track, volume);
}

// Undoes the sound and time pauses made by VIDEO_Update at the start. A failed load does not come
// here, because it paused only the sound.
void Finished()
{
    VIDEO_gb_Playing = 0;
    ENG_Step("SND_UnpauseAll");
    SND_UnpauseAll();
    s_StartTime = TIM_gf_Time;
    ENG_Step("AI_EvalFunc_TIMEResume_C");
    AI_EvalFunc_TIMEResume_C();
}
}  // namespace

int VIDEO_RequestByNumber(int kind, int number, int skippable, int loop)
{
    char name[kNameSize];
    switch (kind)
    {
    case 0: std::snprintf(name, sizeof name, "Vis_%03d.int", number); break;
    case 1: std::snprintf(name, sizeof name, "Cine_%03d.int", number); break;
    case 2: std::snprintf(name, sizeof name, "Intersti\\Inter_%02d.int", number); break;
    default: return 0;
    }
    // The result can be ignored: even with the widest int, each of these names stays well below
    // the limit.
    SetName(name);
    Request(skippable, loop);
    return 1;
}

int VIDEO_RequestByName(const char* name, int skippable, int loop)
{
    if (!SetName(name)) return 0;
    Request(skippable, loop);
    return 1;
}

// Takes ownership: the movie held before is closed unless it is the same one, and null just drops
// the current movie.
void VIDEO_SetCurrentBink(MOV_Movie* movie)
{
    if (s_Movie && s_Movie != movie) MOV_Close(s_Movie);
    s_Movie = movie;
    s_HandedOver = movie != nullptr;
}

void VIDEO_SelectSoundSystem()
{
    AUD_Device* device = VIDEO_gpst_SoundDevice;
    if (!device)
    {
        // Opened once and kept: movies opened ahead (the loading screen's)
        // hold voices on it until they are played.
        if (!s_OwnDevice) s_OwnDevice = AUD_OpenDevice();
        // A failed open is tried again at the next call; meanwhile a null device is passed on.
        if (!s_OwnDevice) SND_LogNoSoundOutput(AUD_GetLastError());
        device = s_OwnDevice;
    }
    MOV_SetSoundSystem(device);
}

int VIDEO_Load()
{
    VIDEO_SelectSoundSystem();
    std::string path = std::string(PC_gsz_VideoFolder) + s_FileName;
    int32_t volume = Volume();
    if (s_HandedOver && s_Movie)
        SetVolumes(s_Movie, volume);
    else
    {
        if (s_Movie) MOV_Close(s_Movie);
        s_Movie = nullptr;
        // The track must be chosen before the movie is opened, so a first open only learns how
        // many there are. A file with a single track is then opened without a choice.
        MOV_Movie* probe = MOV_Open(path.c_str(), MOV_C_SoundTrack);
        if (!probe) return 0;
        uint32_t tracks = probe->NumTracks;
        MOV_Close(probe);
        uint32_t track = LanguageTrack();
        uint32_t flags = MOV_C_SoundTrack;
        if (tracks > 1)
        {
            MOV_SetSoundTrack(1, &track);
            flags |= MOV_C_TrackChosen;
        }
        s_Movie = MOV_Open(path.c_str(), flags);
        // The choice is a setting outside the movie, so it is withdrawn before anything else is
        // opened.
        MOV_SetSoundTrack(0, nullptr);
        if (!s_Movie) return 0;
        SetVolumes(s_Movie, volume);
    }
    s_HandedOver = false;

    ReleaseTexture();
    uint32_t width = s_Movie->Width, height = s_Movie->Height;
    uint32_t textureWidth = width, textureHeight = height;
    s_UScale = s_VScale = 1.0f;
    // Without the capability, or without a settings manager, the sides are rounded up. A 640 by
    // 480 movie gets a 1024 by 512 texture and scales of 0.625 and 0.9375, which keep the quad on
    // the part holding the picture.
    if (!PC_gpst_GameSettingsMgr || !(PC_gpst_GameSettingsMgr->GetCapabilities() & kAnySizeTextures))
    {
        textureWidth = TextureSize(width);
        textureHeight = TextureSize(height);
        s_UScale = float(width) / float(textureWidth);
        s_VScale = float(height) / float(textureHeight);
    }
    if (!PCRender_CanCreateTexture(textureWidth, textureHeight))
    {
        MOV_Close(s_Movie);
        s_Movie = nullptr;
        ERR_LogPrintf("VIDEO_Load(): Unable to create textures\n");
        return 0;
    }
    s_Texture = new VIDEO_tdst_Texture{textureWidth, textureHeight, textureWidth * 4,
                                       std::vector<uint32_t>(size_t(textureWidth) * textureHeight, 0)};
    s_TextureOutdated = 0;
    if (!s_SkipClear) ClearScreen();
    // Used up only by a load that gets this far; after a failure the skip still waits for the next
    // movie.
    s_SkipClear = 0;
    BuildQuad();
    return 1;
}

// Returns 1 when there is a picture to draw, new or unchanged, and 0 when the movie is over or
// missing.
int VIDEO_ShowFrame()
{
    if (!s_Movie || !s_Texture) return 0;
    // The last frame is shown before the movie ends (s_ShownLast), so every
    // frame appears once.
    if (!s_Loop && s_ShownLast) return 0;
    // Answering 1 here makes the caller draw the previous picture again while the next frame is
    // not due or playback is paused.
    if (MOV_Wait(s_Movie) || s_Paused || ENG_gb_Pause) return 1;
    if (MOV_DoFrame(s_Movie) != 0)
    {
        // A frame that cannot be decoded ends the movie.
        if (!s_Loop) return 0;
    }
    else
        MOV_CopyToBuffer(s_Movie, s_Texture->aul_Texels.data(), s_Texture->ul_Pitch, s_Texture->ul_Width,
                         s_Texture->ul_Height, 0, 0, MOV_C_Surface32 | MOV_C_CopyAll);
    // Marked after the copy: in a 100-frame movie, frame 100 is still drawn and the following call
    // returns 0. A looping movie sets the mark too but ignores it.
    if (s_Movie->FrameNum >= s_Movie->Frames) s_ShownLast = true;
    MOV_NextFrame(s_Movie);
    return 1;
}

void VIDEO_DrawFrame()
{
    // The whole picture under the renderer's lock: the loading screen's
    // thread draws it while the loading side uses the renderer.
    PCRenderLock lock;
    // Leaves the outdated marks set, so quad and texture are renewed at the first draw after the
    // device is back.
    if (PCRender_IsDeviceLost())
    {
        ClearScreen();
        return;
    }
    if (s_QuadOutdated) BuildQuad();
    if (!s_Texture) return;
    if (s_TextureOutdated)
    {
        s_TextureOutdated = 0;
        // Called for its effect on the renderer's texture; the answer is not used.
        PCRender_CanCreateTexture(s_Texture->ul_Width, s_Texture->ul_Height);
    }
    ENG_Step("PCRender_DrawVideoQuad");
    PCRender_DrawVideoQuad(s_Quad, s_Texture->aul_Texels.data(), s_Texture->ul_Width, s_Texture->ul_Height);
}

int VIDEO_Update()
{
    int result = 0;
    bool finished = false;
    if (s_Requested)
    {
        ENG_Step("SND_PauseAll");
        SND_PauseAll();
        // Cleared before loading, so a movie that fails to open is not tried again on each update.
        s_Requested = 0;
        s_ShownLast = false;
        if (VIDEO_Load())
        {
            s_StartTime = TIM_gf_Time;
            ENG_Step("AI_EvalFunc_TIMEPause_C");
            AI_EvalFunc_TIMEPause_C();
        }
        else
        {
            VIDEO_gb_Playing = 0;
            ENG_Step("SND_UnpauseAll");
            SND_UnpauseAll();
            // No close follows a movie that did not open: the loader is switched on here.
            ResumeLoader();
        }
    }
    // Not an else branch: a movie loaded above shows its first frame in the same call.
    if (VIDEO_gb_Playing)
    {
        bool skip = s_Skippable && TIM_gf_Time - s_StartTime >= 1.0f &&
                    (INO_IsActionDown(0, 0) || INO_IsActionDown(0, 9));
        if (s_StopRequested || skip)
        {
            int stopped = s_StopRequested;
            // A stop request means VIDEO_Close has already run. When skipping, it runs here and
            // raises the request itself, which is why the flag is cleared afterwards.
            if (!stopped) VIDEO_Close();
            s_StopRequested = 0;
            Finished();
            if (s_Loop)
            {
                ENG_Step("SND_PlayEventByEditorId");
                SND_PlayEventByEditorId(nullptr, 2, 0xE0005, 0);
            }
            finished = true;
        }
        else if ((result = VIDEO_ShowFrame()) == 1)
            VIDEO_DrawFrame();
        else if (s_Loop)
        {
        }
        else
        {
            // The stop request raised by this close stays set, but it is not looked at while
            // nothing plays, and the next request clears it.
            VIDEO_Close();
            Finished();
            finished = true;
        }
    }
    // Follows both a natural end and a skip, but not a failed load. The prefix covers the names
    // that VIDEO_RequestByNumber builds for kind 0.
    if (finished && std::strcmp(s_FileName, "koo_in") != 0 && std::strncmp(s_FileName, "Vis_", 4) != 0)
    {
        ENG_Step("AI_EvalFunc_SFXCreateType25_C");
        AI_EvalFunc_SFXCreateType25_C(0, 0.0f, 0.5f, 0.5f);
    }
    return result;
}

void VIDEO_Close()
{
    s_StopRequested = 1;
    PCLoadingScreen* screen = PC_gpst_LoadingScreen;
    bool waiting = screen && screen->IsNextMovieChosen();
    // Must come before the wait is ended: ResumeLoader tests the same condition and would
    // otherwise switch the loader on while the next movie is still to come.
    ResumeLoader();
    // The loading screen's movie ends here, opened or not: the wait passes to
    // the next movie, whose close switches the loader on.
    if (waiting) screen->EndNextMovieWait();
    // Without a movie, the stop request and the loader's part have still been dealt with.
    if (!s_Movie) return;
    ENG_Step("PCRender_ResetVideoState");
    PCRender_ResetVideoState();
    MOV_Close(s_Movie);
    s_Movie = nullptr;
    s_HandedOver = false;
    ReleaseTexture();
    s_HaveQuad = false;
}

void VIDEO_Pause()
{
    // Kept apart from the movie, so a pause made before loading still holds the first frame back,
    // and a new request does not lift it.
    s_Paused = 1;
    if (s_Movie) MOV_Pause(s_Movie, true);
}

void VIDEO_Resume()
{
    s_Paused = 0;
    if (s_Movie) MOV_Pause(s_Movie, false);
}

void VIDEO_SetLoop(int on)
{
    // If the last frame has already been passed once, switching looping off ends the movie at the
    // next VIDEO_ShowFrame.
    s_Loop = on;
}

void VIDEO_SkipNextClear()
{
    s_SkipClear = 1;
}

void VIDEO_InvalidateQuad()
{
    // With nothing playing there is no movie size to use, so the work is left to the next draw or
    // load.
    if (VIDEO_gb_Playing && s_Movie)
        BuildQuad();
    else
        s_QuadOutdated = 1;
}

void VIDEO_RestoreAfterReset()
{
    // Same split as for the quad: made again at once during playback, otherwise marked for
    // VIDEO_DrawFrame, unless a load clears the mark first.
    if (VIDEO_gb_Playing && s_Texture)
    {
        s_TextureOutdated = 0;
        PCRender_CanCreateTexture(s_Texture->ul_Width, s_Texture->ul_Height);
    }
    else
        s_TextureOutdated = 1;
    VIDEO_InvalidateQuad();
}

const VIDEO_tdst_Texture* VIDEO_GetTexture()
{
    // Still owned here; the pointer ends with the next load or close.
    return s_Texture;
}

const VIDEO_tdst_Vertex* VIDEO_GetQuad()
{
    return s_HaveQuad ? s_Quad : nullptr;
}

MOV_Movie* VIDEO_GetMovie()
{
    return s_Movie;
}

const char* VIDEO_GetFileName()
{
    return s_FileName;
}
