#include "platform/os/OSRestart.h"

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
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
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
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return RefuseResumeFile(path, std::strerror(errno));
  std::vector<uint8_t> bytes(kOSResumeHeaderSize + kOSPersistentBlockSize + 1);
  const size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
  const bool readFailed = std::ferror(file) != 0;
  std::fclose(file);
  if (readFailed) return RefuseResumeFile(path, "read failed");
  if (got < kOSResumeHeaderSize) return RefuseResumeFile(path, "shorter than its header");
  if (std::memcmp(bytes.data(), kResumeMagic, 4) != 0) return RefuseResumeFile(path, "not a resume file");
  if (LoadBE32(&bytes[4]) != kOSPersistentBlockSize || LoadBE32(&bytes[12]) != 0)
    return RefuseResumeFile(path, "block size or version does not match this program");
  if (got != kOSResumeHeaderSize + kOSPersistentBlockSize)
    return RefuseResumeFile(path, got < bytes.size() ? "truncated" : "longer than its block");
  const uint8_t* block = &bytes[kOSResumeHeaderSize];
  if (Crc32(block, kOSPersistentBlockSize) != LoadBE32(&bytes[8]))
    return RefuseResumeFile(path, "checksum does not match (corrupt)");
  std::memcpy(Block(), block, kOSPersistentBlockSize);
  // The boot stub's part: tell the loader the block came through a restart.
  StoreBE32(Block() + kOSPersistentInitialisedOffset, kOSPersistentInitialisedMark);
  return true;
}

bool OSWriteResumeFile(const char* path) {
  uint8_t header[kOSResumeHeaderSize] = {};
  std::memcpy(header, kResumeMagic, 4);
  StoreBE32(&header[4], kOSPersistentBlockSize);
  StoreBE32(&header[8], Crc32(Block(), kOSPersistentBlockSize));
  const std::string temporary = std::string(path) + ".tmp";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) {
    OSReport("resume file %s: cannot create: %s\n", temporary.c_str(), std::strerror(errno));
    return false;
  }
  bool ok = std::fwrite(header, 1, sizeof header, file) == sizeof header &&
            std::fwrite(Block(), 1, kOSPersistentBlockSize, file) == kOSPersistentBlockSize;
  ok = std::fflush(file) == 0 && ok;
  ok = fsync(fileno(file)) == 0 && ok;
  ok = std::fclose(file) == 0 && ok;
  if (!ok || std::rename(temporary.c_str(), path) != 0) {
    OSReport("resume file %s: cannot write: %s\n", path, std::strerror(errno));
    std::remove(temporary.c_str());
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
  const char* folder = std::getenv("TMPDIR");
  if (folder == nullptr || folder[0] == '\0') folder = "/tmp";
  return std::string(folder) + "/kestrel-resume-" + std::to_string(getpid()) + ".bin";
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
  if (OSWriteResumeFile(path.c_str())) {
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
