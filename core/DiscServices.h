#pragma once
// Keeping the game alive when the disc drive misbehaves: a synchronous task that holds
// the game on a message screen while the drive reports a problem, a disc read that
// survives drive trouble, the request for the other disc of the two-disc set, and the
// test whether a level's data is on the inserted disc. Main thread. The screens are
// drawn with the built-in font through the GPU (RomFontText.h); what lies above core
// (HOME menu, sound, movie, screen) is reached through core/Services.h.

#include <cstdint>
#include <string>

#include "core/DiscErrorMessages.h"

struct DVDFileInfo;

namespace DiscServices {

// The synchronous task: while the drive has a problem (state 2 or more), shows its
// message a frame at a time; then ends the episode. Returns 0.
uint32_t CheckDiscDriveSyncTask(uint32_t argument, int32_t ticksLate);
// The drive's state (DiscDriveState) from the disc layer's; shows the message of states
// 2 and above. The fatal state ends the program on the fatal screen.
int CheckDiscDriveStatus();
// The same while a disc change is requested (the cover and the wanted disc count).
int CheckDiscChangeStatus();
void DisplayMessage(int state);
[[noreturn]] void DisplayFatalError();
// One frame of the message screen with four lines ("" leaves a line empty).
void TEMP_DisplayMessage(const char* line1, const char* line2, const char* line3, const char* line4);
// Ends an error episode: the loading text for a frame (or two cleared frames), sound,
// movie and HOME menu as they were.
void DiscErrorCleared();
// Reads `length` bytes at `offset` (the disc layer's rules: 32-byte units), waiting out
// drive problems and failed reads. Returns length, or -1 when the disc layer refuses
// the request itself (it would never succeed).
int32_t DVDSafeRead(DVDFileInfo* file, void* buffer, int32_t length, int32_t offset);

enum GcSwapDiscsMode : int { kSwapNoCancel = 0, kSwapCancelWithButton = 1 };
// Asks for the other disc of the set and waits for it. Returns whether the player
// cancelled (mode 1: a controller's 0x0200 button).
bool SwapDiscs(GcSwapDiscsMode mode);
// Whether the level whose data folder is `levelDataPath` ("data\3\3_2") has its
// stream on the inserted disc; true for none.
bool LevelExistsOnCurrentDisc(const char* levelDataPath);
// Why no disc of the set can hold the stream of the level whose data folder is
// `levelDataPath`: the path is too long to check, or the disc refuses it (absolute,
// "..", a drive, a link out of the disc); empty for none or a path a disc may hold.
std::string LevelPathRefusal(const char* levelDataPath);

// Byte order reversal of data files with little-endian fields that the console read
// into big-endian memory. The host reads every such field through its little-endian
// accessors, so these are never needed; they reverse in place as the console did.
void ChangeEndian(uint32_t& value);
void ChangeEndian(int32_t& value);
void ChangeEndian(float& value);
void ChangeEndian(uint16_t& value);
void ChangeEndian(int16_t& value);

}  // namespace DiscServices
