/*
 * Stores save files through a pool of descriptors and one sector-sized buffer. OpenFile claims a
 * free descriptor, opens the file and passes the header through the same WriteFile or ReadFile
 * that later carries the caller's data. Those two move bytes between the caller and the buffer,
 * with mPosition as the place in the buffer and mTransferOffset as the place in the file.
 * CloseFile writes the last partial sector and decides whether a new file replaces the old one.
 * Directory listing is separate: FindFirst loads the names and FindNext walks them.
 */
#include "savedata/RVLDriver.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/nand/NANDBanner.h"
#include "core/Print.h"
#include "savedata/MemVectors.h"
#include "savedata/SaveFileFormat.h"

namespace Veskmc {

namespace {

constexpr uint32_t kBannerFlags = 0x10;
constexpr uint32_t kAlignment = 32;

// Cuts a text that is longer than the field. A shorter or null text leaves the rest of the field
// as it was, so the caller passes a zeroed header.
void CopyHeaderText(uint8_t* field, const void* text, uint32_t length) {
  if (text == nullptr) return;
  std::memcpy(field, text, std::min(length, kSaveHeaderTextBytes));
}

// The first header text read as a 16-bit text (the banner's title): within its length
// and what the banner holds, read a character at a time whatever its alignment.
void TitleOf(const void* text, uint32_t length, uint16_t (&title)[kNANDBannerTextCharacters]) {
  const auto* bytes = static_cast<const uint8_t*>(text);
  // `length` counts bytes, so 7 bytes give 3 characters. One element is kept back, so a title
  // array that the caller zeroed stays terminated.
  const uint32_t characters = std::min(length / 2, kNANDBannerTextCharacters - 1);
  for (uint32_t i = 0; bytes != nullptr && i < characters; ++i) {
    std::memcpy(&title[i], bytes + 2 * i, sizeof title[i]);
    if (title[i] == 0) break;
  }
}

}  // namespace

void CmnFileDescriptor::Clear() {
  mCardID = CardID{};
  mFileInfo = FileInfo{};
  mOpenMode = FILE_OPEN_EXISTING;
  mOpen = false;
}

void CmnFileDescriptor::Init(const CardID& card, const FileInfo& description, FileOpenMode mode) {
  // Clear is virtual, so for an RvlFileDescriptor this also resets the handle, offsets and flags
  // left by the file that used the slot before.
  Clear();
  mCardID = card;
  mFileInfo = description;
  mOpenMode = mode;
}

void RvlFileDescriptor::Clear() {
  CmnFileDescriptor::Clear();
  mFile = NANDFileInfo{};
  mStatus = NANDStatus{};
  mPosition = 0;
  mTransferOffset = 0;
  mDataStart = 0;
  mDirty = false;
  // The first read must load a sector, because the shared buffer may still hold another file's
  // bytes.
  mNeedsLoad = true;
}

RVLDriver::RVLDriver(const ConfigSettings&) {
  mWorkArea = AllocateMemSize("Memcard Work Area", kWorkAreaBytes, kAlignment);
  mSectorBuffer = static_cast<uint8_t*>(AllocateMemSize("Memcard I/O Buffer", MEMCARD_SECTOR_SIZE, kAlignment));
}

RVLDriver::~RVLDriver() {
  for (RvlFileDescriptor& file : mDescriptors) {
    // Abandoning, not closing, keeps a half-written replacement from taking the old file's place.
    if (file.mOpen) NANDAbandon(&file.mFile);
  }
  FreeFindList();
  FreeMemSize(mSectorBuffer, MEMCARD_SECTOR_SIZE);
  FreeMemSize(mWorkArea, kWorkAreaBytes);
}

// Meant for status values only: any value not listed, a positive byte count included, becomes
// DRIVER_UNCLASSIFIED. Callers of seek, read and write therefore convert only negative results.
int RVLDriver::ConvertNandResult(int32_t result) {
  switch (result) {
    case NAND_RESULT_OK: return DRIVER_OK;
    case NAND_RESULT_ACCESS_DENIED: return DRIVER_ACCESS_DENIED;
    case NAND_RESULT_NO_MEMORY: return DRIVER_NO_MEMORY;
    case NAND_RESULT_BUSY: return DRIVER_BUSY;
    case NAND_RESULT_CORRUPT: return DRIVER_CORRUPT;
    case NAND_RESULT_ECC_CRITICAL: return DRIVER_ECC_CRITICAL;
    case NAND_RESULT_EXISTS: return DRIVER_EXISTS;
    case NAND_RESULT_INVALID: return DRIVER_INVALID;
    case NAND_RESULT_TOO_MANY_BLOCKS: return DRIVER_TOO_MANY_BLOCKS;
    case NAND_RESULT_TOO_MANY_OPEN: return DRIVER_TOO_MANY_OPEN;
    case NAND_RESULT_TOO_MANY_FILES: return DRIVER_TOO_MANY_FILES;
    case NAND_RESULT_NO_SUCH_ENTRY: return DRIVER_NO_SUCH_ENTRY;
    case NAND_RESULT_NOT_EMPTY: return DRIVER_NOT_EMPTY;
    case NAND_RESULT_ALREADY_OPEN: return DRIVER_ALREADY_OPEN;
    case NAND_RESULT_AUTHENTICATION: return DRIVER_AUTHENTICATION;
    case NAND_RESULT_FATAL: return DRIVER_FATAL;
    default: return DRIVER_UNCLASSIFIED;
  }
}

// Compares addresses before anything is read through the pointer, so a null, foreign or already
// closed descriptor yields null, which the file operations report as DRIVER_INVALID.
RvlFileDescriptor* RVLDriver::Owned(OpenFileDescriptor* file) {
  for (RvlFileDescriptor& own : mDescriptors) {
    if (&own == file && own.mOpen) return &own;
  }
  return nullptr;
}

int RVLDriver::OpenFile(const CardID& card, const FileInfo* description, FileOpenMode mode,
                        OpenFileDescriptor** out) {
  RvlFileDescriptor* file = nullptr;
  for (RvlFileDescriptor& free : mDescriptors) {
    if (!free.mOpen) {
      file = &free;
      break;
    }
  }
  if (file == nullptr) return DRIVER_TOO_MANY_OPEN;
  *out = nullptr;
  if (description == nullptr || mSectorBuffer == nullptr) return description == nullptr ? DRIVER_INVALID : DRIVER_NO_MEMORY;
  if (!NANDIsValidName(description->name)) return DRIVER_INVALID;
  file->Init(card, *description, mode);
  // Set after Init, whose Clear puts mDataStart back to 0.
  file->mDataStart = kSaveFileHeaderBytes;
  const bool create = (mode & FILE_OPEN_CREATE) != 0;
  const int opened = create ? OpenForCreate(*file)
                            : ConvertNandResult(NANDOpen(description->name, &file->mFile, NAND_ACCESS_READ_WRITE));
  if (opened != DRIVER_OK) return opened;
  // Must be set before the header is written or checked: WriteFile and ReadFile look the
  // descriptor up with Owned, which accepts open ones only.
  file->mOpen = true;
  NANDGetStatus(description->name, &file->mStatus);
  *out = file;
  int checked = DRIVER_OK;
  if (create) {
    // Sectors are written whole, so bytes left in the buffer by another file would otherwise end
    // up as padding in this one.
    std::memset(mSectorBuffer, 0, MEMCARD_SECTOR_SIZE);
    if (WriteHeaderData(*file) != DRIVER_OK) checked = DRIVER_UNCLASSIFIED;
  } else {
    checked = VerifyHeaderChecksum(*file);
  }
  // A header that could not be written or did not pass the check gives the slot back, and the
  // caller gets a null descriptor along with the code.
  if (checked != DRIVER_OK) {
    NANDAbandon(&file->mFile);
    file->mOpen = false;
    *out = nullptr;
  }
  return checked;
}

// The banner belongs in the home directory while the save goes into the current one, so the
// directory is switched for the banner and restored before the save's relative name is opened.
int RVLDriver::OpenForCreate(RvlFileDescriptor& file) {
  char current[kNANDMaxPathBytes] = {};
  char home[kNANDMaxPathBytes] = {};
  NANDGetCurrentDir(current);
  NANDGetHomeDir(home);
  if (NANDChangeDir(home) == NAND_RESULT_OK) WriteBannerIfMissing(file.mFileInfo);
  NANDChangeDir(current);
  return ConvertNandResult(NANDOpenReplacement(file.mFileInfo.name, &file.mFile));
}

// The title's banner, written once: an existing banner file stays as it is. Its
// failures are not the save's.
void RVLDriver::WriteBannerIfMissing(const FileInfo& description) {
  NANDStatus status{};
  // Only a definite "no such entry" leads to writing; success and every other error both leave the
  // banner alone.
  if (NANDGetStatus(kSaveBannerFileName, &status) != NAND_RESULT_NO_SUCH_ENTRY) return;
  auto* banner = static_cast<NANDBanner*>(AllocateMemSize("Memcard Banner", sizeof(NANDBanner), kAlignment));
  if (banner == nullptr) return;
  uint16_t title[kNANDBannerTextCharacters] = {};
  TitleOf(description.headerText1, description.headerText1Length, title);
  NANDInitBanner(banner, kBannerFlags, title, nullptr);
  uint32_t icons = 0;
  if (const BannerDataInfo* data = description.bannerData; data != nullptr && data->image != nullptr) {
    std::memcpy(banner->bannerImage, data->image, kNANDBannerImageBytes);
  }
  if (const IconDataInfo* data = description.iconData; data != nullptr) {
    icons = std::min(data->iconCount, kNANDMaxIcons);
    uint16_t speeds = 0;
    for (uint32_t i = 0; i < icons; ++i) {
      if (data->images != nullptr) {
        std::memcpy(banner->iconImages[i], data->images + size_t{i} * kNANDIconImageBytes, kNANDIconImageBytes);
      }
      // Each icon's speed takes two bits, the first icon's lowest: speeds 1 and 2 give 1 | 2 << 2
      // = 9.
      speeds = static_cast<uint16_t>(speeds | (data->speeds[i] & 3u) << (2 * i));
    }
    // The two bits after the last icon end the animation there.
    if (icons < kNANDMaxIcons) speeds = static_cast<uint16_t>(speeds & ~(3u << (2 * icons)));
    kestrel::StoreBE16(banner->iconSpeed, speeds);
    // Both fields are big-endian in the banner. The flags are merged with OR, so bits already in
    // the banner stay set.
    kestrel::StoreBE32(banner->flags, kestrel::LoadBE32(banner->flags) | data->flags);
  }
  NANDFileInfo handle{};
  if (NANDOpenReplacement(kSaveBannerFileName, &handle) == NAND_RESULT_OK) {
    const uint32_t bytes = NANDBannerBytes(1);
    // A short or failed write is abandoned, since a partial banner kept under this name would
    // count as existing next time and never be rewritten.
    if (NANDWrite(&handle, banner, bytes) == static_cast<int32_t>(bytes)) NANDClose(&handle);
    else NANDAbandon(&handle);
  }
  FreeMemSize(banner, sizeof(NANDBanner));
}

int RVLDriver::WriteHeaderData(RvlFileDescriptor& file) {
  SaveFileHeader header{};
  header.dataSize = file.mFileInfo.size;
  CopyHeaderText(header.headerText1, file.mFileInfo.headerText1, file.mFileInfo.headerText1Length);
  CopyHeaderText(header.headerText2, file.mFileInfo.headerText2, file.mFileInfo.headerText2Length);
  // Taken last, once the size and both texts are in place, because it is computed from the
  // header's own bytes.
  header.checksum = SaveFileHeaderChecksum(reinterpret_cast<const uint8_t*>(&header));
  int count = 0;
  // Going through WriteFile moves mPosition past the header, so the caller's first write follows
  // it directly. The bytes stay in the buffer until the sector fills or is flushed.
  return WriteFile(&file, &header, sizeof header, &count);
}

int RVLDriver::VerifyHeaderChecksum(RvlFileDescriptor& file) {
  uint32_t length = 0;
  int result = ConvertNandResult(NANDGetLength(&file.mFile, &length));
  if (result != DRIVER_OK) return result;
  uint8_t header[kSaveFileHeaderBytes] = {};
  std::string fault;
  // A file this short has no full sector for ReadFile to load, so the fault is worked out from the
  // lengths alone, with no header.
  if (length < kSaveFileSectorBytes) {
    fault = SaveFileFault(nullptr, length, file.mFileInfo.size);
  } else {
    int count = 0;
    if ((result = ReadFile(&file, header, kSaveFileChecksummedBytes, &count)) != DRIVER_OK) return result;
    // Continues in the sector already loaded by the read before it. On success the position stays
    // behind these 4 bytes, and the caller's first ReadFile goes on from there.
    if ((result = ReadFile(&file, header + kSaveFileChecksummedBytes, 4, &count)) != DRIVER_OK) return result;
    fault = SaveFileFault(header, length, file.mFileInfo.size);
  }
  if (fault.empty()) return DRIVER_OK;
  PRINT_string(PRINT_CHANNEL_ALERT, "save file %s: %s; it is left as it is\n", file.mFileInfo.name, fault.c_str());
  return DRIVER_CORRUPT;
}

// Writes the whole buffer at mTransferOffset, however little of it is filled, and leaves the
// offset and position alone; the caller moves them. A short write is DRIVER_UNCLASSIFIED.
int RVLDriver::WriteSector(RvlFileDescriptor& file) {
  int32_t result = NANDSeek(&file.mFile, static_cast<int32_t>(file.mTransferOffset), NAND_SEEK_START);
  if (result >= 0) result = NANDWrite(&file.mFile, mSectorBuffer, MEMCARD_SECTOR_SIZE);
  if (result < 0) return ConvertNandResult(result);
  return result == static_cast<int32_t>(MEMCARD_SECTOR_SIZE) ? DRIVER_OK : DRIVER_UNCLASSIFIED;
}

int RVLDriver::WriteFile(OpenFileDescriptor* descriptor, const void* source, int length, int* count) {
  *count = length;
  RvlFileDescriptor* file = Owned(descriptor);
  if (file == nullptr || (source == nullptr && length > 0)) return DRIVER_INVALID;
  const auto* bytes = static_cast<const uint8_t*>(source);
  for (int left = std::max(length, 0); left > 0;) {
    // Fills the buffer up to its end at most. From an empty buffer, 20000 bytes go as 16384, which
    // are written out, and then 3616, which wait in the buffer with mTransferOffset 16384 further
    // on.
    const uint32_t chunk = std::min<uint32_t>(MEMCARD_SECTOR_SIZE - file->mPosition, static_cast<uint32_t>(left));
    std::memcpy(mSectorBuffer + file->mPosition, bytes, chunk);
    file->mPosition += chunk;
    file->mDirty = true;
    bytes += chunk;
    left -= static_cast<int>(chunk);
    // The chunk did not fill the sector, so it was the last of the input; the partial sector waits
    // for more data or a flush.
    if (file->mPosition < MEMCARD_SECTOR_SIZE) break;
    if (const int result = WriteSector(*file); result != DRIVER_OK) return result;
    file->mDirty = false;
    file->mPosition = 0;
    file->mTransferOffset += MEMCARD_SECTOR_SIZE;
    std::memset(mSectorBuffer, 0, MEMCARD_SECTOR_SIZE);  // the next sector starts as zeros
  }
  return DRIVER_OK;
}

int RVLDriver::FlushWriteBuffer(OpenFileDescriptor* descriptor) {
  RvlFileDescriptor* file = Owned(descriptor);
  if (file == nullptr) return DRIVER_INVALID;
  // With position 0 the buffer holds nothing pending: WriteFile has already written out any sector
  // it filled.
  if (file->mPosition == 0) return DRIVER_OK;
  // Position and offset stay as they are, so later writes keep filling this sector and the next
  // WriteSector overwrites it at the same offset with the fuller contents.
  const int result = WriteSector(*file);
  file->mDirty = false;
  return result;
}

// Reads on from the current position. A null destination skips `length` bytes without copying, and
// *count tells how many bytes were passed even when a later sector fails.
int RVLDriver::ReadFile(OpenFileDescriptor* descriptor, void* destination, int length, int* count) {
  *count = 0;
  RvlFileDescriptor* file = Owned(descriptor);
  if (file == nullptr) return DRIVER_INVALID;
  if (file->mDirty) {
    if (const int result = FlushWriteBuffer(file); result != DRIVER_OK) return result;
  }
  uint32_t fileLength = 0;
  int result = ConvertNandResult(NANDGetLength(&file->mFile, &fileLength));
  if (result != DRIVER_OK) return result;
  auto* bytes = static_cast<uint8_t*>(destination);
  int copied = 0;
  while (copied < length) {
    if (file->mNeedsLoad) {
      // Only whole sectors are read, so a file of 20000 bytes yields its first 16384 and then
      // DRIVER_FATAL. The sum is 64-bit so that it cannot wrap.
      if (uint64_t{file->mTransferOffset} + MEMCARD_SECTOR_SIZE > fileLength) {
        result = DRIVER_FATAL;  // the read would pass the end of the file
        break;
      }
      int32_t read = NANDSeek(&file->mFile, static_cast<int32_t>(file->mTransferOffset), NAND_SEEK_START);
      if (read >= 0) read = NANDRead(&file->mFile, mSectorBuffer, MEMCARD_SECTOR_SIZE);
      if (read < 0) {
        result = ConvertNandResult(read);
        break;
      }
      if (read != static_cast<int32_t>(MEMCARD_SECTOR_SIZE)) {
        result = DRIVER_FATAL;  // the file shrank under us
        break;
      }
      file->mNeedsLoad = false;
      // The offset moves on at load time, so while reading it points past the buffered sector.
      // Reading 20000 bytes from offset 0 ends with mTransferOffset 32768 and mPosition 3616.
      file->mTransferOffset += MEMCARD_SECTOR_SIZE;
    }
    const uint32_t chunk = std::min<uint32_t>(MEMCARD_SECTOR_SIZE - file->mPosition, static_cast<uint32_t>(length - copied));
    if (bytes != nullptr) std::memcpy(bytes + copied, mSectorBuffer + file->mPosition, chunk);
    file->mPosition += chunk;
    copied += static_cast<int>(chunk);
    if (file->mPosition == MEMCARD_SECTOR_SIZE) {
      // The next sector is loaded only when more bytes are wanted, so a read that ends exactly at
      // the end of the file succeeds.
      file->mNeedsLoad = true;
      file->mPosition = 0;
    }
  }
  *count = copied;
  return result;
}

int RVLDriver::CloseFile(OpenFileDescriptor* descriptor) {
  RvlFileDescriptor* file = Owned(descriptor);
  if (file == nullptr) return DRIVER_INVALID;
  int result = DRIVER_OK;
  if ((file->mOpenMode & FILE_OPEN_CREATE) != 0) {
    // The flush comes before the close because the last partial sector exists only in the shared
    // buffer.
    result = FlushWriteBuffer(file);
    // The flush does not move the offset, so full sectors plus position count the bytes given,
    // header included: 16384 + 3616 = 20000. The padding of the last sector is not counted.
    const uint64_t written = uint64_t{file->mTransferOffset} + file->mPosition;
    if (result == DRIVER_OK && written < uint64_t{file->mDataStart} + file->mFileInfo.size) {
      PRINT_string(PRINT_CHANNEL_ALERT, "save file %s: closed with %llu of its %llu bytes written; the old file is kept\n",
               file->mFileInfo.name, static_cast<unsigned long long>(written),
               static_cast<unsigned long long>(uint64_t{file->mDataStart} + file->mFileInfo.size));
      result = DRIVER_UNCLASSIFIED;
    }
  }
  if (result == DRIVER_OK) result = ConvertNandResult(NANDClose(&file->mFile));
  else NANDAbandon(&file->mFile);
  // The slot is released whether closing worked or not, so the caller must not use the descriptor
  // after this call.
  file->mOpen = false;
  return result;
}

uint32_t RVLDriver::GetOpenFileSize(OpenFileDescriptor* descriptor) const {
  return descriptor != nullptr ? descriptor->mFileInfo.size : 0;
}

int RVLDriver::DeleteFile(const CardID&, const FileInfo* description) {
  if (description == nullptr || !NANDIsValidName(description->name)) return DRIVER_INVALID;
  const int result = ConvertNandResult(NANDDelete(description->name));
  return result == DRIVER_NO_SUCH_ENTRY ? DRIVER_OK : result;
}

int RVLDriver::RenameFile(const CardID&, const FileInfo*, const char*) { return DRIVER_OK; }

// Reads the directory twice, first for the number of entries and then for the names. The record
// pointer is kept and filled again by each FindNext, so the record must outlive the listing.
int RVLDriver::FindFirst(const CardID& card, FindInfoStruct* record) {
  FreeFindList();
  record->card = card;
  mFind.record = record;
  mFind.index = 0;
  mFind.cursor = 0;
  NANDGetCurrentDir(mFind.path);
  uint32_t count = 0;
  if (const int32_t result = NANDReadDir(mFind.path, nullptr, &count); result != NAND_RESULT_OK) {
    return ConvertNandResult(result);
  }
  if (count > 0) {
    // The product is formed in 64 bits, so a huge count fails as a missing block instead of
    // wrapping to a small one.
    const uint64_t bytes = uint64_t{count} * kNANDNameListEntryBytes;
    mFind.names = bytes <= UINT32_MAX ? static_cast<char*>(AllocateMemSize("RVL Driver Find Structure",
                                                                            static_cast<uint32_t>(bytes), kAlignment))
                                      : nullptr;
    if (mFind.names == nullptr) return DRIVER_NO_SUCH_ENTRY;  // as an empty directory
    mFind.namesBytes = static_cast<uint32_t>(bytes);
    if (const int32_t result = NANDReadDir(mFind.path, mFind.names, &count); result != NAND_RESULT_OK) {
      FreeFindList();
      return ConvertNandResult(result);
    }
    // Set only once the names are loaded; until then the count is 0 and FindNext reports the end
    // without touching the list.
    mFind.count = count;
  }
  return FindNext();
}

int RVLDriver::FindNext() {
  if (mFind.index >= mFind.count || mFind.cursor >= mFind.namesBytes) {
    FreeFindList();
    return DRIVER_NO_SUCH_ENTRY;
  }
  char* name = mFind.names + mFind.cursor;
  const size_t length = strnlen(name, mFind.namesBytes - mFind.cursor);
  NANDStatus status{};
  // A length equal to the bytes left means no terminating 0 was found. That, or an entry whose
  // status cannot be read, ends the whole listing rather than skipping one name.
  if (length == mFind.namesBytes - mFind.cursor || NANDGetStatus(name, &status) != NAND_RESULT_OK) {
    FreeFindList();
    return DRIVER_NO_SUCH_ENTRY;
  }
  // Points into the name list, so it is valid only until the list is freed, at the end of the
  // listing or by the next FindFirst. Copy it to keep it.
  mFind.record->name = name;
  mFind.record->length = 0;
  NANDFileInfo handle{};
  // An entry that cannot be opened is still reported, with length 0.
  if (NANDOpen(name, &handle, NAND_ACCESS_READ) == NAND_RESULT_OK) {
    NANDGetLength(&handle, &mFind.record->length);
    NANDClose(&handle);
  }
  // Steps over the name and its 0: with "a" then "bc" in the list, the cursor goes 0, 2, 5.
  mFind.cursor += static_cast<uint32_t>(length) + 1;
  ++mFind.index;
  return DRIVER_OK;
}

void RVLDriver::FreeFindList() {
  // The block's size is needed here, so the fields are reset afterwards. Calling this with no list
  // is harmless, as FreeMemSize ignores null.
  FreeMemSize(mFind.names, mFind.namesBytes);
  mFind.names = nullptr;
  mFind.namesBytes = 0;
  mFind.count = 0;
  mFind.index = 0;
  mFind.cursor = 0;
}

bool RVLDriver::IsOurFile(const char* name, const char*) {
  if (name == nullptr) return false;
  char current[kNANDMaxPathBytes] = {};
  NANDGetCurrentDir(current);
  NANDStatus directory{};
  NANDStatus file{};
  // A failed status on either side counts as not ours.
  return NANDGetStatus(current, &directory) == NAND_RESULT_OK && NANDGetStatus(name, &file) == NAND_RESULT_OK &&
         directory.ownerId == file.ownerId;
}

// *answer is written only with DRIVER_UNCLASSIFIED. When several limits are exceeded at once the
// title's file limit wins, so title and user bits together give 2.
int RVLDriver::CanCreateFiles(uint32_t blocks, uint32_t files, uint32_t* answer) {
  uint32_t bits = 0;
  if (const int32_t result = NANDCheck(blocks, files, &bits); result != NAND_RESULT_OK) return ConvertNandResult(result);
  if (bits == 0) return DRIVER_OK;
  *answer = (bits & NAND_CHECK_TITLE_FILES) != 0 ? 2u : (bits & NAND_CHECK_USER_FILES) != 0 ? 8u : 1u;
  return DRIVER_UNCLASSIFIED;
}

uint32_t RVLDriver::GetFileBlocks(const CardID&, const FileInfo* description, uint32_t* headerSize) {
  // Filled in even when there is no description and the block count is 0.
  if (headerSize != nullptr) *headerSize = kSaveFileHeaderBytes;
  if (description == nullptr) return 0;
  return static_cast<uint32_t>(SaveFileLength(description->size) / MEMCARD_SECTOR_SIZE);
}

uint32_t RVLDriver::GetSectorSize(const CardID&) const { return MEMCARD_SECTOR_SIZE; }
// Succeeds without touching the save memory, as do Mount, Unmount and SetAttributes below.
int RVLDriver::CardExists(const CardID&) { return DRIVER_OK; }
int RVLDriver::Mount(const CardID&) { return DRIVER_OK; }
int RVLDriver::Unmount(const CardID&) { return DRIVER_OK; }
int RVLDriver::SetAttributes(const CardID&, const char*, FileAttribute) { return DRIVER_OK; }

}  // namespace Veskmc
