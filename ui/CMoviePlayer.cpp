/*
 * Resolves a movie's file name, opens it through the Movra library in a specific heap, and draws
 * its frames with optional subtitles until the frames run out or the callback stops it. PlayMovie
 * runs the whole sequence: SetMemory, subtitles, pre-roll, the frame loop, then CleanMemory.
 * Front-end code makes the same steps itself and must keep that order, since SetMemory begins by
 * deleting the player, display and subtitles. TryAdvanceFrame and RenderMovieFrame cooperate
 * through m_frame and m_newFrame, which say what to draw and whether it is new.
 */
#include "ui/CMoviePlayer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "audio/Sound.h"
#include "core/ChunkStream.h"
#include "core/CoreThread.h"
#include "core/MemoryLibrary.h"
#include "core/ORVOFileSystem.h"
#include "core/Print.h"
#include "core/UpdateVESK.h"
#include "core/VOP.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/ViewPort.h"
#include "gfxlib/ZQGLInterface.h"
#include "effects/CFont.h"
#include "render/CScreen.h"
#include "ui/SpecificHeap.h"
#include "ui/hud/CFontManager.h"
#include "ui/movies/AvPlayer.h"
#include "ui/movies/MovieDecoder.h"
#include "ui/movies/MovieSubtitles.h"
#include "ui/movies/MovieVideoDisplay.h"
#include "vui/Vyx.h"

CMoviePlayer* g_pMoviePlayer = nullptr;

namespace {

constexpr int32_t kMovieMinAlignment = 128;
constexpr float kFiftyHertzStretch = 1.5131578f;  // 115/76
constexpr float kFiftyHertzNarrow = 0.6608696f;   // 76/115
constexpr float kMovieFarPlane = 200.0f;
constexpr int kMovieVolumeScale = 127;
constexpr int kFiftyHertzVideoMode = 1;
constexpr uint32_t kMovieClearFlags = 7;
// The subtitle font: the type the HUD's pause-transition text uses, size 16.
constexpr uint32_t kSubtitleFontType = 0xFD0B0FE4u;
constexpr int kSubtitleFontSize = 16;

uint32_t s_videoLatencyMs = 33;

// Indexed by the language number that PlayMovie clamps to 0 to 10, so the order and the count of
// eleven must match that range.
const char* const kMovieLanguageFolders[] = {"us", "uk", "fre", "ger", "ita", "spa", "cze", "dut", "hun", "pol", "jp"};

bool FiftyHertz() { return CScreen::m_sVideoMode == kFiftyHertzVideoMode; }

// Allocation hook for Movra. It adds the current specific heap's class to the caller's flags,
// raises the alignment to at least 128 and hands out zeroed memory; a failed allocation returns
// null.
void* MovraAlloc(const char* label, int32_t size, int32_t alignment, int32_t offset, int32_t flags) {
  const int32_t memClass = SpecificHeapClass();
  void* block = MEM_allocalign(label, size, std::max(alignment, kMovieMinAlignment), offset,
                               static_cast<uint32_t>(flags) | static_cast<uint32_t>(memClass));
  if (block != nullptr) std::memset(block, 0, static_cast<size_t>(size));
  return block;
}

int MovraFree(void* block) {
  if (block != nullptr) MEM_free(block);
  return 1;
}

const SPlayerProfile* MovieProfile() {
  const SCoreGameSettings* core = g_GameSettings.GetCoreSettings();
  return core != nullptr ? &core->profile : nullptr;
}

// Allocations of the library's own (ZQGL, shapes, files) go to the movie class while
// this lives.
class MovieClassScope {
 public:
  // The previous class is remembered and put back by the destructor, so scopes can nest and an
  // early return still restores it.
  MovieClassScope() : m_previous(VOP_setclassid(SpecificHeapClass())) {}
  ~MovieClassScope() { VOP_setclassid(m_previous); }
  MovieClassScope(const MovieClassScope&) = delete;
  MovieClassScope& operator=(const MovieClassScope&) = delete;

 private:
  int32_t m_previous;
};

}  // namespace

void CMoviePlayer::InitClass() {
  Movra::movra_sys.alloc = MovraAlloc;
  Movra::movra_sys.free = MovraFree;
  Movra::movra_sys.memClass = 0;
  // The latency is read from the video mode once, here, so the mode must be set before this call.
  // The values are about two screen refreshes: 2 x 20 ms at 50 Hz, 2 x 16.7 ms at 60 Hz.
  s_videoLatencyMs = FiftyHertz() ? 40 : 33;
}

uint32_t CMoviePlayer::VideoLatencyMs() { return s_videoLatencyMs; }

CMoviePlayer::CMoviePlayer(bool streamMemory) : m_streamMemory(streamMemory) { g_pMoviePlayer = this; }

CMoviePlayer::~CMoviePlayer() {
  CleanMemory();
  // A player constructed later may have taken over the pointer, so it is cleared only while it
  // still refers to this one.
  if (g_pMoviePlayer == this) g_pMoviePlayer = nullptr;
}

bool CMoviePlayer::SetMovieFilename(const char* name) {
  // Cleared first, so a rejected name also makes PlayMovie refuse instead of playing the previous
  // file.
  m_fileFound = false;
  m_fileName[0] = '\0';
  if (name == nullptr || name[0] == '\0') return false;
  std::snprintf(m_fileName, sizeof(m_fileName), "%.63s", name);
  char* dot = std::strrchr(m_fileName, '.');
  size_t stem = dot != nullptr ? static_cast<size_t>(dot - m_fileName) : std::strlen(m_fileName);
  // The extension must fit after the dot: a name at the limit loses its last characters.
  stem = std::min(stem, sizeof(m_fileName) - 5);
  // Five bytes include the terminator. "intro.abc" has a stem of 5 and becomes "intro.vp6"; a
  // 63-character name without a dot is cut to 59, and 59 + 5 fills the 64-byte buffer exactly.
  std::memcpy(m_fileName + stem, ".vp6", 5);
  char localised[256];
  const char* path = g_GameSettings.GetLocalizedFileName(m_fileName, localised, sizeof(localised), 0);
  // The localised path is taken only if it differs, exists and fits m_fileName with its
  // terminator; otherwise the plain name is tried. The comparison also prevents snprintf from
  // copying m_fileName onto itself.
  if (path != nullptr && std::strcmp(path, m_fileName) != 0 && ORVOFileSystem::File_Exists(path) &&
      std::strlen(path) < sizeof(m_fileName)) {
    std::snprintf(m_fileName, sizeof(m_fileName), "%s", path);
    m_fileFound = true;
  } else {
    m_fileFound = ORVOFileSystem::File_Exists(m_fileName);
  }
  return m_fileFound;
}

bool CMoviePlayer::SetMemory(void* memory, int32_t size) {
  // The previous movie's objects go, and its heap is released, before the new heap is set up.
  CleanMemory();
  if (!SetupSpecificHeap(memory, size)) return false;
  Movra::movra_sys.alloc = MovraAlloc;
  Movra::movra_sys.free = MovraFree;
  Movra::movra_sys.memClass = SpecificHeapClass();
  return true;
}

bool CMoviePlayer::PlayMovie(void* memory, int32_t size, FrameCallback callback) {
  if (!m_fileFound) {
    SysPrintMsg("Warning: Unable to locate movie file \"%s\"\n", m_fileName);
    return false;
  }
  if (!SetMemory(memory, size)) {
    PRINT_string(PRINT_CHANNEL_ALERT, "movie %s: no memory class for the movie\n", m_fileName);
    return false;
  }
  const SPlayerProfile* profile = MovieProfile();
  if (profile != nullptr && (profile->profileFlags & SPlayerProfile::kFlagMultiLanguageSubtitles) != 0) {
    const char* slash = std::strrchr(m_fileName, '/');
    char base[kNameBytes];
    std::snprintf(base, sizeof(base), "%s", slash != nullptr ? slash + 1 : m_fileName);
    // Cuts folder and extension: "movies/intro.vp6" gives "intro", the name both subtitle paths
    // are built from.
    if (char* dot = std::strchr(base, '.')) *dot = '\0';
    m_language = std::clamp(g_GameSettings.GetLanguage(), 0, 10);
    std::snprintf(m_subtitleText, sizeof(m_subtitleText), "data/shared/movies/loc/%s.loc", base);
    std::snprintf(m_subtitleScript, sizeof(m_subtitleScript), "data/shared/movies/stf/%s/%s.stf",
                  kMovieLanguageFolders[m_language], base);
    m_subtitlesWanted = true;
    // This has to follow SetMemory, whose CleanMemory would delete the subtitles. The result is
    // ignored: a movie whose subtitles fail to load still plays.
    SetupSubtitle();
  }
  const bool result = Play(callback);
  // Everything placed in the caller's memory is deleted before returning, because the caller may
  // reuse that memory.
  CleanMemory();
  CScreen::ResetTimer();
  return result;
}

bool CMoviePlayer::SetupSubtitle() {
  if (!ORVOFileSystem::File_Exists(m_subtitleText) || !ORVOFileSystem::File_Exists(m_subtitleScript)) return false;
  MovieClassScope scope;
  m_subtitles = Movra::MovieSubtitles::Load(m_subtitleText, m_subtitleScript, WhichLanguageColumn(m_language));
  if (m_subtitles == nullptr) return false;
  CFont* font = nullptr;
  float scale = 1.0f, descent = 0.0f;
  if (CFontManager::GetInstance()->FindFont(kSubtitleFontType, kSubtitleFontSize, &font, &scale, &descent) &&
      font != nullptr) {
    m_subtitles->SetFont(font->GetHandle());
  }
  // 1.15 / 0.76 is the same 1.513 ratio FitPicture applies to the picture at 50 Hz.
  if (FiftyHertz()) m_subtitles->SetScale(0.76f, 1.15f);
  return true;
}

// The axis with the smaller scale sets the size, the other follows from it, and the picture is
// centred. A 640x360 picture on a 640x480 screen gives 1 and 1.33, so both scales become 1 and y
// is 60. Picture sizes must not be zero.
CMoviePlayer::Fit CMoviePlayer::FitPicture(float screenWidth, float screenHeight, float pictureWidth,
                                           float pictureHeight, bool fiftyHertz) {
  float sx = screenWidth / pictureWidth;
  float sy = screenHeight / pictureHeight;
  if (sx < sy) {
    sy = fiftyHertz ? kFiftyHertzStretch * sx : sx;
  } else {
    sx = fiftyHertz ? kFiftyHertzNarrow * sy : sy;
  }
  return Fit{0.5f * (screenWidth - pictureWidth * sx), 0.5f * (screenHeight - pictureHeight * sy), sx, sy};
}

// Opens the file and prepares its first frame. The members are overwritten without deleting old
// objects, so CleanMemory or SetMemory must come before a second pre-roll.
void CMoviePlayer::PreRollMovie(FrameCallback callback, Mode mode) {
  // With m_playing false and m_frame null, an early return below leaves a state that Play and
  // TryAdvanceFrame treat as an ended movie.
  m_playing = false;
  MovieClassScope scope;
  m_frame = nullptr;
  m_callback = callback;
  ZQGL::RenderContext* context = ZQGLInterface::s_Interface.mpRenderContext;
  float screenWidth = static_cast<float>(CScreen::m_sWidth);
  float screenHeight = static_cast<float>(CScreen::m_sHeight);
  if (context != nullptr) context->GetSize(screenWidth, screenHeight);
  if (mode == MODE_FULL_SCREEN) {
    m_viewPort = ZQGLInterface::s_Interface.mpViewPort;
    if (m_viewPort != nullptr) {
      // An identity view and a screen-space projection let FitPicture's results be used directly
      // as screen positions.
      MATRIX4 identity{};
      for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
      m_viewPort->SetViewMatrix(identity);
      m_viewPort->SetShape(0.0f, 0.0f, screenWidth, screenHeight, 0.0f, 1.0f);
      m_viewPort->SetOrthographicScreenSpace(0.0f, kMovieFarPlane);
    }
  } else {
    m_viewPort = nullptr;
  }
  const bool sound = !IsSoundDisabled();
  m_avPlayer = Movra::New<Movra::AV_PLAYER>("AV_PLAYER", m_fileName, kVideoStreamBytes, 0,
                                            sound ? Movra::AV_PLAYER::SOUND_PLAY : Movra::AV_PLAYER::SOUND_DROP);
  if (m_avPlayer == nullptr || !m_avPlayer->Valid()) return;
  STREAM_setgreedylevel(m_avPlayer->VideoStream(), kGreedyLevel);
  m_frame = m_avPlayer->GetFirstFrame(kFramePool, s_videoLatencyMs);
  if (m_frame == nullptr) return;
  m_playing = true;
  m_newFrame = true;
  const SPlayerProfile* profile = MovieProfile();
  if (sound && profile != nullptr) {
    m_avPlayer->SetVol(static_cast<int>(static_cast<float>(profile->volumes[2]) * kMovieVolumeScale));
  }
  // The player is held while the display is built. This goes straight to m_avPlayer, so m_paused
  // does not change.
  m_avPlayer->Pause();
  const Fit fit = FitPicture(screenWidth, screenHeight, static_cast<float>(m_frame->width),
                             static_cast<float>(m_frame->height), FiftyHertz());
  m_display = Movra::New<Movra::MovieVideoDisplay>("VD", m_avPlayer->Decoder(), *m_frame);
  // Without a display the movie still advances to its end, but RenderMovieFrame draws neither
  // picture nor subtitles.
  if (m_display != nullptr) {
    m_display->SetPosition(fit.x, fit.y, 0.0f);
    m_display->SetScale(fit.scaleX, fit.scaleY);
  }
  m_avPlayer->UnPause();
  m_framePosition = 0.0f;
  m_framesDrawn = 0;
}

bool CMoviePlayer::Play(FrameCallback callback) {
  PreRollMovie(callback, MODE_FULL_SCREEN);
  if (m_frame == nullptr) return true;
  ZQGL::RenderContext* context = ZQGLInterface::s_Interface.mpRenderContext;
  // When called inside an open render frame, that frame is closed so the loop can begin its own,
  // and reopened afterwards to keep the caller's EndFrame matched.
  const bool inFrame = context != nullptr && ZQGL::RenderContext::GetBeginEndNestLevel() > 0;
  if (inFrame) context->EndFrame();
  bool result = true;
  bool ended = false;
  while (!ended) {
    if (context != nullptr) context->BeginFrame();
    if (m_viewPort != nullptr) {
      m_viewPort->BeginView();
      m_viewPort->ClearViewPort(kMovieClearFlags);
    }
    RenderMovieFrame();
    if (m_viewPort != nullptr) m_viewPort->EndView();
    // The callback runs before EndFrame, so it can still draw over the picture. A stop lets this
    // frame finish first.
    if (m_callback != nullptr && !m_callback(this)) {
      ended = true;
      result = false;
    }
    if (context != nullptr) context->EndFrame();
    UpdateVESK();
    THREAD_yieldticks(1);
    if (ended) {
      // TryAdvanceFrame is skipped after a stop, so the pending draw is completed here instead.
      if (m_display != nullptr) m_display->CompleteDraw();
    } else {
      TryAdvanceFrame(ended, MODE_FULL_SCREEN);
    }
  }
  if (inFrame) context->BeginFrame();
  return result;
}

// Moves to the next frame when the player says it is due. Callers must go by `ended`: m_playing
// stays true after the last frame, until CleanMemory or another pre-roll.
void CMoviePlayer::TryAdvanceFrame(bool& ended, Mode mode) {
  ended = false;
  if (m_avPlayer == nullptr || !m_playing) {
    ended = true;
    return;
  }
  if (!m_avPlayer->IsTimeForDecode()) {
    // The current frame is kept, and clearing the flag makes RenderMovieFrame redraw it without
    // counting it again.
    m_newFrame = false;
    return;
  }
  // In full-screen mode the display finishes with the current frame before the decoder is asked
  // for another.
  if (mode == MODE_FULL_SCREEN && m_display != nullptr) m_display->CompleteDraw();
  m_framePosition = m_avPlayer->LastFramePosition();
  m_frame = m_avPlayer->GetFrame(m_framePosition);
  if (m_frame != nullptr) {
    m_newFrame = true;
  } else {
    ended = true;
  }
}

void CMoviePlayer::RenderMovieFrame() {
  if (m_frame == nullptr || m_display == nullptr) return;
  if (m_newFrame) {
    m_display->Draw(m_frame);
    m_newFrame = false;
    ++m_framesDrawn;
  } else {
    m_display->ReDraw();
  }
  // Drawn after the picture so the text lies on top, and on redraws too.
  if (m_subtitles != nullptr) m_subtitles->Draw(SubtitleFrame(m_framePosition, FiftyHertz()));
}

uint32_t CMoviePlayer::SubtitleFrame(float position, bool fiftyHertz) {
  // Position 100 at 50 Hz becomes subtitle frame 120. Zero and negative positions give 0, as
  // converting a negative float to unsigned is undefined.
  if (fiftyHertz) position = position * 60.0f / 50.0f;
  return position > 0.0f ? static_cast<uint32_t>(position) : 0u;
}

void CMoviePlayer::SetScriptFunction(const char* name) {
  std::snprintf(m_scriptFunction, sizeof(m_scriptFunction), "%s", name != nullptr ? name : "");
}

void CMoviePlayer::DoAScriptCallOnLastFrame() {
  if (m_scriptFunction[0] != '\0') VyxCallFunction(m_scriptFunction, nullptr, 0, nullptr, 0, nullptr);
}

void CMoviePlayer::CleanMemory() {
  // The display was built on the player's decoder, so it goes before the player, and the heap is
  // released only after its objects are deleted. The file name and m_fileFound survive, so the
  // same movie can be played again.
  Movra::Delete(m_display);
  m_display = nullptr;
  Movra::Delete(m_avPlayer);
  m_avPlayer = nullptr;
  Movra::Delete(m_subtitles);
  m_subtitles = nullptr;
  m_frame = nullptr;
  m_playing = false;
  ReleaseSpecificHeap();
  Movra::movra_sys.memClass = 0;
}

void CMoviePlayer::Pause() {
  // Outside playback the request is dropped and m_paused keeps its value.
  if (!m_playing || m_avPlayer == nullptr) return;
  m_avPlayer->Pause();
  m_paused = true;
}

void CMoviePlayer::UnPause() {
  if (!m_playing || m_avPlayer == nullptr) return;
  m_avPlayer->UnPause();
  m_paused = false;
}

int CMoviePlayer::WhichLanguageColumn(int language) {
  // Languages 0 and 1 share column 0, which shifts the rest down by one: 2 reads column 1 and 9
  // reads column 8.
  if (language >= 2 && language <= 9) return language - 1;
  return 0;
}
