// The save memory's costs: a full save of the profile (create, write the 0x4A00-byte
// image, close: the flush and the rename included) and a load (open, check the header,
// read, close), on the machine's disk through the driver, against the goal of 20 ms
// each; and the task thread's overhead per request, a request answered through the
// library as the game starts it (on the platform's virtual clock the worker's 5 ms
// pass costs no real time, so what is measured is the host's work per request).

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/CoreThread.h"
#include "core/VOP.h"
#include "platform/host/HostOptions.h"
#include "platform/nand/NAND.h"
#include "save/CMemoryCard.h"
#include "save/MemoryCardAdapters.h"
#include "savedata/MemVectors.h"
#include "savedata/RVLDriver.h"

namespace {

constexpr uint32_t kImageBytes = 0x4A00;

// A save memory in a fresh folder of the working directory (on the disk, not in
// memory), for the life of the object.
class DiskSaveFolder {
 public:
  DiskSaveFolder() : saved_(kestrel::host::GetHostOptions()) {
    std::string pattern = (std::filesystem::current_path() / "save-bench-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
    kestrel::host::HostOptions options = saved_;
    options.save = path_;
    kestrel::host::SetHostOptions(options);
    kestrel::nand::ResetForTest();
  }
  ~DiskSaveFolder() {
    kestrel::nand::ResetForTest();
    kestrel::host::SetHostOptions(saved_);
    std::filesystem::remove_all(path_);
  }

 private:
  kestrel::host::HostOptions saved_;
  std::string path_;
};

Veskmc::FileInfo Description() {
  Veskmc::FileInfo info;
  info.name = "SLOT1";
  info.size = kImageBytes;
  return info;
}

bool SaveImage(Veskmc::RVLDriver& driver, const std::vector<uint8_t>& image) {
  const Veskmc::FileInfo info = Description();
  Veskmc::OpenFileDescriptor* file = nullptr;
  if (driver.OpenFile({}, &info, Veskmc::FILE_OPEN_CREATE, &file) != Veskmc::DRIVER_OK) return false;
  int count = 0;
  const bool written = driver.WriteFile(file, image.data(), kImageBytes, &count) == Veskmc::DRIVER_OK;
  return driver.CloseFile(file) == Veskmc::DRIVER_OK && written;
}

bool LoadImage(Veskmc::RVLDriver& driver, std::vector<uint8_t>& image) {
  const Veskmc::FileInfo info = Description();
  Veskmc::OpenFileDescriptor* file = nullptr;
  if (driver.OpenFile({}, &info, Veskmc::FILE_OPEN_EXISTING, &file) != Veskmc::DRIVER_OK) return false;
  int count = 0;
  const bool read = driver.ReadFile(file, image.data(), kImageBytes, &count) == Veskmc::DRIVER_OK;
  return driver.CloseFile(file) == Veskmc::DRIVER_OK && read;
}

struct DriverOnDisk {
  DriverOnDisk() {
    VOP_startmemory();
    Veskmc::SetMemAllocator(&allocator);
    driver = std::make_unique<Veskmc::RVLDriver>(Veskmc::ConfigSettings{});
  }
  DiskSaveFolder folder;
  MCAllocator allocator;
  std::unique_ptr<Veskmc::RVLDriver> driver;
};

void BM_SaveProfile(benchmark::State& state) {
  DriverOnDisk disk;
  std::vector<uint8_t> image(kImageBytes, 0x5A);
  for (auto _ : state) {
    image[0]++;
    if (!SaveImage(*disk.driver, image)) {
      state.SkipWithError("the save failed");
      break;
    }
  }
}
BENCHMARK(BM_SaveProfile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadProfile(benchmark::State& state) {
  DriverOnDisk disk;
  const std::vector<uint8_t> image(kImageBytes, 0x5A);
  std::vector<uint8_t> loaded(kImageBytes);
  if (!SaveImage(*disk.driver, image)) state.SkipWithError("the save failed");
  for (auto _ : state) {
    if (!LoadImage(*disk.driver, loaded) || loaded != image) {
      state.SkipWithError("the load failed");
      break;
    }
  }
}
BENCHMARK(BM_LoadProfile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RequestThroughTheTaskThread(benchmark::State& state) {
  DiskSaveFolder folder;
  VOP_startmemory();
  CMemoryCard* card = CMemoryCard::Alloc();
  Veskmc::Interface* library = card != nullptr ? card->GetLibrary() : nullptr;
  if (library == nullptr) {
    state.SkipWithError("no library");
    CMemoryCard::Free(card);
    return;
  }
  for (auto _ : state) {
    library->Seek(nullptr, 0, Veskmc::SEEK_FROM_START);
    while (library->GetMessage(1) == nullptr) THREAD_yield(1);
  }
  CMemoryCard::Free(card);
}
BENCHMARK(BM_RequestThroughTheTaskThread)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
