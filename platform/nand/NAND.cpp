/*
 * Keeps a flat set of save files in one host folder, reached through numbered slots that a
 * caller's NANDFileInfo refers to. The first call that needs the folder resolves it, probes
 * whether it can be written and remembers the answer. Reads come from the opened file until the
 * first write copies it into a work file; from then on reads and writes both use the copy. Closing
 * flushes the copy and renames it over the old name, so an interrupted save leaves the old
 * content, while abandoning it or a failed write discards the copy. One mutex covers the slots,
 * the folder and the test hook.
 */
#include "platform/nand/NAND.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <signal.h>
#include <string>
#include <vector>

#include "platform/host/HostOptions.h"
#include "platform/os/OSReport.h"

namespace kestrel::nand {

namespace {

// Work files: ".kestrel-nand-PID-N", longer than any valid name, so never listed.
constexpr char kWorkPrefix[] = ".kestrel-nand-";
// Room for the 14-character prefix, a PID, a dash, a 32-bit count and the terminator: with 10
// digits for each number, 36 bytes.
constexpr uint32_t kWorkNameBytes = 48;

// The folder, resolved on the first call that needs it.
struct Folder {
  // Set before the attempt, so a failure is not tried or reported again.
  bool resolved = false;
  bool usable = false;    // it exists and can be read
  bool writable = false;  // and written
  int fd = -1;
  std::string path;
};

// One open file.
struct OpenFile {
  bool used = false;
  bool replacement = false;  // NANDOpenReplacement: no old content to start from
  uint8_t access = 0;
  int fd = -1;      // the file as it stands; -1 for a replacement
  int workFd = -1;  // its new content, once something is written
  char name[kNANDMaxNameBytes + 1] = {};
  char workName[kWorkNameBytes] = {};
  int32_t failure = NAND_RESULT_OK;  // the first failed write; the close keeps the old file
  // Handed to pread and pwrite on each call; the descriptors' own offsets play no part.
  uint64_t position = 0;
};

// Not recursive: the helpers expect the caller to hold it, and a function holding it must not call
// one that takes it.
constinit std::mutex g_lock;  // guards everything below
constinit FaultHook g_faultHook = nullptr;
constinit Folder* g_folder = nullptr;  // made on first use, never freed
constinit std::array<OpenFile, kNANDMaxOpenFiles> g_files{};
constinit uint32_t g_workCount = 0;

// Whether a test's hook fails the step; errno then says how.
bool Fails(HostStep step) {
  const int error = g_faultHook != nullptr ? g_faultHook(step) : 0;
  if (error == 0) return false;
  errno = error;
  return true;
}

// Pass errno before any cleanup, since close or unlinkat may change it. ELOOP is what O_NOFOLLOW
// gives for a symbolic link, hence access denied.
int32_t ResultOfErrno(int error) {
  switch (error) {
    case ENOENT: return NAND_RESULT_NO_SUCH_ENTRY;
    case EACCES:
    case EPERM:
    case EROFS:
    case ELOOP:
    case EISDIR: return NAND_RESULT_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT: return NAND_RESULT_TOO_MANY_BLOCKS;
    case EMFILE:
    case ENFILE: return NAND_RESULT_TOO_MANY_OPEN;
    case ENOMEM: return NAND_RESULT_NO_MEMORY;
    case EEXIST: return NAND_RESULT_EXISTS;
    default: return NAND_RESULT_FATAL;
  }
}

void Report(const Folder& folder, const char* what) {
  OSReport("save folder %s: %s; the game goes on without saving\n", folder.path.c_str(), what);
}

// Makes the missing folders of `path` with mode 0700, the last one included.
bool MakeFolders(const std::string& path) {
  // Starts at 1 to pass the root slash: "/a/b" makes "/a", then no further slash is found and the
  // whole path is made. EEXIST passes whatever holds the name; OpenDefaultFolder checks that the
  // last part is a folder.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

// Matches the work files of any run and reads the owner's PID from the name: in
// ".kestrel-nand-812-3" strtol stops at the dash and gives 812. Signal 0 only asks whether the
// process exists, and EPERM means it does, under another user. This process's own PID counts as
// gone, since such a file is left from an earlier run with the same number.
bool IsOurWorkFile(const char* name, bool* ownerAlive) {
  if (std::strncmp(name, kWorkPrefix, sizeof kWorkPrefix - 1) != 0) return false;
  const long pid = std::strtol(name + sizeof kWorkPrefix - 1, nullptr, 10);
  *ownerAlive = pid > 0 && pid != getpid() && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
  return true;
}

// Deletes the work files runs that are gone left behind.
void DeleteLeftWorkFiles(int folderFd) {
  // closedir closes the descriptor it was given, so the listing works on a copy and the folder's
  // own stays open.
  const int listFd = dup(folderFd);
  if (listFd < 0) return;
  DIR* directory = fdopendir(listFd);
  if (directory == nullptr) {
    close(listFd);
    return;
  }
  rewinddir(directory);  // the copy shares the folder descriptor's place
  std::vector<std::string> left;
  while (const dirent* entry = readdir(directory)) {
    bool ownerAlive = false;
    if (IsOurWorkFile(entry->d_name, &ownerAlive) && !ownerAlive) left.emplace_back(entry->d_name);
  }
  closedir(directory);
  // Deleted after the listing, so that the folder does not change under readdir.
  for (const std::string& name : left) unlinkat(folderFd, name.c_str(), 0);
}

// Whether a file can be made in the folder: a work file is made and deleted again
// (permissions alone do not tell: a read-only mount, or a folder that refuses new
// files whatever its mode).
bool CanWriteIn(int folderFd) {
  // The same step as in MakeWorkFile: a test that fails it while the folder is being resolved gets
  // a read-only folder.
  if (Fails(HostStep::MakeWorkFile)) return false;
  char name[kWorkNameBytes];
  std::snprintf(name, sizeof name, "%s%ld-probe", kWorkPrefix, static_cast<long>(getpid()));
  const int fd = openat(folderFd, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  close(fd);
  unlinkat(folderFd, name, 0);
  return true;
}

// Opens the default folder, making it, and checks that only this user may enter it.
int OpenDefaultFolder(Folder& folder) {
  if (!MakeFolders(folder.path)) {
    Report(folder, (std::string("cannot be made: ") + std::strerror(errno)).c_str());
    return -1;
  }
  struct stat info;
  // lstat does not follow a link, so a link in the folder's place is refused even when it leads to
  // a folder of this user.
  if (lstat(folder.path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()) {
    Report(folder, "is not a folder of this user");
    return -1;
  }
  // 077 covers the bits of the group and of others: 0755 & 077 is 055, so the mode is changed,
  // while 0700 & 077 is 0 and needs nothing.
  if ((info.st_mode & 077) != 0 && chmod(folder.path.c_str(), 0700) != 0) {
    Report(folder, "others may enter it and it cannot be made private");
    return -1;
  }
  return open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Does its work once and then returns the remembered outcome; a folder that appears later goes
// unnoticed until ResetForTest. A folder given by --save must already exist, and may be a link;
// only the default one is created and made private.
Folder& ResolvedFolder() {
  if (g_folder == nullptr) g_folder = new Folder;
  Folder& folder = *g_folder;
  if (folder.resolved) return folder;
  folder.resolved = true;
  const std::string& chosen = host::GetHostOptions().save;
  folder.path = chosen.empty() ? NANDDefaultFolder() : chosen;
  if (chosen.empty()) {
    folder.fd = OpenDefaultFolder(folder);
  } else {
    folder.fd = open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder.fd < 0) {
      Report(folder, errno == ENOENT ? "does not exist" : std::strerror(errno));
      return folder;
    }
  }
  if (folder.fd < 0) return folder;
  folder.usable = true;
  folder.writable = CanWriteIn(folder.fd);
  // A read-only folder stays usable for loading. Otherwise the leftovers are swept now, before
  // this process has a work file of its own, which the sweep would take for a leftover.
  if (!folder.writable) Report(folder, "cannot be written");
  else DeleteLeftWorkFiles(folder.fd);
  return folder;
}

// What a path names: the home directory, a file (its name in *name), or a failure.
enum class Named { Home, File };
// A bare name and a name under the home directory mean the same file. A name with a further slash
// fails the name check, so no path reaches a subfolder or a parent. *name points into `path` and
// lives only as long as it does; for the home directory it is not set.
int32_t ParsePath(const char* path, Named* named, const char** name) {
  if (path == nullptr) return NAND_RESULT_INVALID;
  const size_t home = sizeof kNANDHomeDirectory - 1;
  if (std::strcmp(path, ".") == 0 || std::strcmp(path, kNANDHomeDirectory) == 0 ||
      (std::strncmp(path, kNANDHomeDirectory, home) == 0 && std::strcmp(path + home, "/") == 0)) {
    *named = Named::Home;
    return NAND_RESULT_OK;
  }
  const char* file = path;
  // The slash after the prefix is required: with a home of "/x", "/x/a" names "a", but "/xa" lies
  // outside and is denied.
  if (std::strncmp(path, kNANDHomeDirectory, home) == 0 && path[home] == '/') file = path + home + 1;
  else if (path[0] == '/') return NAND_RESULT_ACCESS_DENIED;
  if (!NANDIsValidName(file)) return NAND_RESULT_INVALID;
  *named = Named::File;
  *name = file;
  return NAND_RESULT_OK;
}

// For the calls that need a file: the home directory itself is denied.
int32_t ParseFile(const char* path, const char** name) {
  Named named = Named::Home;
  const int32_t result = ParsePath(path, &named, name);
  if (result != NAND_RESULT_OK) return result;
  return named == Named::File ? NAND_RESULT_OK : NAND_RESULT_ACCESS_DENIED;
}

// Slots count from 1: slot 1 is g_files[0], and 0, which ReleaseSlot writes back, means closed.
// The callers turn a null return into an invalid result.
OpenFile* FileOf(const NANDFileInfo* info) {
  if (info == nullptr || info->slot < 1 || info->slot > static_cast<int32_t>(g_files.size())) return nullptr;
  OpenFile& file = g_files[static_cast<size_t>(info->slot - 1)];
  return file.used ? &file : nullptr;
}

// Takes the first free slot and clears it, so nothing of its previous file carries over. The
// caller fills in the descriptors afterwards, and on failure still owns whatever it had opened.
int32_t TakeSlot(const char* name, uint8_t access, NANDFileInfo* info, OpenFile** taken) {
  for (size_t i = 0; i < g_files.size(); ++i) {
    if (g_files[i].used) continue;
    OpenFile& file = g_files[i];
    file = OpenFile{};
    file.used = true;
    file.access = access;
    // The array is one byte longer than the longest name and was zeroed above, so a name of full
    // length still ends in a terminator.
    std::strncpy(file.name, name, kNANDMaxNameBytes);
    info->slot = static_cast<int32_t>(i) + 1;
    info->access = access;
    *taken = &file;
    return NAND_RESULT_OK;
  }
  return NAND_RESULT_TOO_MANY_OPEN;
}

// Closes the descriptors but deletes nothing: a work file must be dropped or committed first, or
// it stays in the folder until a later run sweeps it.
void ReleaseSlot(OpenFile& file, NANDFileInfo* info) {
  if (file.fd >= 0) close(file.fd);
  if (file.workFd >= 0) close(file.workFd);
  file = OpenFile{};
  info->slot = 0;
}

// Does nothing without an open work file, so any way out may call it. The -1 keeps ReleaseSlot
// from closing the descriptor a second time.
void DropWorkFile(OpenFile& file) {
  if (file.workFd < 0) return;
  close(file.workFd);
  file.workFd = -1;
  unlinkat(g_folder->fd, file.workName, 0);
}

// pwrite may take less than it was given, so the rest follows from where it stopped: if 60 of 100
// bytes at offset 0 are taken, the next call writes 40 at offset 60. Size 0 succeeds without a
// call. On failure errno is set and part of the data may already be written.
bool WriteAllAt(int fd, const uint8_t* bytes, size_t size, uint64_t offset) {
  while (size > 0) {
    const ssize_t n = pwrite(fd, bytes, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes nothing sets no errno; this one makes it come out as a full disk.
      if (n == 0) errno = ENOSPC;
      return false;
    }
    bytes += n;
    size -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

// Starts the file's new content: a fresh work file beside it, holding the old content
// unless the file is being replaced.
int32_t MakeWorkFile(OpenFile& file) {
  // On every failure below workFd ends as -1, so the caller has no work file to clean up.
  if (Fails(HostStep::MakeWorkFile)) return ResultOfErrno(errno);
  // Only a name already taken is worth another try, with the next count; other errors end the
  // loop.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::snprintf(file.workName, sizeof file.workName, "%s%ld-%u", kWorkPrefix, static_cast<long>(getpid()),
                  g_workCount++);
    file.workFd = openat(g_folder->fd, file.workName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file.workFd >= 0 || errno != EEXIST) break;
  }
  if (file.workFd < 0) return ResultOfErrno(errno);
  if (file.replacement || file.fd < 0) return NAND_RESULT_OK;
  std::vector<uint8_t> old(kNANDBlockBytes);
  for (uint64_t offset = 0;;) {
    const ssize_t n = pread(file.fd, old.data(), old.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Kept first, because the calls in DropWorkFile may change errno.
      const int32_t result = ResultOfErrno(errno);
      DropWorkFile(file);
      return result;
    }
    if (n == 0) return NAND_RESULT_OK;
    if (Fails(HostStep::Write) || !WriteAllAt(file.workFd, old.data(), static_cast<size_t>(n), offset)) {
      const int32_t result = ResultOfErrno(errno);
      DropWorkFile(file);
      return result;
    }
    offset += static_cast<uint64_t>(n);
  }
}

// Puts the work file in the file's place: flushed, renamed over it, the folder flushed.
int32_t CommitWorkFile(OpenFile& file) {
  const int folderFd = g_folder->fd;
  // Flushed before the rename: the other way round, a crash could leave the file's name on content
  // that never reached the disk.
  if (Fails(HostStep::Flush) || fsync(file.workFd) != 0) {
    const int32_t result = ResultOfErrno(errno);
    DropWorkFile(file);
    return result;
  }
  close(file.workFd);
  file.workFd = -1;
  // The rename replaces the name in one step, so an open finds either the whole old file or the
  // whole new one. Slots still open on the old file go on reading its content.
  if (Fails(HostStep::Rename) || renameat(folderFd, file.workName, folderFd, file.name) != 0) {
    const int32_t result = ResultOfErrno(errno);
    // DropWorkFile would do nothing now that workFd is -1, so the name is removed directly.
    unlinkat(folderFd, file.workName, 0);
    return result;
  }
  // Flushing the folder makes the rename itself last. A failure here is returned although the name
  // already holds the new content.
  if (Fails(HostStep::FlushFolder) || fsync(folderFd) != 0) return ResultOfErrno(errno);
  return NAND_RESULT_OK;
}

// Also resolves the folder: once this returns OK, g_folder is set and its descriptor open, which
// the code using g_folder directly relies on.
int32_t ReadyFolder(bool forWriting) {
  const Folder& folder = ResolvedFolder();
  if (!folder.usable || (forWriting && !folder.writable)) return NAND_RESULT_ACCESS_DENIED;
  return NAND_RESULT_OK;
}

// Looks at a link itself, not at its target, so a link to a regular file does not count.
bool IsRegularFileAt(int folderFd, const char* name, struct stat* info) {
  return fstatat(folderFd, name, info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info->st_mode);
}

// The folder's files in byte order, with their sizes.
struct Entry {
  std::string name;
  uint64_t size;
};
// Passes over names that are not valid for a save file, and over folders and links. ReadyFolder
// must have succeeded before.
bool ListFiles(std::vector<Entry>* entries) {
  const int folderFd = g_folder->fd;
  const int listFd = dup(folderFd);
  if (listFd < 0) return false;
  DIR* directory = fdopendir(listFd);
  if (directory == nullptr) {
    close(listFd);
    return false;
  }
  rewinddir(directory);  // the copy shares the folder descriptor's place
  while (const dirent* entry = readdir(directory)) {
    struct stat info;
    if (NANDIsValidName(entry->d_name) && IsRegularFileAt(folderFd, entry->d_name, &info)) {
      entries->push_back({entry->d_name, static_cast<uint64_t>(info.st_size)});
    }
  }
  closedir(directory);
  // readdir promises no order; sorting keeps the listing the same from call to call.
  std::sort(entries->begin(), entries->end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return true;
}

// The owner's bits go to the high half, the group's to bits 2 and 3, the others' to bits 0 and 1:
// mode 0644 gives 0x10 | 0x20 | 0x04 | 0x01 = 0x35. Execute bits are dropped.
uint8_t PermissionOf(mode_t mode) {
  uint8_t permission = 0;
  if (mode & S_IRUSR) permission |= 0x10;
  if (mode & S_IWUSR) permission |= 0x20;
  if (mode & S_IRGRP) permission |= 0x04;
  if (mode & S_IWGRP) permission |= 0x08;
  if (mode & S_IROTH) permission |= 0x01;
  if (mode & S_IWOTH) permission |= 0x02;
  return permission;
}

}  // namespace

// A variable counts only when it holds an absolute path, as a relative one would depend on the
// working directory. In the shared temporary folder the user's number keeps users apart:
// /tmp/kestrel-1000/save for user 1000. Takes no lock, because ResolvedFolder calls it with the
// lock held.
std::string NANDDefaultFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && data[0] == '/') return std::string(data) + "/kestrel/save";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/share/kestrel/save";
  const char* temporary = std::getenv("TMPDIR");
  if (temporary == nullptr || temporary[0] != '/') temporary = "/tmp";
  return std::string(temporary) + "/kestrel-" + std::to_string(geteuid()) + "/save";
}

// Only works out the path; nothing is made, opened or checked.
std::string NANDFolder() {
  const std::string& chosen = host::GetHostOptions().save;
  return chosen.empty() ? NANDDefaultFolder() : chosen;
}

// Null turns the hook off. The hook runs with the lock held, so it must not call a function here
// that takes it.
void SetFaultHook(FaultHook hook) {
  std::lock_guard lock(g_lock);
  g_faultHook = hook;
}

// Drops unsaved content instead of committing it, and makes the next call read the options again.
// The files go first, as DropWorkFile needs the folder's descriptor. The hook and the work file
// count stay as they are.
void ResetForTest() {
  std::lock_guard lock(g_lock);
  for (OpenFile& file : g_files) {
    if (!file.used) continue;
    DropWorkFile(file);
    NANDFileInfo info{};
    ReleaseSlot(file, &info);
  }
  if (g_folder != nullptr) {
    if (g_folder->fd >= 0) close(g_folder->fd);
    *g_folder = Folder{};
  }
}

}  // namespace kestrel::nand

using namespace kestrel::nand;

// strnlen looks at most one byte past the limit, enough to tell that a name is too long. Refusing
// both slashes and the dot names keeps an accepted name directly inside the folder; bytes of 0x80
// and up pass.
bool NANDIsValidName(const char* name) {
  if (name == nullptr) return false;
  const size_t length = strnlen(name, kNANDMaxNameBytes + 1);
  if (length == 0 || length > kNANDMaxNameBytes) return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  for (size_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
  }
  return true;
}

int32_t NANDOpen(const char* path, NANDFileInfo* info, uint8_t access) {
  std::lock_guard lock(g_lock);
  const char* name = nullptr;
  int32_t result = ParseFile(path, &name);
  if (result != NAND_RESULT_OK) return result;
  if (access < NAND_ACCESS_READ || access > NAND_ACCESS_READ_WRITE) return NAND_RESULT_INVALID;
  // A folder that cannot be written still opens its files with write access: the
  // reads work, and the first write fails.
  if ((result = ReadyFolder(false)) != NAND_RESULT_OK) return result;
  // Read-only even for write access, since writes go to a work file. O_NONBLOCK keeps the open
  // from waiting on a pipe of that name; it is cleared once fstat has shown a regular file.
  const int fd = openat(g_folder->fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return ResultOfErrno(errno);
  struct stat held;
  if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || fcntl(fd, F_SETFL, 0) != 0) {
    close(fd);
    return NAND_RESULT_ACCESS_DENIED;
  }
  OpenFile* file = nullptr;
  if ((result = TakeSlot(name, access, info, &file)) != NAND_RESULT_OK) {
    // No slot owns the descriptor yet, so it is closed here.
    close(fd);
    return result;
  }
  file->fd = fd;
  return NAND_RESULT_OK;
}

int32_t NANDOpenReplacement(const char* path, NANDFileInfo* info) {
  std::lock_guard lock(g_lock);
  const char* name = nullptr;
  int32_t result = ParseFile(path, &name);
  if (result != NAND_RESULT_OK) return result;
  if ((result = ReadyFolder(true)) != NAND_RESULT_OK) return result;
  struct stat old;
  if (fstatat(g_folder->fd, name, &old, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(old.st_mode)) {
    return NAND_RESULT_ACCESS_DENIED;  // a folder or a link of that name is never replaced
  }
  OpenFile* file = nullptr;
  if ((result = TakeSlot(name, NAND_ACCESS_READ_WRITE, info, &file)) != NAND_RESULT_OK) return result;
  file->replacement = true;
  // Made now and not at the first write, so that a close without any write still leaves an empty
  // file in place of the old one.
  if ((result = MakeWorkFile(*file)) != NAND_RESULT_OK) ReleaseSlot(*file, info);
  return result;
}

// A file that was only read has no work file and just closes. The slot is released whatever the
// result, so a failed close cannot be tried again.
int32_t NANDClose(NANDFileInfo* info) {
  std::lock_guard lock(g_lock);
  OpenFile* file = FileOf(info);
  if (file == nullptr) return NAND_RESULT_INVALID;
  int32_t result = file->failure;
  if (result != NAND_RESULT_OK) DropWorkFile(*file);
  else if (file->workFd >= 0) result = CommitWorkFile(*file);
  ReleaseSlot(*file, info);
  return result;
}

// The named file is not touched, so one opened for replacement keeps its old content.
int32_t NANDAbandon(NANDFileInfo* info) {
  std::lock_guard lock(g_lock);
  OpenFile* file = FileOf(info);
  if (file == nullptr) return NAND_RESULT_INVALID;
  DropWorkFile(*file);
  ReleaseSlot(*file, info);
  return NAND_RESULT_OK;
}

// Returns the bytes read: fewer than asked at the end of the file, 0 beyond it. An error returns
// its code and leaves the position alone, even when part of the buffer was filled.
int32_t NANDRead(NANDFileInfo* info, void* buffer, uint32_t length) {
  std::lock_guard lock(g_lock);
  OpenFile* file = FileOf(info);
  if (file == nullptr || (file->access & NAND_ACCESS_READ) == 0 || (buffer == nullptr && length > 0)) {
    return NAND_RESULT_INVALID;
  }
  // The count is returned as an int32_t, so a longer request is cut to what that holds.
  if (length > INT32_MAX) length = INT32_MAX;
  // The work file once there is one, so that callers read back their own writes.
  const int fd = file->workFd >= 0 ? file->workFd : file->fd;
  if (fd < 0) return 0;  // a replacement with nothing written is empty
  uint32_t got = 0;
  while (got < length) {
    const ssize_t n = pread(fd, static_cast<uint8_t*>(buffer) + got, length - got,
                            static_cast<off_t>(file->position + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ResultOfErrno(errno);
    if (n == 0) break;
    got += static_cast<uint32_t>(n);
  }
  file->position += got;
  return static_cast<int32_t>(got);
}

// The first accepted write makes the work file, even when it has no bytes. A failure from then on
// stays in the slot: later writes return it and the close discards the new content, so a partly
// written save does not replace the old one. Invalid arguments are not kept.
int32_t NANDWrite(NANDFileInfo* info, const void* buffer, uint32_t length) {
  std::lock_guard lock(g_lock);
  OpenFile* file = FileOf(info);
  if (file == nullptr || (file->access & NAND_ACCESS_WRITE) == 0 || (buffer == nullptr && length > 0)) {
    return NAND_RESULT_INVALID;
  }
  if (file->failure != NAND_RESULT_OK) return file->failure;
  if (length > INT32_MAX) return NAND_RESULT_INVALID;
  if (!g_folder->writable) return file->failure = NAND_RESULT_ACCESS_DENIED;
  if (file->workFd < 0) {
    const int32_t result = MakeWorkFile(*file);
    if (result != NAND_RESULT_OK) return file->failure = result;
  }
  if (Fails(HostStep::Write)) return file->failure = ResultOfErrno(errno);
  if (!WriteAllAt(file->workFd, static_cast<const uint8_t*>(buffer), length, file->position)) {
    return file->failure = ResultOfErrno(errno);
  }
  file->position += length;
  return static_cast<int32_t>(length);
}

// Worked out in 64 bits, so the sum cannot overflow: from the end of a 100-byte file, -20 gives
// 80, while -101 is refused and the position stays. Going beyond the end is allowed; the file
// grows only when something is written there, and the gap reads as zeros.
int32_t NANDSeek(NANDFileInfo* info, int32_t offset, int32_t origin) {
  std::lock_guard lock(g_lock);
  OpenFile* file = FileOf(info);
  if (file == nullptr) return NAND_RESULT_INVALID;
  int64_t base = 0;
  if (origin == NAND_SEEK_CURRENT) {
    base = static_cast<int64_t>(file->position);
  } else if (origin == NAND_SEEK_END) {
    const int fd = file->workFd >= 0 ? file->workFd : file->fd;
    struct stat held {};
    if (fd >= 0 && fstat(fd, &held) != 0) return ResultOfErrno(errno);
    base = static_cast<int64_t>(held.st_size);
  } else if (origin != NAND_SEEK_START) {
    return NAND_RESULT_INVALID;
  }
  const int64_t position = base + offset;
  if (position < 0 || position > INT32_MAX) return NAND_RESULT_INVALID;
  file->position = static_cast<uint64_t>(position);
  return static_cast<int32_t>(position);
}

// Measures the file NANDRead would read, so written bytes count before the close.
int32_t NANDGetLength(NANDFileInfo* info, uint32_t* length) {
  std::lock_guard lock(g_lock);
  OpenFile* file = FileOf(info);
  if (file == nullptr || length == nullptr) return NAND_RESULT_INVALID;
  const int fd = file->workFd >= 0 ? file->workFd : file->fd;
  *length = 0;
  if (fd < 0) return NAND_RESULT_OK;
  struct stat held;
  if (fstat(fd, &held) != 0) return ResultOfErrno(errno);
  if (static_cast<uint64_t>(held.st_size) > UINT32_MAX) return NAND_RESULT_CORRUPT;
  *length = static_cast<uint32_t>(held.st_size);
  return NAND_RESULT_OK;
}

// Slots already open on the file keep reading its content, and closing one with written data puts
// the name back.
int32_t NANDDelete(const char* path) {
  std::lock_guard lock(g_lock);
  const char* name = nullptr;
  int32_t result = ParseFile(path, &name);
  if (result != NAND_RESULT_OK) return result;
  if ((result = ReadyFolder(true)) != NAND_RESULT_OK) return result;
  struct stat info;
  if (fstatat(g_folder->fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return ResultOfErrno(errno);
  if (!S_ISREG(info.st_mode)) return NAND_RESULT_ACCESS_DENIED;  // a folder or a link is no save file
  if (Fails(HostStep::Delete)) return ResultOfErrno(errno);
  return unlinkat(g_folder->fd, name, 0) == 0 ? NAND_RESULT_OK : ResultOfErrno(errno);
}

int32_t NANDGetStatus(const char* path, NANDStatus* status) {
  std::lock_guard lock(g_lock);
  Named named = Named::Home;
  const char* name = nullptr;
  int32_t result = ParsePath(path, &named, &name);
  if (result != NAND_RESULT_OK) return result;
  if (status == nullptr) return NAND_RESULT_INVALID;
  if ((result = ReadyFolder(false)) != NAND_RESULT_OK) return result;
  struct stat info;
  // A folder or a link under a file's name is answered like a missing file.
  if (named == Named::Home ? fstat(g_folder->fd, &info) != 0 : !IsRegularFileAt(g_folder->fd, name, &info)) {
    return NAND_RESULT_NO_SUCH_ENTRY;
  }
  status->ownerId = info.st_uid;
  // Only the low 16 bits fit: group 65537 becomes 1.
  status->groupId = static_cast<uint16_t>(info.st_gid);
  status->attribute = 0;
  status->permission = PermissionOf(info.st_mode);
  return NAND_RESULT_OK;
}

// With a null list, *count only receives the number of files. Otherwise it gives the most names
// wanted and receives the number written. Names are packed with their terminators: "a" and "bc"
// take 2 + 3 = 5 bytes. The list needs room for *count names of full length.
int32_t NANDReadDir(const char* path, char* nameList, uint32_t* count) {
  std::lock_guard lock(g_lock);
  Named named = Named::File;
  const char* name = nullptr;
  int32_t result = ParsePath(path, &named, &name);
  if (result != NAND_RESULT_OK) return result;
  if (named != Named::Home) return NAND_RESULT_INVALID;
  if (count == nullptr) return NAND_RESULT_INVALID;
  if ((result = ReadyFolder(false)) != NAND_RESULT_OK) return result;
  std::vector<Entry> entries;
  if (!ListFiles(&entries)) return ResultOfErrno(errno);
  if (nameList == nullptr) {
    *count = static_cast<uint32_t>(entries.size());
    return NAND_RESULT_OK;
  }
  const size_t written = std::min<size_t>(*count, entries.size());
  char* out = nameList;
  for (size_t i = 0; i < written; ++i) {
    std::memcpy(out, entries[i].name.c_str(), entries[i].name.size() + 1);
    out += entries[i].name.size() + 1;
  }
  *count = static_cast<uint32_t>(written);
  return NAND_RESULT_OK;
}

// The home directory is the only one, so no current directory is kept.
int32_t NANDGetCurrentDir(char path[kNANDMaxPathBytes]) {
  std::memcpy(path, kNANDHomeDirectory, sizeof kNANDHomeDirectory);
  return NAND_RESULT_OK;
}

int32_t NANDGetHomeDir(char path[kNANDMaxPathBytes]) {
  std::memcpy(path, kNANDHomeDirectory, sizeof kNANDHomeDirectory);
  return NAND_RESULT_OK;
}

// Only the home directory can be entered. Nothing shared is read or changed, so no lock is taken.
int32_t NANDChangeDir(const char* path) {
  Named named = Named::File;
  const char* name = nullptr;
  const int32_t result = ParsePath(path, &named, &name);
  if (result != NAND_RESULT_OK) return result;
  return named == Named::Home ? NAND_RESULT_OK : NAND_RESULT_NO_SUCH_ENTRY;
}

// Tells by flags in *answer which limits the extra blocks and files would pass; 0 means they fit.
// A folder that cannot be used is also told in the answer, with an OK result.
int32_t NANDCheck(uint32_t blocks, uint32_t files, uint32_t* answer) {
  std::lock_guard lock(g_lock);
  if (answer == nullptr) return NAND_RESULT_INVALID;
  *answer = 0;
  std::vector<Entry> entries;
  struct statvfs disk;
  if (ReadyFolder(true) != NAND_RESULT_OK || !ListFiles(&entries) || fstatvfs(g_folder->fd, &disk) != 0) {
    *answer = NAND_CHECK_USER_BLOCKS;  // nothing can be saved here
    return NAND_RESULT_OK;
  }
  uint64_t usedBlocks = 0;
  // Rounded up for each file: an empty one takes no block, one byte takes 1, and kNANDBlockBytes +
  // 1 bytes take 2.
  for (const Entry& entry : entries) usedBlocks += (entry.size + kNANDBlockBytes - 1) / kNANDBlockBytes;
  const uint64_t usedFiles = entries.size();
  const uint64_t freeBytes = static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize;
  // The sums are 64-bit, so a huge request cannot wrap round to a small one. A total equal to the
  // limit still fits.
  if (usedBlocks + blocks > kNANDTitleBlockLimit) *answer |= NAND_CHECK_TITLE_BLOCKS;
  if (usedFiles + files > kNANDTitleFileLimit) *answer |= NAND_CHECK_TITLE_FILES;
  if (usedBlocks + blocks > kNANDUserBlockLimit || uint64_t{blocks} * kNANDBlockBytes > freeBytes) {
    *answer |= NAND_CHECK_USER_BLOCKS;
  }
  // Some file systems keep no count of free files (they report none at all).
  const bool countsFiles = disk.f_files != 0;
  if (usedFiles + files > kNANDUserFileLimit || (countsFiles && files > disk.f_favail)) {
    *answer |= NAND_CHECK_USER_FILES;
  }
  return NAND_RESULT_OK;
}
