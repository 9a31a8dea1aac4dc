#pragma once
// Restart, shutdown and the persistent block.
//
// The persistent block is the console memory that a restart leaves untouched. On the
// host it is a fixed region at the low end of the second bank, reserved before any
// heap is laid (OSGetMEM2ArenaLo starts after it). Its layout belongs to the game's
// loader; this layer only keeps its bytes across a restart:
//
//   OSRestart stops the platform threads, writes the block to a resume file and
//   re-executes this program with the same options plus "--resume FILE". The new
//   run's start-up (OSLoadResumeFile) reads the file into the block, deletes it and
//   writes the block's initialised mark, standing in for the console's boot stub. A run the
//   user starts has no resume file: the block is all zeros, a cold start.
//
// Resume file: a 16-byte header, then the block's bytes as they stand.
//   0  "KPB1"            magic
//   4  u32 big-endian    block size (kOSPersistentBlockSize)
//   8  u32 big-endian    CRC-32 (IEEE, reflected) of the block bytes
//   12 u32 big-endian    0
// A file that is short, long, not a regular file, or fails any check is refused
// with a message naming it, and the run is a cold start. A file that was read is
// deleted.

#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint32_t kOSPersistentBlockSize = 40932;  // 16 bytes of marks + core block
// What the block takes from the second bank: its size rounded up to the 32-byte
// alignment the heaps keep.
inline constexpr uint32_t kOSPersistentRegionSize = (kOSPersistentBlockSize + 31u) & ~31u;
// Byte offset and value of the initialised mark the boot stub writes (big-endian).
inline constexpr uint32_t kOSPersistentInitialisedOffset = 4;
inline constexpr uint32_t kOSPersistentInitialisedMark = 0xC0DE0BAC;
inline constexpr uint32_t kOSResumeHeaderSize = 16;

// The persistent block (kOSPersistentBlockSize bytes, console memory).
void* OSGetPersistentBlock();

// Restarts the program keeping the persistent block; does not return (unless a
// test's hooks return). The reset code is kept for the record only.
void OSRestart(uint32_t resetCode);
// Turns the console off: the program ends with status 0 through the exit chain
// (OSExit.h). Does not return.
void OSShutdownSystem();
// Leaves for the console's system menu. The host has none: the program ends as for
// OSShutdownSystem.
void OSReturnToMenu();
// Reset kinds of OSResetSystem.
enum : int { OS_RESET_RESTART = 0, OS_RESET_HOTRESET = 1, OS_RESET_SHUTDOWN = 2 };
// With forceMenu, or kind OS_RESET_SHUTDOWN, as OSReturnToMenu; otherwise as
// OSRestart with resetCode.
void OSResetSystem(int reset, uint32_t resetCode, bool forceMenu);

// Start-up side of a restart: reads the resume file into the persistent block,
// writes the initialised mark and deletes the file. On any fault the block is zeroed
// (a cold start), a message naming the file and the fault is printed, the file is
// left alone, and false is returned. A symbolic link is refused.
bool OSLoadResumeFile(const char* path);
// Writes the persistent block to path: into a new file of its own, created
// exclusively, then renamed over path. Returns false with a message naming the file
// when it cannot.
bool OSWriteResumeFile(const char* path);
// The argument list of the next run: `current` (argv[0] first) without any
// "--resume" option, plus "--resume resumePath".
std::vector<std::string> OSRestartArguments(const std::vector<std::string>& current,
                                            const std::string& resumePath);

// The steps of leaving this process, replaceable by tests. A step left null uses
// the default.
struct OSRestartHooks {
  // Stops and joins every platform thread but the caller, then the host threads
  // (OSStopPlatform).
  void (*stopPlatform)() = nullptr;
  // Replaces the process by a new run with these arguments (argv[0] first); the
  // default only returns when exec fails.
  void (*execute)(const std::vector<std::string>& arguments) = nullptr;
  // Ends the process with this status (OSExitProgram).
  void (*exitProcess)(int status) = nullptr;
};
// Installs hooks; returns the previous ones.
OSRestartHooks OSSetRestartHooks(const OSRestartHooks& hooks);
// Where OSRestart writes the resume file: kestrel-resume-PID.bin in a folder only
// the user can write, the --save folder or ($TMPDIR or /tmp)/kestrel-UID (made with
// mode 0700). Empty, with a message, when that folder is not private: the restart
// is then a cold start. The process id survives the exec, so a chain of restarts
// uses one name.
std::string OSResumeFilePath();
