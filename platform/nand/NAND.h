#pragma once
// The console's internal save memory, over a folder of the host.
//
// The save memory is one folder: --save DIR, or by default a private folder of the
// user (NANDDefaultFolder) that the first call makes with mode 0700. It stands for the
// title's home directory, the only directory a path may name; its files are the
// folder's regular files whose names are valid save-memory names (NANDIsValidName).
// Host files of other names (longer than 12 bytes, hidden work files) are not listed
// and cannot be opened.
//
// Writing never damages what the folder holds: a file opened with write access is
// written into a work file of its own beside it; NANDClose flushes the work file and
// renames it over the file, so whatever happens to the process (a kill included) the
// folder holds the old file or the new one, whole. A work file that a killed run left
// is deleted by the next run. A file whose write failed keeps its old content: the
// close drops the work file and reports the failure.
//
// A folder that is missing (a --save folder is never made by the program) or cannot
// be written is said once on the report channel, naming the folder and why; calls
// then fail with NAND_RESULT_ACCESS_DENIED, and NANDCheck answers that nothing fits.
//
// Calls are synchronous and may come from any thread; one lock guards this layer.

#include <cstdint>
#include <string>

// Results: 0 or a count on success, these on failure.
enum : int32_t {
  NAND_RESULT_OK = 0,
  NAND_RESULT_ACCESS_DENIED = -1,
  NAND_RESULT_NO_MEMORY = -2,
  NAND_RESULT_BUSY = -3,
  NAND_RESULT_CORRUPT = -4,
  NAND_RESULT_ECC_CRITICAL = -5,
  NAND_RESULT_EXISTS = -6,
  NAND_RESULT_INVALID = -8,
  NAND_RESULT_TOO_MANY_BLOCKS = -9,
  NAND_RESULT_TOO_MANY_OPEN = -10,
  NAND_RESULT_TOO_MANY_FILES = -11,
  NAND_RESULT_NO_SUCH_ENTRY = -12,
  NAND_RESULT_NOT_EMPTY = -13,
  NAND_RESULT_ALREADY_OPEN = -14,
  NAND_RESULT_AUTHENTICATION = -15,
  NAND_RESULT_FATAL = -128,
};

// Access of NANDOpen.
enum : uint8_t { NAND_ACCESS_READ = 1, NAND_ACCESS_WRITE = 2, NAND_ACCESS_READ_WRITE = 3 };

// Origins of NANDSeek.
enum : int32_t { NAND_SEEK_START = 0, NAND_SEEK_CURRENT = 1, NAND_SEEK_END = 2 };

// Bits of NANDCheck's answer: what would be exceeded if the blocks and files asked
// about were added.
enum : uint32_t {
  NAND_CHECK_TITLE_BLOCKS = 0x1,  // the title's area: kNANDTitleBlockLimit
  NAND_CHECK_TITLE_FILES = 0x2,   // the title's area: kNANDTitleFileLimit
  NAND_CHECK_USER_BLOCKS = 0x4,   // the whole user area: kNANDUserBlockLimit, or the host disk
  NAND_CHECK_USER_FILES = 0x8,    // the whole user area: kNANDUserFileLimit, or the host disk
};

inline constexpr uint32_t kNANDBlockBytes = 16384;  // the unit sizes are counted in
inline constexpr uint32_t kNANDTitleBlockLimit = 1024;
inline constexpr uint32_t kNANDTitleFileLimit = 33;
inline constexpr uint32_t kNANDUserBlockLimit = 17408;
inline constexpr uint32_t kNANDUserFileLimit = 4000;
inline constexpr uint32_t kNANDMaxNameBytes = 12;  // a file name, without its terminator
// A name list entry of NANDReadDir: a name and its terminator.
inline constexpr uint32_t kNANDNameListEntryBytes = kNANDMaxNameBytes + 1;
inline constexpr uint32_t kNANDMaxPathBytes = 64;  // a path, with its terminator
inline constexpr uint32_t kNANDMaxOpenFiles = 15;
// The title's home directory as paths name it.
inline constexpr char kNANDHomeDirectory[] = "/kestrel/save";

// An open file: a slot of this layer's file table. Plain data: zero-filled memory is a
// closed file info.
struct NANDFileInfo {
  int32_t slot;    // the table's slot + 1; 0 when closed
  uint8_t access;  // NAND_ACCESS_...
};

// What NANDGetStatus tells of a file or of the home directory.
struct NANDStatus {
  uint32_t ownerId;  // the host user owning it
  uint16_t groupId;
  uint8_t attribute;
  uint8_t permission;
};

// A path names the home directory (kNANDHomeDirectory, or "." for the current
// directory, which is always the home directory) or one file in it: a valid name
// alone, or kNANDHomeDirectory + "/" + name. Anything else is refused:
// NAND_RESULT_INVALID for a name that is not valid, NAND_RESULT_ACCESS_DENIED for a
// path outside the home directory.

// A valid file name: 1 to 12 bytes, none of them '/', '\' or a control character
// (below 0x20, or 0x7F), and not "." or "..". Blanks are valid.
bool NANDIsValidName(const char* name);

// Opens an existing file. Read access reads the file as it stands; write access
// writes into a work file that NANDClose puts in the file's place (in a folder that
// cannot be written the open succeeds and the first write fails).
int32_t NANDOpen(const char* path, NANDFileInfo* info, uint8_t access);
// Host addition: opens `path` for reading and writing with no content, to replace the
// file of that name (which need not exist) as a whole when NANDClose succeeds. Until
// then the folder keeps the old file, if any, untouched.
int32_t NANDOpenReplacement(const char* path, NANDFileInfo* info);
// Closes the file; a written file takes its new content now (see above). The result
// of a failed write, flush or rename is returned and the old content kept.
int32_t NANDClose(NANDFileInfo* info);
// Host addition: closes the file, dropping whatever was written since it was opened.
int32_t NANDAbandon(NANDFileInfo* info);
// Return the bytes moved (a read may return fewer at the file's end) or a failure.
int32_t NANDRead(NANDFileInfo* info, void* buffer, uint32_t length);
int32_t NANDWrite(NANDFileInfo* info, const void* buffer, uint32_t length);
// Returns the new position, or a failure for a position before the start.
int32_t NANDSeek(NANDFileInfo* info, int32_t offset, int32_t origin);
int32_t NANDGetLength(NANDFileInfo* info, uint32_t* length);
int32_t NANDDelete(const char* path);
int32_t NANDGetStatus(const char* path, NANDStatus* status);
// With a null list, stores the number of files in *count. Otherwise *count is the
// list's capacity in entries: at most that many names, each ended by a 0, are packed
// into the list (so it needs kNANDNameListEntryBytes per entry) and *count becomes
// the number written. Names come in byte order.
int32_t NANDReadDir(const char* path, char* nameList, uint32_t* count);
int32_t NANDGetCurrentDir(char path[kNANDMaxPathBytes]);
int32_t NANDGetHomeDir(char path[kNANDMaxPathBytes]);
int32_t NANDChangeDir(const char* path);
// Whether `blocks` more blocks and `files` more files fit: *answer gets the bits of
// every limit they would exceed (0: they fit).
int32_t NANDCheck(uint32_t blocks, uint32_t files, uint32_t* answer);

namespace kestrel::nand {

// The default folder of the save memory: $XDG_DATA_HOME/kestrel/save, else
// $HOME/.local/share/kestrel/save, else ($TMPDIR or /tmp)/kestrel-UID/save.
std::string NANDDefaultFolder();
// The folder this run uses: --save, else the default.
std::string NANDFolder();

// The host operations that change the folder, in the order a written file meets
// them; a test's fault hook can make any of them fail.
enum class HostStep { MakeWorkFile, Write, Flush, Rename, FlushFolder, Delete };
// Called before each host step; returning an errno value (EIO, ENOSPC, ...) makes the
// step fail as the disk would with it, 0 lets it go on. A test may also end the
// process there.
using FaultHook = int (*)(HostStep step);
void SetFaultHook(FaultHook hook);

// Tests: closes every open file without putting its content in place (as a killed
// process leaves them) and forgets the folder, so that the next call looks at the
// folder the options name now.
void ResetForTest();

}  // namespace kestrel::nand
