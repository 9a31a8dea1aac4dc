#pragma once
// The library's only door to the save memory (platform/nand). It keeps each file in
// the save-file format (SaveFileFormat.h): a create writes the header in front of the
// caller's data, an open checks it. Data moves in whole 16 KiB sectors through one
// sector buffer that the three descriptors share, so one file is in use at a time.
//
// A create-mode open never deletes the old file: the new one is written beside it
// and takes its place as a whole when it is closed complete (NANDOpenReplacement);
// a file closed before all its data was written, or whose writing failed, is
// dropped and the old one stays.
//
// Used only from the library's worker thread: it takes no lock of its own. Results
// are the driver codes below.

#include <cstdint>

#include "platform/nand/NAND.h"
#include "savedata/ConfigSettings.h"
#include "savedata/VeskmcTypes.h"

namespace Veskmc {

// Driver codes, from the save memory's results (RVLDriver::ConvertNandResult).
enum DriverResult : int {
  DRIVER_OK = 0,
  DRIVER_ACCESS_DENIED = 1,
  DRIVER_NO_MEMORY = 2,
  DRIVER_BUSY = 3,
  DRIVER_CORRUPT = 4,
  DRIVER_ECC_CRITICAL = 5,
  DRIVER_EXISTS = 6,
  DRIVER_INVALID = 7,
  DRIVER_TOO_MANY_BLOCKS = 8,
  DRIVER_TOO_MANY_OPEN = 9,
  DRIVER_TOO_MANY_FILES = 10,
  DRIVER_NO_SUCH_ENTRY = 11,
  DRIVER_NOT_EMPTY = 12,
  DRIVER_ALREADY_OPEN = 13,
  DRIVER_AUTHENTICATION = 14,
  DRIVER_UNCLASSIFIED = 15,
  DRIVER_FATAL = 16,
};

class CmnFileDescriptor {
 public:
  virtual ~CmnFileDescriptor() = default;
  virtual void Clear();
  // Clears, then takes the card, a copy of the description and the mode.
  virtual void Init(const CardID& card, const FileInfo& description, FileOpenMode mode);

  CardID mCardID;
  FileInfo mFileInfo;
  FileOpenMode mOpenMode = FILE_OPEN_EXISTING;
  bool mOpen = false;
};

class RvlFileDescriptor : public CmnFileDescriptor {
 public:
  void Clear() override;

  NANDFileInfo mFile{};  // the save memory's handle
  NANDStatus mStatus{};
  uint32_t mPosition = 0;        // in the sector buffer
  uint32_t mTransferOffset = 0;  // writing: the buffered sector's offset; reading: the next sector's
  uint32_t mDataStart = 0;       // where the data begins (after the header)
  bool mDirty = false;
  bool mNeedsLoad = true;
};

// One directory search step's record.
struct FindInfoStruct {
  CardID card;
  const char* name = nullptr;  // the pattern on entry; the found entry's name after
  uint32_t length = 0;         // the found entry's size
  uint32_t extra[2] = {};
  uint8_t bytes[4] = {};
  uint8_t more[2] = {};
};

class RVLDriver {
 public:
  static constexpr uint32_t MEMCARD_SECTOR_SIZE = 0x4000;
  static constexpr uint32_t kWorkAreaBytes = 0xA000;
  static constexpr int kDescriptorCount = 3;
  static constexpr uint32_t kBannerPermissions = 0x30;

  // Takes the work area and the sector buffer from the library's allocator; either
  // may be missing, and every file operation then fails with DRIVER_NO_MEMORY.
  explicit RVLDriver(const ConfigSettings& config);
  ~RVLDriver();
  RVLDriver(const RVLDriver&) = delete;
  RVLDriver& operator=(const RVLDriver&) = delete;

  static int ConvertNandResult(int32_t result);

  int OpenFile(const CardID& card, const FileInfo* description, FileOpenMode mode, OpenFileDescriptor** out);
  int ReadFile(OpenFileDescriptor* file, void* destination, int length, int* count);
  int WriteFile(OpenFileDescriptor* file, const void* source, int length, int* count);
  int FlushWriteBuffer(OpenFileDescriptor* file);
  int CloseFile(OpenFileDescriptor* file);
  // The description's size, not the stored length.
  uint32_t GetOpenFileSize(OpenFileDescriptor* file) const;
  // A missing file counts as deleted.
  int DeleteFile(const CardID& card, const FileInfo* description);
  int RenameFile(const CardID& card, const FileInfo* description, const char* newName);
  // The entries of the current directory, one a call: 0 for one, 11 when none is left.
  int FindFirst(const CardID& card, FindInfoStruct* record);
  int FindNext();
  // Whether the file exists and has the current directory's owner; the second name
  // is not read.
  bool IsOurFile(const char* name, const char* secondName);
  // 0 when the blocks and files fit; otherwise 15 with *answer 2 (the title's area
  // would hold too many files), else 8 (the whole save memory would), else 1 (not
  // enough blocks).
  int CanCreateFiles(uint32_t blocks, uint32_t files, uint32_t* answer);
  uint32_t GetFileBlocks(const CardID& card, const FileInfo* description, uint32_t* headerSize);
  uint32_t GetSectorSize(const CardID& card) const;
  int CardExists(const CardID& card);
  int Mount(const CardID& card);
  int Unmount(const CardID& card);
  int SetAttributes(const CardID& card, const char* name, FileAttribute attribute);

 private:
  RvlFileDescriptor* Owned(OpenFileDescriptor* file);
  int OpenForCreate(RvlFileDescriptor& file);
  void WriteBannerIfMissing(const FileInfo& description);
  int WriteHeaderData(RvlFileDescriptor& file);
  int VerifyHeaderChecksum(RvlFileDescriptor& file);
  int WriteSector(RvlFileDescriptor& file);
  void FreeFindList();

  void* mWorkArea = nullptr;
  uint8_t* mSectorBuffer = nullptr;
  RvlFileDescriptor mDescriptors[kDescriptorCount];

  // The listing of FindFirst, until FindNext reaches its end.
  struct Listing {
    FindInfoStruct* record = nullptr;
    char* names = nullptr;  // names one after another, each ended by a 0
    uint32_t namesBytes = 0;
    uint32_t count = 0;
    uint32_t index = 0;
    uint32_t cursor = 0;  // the next name's offset in `names`
    char path[kNANDMaxPathBytes] = {};
  };
  Listing mFind;
};

}  // namespace Veskmc
