#include "platform/os/OSRestart.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

#include "platform/arena/ByteSwap.h"
#include "platform/arena/ConsoleArena.h"
#include "platform/host/Crc32Step.h"
#include "platform/host/HostFile.h"
#include "platform/host/HostOptions.h"
#include "platform/os/OSExit.h"
#include "platform/os/OSReport.h"

using namespace kestrel;

namespace {

constexpr char kResumeMagic[4] = {'K', 'P', 'B', '1'};

// Guards g_hooks; the hooks are read on whichever thread restarts.
std::mutex g_hooksLock;
OSRestartHooks g_hooks;

uint8_t* Block() { return static_cast<uint8_t*>(OSGetPersistentBlock()); }

uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t reg = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) reg = host::Crc32StepBitwise(reg, data[i]);
  return ~reg;
}


void DefaultExecute(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::fflush(stdout);
  std::fflush(stderr);
  execv("/proc/self/exe", argv.data());
  OSReport("restart: cannot re-execute the program: %s\n", std::strerror(errno));
}

void DefaultExitProcess(int status) { OSExitProgram(status); }

OSRestartHooks CurrentHooks() {
  std::lock_guard<std::mutex> lock(g_hooksLock);
  OSRestartHooks hooks = g_hooks;
  if (hooks.stopPlatform == nullptr) hooks.stopPlatform = OSStopPlatform;
  if (hooks.execute == nullptr) hooks.execute = DefaultExecute;
  if (hooks.exitProcess == nullptr) hooks.exitProcess = DefaultExitProcess;
  return hooks;
}

// This run's arguments as the kernel holds them, argv[0] first.
std::vector<std::string> CurrentArguments() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\0', start);
    if (end == std::string::npos) end = text.size();
    arguments.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (arguments.empty()) arguments.push_back("kestrel");
  return arguments;
}

bool WriteAll(int fd, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The folder resume files go to: the --save folder, else ($TMPDIR or /tmp)/kestrel-UID,
// made with mode 0700 and used only while it is a folder (not a link) of this user
// that nobody else may enter. Empty, with a message, when there is none.
std::string ResumeFolder() {
  const std::string& save = host::GetHostOptions().save;
  if (!save.empty()) return save;
  const char* temporary = std::getenv("TMPDIR");
  if (temporary == nullptr || temporary[0] == '\0') temporary = "/tmp";
  const std::string folder = std::string(temporary) + "/kestrel-" + std::to_string(geteuid());
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    OSReport("resume folder %s: cannot create: %s\n", folder.c_str(), std::strerror(errno));
    return {};
  }
  struct stat info;
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid() ||
      (info.st_mode & 077) != 0) {
    OSReport("resume folder %s: not a private folder of this user; not used\n", folder.c_str());
    return {};
  }
  return folder;
}

bool RefuseResumeFile(const char* path, const char* fault) {
  OSReport("resume file %s: %s; starting cold\n", path, fault);
  std::memset(Block(), 0, kOSPersistentBlockSize);
  return false;
}

}  // namespace

void* OSGetPersistentBlock() {
  MapConsoleArena();  // maps once; every program has mapped it at start already
  return reinterpret_cast<void*>(kMem2Base);
}

bool OSLoadResumeFile(const char* path) {
  constexpr size_t kFileSize = kOSResumeHeaderSize + kOSPersistentBlockSize;
  std::vector<uint8_t> bytes;
  std::string error;
  if (!host::ReadRegularFile(path, true, kFileSize, &bytes, &error)) {
    return RefuseResumeFile(path, error.c_str());
  }
  if (bytes.size() < kOSResumeHeaderSize) return RefuseResumeFile(path, "shorter than its header");
  if (std::memcmp(bytes.data(), kResumeMagic, 4) != 0) return RefuseResumeFile(path, "not a resume file");
  if (LoadBE32(&bytes[4]) != kOSPersistentBlockSize || LoadBE32(&bytes[12]) != 0)
    return RefuseResumeFile(path, "block size or version does not match this program");
  if (bytes.size() != kFileSize) return RefuseResumeFile(path, "truncated");
  const uint8_t* block = &bytes[kOSResumeHeaderSize];
  if (Crc32(block, kOSPersistentBlockSize) != LoadBE32(&bytes[8]))
    return RefuseResumeFile(path, "checksum does not match (corrupt)");
  std::memcpy(Block(), block, kOSPersistentBlockSize);
  // The boot stub's part: tell the loader the block came through a restart.
  StoreBE32(Block() + kOSPersistentInitialisedOffset, kOSPersistentInitialisedMark);
  // Read once: a later run started by the user is a cold start.
  if (unlink(path) != 0) OSReport("resume file %s: cannot delete: %s\n", path, std::strerror(errno));
  return true;
}

bool OSWriteResumeFile(const char* path) {
  uint8_t header[kOSResumeHeaderSize] = {};
  std::memcpy(header, kResumeMagic, 4);
  StoreBE32(&header[4], kOSPersistentBlockSize);
  StoreBE32(&header[8], Crc32(Block(), kOSPersistentBlockSize));
  // A fresh file of an unguessable name, created exclusively (never through a link
  // someone left), then renamed over the path: the rename replaces a link at the
  // path itself, never its target.
  std::string temporary = std::string(path) + ".XXXXXX";
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    OSReport("resume file %s: cannot create: %s\n", path, std::strerror(errno));
    return false;
  }
  bool ok = WriteAll(fd, header, sizeof header) && WriteAll(fd, Block(), kOSPersistentBlockSize);
  ok = fsync(fd) == 0 && ok;
  ok = close(fd) == 0 && ok;
  if (!ok || std::rename(temporary.c_str(), path) != 0) {
    OSReport("resume file %s: cannot write: %s\n", path, std::strerror(errno));
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

std::vector<std::string> OSRestartArguments(const std::vector<std::string>& current,
                                            const std::string& resumePath) {
  std::vector<std::string> next;
  for (size_t i = 0; i < current.size(); ++i) {
    if (i > 0 && current[i] == "--resume") {
      ++i;  // and its value
      continue;
    }
    if (i > 0 && current[i].rfind("--resume=", 0) == 0) continue;
    next.push_back(current[i]);
  }
  if (next.empty()) next.push_back("kestrel");
  next.push_back("--resume");
  next.push_back(resumePath);
  return next;
}

std::string OSResumeFilePath() {
  const std::string folder = ResumeFolder();
  if (folder.empty()) return {};
  return folder + "/kestrel-resume-" + std::to_string(getpid()) + ".bin";
}

OSRestartHooks OSSetRestartHooks(const OSRestartHooks& hooks) {
  std::lock_guard<std::mutex> lock(g_hooksLock);
  const OSRestartHooks previous = g_hooks;
  g_hooks = hooks;
  return previous;
}

void OSRestart(uint32_t resetCode) {
  const OSRestartHooks hooks = CurrentHooks();
  hooks.stopPlatform();
  const std::vector<std::string> current = CurrentArguments();
  const std::string path = OSResumeFilePath();
  std::vector<std::string> next;
  if (!path.empty() && OSWriteResumeFile(path.c_str())) {
    next = OSRestartArguments(current, path);
  } else {
    // Without the block the next run cannot resume: it starts cold.
    next = OSRestartArguments(current, "");
    next.resize(next.size() - 2);
  }
  OSReport("restart (code %u)\n", resetCode);
  hooks.execute(next);
  if (hooks.execute == DefaultExecute) hooks.exitProcess(1);  // exec failed
}

void OSShutdownSystem() { CurrentHooks().exitProcess(0); }

void OSReturnToMenu() { OSShutdownSystem(); }

void OSResetSystem(int reset, uint32_t resetCode, bool forceMenu) {
  if (forceMenu || reset == OS_RESET_SHUTDOWN) OSReturnToMenu();
  else OSRestart(resetCode);
}
