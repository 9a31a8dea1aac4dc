#pragma once
// The disc drive. The disc is a folder of the host: --disc, or by default the demo
// disc built beside the program. Paths are looked up as HostFolder.h describes
// (without regard to case, '\' or '/', never outside the folder).
//
// Files are named by entry numbers: each file or folder of the disc that has been
// looked up gets one, stable for the run (until a test points the disc elsewhere).
//
// Reads are asynchronous. They wait in one queue, served lowest priority value first
// and in posting order among equals, by the drive's own reader thread (a platform
// thread, stopped and joined at exit with the others). Each read's callback runs on
// that thread when it is done, with the number of bytes transferred or
// DVD_RESULT_FATAL_ERROR. A file info holds at most one read at a time.
//
// As on the console a read is made of whole 32-byte units: the length is a multiple
// of 32, the offset of 4, and the destination is 32-byte aligned; it may reach past
// the end of the file into the padding up to the next multiple of 32 bytes, which
// reads as zeros. A read that breaks these rules is refused (false). A read that
// fails on the host, or finds the file shorter than it was when opened, reports
// DVD_RESULT_FATAL_ERROR: a failed read is never reported as data.

#include <cstdint>
#include <string>

// Drive states (DVDGetDriveStatus) and the states of a file info's read.
enum : int32_t {
  DVD_STATE_FATAL_ERROR = -1,
  DVD_STATE_END = 0,  // drive ready and idle; a file info with no read pending
  DVD_STATE_BUSY = 1,
  DVD_STATE_WAITING = 2,
  DVD_STATE_NO_DISK = 4,
  DVD_STATE_WRONG_DISK = 6,
  DVD_STATE_MOTOR_STOPPED = 7,
  DVD_STATE_PAUSING = 8,
  DVD_STATE_RETRY = 11,
  DVD_STATE_COVER_OPEN = 12,  // Kestrel's own number
};

// The result of a read that failed.
inline constexpr int32_t DVD_RESULT_FATAL_ERROR = -1;

// Read priorities: 0 is served first, 3 last.
inline constexpr int32_t DVD_PRIO_FIRST = 0;
inline constexpr int32_t DVD_PRIO_LAST = 3;

struct DVDFileInfo;
// Called on the drive's reader thread when a read is done.
using DVDCallback = void (*)(int32_t result, DVDFileInfo* fileInfo);

// An open disc file and the read it has in flight. Plain data: zero-filled memory is a
// closed file info. The drive owns the read fields while `state` is busy.
struct DVDFileInfo {
  int32_t entrynum;    // the file's entry number while open
  uint32_t length;     // the file's size in bytes, from the open
  int32_t hostFile;    // host file descriptor + 1; 0 when closed
  int32_t state;       // DVD_STATE_END, DVD_STATE_BUSY, or DVD_STATE_FATAL_ERROR after a failed read
  // The read: destination, length, file offset, priority, callback, and its place in
  // the queue.
  void* address;
  uint32_t readLength;
  uint32_t offset;
  int32_t priority;
  DVDCallback callback;
  uint64_t sequence;
  DVDFileInfo* next;
};

// Chooses the disc folder. A second call does nothing.
void DVDInit();

// The entry number of a file or folder of the disc, or -1 when there is none (or the
// path is refused).
int32_t DVDConvertPathToEntrynum(const char* path);
// Why the disc refuses a path (HostFolder.h's rules: absolute, "..", a drive, a link
// out of the disc), which no disc of the set can hold; empty when the path may name a
// file of the disc in the drive, whether or not it is there.
std::string DVDPathRefusal(const char* path);
// Opens the file of an entry number; false for an unknown entry or a folder.
bool DVDFastOpen(int32_t entrynum, DVDFileInfo* fileInfo);
// DVDConvertPathToEntrynum then DVDFastOpen.
bool DVDOpen(const char* path, DVDFileInfo* fileInfo);
// Closes the file. A file info with a read in flight is left open (false); closing a
// closed file info does nothing and returns true.
bool DVDClose(DVDFileInfo* fileInfo);
// Queues a read (rules above). False when refused; the callback then never runs.
bool DVDReadAsyncPrio(DVDFileInfo* fileInfo, void* address, int32_t length, int32_t offset,
                      DVDCallback callback, int32_t priority);
// The drive: DVD_STATE_END when idle, DVD_STATE_BUSY while reads are queued or
// running, DVD_STATE_NO_DISK when the disc folder does not exist, or the state a test
// has forced.
int32_t DVDGetDriveStatus();
// The state of a file info's read (see DVDFileInfo::state).
int32_t DVDGetFileInfoStatus(const DVDFileInfo* fileInfo);

// ---- Disc identity and disc changes ---------------------------------------------
// The disc in the drive: the --disc folder is disc number 0 and --disc2 disc number 1
// of a two-disc set.
struct DVDDiskID {
  char gameName[4];
  char company[2];
  uint8_t diskNumber;
  uint8_t gameVersion;
};

// A command that is not a file read (a disc change). Zero-filled is idle.
struct DVDCommandBlock;
using DVDCBCallback = void (*)(int32_t result, DVDCommandBlock* block);
struct DVDCommandBlock {
  int32_t state;  // DVD_STATE_END when idle or done, DVD_STATE_BUSY while pending
  DVDDiskID wanted;
  DVDCBCallback callback;
};

// The id of the disc in the drive.
const DVDDiskID* DVDGetCurrentDiskID();
void DVDGenerateDiskID(DVDDiskID* id, const char* gameName, const char* company,
                       uint8_t diskNumber, uint8_t gameVersion);
// Asks for another disc. False (refused) while another change is pending. The change
// completes at the first DVDGetDriveStatus that finds the wanted disc's folder: the
// disc folder switches to it, entry numbers start again, the callback runs with 0.
// Until then the drive reports DVD_STATE_WRONG_DISK.
bool DVDChangeDiskAsync(DVDCommandBlock* block, const DVDDiskID* id, DVDCBCallback callback);
// Cancels a pending change (true; the callback is not run). True for an idle block.
bool DVDCancelAsync(DVDCommandBlock* block, DVDCBCallback callback);
// Cancels a queued read: it leaves the queue undone and the file info is idle again
// (DVD_STATE_END; its callback is not run). False while the read is being served (ask
// again); true for an idle file info.
bool DVDCancelAsync(DVDFileInfo* fileInfo, DVDCallback callback);

// Host additions: the disc folder, and whether a disc is in the drive (the folder
// exists and can be used: one whose full path is longer than the system allows is
// refused with a message when it is chosen).
const char* DVDGetDiscFolder();
bool DVDIsDiscPresent();
// The disc folder without --disc: `disc` beside the program.
std::string DVDDefaultDiscFolder();

// Test hooks.
// Points the disc at another folder, as disc number 0; entry numbers start again.
void DVDSetDiscFolderForTest(const char* folder);
// The folder of disc number 1 (empty or null: there is none).
void DVDSetSecondDiscFolderForTest(const char* folder);
// The next `count` reads fail (DVD_RESULT_FATAL_ERROR, no data).
void DVDFailNextReadsForTest(int32_t count);
// DVDGetDriveStatus reports `status` until DVDClearDriveStatusForTest. Reads are still
// served meanwhile; the state only shows in the status.
void DVDForceDriveStatusForTest(int32_t status);
void DVDClearDriveStatusForTest();
// While held, the reader starts no read (queued reads wait); releasing lets it go on.
void DVDHoldReaderForTest(bool hold);
// Called on the reader thread for every read it starts: (entry number, offset,
// length). Null removes the observer.
using DVDReadObserver = void (*)(int32_t entrynum, uint32_t offset, uint32_t length);
void DVDSetReadObserverForTest(DVDReadObserver observer);
