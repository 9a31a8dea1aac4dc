// Arbitrary bytes as a save file and a search: the first byte gives the length of a
// search pattern that follows (at most 15 bytes); the rest is the file "SLOT1" of a
// save memory of the target's own. The driver opens it as the game's save and reads
// its data, and the search walks the folder with the pattern. A file the driver
// accepts must be whole; nothing may read outside the file or the buffers.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/host/HostOptions.h"
#include "platform/nand/NAND.h"
#include "savedata/MemVectors.h"
#include "savedata/RVLDriver.h"
#include "savedata/SaveFileFormat.h"
#include "savedata/WildCardCompare.h"

namespace {

constexpr uint32_t kImageBytes = 0x4A00;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// The library's memory from the host heap, aligned as it asks.
class HeapAllocator : public ZQ::Allocator::IAllocator {
 public:
  void* Alloc(uint32_t size, const ZQ::TagValuePair*) override { return aligned_alloc(32, (size + 31u) & ~31u); }
  void Free(void* block, uint32_t) override { free(block); }
  int AddRef() override { return 0; }
  int Release() override { return 0; }
};

// The target's save memory: a fresh folder, removed when the process ends (the
// path is plain characters, so it outlives every static object).
char g_folder[] = "/tmp/kestrel-save-fuzz-XXXXXX";

const char* Folder() {
  static const bool made = [] {
    if (mkdtemp(g_folder) == nullptr) __builtin_trap();
    std::atexit([] { std::filesystem::remove_all(g_folder); });
    kestrel::host::HostOptions options = kestrel::host::GetHostOptions();
    options.save = g_folder;
    kestrel::host::SetHostOptions(options);
    return true;
  }();
  (void)made;
  return g_folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static HeapAllocator allocator;
  Veskmc::SetMemAllocator(&allocator);
  const std::string folder = Folder();
  const size_t patternBytes = size > 0 ? std::min<size_t>(data[0] & 0x0F, size - 1) : 0;
  const std::string pattern(reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0), patternBytes);
  const size_t skipped = size > 0 ? 1 + patternBytes : 0;
  {
    std::ofstream file(folder + "/SLOT1", std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data) + skipped, static_cast<std::streamsize>(size - skipped));
  }

  Veskmc::RVLDriver driver{Veskmc::ConfigSettings{}};
  Veskmc::FileInfo info;
  info.name = "SLOT1";
  info.size = kImageBytes;
  Veskmc::OpenFileDescriptor* open = nullptr;
  if (driver.OpenFile({}, &info, Veskmc::FILE_OPEN_EXISTING, &open) == Veskmc::DRIVER_OK) {
    Check(open != nullptr);
    Check(size - skipped == Veskmc::SaveFileLength(kImageBytes));
    std::vector<uint8_t> image(kImageBytes);
    int count = 0;
    Check(driver.ReadFile(open, image.data(), kImageBytes, &count) == Veskmc::DRIVER_OK);
    Check(count == static_cast<int>(kImageBytes));
    Check(std::memcmp(image.data(), data + skipped + Veskmc::kSaveFileHeaderBytes, kImageBytes) == 0);
    Check(driver.CloseFile(open) == Veskmc::DRIVER_OK);
  } else {
    Check(open == nullptr);
  }

  // The pattern as a file name too: made only when it is a valid name (a path that
  // spells out the home directory is left out).
  NANDFileInfo named{};
  const bool valid = NANDIsValidName(pattern.c_str());
  if (pattern.c_str()[0] != '/' && NANDOpenReplacement(pattern.c_str(), &named) == NAND_RESULT_OK) {
    Check(valid);
    NANDWrite(&named, data, static_cast<uint32_t>(std::min<size_t>(size, 64)));
    NANDClose(&named);
  }
  Veskmc::FindInfoStruct record;
  int found = 0;
  for (int code = driver.FindFirst({}, &record); code == Veskmc::DRIVER_OK && found < 8; code = driver.FindNext()) {
    Check(record.name != nullptr && NANDIsValidName(record.name));
    Veskmc::WildCardCompare(pattern.c_str(), record.name);
    ++found;
  }
  if (valid && pattern != "SLOT1") NANDDelete(pattern.c_str());
  return 0;
}
