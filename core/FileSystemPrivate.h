#pragma once
// Inside the file system: its records, the device block and the steps shared by
// FileSystem.cpp (tables, queue, dispatch), FileDevice.cpp (device opens and the
// disc-reading thread) and BigMount.cpp (archive mounts). Not for other files.
//
// Locking: `FileMutex` (a recursive OS mutex) guards the device block, both tables,
// the pending queue and the mounted list. Executing an operation and running its
// callback happen outside it, except the callback of a pending operation cancelled
// by FILESYS_cancelop, which runs with it held (hence recursive).

#include <cstdint>

#include "core/FileSystem.h"
#include "platform/dvd/DVD.h"
#include "platform/os/OSMutex.h"
#include "platform/os/OSThread.h"

struct BIGMOUNT_def;

// Handle kinds.
enum : int32_t {
  HANDLE_FREE = 0,
  HANDLE_ARCHIVE_MEMBER = 1,
  HANDLE_DISC = 2,
  HANDLE_HOST = 3,
};

struct HANDLE_def {
  int32_t kind;
  uint8_t inUse;
  char name[kFileNameLength + 1];  // the path as given; always terminated
  int32_t size;                    // bytes, from the open
  // Device part, by kind.
  DVDFileInfo fileInfo;            // disc file
  int32_t hostFile;                // host file: descriptor + 1
  BIGMOUNT_def* mount;             // archive member: its archive
  uint32_t memberOffset;           // and its first byte inside the archive file
};

struct FILEOPERATION_def {
  uint32_t id;        // sequence << 16 | kind << 8 | slot
  int32_t cancel;     // set when cancelled while executing
  int32_t status;
  int32_t error;      // nonzero fails a close, mount, unmount (and a read or open posted wrongly)
  int32_t priority;
  void* user;
  int32_t argument;   // open mode; read offset; size result; found flag
  int32_t length;     // read length, clipped to the file
  void* buffer;
  HANDLE_def* handle;
  FILEOPCALLBACK callback;
  FILEOPERATION_def* next;  // pending queue
  // Set while the completion callback runs (on that thread), so that FILESYS_waitop
  // returns only after it: on the console the disc-reading thread ran its callbacks
  // before a waiting thread of lower priority could look.
  OSThread* completingThread;
  int32_t completing;
};

struct BIGMOUNT_def {
  uint8_t* header;          // the archive header (directory included)
  int32_t held;             // bytes the header buffer holds
  uint32_t memoryFlags;     // given at mount
  HANDLE_def* handle;       // the archive file
  uint32_t mountOperation;  // id of the mount operation
  BIGMOUNT_def* next;
  int32_t filled;           // bytes of the header read so far
};

struct FileDevice {
  int32_t operationCount;
  int32_t handleCount;
  int32_t ceiling;  // only operations of at most this priority start
  int32_t pendingCount;
  int32_t callbackDepth;
  FILEOPERATION_def* current;
  FILEOPERATION_def* operations;
  HANDLE_def* handles;  // directly after the operation table
  FILEOPERATION_def* pending;
  BIGMOUNT_def* mounted;  // most recently mounted first
};

extern FileDevice gFileDevice;
extern OSMutex FileMutex;
extern FILESYSOPTS gFileSysOpts;

inline int32_t OperationKind(uint32_t id) { return static_cast<int32_t>((id >> 8) & 0xFF); }

// FileSystem.cpp
void FileLock();
void FileUnlock();
FILEOPERATION_def* reserveop();
// reserveop, then the fields every posting sets. Null, with a message naming the
// caller, when the table is full.
FILEOPERATION_def* reserveopfor(const char* caller, HANDLE_def* handle, int32_t priority,
                                void* user);
// Sets the kind into the reserved record's id and returns the id.
uint32_t setopkind(FILEOPERATION_def* op, int32_t kind);
// setopkind, then queues the operation (it may run at once); returns its id.
uint32_t postop(FILEOPERATION_def* op, int32_t kind);
HANDLE_def* reservehandle();
// The record of a valid id, or null. Under FileMutex.
FILEOPERATION_def* findop(uint32_t id);
// Whether the pointer names an open handle of the table. Under FileMutex.
bool handlevalid(const HANDLE_def* handle);
// Closes the handle's device file, if any, and zeroes the record.
void releasehandle(HANDLE_def* handle);
void iFILE_ExecCommand(FILEOPERATION_def* op);
void iFILE_CommandCompleteCallback(int32_t ok);

// FileDevice.cpp
void initfiledev();
// Opens a device file into the handle: size and kind set. False when not found.
bool openfile(const char* path, int32_t mode, HANDLE_def* handle);
// Closes the handle's device file; false when that failed.
bool closefile(HANDLE_def* handle);
// Starts the read on the disc-reading thread; it completes the current operation.
void readfile(HANDLE_def* handle, void* destination, int32_t offset, int32_t length);

// BigMount.cpp
// Looks the member up in the mounted archives (only those whose path equals
// `archive` when it is not null); makes the handle an archive member. Under no lock.
bool findinarchives(const char* archive, const char* member, HANDLE_def* handle);
// Whether the handle is a mounted archive's file. Under FileMutex.
bool ismountedarchive(const HANDLE_def* handle);
