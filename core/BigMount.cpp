// Archives mounted into the file system's name space (`BIGMOUNT_def`): mounting reads
// the archive's header and keeps it; members then open and read like files, from
// the archive file at the member's offset.
//
// A mount is a chain of operations run from completion callbacks: the open of the
// archive file, a read of its first 2048 bytes, and a second read when the header
// is longer; the mount operation itself is dispatched (and so finishes) at the end.

#include <cstring>

#include "core/BIG.h"
#include "core/FileSystemPrivate.h"
#include "platform/os/OSReport.h"

namespace {

// Also the size of the first header buffer, so a header of up to 2048 bytes needs no second read.
constexpr int32_t kFirstHeaderRead = 2048;  // bytes read before the header size is known
constexpr int32_t kMountError = 4;
constexpr int32_t kUnmountError = 1;

// The header is null when GrowHeader lost its buffer, hence the test. The archive file's handle is
// not closed here; it goes to the mount operation instead.
void FreeMount(BIGMOUNT_def* mount) {
  if (mount->header != nullptr) gFileSysOpts.mfree(mount->header);
  gFileSysOpts.mfree(mount);
}

// Dispatches the mount operation, which then finishes: with success when the error is
// 0. The archive file's handle, when given, becomes the operation's.
void FinishMount(uint32_t mountId, int32_t error, HANDLE_def* handle) {
  FileLock();
  // The mount keeps only the operation's id, so the record is looked up again under the lock. When
  // the id is no longer known, nothing is dispatched.
  FILEOPERATION_def* op = findop(mountId);
  if (op != nullptr) {
    op->error = error;
    if (handle != nullptr) op->handle = handle;
  }
  FileUnlock();
  if (op != nullptr) iFILE_ExecCommand(op);
}

// Gives the header reads the priority passed to FILESYS_addbig, or 0 when the operation is no
// longer found.
int32_t MountPriority(uint32_t mountId) {
  FileLock();
  const FILEOPERATION_def* op = findop(mountId);
  const int32_t priority = op != nullptr ? op->priority : 0;
  FileUnlock();
  return priority;
}

// The id is copied out first because FreeMount releases the record that holds it. The mount must
// not be in the mounted list yet, since nothing here unlinks it.
void FailMount(BIGMOUNT_def* mount, HANDLE_def* handle) {
  const uint32_t mountId = mount->mountOperation;
  FreeMount(mount);
  FinishMount(mountId, kMountError, handle);
}

// Replaces the header buffer by one of `size` bytes holding what was read so far: a
// temporary block from the other end of the heap carries the bytes across, so that
// the final buffer can take the place of the first.
bool GrowHeader(BIGMOUNT_def* mount, int32_t size) {
  const uint32_t flags = mount->memoryFlags;
  auto* temporary = static_cast<uint8_t*>(gFileSysOpts.malloc("tmp bigfile buf", size, flags ^ 0x100));
  if (temporary == nullptr) return false;
  std::memcpy(temporary, mount->header, static_cast<size_t>(mount->filled));
  // Freed before the final allocation so that its space can be reused. If that allocation fails,
  // header is null and FreeMount skips it.
  gFileSysOpts.mfree(mount->header);
  mount->header = static_cast<uint8_t*>(gFileSysOpts.malloc("bigfile buf", size, flags));
  if (mount->header != nullptr) {
    std::memcpy(mount->header, temporary, static_cast<size_t>(mount->filled));
  }
  gFileSysOpts.mfree(temporary);
  if (mount->header == nullptr) return false;
  // Changed only on success. The callback compares the declared header size with this value, so
  // after growing it takes the path to the final check.
  mount->held = size;
  return true;
}

void iFILE_addbigreadcallback(uint32_t id, int32_t status, void* user);

// The same offset serves the file and the buffer, so a second read continues where the first
// ended. The mount travels as the user pointer to the callback. On false no callback will come,
// and the caller has to fail the mount.
bool PostHeaderRead(BIGMOUNT_def* mount, HANDLE_def* handle, int32_t offset, int32_t length) {
  const uint32_t readId = FILESYS_read(handle, offset, mount->header + offset, length,
                                       MountPriority(mount->mountOperation), mount);
  if (readId == 0) return false;
  FILESYS_callbackop(readId, iFILE_addbigreadcallback);
  return true;
}

// Runs after the first read and again after the second. With a declared size of 5000, the first
// pass holds 2048 bytes, grows the buffer and reads 2952 more at offset 2048; the second pass
// finds 5000 held and goes on to the check.
void iFILE_addbigreadcallback(uint32_t id, int32_t status, void* user) {
  auto* mount = static_cast<BIGMOUNT_def*>(user);
  HANDLE_def* handle = mount->handle;
  // Completed before the status is tested, so a failed read's operation is completed too.
  const auto bytes = static_cast<int32_t>(FILESYS_completeop(id));
  if (status != FILESYS_STATUS_DONE) {
    OSReport("FILESYS_addbig - reading the header of %s failed.\n", handle->name);
    FailMount(mount, handle);
    return;
  }
  mount->filled += bytes;
  const size_t filled = static_cast<size_t>(mount->filled);
  if (BIG_typeofheader(mount->header, filled) == 0) {
    OSReport("FILESYS_addbig - %s is not an archive.\n", handle->name);
    FailMount(mount, handle);
    return;
  }
  const uint32_t size = BIG_sizeofheader(mount->header, filled);
  if (size > static_cast<uint32_t>(mount->held)) {
    // Growing makes sense only if the file can supply the rest: a size above the file's, or a read
    // that already came up short, ends the mount. This test also bounds the size before it is cast
    // to a signed number.
    if (size > static_cast<uint32_t>(handle->size) || mount->filled < mount->held) {
      OSReport("FILESYS_addbig - %s: the header (%u bytes) is longer than the file (%d bytes).\n",
               handle->name, size, handle->size);
      FailMount(mount, handle);
      return;
    }
    // Saved because GrowHeader overwrites held, and the second read must start at the old value.
    const int32_t held = mount->held;
    if (!GrowHeader(mount, static_cast<int32_t>(size)) ||
        !PostHeaderRead(mount, handle, held, static_cast<int32_t>(size) - held)) {
      OSReport("FILESYS_addbig - no memory or operation for the header of %s.\n", handle->name);
      FailMount(mount, handle);
    }
    return;
  }
  // Also catches a header that fits the buffer but not the file: 1000 bytes declared with 600 read
  // gives HeaderIncomplete.
  if (BIG_checkheader(mount->header, filled, handle->name) != BigHeaderStatus::Ok) {
    FailMount(mount, handle);
    return;
  }
  // Linked only once the header has passed the check, and before the operation finishes, so
  // members can be found by then. The newest mount goes to the front and is searched first.
  FileLock();
  mount->next = gFileDevice.mounted;
  gFileDevice.mounted = mount;
  FileUnlock();
  FinishMount(mount->mountOperation, 0, handle);
}

// The open's outcome is judged by the handle alone; the status is ignored.
void iFILE_addbigopencallback(uint32_t id, int32_t, void* user) {
  auto* mount = static_cast<BIGMOUNT_def*>(user);
  HANDLE_def* handle = FILESYS_completeopenop(id);
  if (handle == nullptr) {
    FailMount(mount, nullptr);
    return;
  }
  mount->handle = handle;
  FileLock();
  if (FILEOPERATION_def* op = findop(mount->mountOperation)) op->handle = handle;
  FileUnlock();
  if (!PostHeaderRead(mount, handle, 0, mount->held)) FailMount(mount, handle);
}

// Here the user pointer carries the unmount operation's id as a number, not an address. An error
// set earlier by FILESYS_delbig is left in place when the close succeeds.
void iFILE_delbigclosecallback(uint32_t id, int32_t status, void* user) {
  const auto unmountId = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(user));
  FILESYS_completeop(id);
  FileLock();
  FILEOPERATION_def* op = findop(unmountId);
  if (op != nullptr && status != FILESYS_STATUS_DONE) op->error = kUnmountError;
  FileUnlock();
  if (op != nullptr) iFILE_ExecCommand(op);
}

// Compares the path exactly, case included. The caller holds the lock while the list is walked.
BIGMOUNT_def* FindMountOfPath(const char* path) {
  for (BIGMOUNT_def* mount = gFileDevice.mounted; mount != nullptr; mount = mount->next) {
    if (std::strncmp(mount->handle->name, path, kFileNameLength) == 0) return mount;
  }
  return nullptr;
}

bool HasOpenMembers(const BIGMOUNT_def* mount) {
  for (int32_t i = 0; i < gFileDevice.handleCount; ++i) {
    const HANDLE_def& handle = gFileDevice.handles[i];
    if (handle.inUse && handle.kind == HANDLE_ARCHIVE_MEMBER && handle.mount == mount) return true;
  }
  return false;
}

}  // namespace

// With a null archive name every mount is searched until the first usable hit. The handle is
// written only on success.
bool findinarchives(const char* archive, const char* member, HANDLE_def* handle) {
  bool found = false;
  FileLock();
  for (BIGMOUNT_def* mount = gFileDevice.mounted; mount != nullptr && !found; mount = mount->next) {
    if (archive != nullptr && std::strcmp(mount->handle->name, archive) != 0) continue;
    uint32_t offset = 0;
    uint32_t size = 0;
    if (BIG_locateentryz(mount->header, static_cast<size_t>(mount->filled), member, 0, &offset,
                         &size) == nullptr) {
      continue;
    }
    // Added in 64 bits, since a 32-bit sum could wrap: 0xFFFFFF00 + 0x200 would become 0x100 and
    // pass. A member outside its archive does not end the search; later mounts are still tried.
    if (uint64_t{offset} + size > static_cast<uint64_t>(mount->handle->size)) {
      OSReport("FILESYS: archive %s: member %s (%u bytes at %u) lies outside the archive (%d bytes).\n",
               mount->handle->name, member, size, offset, mount->handle->size);
      continue;
    }
    handle->kind = HANDLE_ARCHIVE_MEMBER;
    handle->size = static_cast<int32_t>(size);
    handle->mount = mount;
    handle->memberOffset = offset;
    found = true;
  }
  FileUnlock();
  return found;
}

bool ismountedarchive(const HANDLE_def* handle) {
  if (handle == nullptr) return false;
  for (const BIGMOUNT_def* mount = gFileDevice.mounted; mount != nullptr; mount = mount->next) {
    if (mount->handle == handle) return true;
  }
  return false;
}

// Returns 0 only when no operation could be reserved. Later failures still return the id and show
// up as the operation's error.
uint32_t FILESYS_addbig(const char* path, uint32_t memoryFlags, int32_t priority, void* user) {
  FILEOPERATION_def* op = reserveopfor("FILESYS_addbig", nullptr, priority, user);
  if (op == nullptr) return 0;
  const uint32_t id = setopkind(op, FILESYS_OP_ADDBIG);
  const size_t length = path != nullptr ? strnlen(path, kFileNameLength) : 0;
  // A length equal to kFileNameLength means no terminator was found within the limit, so the path
  // is refused rather than cut.
  if (length == 0 || length >= static_cast<size_t>(kFileNameLength)) {
    op->error = kMountError;
    iFILE_ExecCommand(op);
    return id;
  }
  FileLock();
  // Mounting the same path again makes no second record; the operation finishes with the handle of
  // the existing mount.
  const BIGMOUNT_def* existing = FindMountOfPath(path);
  if (existing != nullptr) op->handle = existing->handle;
  FileUnlock();
  if (existing != nullptr) {
    iFILE_ExecCommand(op);
    return id;
  }
  auto* mount = static_cast<BIGMOUNT_def*>(
      gFileSysOpts.malloc(path, static_cast<int32_t>(sizeof(BIGMOUNT_def)), memoryFlags));
  uint8_t* header = mount != nullptr ? static_cast<uint8_t*>(gFileSysOpts.malloc(
                                           "bigfile buf", kFirstHeaderRead, memoryFlags))
                                     : nullptr;
  // Covers both failed allocations, as the header is not requested without a mount record.
  if (header == nullptr) {
    if (mount != nullptr) gFileSysOpts.mfree(mount);
    op->error = kMountError;
    iFILE_ExecCommand(op);
    return id;
  }
  *mount = BIGMOUNT_def{};
  mount->header = header;
  mount->held = kFirstHeaderRead;
  mount->memoryFlags = memoryFlags;
  mount->mountOperation = id;
  const uint32_t openId = FILESYS_open(path, FILESYS_MODE_READ, priority, mount);
  if (openId == 0) {
    FailMount(mount, nullptr);
    return id;
  }
  // From here the callbacks own the mount: they either link it into the list or free it.
  FILESYS_callbackop(openId, iFILE_addbigopencallback);
  return id;
}

uint32_t FILESYS_delbig(HANDLE_def* handle, int32_t priority, void* user) {
  FILEOPERATION_def* op = reserveopfor("FILESYS_delbig", handle, priority, user);
  if (op == nullptr) return 0;
  const uint32_t id = setopkind(op, FILESYS_OP_DELBIG);
  FileLock();
  BIGMOUNT_def* mount = nullptr;
  // Walks the links rather than the records, so removing the first mount and a later one is the
  // same assignment.
  for (BIGMOUNT_def** link = &gFileDevice.mounted; *link != nullptr; link = &(*link)->next) {
    if ((*link)->handle != handle) continue;
    mount = *link;
    if (HasOpenMembers(mount)) {
      // Its members' handles point into it: it stays mounted and open.
      FileUnlock();
      OSReport("FILESYS_delbig - %s still has open members; it stays mounted.\n", handle->name);
      op->error = kUnmountError;
      iFILE_ExecCommand(op);
      return id;
    }
    *link = mount->next;
    break;
  }
  // The error is only recorded here; the close below is still posted, and its callback finishes
  // the operation.
  if (mount == nullptr || (handlevalid(handle) && handle->kind == HANDLE_ARCHIVE_MEMBER)) {
    op->error = kUnmountError;
  }
  FileUnlock();
  // Already unlinked under the lock, so a later walk of the list cannot reach the freed record.
  if (mount != nullptr) FreeMount(mount);
  const uint32_t closeId =
      FILESYS_close(handle, priority, reinterpret_cast<void*>(static_cast<uintptr_t>(id)));
  // Without a close operation no callback will run, so the unmount operation must be dispatched
  // here.
  if (closeId == 0) {
    FileLock();
    op->error = kUnmountError;
    FileUnlock();
    iFILE_ExecCommand(op);
    return id;
  }
  FILESYS_callbackop(closeId, iFILE_delbigclosecallback);
  return id;
}
