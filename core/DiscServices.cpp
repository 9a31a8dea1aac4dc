/*
 * Watches the disc drive, shows its error screens, and holds up disc reads and disc swaps until
 * the drive has recovered. The two status checks turn the drive's status into the program's states
 * and draw a message for an error; DVDSafeRead, SwapDiscs and CheckDiscDriveSyncTask call them
 * frame after frame. The first message of an episode saves the home menu and sound states in
 * g_episode, and DiscErrorCleared restores them and ends the episode. The g_services hooks are
 * optional and tested before use. Level path checks and byte swaps complete the code.
 */
#include "core/DiscServices.h"

#include <bit>
#include <cstring>
#include <string>

#include "core/Pad.h"
#include "core/RomFontText.h"
#include "core/Services.h"
#include "core/VOP.h"
#include "platform/dvd/DVD.h"
#include "platform/gx/GX.h"
#include "platform/host/HostOptions.h"
#include "platform/os/OSFatal.h"
#include "platform/os/OSReport.h"
#include "platform/vi/RenderMode.h"
#include "platform/vi/VI.h"

namespace DiscServices {

namespace {

using kestrel::core::g_services;

// The disc identity of the set; the console's values are outside the program.
constexpr char kTitleCode[] = "KSTL";
constexpr char kMakerCode[] = "KS";
constexpr uint16_t kCancelButton = 0x0200;
constexpr size_t kLevelPathLength = 80;  // of a level's data path, checked on the disc

// The error episode (main thread).
struct Episode {
  int savedHomeMode = -1;       // -1: not saved
  int savedSoundStates = -1;    // -1: not saved
  // Set only when the moviePause hook reports success, so DiscErrorCleared resumes only a movie
  // that this episode paused.
  bool moviePaused = false;
  // Marks a running episode: set by its first message, and reset with the rest of the record in
  // DiscErrorCleared.
  bool messageShown = false;
};
Episode g_episode;
// The last state other than busy that CheckDiscDriveStatus saw; see RememberAndReport.
int g_lastState = kDriveReady;
uint8_t* g_frameBuffer = nullptr;  // the screens' own external frame buffer, kept for the run
uint32_t g_frameBufferSize = 0;

void Poll() {
  if (g_services.pollResetAndPower) g_services.pollResetAndPower();
}

// Says what a disc change waits for: on the host a disc is inserted only by its
// folder appearing, so without one the wait lasts until power, reset or --frames.
void ReportSwapWait(uint8_t diskNumber) {
  const kestrel::host::HostOptions& options = kestrel::host::GetHostOptions();
  const std::string folder = diskNumber == 0 ? (options.disc.empty() ? "the default disc folder" : options.disc)
                                             : options.disc2;
  if (folder.empty()) {
    OSReport("DiscServices: waiting for disc %u of the game to be inserted; no folder for it "
             "was given (--disc2), so only power, reset or --frames end the wait\n",
             diskNumber + 1u);
  } else {
    OSReport("DiscServices: waiting for disc %u of the game to be inserted (its folder %s)\n",
             diskNumber + 1u, folder.c_str());
  }
}

const GXRenderModeObj& ScreenMode() {
  if (g_services.screenRenderMode) {
    if (const GXRenderModeObj* mode = g_services.screenRenderMode()) return *mode;
  }
  return VIGetTvFormat() == VI_PAL ? GXPal528IntDf : GXNtsc480IntDf;
}

// Copies the embedded frame buffer to the screens' own frame buffer (clearing it);
// null when there is no memory for the frame buffer.
uint8_t* CopyToFrameBuffer(const GXRenderModeObj& mode) {
  const uint32_t width = VIFrameBufferWidth(mode);
  // Two bytes a pixel: a width of 640 and a height of 480 need 614400 bytes.
  const uint32_t size = width * mode.xfbHeight * 2;
  // The buffer is replaced only when a mode needs more room. After a failed allocation the size
  // goes back to 0, so the next call tries again.
  if (size > g_frameBufferSize) {
    VOP_free(g_frameBuffer);
    g_frameBuffer = static_cast<uint8_t*>(VOP_allocalign("drivecheck xfb", static_cast<int32_t>(size), 32, 0));
    g_frameBufferSize = g_frameBuffer != nullptr ? size : 0;
    if (g_frameBuffer == nullptr) return nullptr;
  }
  // Must be set before the copy: GXCopyDisp with true clears the embedded frame buffer to this
  // colour once it has copied it.
  GXSetCopyClear(GXColor{0, 0, 0, 255}, 0xFFFFFF);
  GXSetDispCopySrc(0, 0, mode.fbWidth, mode.efbHeight);
  GXSetDispCopyDst(static_cast<uint16_t>(width), mode.xfbHeight);
  GXCopyDisp(g_frameBuffer, true);
  // Waits until the copy has finished, since the caller may hand the buffer to the video interface
  // next.
  GXDrawDone();
  return g_frameBuffer;
}

// Wanted for the clear that comes with the copy; the buffer is not handed to the video interface
// here.
void ClearScreen() { CopyToFrameBuffer(ScreenMode()); }

void WaitScreen() {
  if (g_services.waitScreen) {
    g_services.waitScreen();
    return;
  }
  // Without a buffer nothing new is shown, but the retrace below is still waited for, so loops
  // that call this keep to one pass a frame.
  if (uint8_t* shown = CopyToFrameBuffer(ScreenMode())) {
    VISetNextFrameBuffer(shown);
    VISetBlack(false);
    VIFlush();
  }
  VIWaitForRetrace();
}

void SaveAndPauseSound() {
  // Saved once an episode. This runs for each message drawn, and a second save would pick up the 7
  // set below in place of the game's own states.
  if (g_episode.savedSoundStates < 0 && g_services.soundPauseStates) {
    g_episode.savedSoundStates = g_services.soundPauseStates();
  }
  if (g_services.setSoundPauseStates) g_services.setSoundPauseStates(7);
}

int RememberAndReport(int state) {
  if (state != kDriveBusy) {
    // A busy drive after a missing disc still counts as missing, so the message stays up until
    // another state is seen. The states 3, 1, 1, 0 are returned as 3, 3, 3, 0; after 5, a busy
    // drive is returned as 1.
    g_lastState = state;
  } else if (g_lastState == kDriveInsertDisc || g_lastState == kDriveInsertDiscZero) {
    state = g_lastState;
  }
  if (state >= kDriveCoverOpen) DisplayMessage(state);
  return state;
}

// The level's stream file on the disc: its data path (at most kLevelPathLength
// characters) with "/asyncstr.rez", backslashes as slashes. False for a longer path.
bool LevelStreamPath(const char* levelDataPath, std::string* path) {
  // The limit covers the data path alone; the 13 characters of the file name come on top of it.
  if (std::strlen(levelDataPath) > kLevelPathLength) return false;
  *path = std::string(levelDataPath) + "/asyncstr.rez";
  for (char& c : *path) {
    if (c == '\\') c = '/';
  }
  return true;
}

}  // namespace

int CheckDiscDriveStatus() {
  int state;
  switch (DVDGetDriveStatus()) {
    // Needs no break: DisplayFatalError ends in OSFatal, which does not return.
    case DVD_STATE_FATAL_ERROR: DisplayFatalError();
    case DVD_STATE_BUSY:
    case DVD_STATE_WAITING:
    case DVD_STATE_MOTOR_STOPPED:
    case DVD_STATE_PAUSING: state = kDriveBusy; break;
    case DVD_STATE_NO_DISK:
    case DVD_STATE_WRONG_DISK: state = kDriveInsertDisc; break;
    case DVD_STATE_RETRY: state = kDriveCannotRead; break;
    default: state = kDriveReady; break;  // the cover counts only during a disc change
  }
  return RememberAndReport(state);
}

int CheckDiscChangeStatus() {
  int state;
  // Differs from CheckDiscDriveStatus: while a change is under way, a waiting drive or a stopped
  // motor means that the wanted disc is not in yet, and an open cover has its own message.
  // g_lastState is neither read nor set here.
  switch (DVDGetDriveStatus()) {
    case DVD_STATE_FATAL_ERROR: DisplayFatalError();
    case DVD_STATE_BUSY:
    case DVD_STATE_PAUSING: state = kDriveBusy; break;
    case DVD_STATE_WAITING:
    case DVD_STATE_NO_DISK:
    case DVD_STATE_WRONG_DISK:
    case DVD_STATE_MOTOR_STOPPED:
      state = DVDGetCurrentDiskID()->diskNumber != 0 ? kDriveInsertDisc : kDriveInsertDiscZero;
      break;
    case DVD_STATE_COVER_OPEN: state = kDriveCoverOpen; break;
    case DVD_STATE_RETRY: state = kDriveCannotRead; break;
    default: state = kDriveReady; break;
  }
  if (state >= kDriveCoverOpen) DisplayMessage(state);
  return state;
}

uint32_t CheckDiscDriveSyncTask(uint32_t, int32_t) {
  // A drive that is merely busy ends the loop; only states with a message hold the task up.
  while (CheckDiscDriveStatus() >= kDriveCoverOpen) {
    Poll();
    VIWaitForRetrace();
  }
  if (g_episode.messageShown) DiscErrorCleared();
  return 0;
}

void DisplayMessage(int state) {
  const char* const* lines = DiscErrorMessage(CurrentDiscLanguage(), state);
  TEMP_DisplayMessage(lines[0], lines[1], lines[2], lines[3]);
}

void DisplayFatalError() {
  if (g_services.stopAllRumble) g_services.stopAllRumble();
  OSFatal(OSFatalColor{255, 255, 255, 255}, OSFatalColor{0, 0, 0, 255},
          DiscErrorMessage(CurrentDiscLanguage(), kDriveFatal)[0]);
}

void TEMP_DisplayMessage(const char* line1, const char* line2, const char* line3, const char* line4) {
  // Only the first message saves the mode: later ones would read back the 1 set below. -1 stands
  // for no hook and makes DiscErrorCleared leave the mode alone.
  if (!g_episode.messageShown) {
    g_episode.messageShown = true;
    g_episode.savedHomeMode = g_services.homeMenuMode ? g_services.homeMenuMode() : -1;
  }
  if (g_services.homeMenuServiceOpen) {
    SaveAndPauseSound();
    // While the home menu service is open the message is not drawn; the sound is paused, one frame
    // passes, and the caller's next pass tries again.
    if (g_services.homeMenuServiceOpen()) {
      WaitScreen();
      return;
    }
  }
  if (g_services.setHomeMenuMode) g_services.setHomeMenuMode(1);
  if (g_services.homeMenuUpdate) g_services.homeMenuUpdate();
  GXDrawDone();
  const bool font = InitRomFont();
  const GXRenderModeObj& mode = ScreenMode();
  ClearScreen();
  // Without the font the screen is still cleared and shown, only without text.
  if (font) {
    SetUpRomFontDrawing(mode.fbWidth, mode.efbHeight);
    GCScreenText screen;
    screen.SetRenderModeObj(&mode);
    // The start is worked out for four lines, even when some of them are empty.
    screen.SetCurrLine(screen.DetermineFirstLine(4));
    for (const char* line : {line1, line2, line3, line4}) screen.WriteLine(line, 0);
  }
  if (g_services.homeMenuDraw) g_services.homeMenuDraw();
  WaitScreen();
  if (g_services.stopAllRumble) g_services.stopAllRumble();
  if (!g_episode.moviePaused && g_services.moviePause) g_episode.moviePaused = g_services.moviePause(true);
  SaveAndPauseSound();
}

void DiscErrorCleared() {
  // Comes before the restores below, because TEMP_DisplayMessage pauses the sound and sets the
  // home menu mode again. The saved values survive that call, as messageShown is still set.
  if (g_services.loadingScreenUp && g_services.loadingScreenUp()) {
    TEMP_DisplayMessage(DiscLoadingMessage(CurrentDiscLanguage()), "", "", "");
  } else {
    for (int frame = 0; frame < 2; ++frame) {
      ClearScreen();
      WaitScreen();
    }
  }
  if (g_episode.savedSoundStates >= 0 && g_services.setSoundPauseStates) {
    g_services.setSoundPauseStates(g_episode.savedSoundStates);
  }
  if (g_episode.moviePaused && g_services.moviePause) g_services.moviePause(false);
  // Taken out before the reset, which puts -1 in its place.
  const int homeMode = g_episode.savedHomeMode;
  g_episode = Episode{};
  ReleaseRomFont();  // read once for the episode's messages
  if (homeMode >= 0 && g_services.setHomeMenuMode) g_services.setHomeMenuMode(homeMode);
  if (g_services.homeMenuServiceOpen) {
    while (g_services.homeMenuServiceOpen()) WaitScreen();
  }
}

int32_t DVDSafeRead(DVDFileInfo* file, void* buffer, int32_t length, int32_t offset) {
  bool problem = false;
  for (;;) {
    // Leaves only at kDriveReady, which is 0. Busy waits as well but is no problem in itself; from
    // kDriveCoverOpen upwards a message has been drawn that must be cleared before the read
    // starts.
    while (int state = CheckDiscDriveStatus()) {
      problem = problem || state >= kDriveCoverOpen;
      Poll();
      VIWaitForRetrace();
    }
    if (problem) DiscErrorCleared();
    problem = false;
    // No callback is given; the loop below polls the file's status instead. A refused read is not
    // tried again.
    if (!DVDReadAsyncPrio(file, buffer, length, offset, nullptr, 2)) {
      OSReport("DVDSafeRead: the read of %d bytes at %d was refused\n", length, offset);
      return -1;
    }
    // Ends when the read is over or as soon as the drive reports an error, in which case the read
    // may still be pending and is cancelled further down.
    while (DVDGetFileInfoStatus(file) == DVD_STATE_BUSY && !problem) {
      problem = CheckDiscDriveStatus() >= kDriveCoverOpen;
      Poll();
      if (!problem) VIWaitForRetrace();
    }
    // A read the drive failed counts as a problem too: its bytes are not the data.
    if (DVDGetFileInfoStatus(file) == DVD_STATE_FATAL_ERROR) {
      problem = true;
      DisplayMessage(kDriveCannotRead);
    }
    // The drive must be ready again before the result is judged; an error seen here also spoils
    // the read.
    while (int state = CheckDiscDriveStatus()) {
      problem = problem || state >= kDriveCoverOpen;
      Poll();
      VIWaitForRetrace();
    }
    // Returns the length asked for. After a problem the request is cancelled and the outer loop
    // reads the whole range again from the same offset: if the disc is missing halfway through,
    // the first half is read twice.
    if (!problem) return length;
    while (!DVDCancelAsync(file, nullptr)) VIWaitForRetrace();
  }
}

bool SwapDiscs(GcSwapDiscsMode mode) {
  DVDDiskID wanted;
  // The set has discs 0 and 1, so 1 minus the current number names the other one.
  DVDGenerateDiskID(&wanted, kTitleCode, kMakerCode,
                    static_cast<uint8_t>(1 - DVDGetCurrentDiskID()->diskNumber), 0);
  ReportSwapWait(wanted.diskNumber);
  // The drive works on this block while the change is pending, and it lies on the stack. The
  // function therefore returns only after the drive is ready or the cancel has been accepted.
  DVDCommandBlock block{};
  while (!DVDChangeDiskAsync(&block, &wanted, nullptr)) {
    Poll();
    VIWaitForRetrace();
  }
  for (;;) {
    const int state = CheckDiscChangeStatus();
    Poll();
    if (state == kDriveReady) break;
    VIWaitForRetrace();
    // Each pass shows a frame of the message; a run limited by --frames ends here too.
    if (g_services.countWaitFrame) g_services.countWaitFrame();
    // Other modes never look at the pads; the wait then ends only with a ready drive or from
    // within one of the hooks.
    if (mode != kSwapCancelWithButton) continue;
    for (int port = 0; port < kPadPorts; ++port) {
      const PADStatus* pad = PAD_getdataptr(port);
      // Buttons count only when err is 0, that is, when the port delivered a valid reading.
      if (pad != nullptr && pad->err == 0 && (pad->button & kCancelButton) != 0) {
        while (!DVDCancelAsync(&block, nullptr)) VIWaitForRetrace();
        DiscErrorCleared();
        // True means that the player cancelled, false below that the drive became ready.
        return true;
      }
    }
  }
  if (g_episode.messageShown) DiscErrorCleared();
  return false;
}

bool LevelExistsOnCurrentDisc(const char* levelDataPath) {
  // No path means nothing to check, and LevelPathRefusal likewise gives an empty text for it.
  if (levelDataPath == nullptr) return true;
  std::string path;
  if (!LevelStreamPath(levelDataPath, &path)) {
    OSReport("DiscServices: level data path too long to check: %.80s...\n", levelDataPath);
    return false;
  }
  // Entry numbers start at 0; a negative one means that the path was not found.
  if (DVDConvertPathToEntrynum(path.c_str()) >= 0) return true;
  OSReport("DiscServices: %s is not on the disc in %s\n", path.c_str(), DVDGetDiscFolder());
  return false;
}

std::string LevelPathRefusal(const char* levelDataPath) {
  if (levelDataPath == nullptr) return {};
  std::string path;
  // The text starts with its verb, so a caller can put the path in front of it.
  if (!LevelStreamPath(levelDataPath, &path)) return "is longer than the 80 characters the disc check reads";
  return DVDPathRefusal(path.c_str());
}

// The overloads swap in place, so a second call undoes the first: 0x12345678 becomes 0x78563412
// and then itself again.
void ChangeEndian(uint32_t& value) { value = __builtin_bswap32(value); }
void ChangeEndian(int32_t& value) {
  value = static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(value)));
}
void ChangeEndian(float& value) {
  // bit_cast carries the bits over without a numeric conversion: 1.0f is 0x3F800000 and is swapped
  // to 0x0000803F.
  value = std::bit_cast<float>(__builtin_bswap32(std::bit_cast<uint32_t>(value)));
}
void ChangeEndian(uint16_t& value) { value = __builtin_bswap16(value); }
void ChangeEndian(int16_t& value) {
  // Swapped as unsigned, then read as signed again: 255 is 0x00FF, becomes 0xFF00 and reads as
  // -256.
  value = static_cast<int16_t>(__builtin_bswap16(static_cast<uint16_t>(value)));
}

}  // namespace DiscServices
