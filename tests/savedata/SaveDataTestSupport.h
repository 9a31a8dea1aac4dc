#pragma once
// What the save-data library's tests share: the library started as the game starts
// it (the memory-card object), the driver alone over a test folder, the game's save
// description, and waiting for the library's messages on the platform's clock.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/CoreThread.h"
#include "core/VOP.h"
#include "save/CMemoryCard.h"
#include "save/MemoryCardAdapters.h"
#include "savedata/MemVectors.h"
#include "savedata/RVLDriver.h"
#include "savedata/RVLInterface.h"
#include "savedata/TaskLock.h"
#include "tests/support/SaveFolder.h"

namespace savedatatest {

// The game's save image size and its file's name.
inline constexpr uint32_t kImageBytes = 0x4A00;
inline constexpr char kSlotName[] = "SLOT1";

// The description the game saves its profile with: the name, the image's size, no
// texts.
inline Veskmc::FileInfo SaveDescription(const char* name = kSlotName, uint32_t size = kImageBytes) {
  Veskmc::FileInfo info;
  info.name = name;
  info.size = size;
  return info;
}

// 16-bit texts of the library as the test's char16_t texts, and back.
inline std::u16string Text(const uint16_t* text) {
  return text != nullptr ? std::u16string(reinterpret_cast<const char16_t*>(text)) : u"<none>";
}
inline const uint16_t* Wide(const char16_t* text) { return reinterpret_cast<const uint16_t*>(text); }

inline std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
  return bytes;
}

// The driver alone, over a test folder, with the game's allocator.
class DriverTest : public testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    previous_ = Veskmc::gAllocator.load();
    Veskmc::SetMemAllocator(&allocator_);
    driver_ = std::make_unique<Veskmc::RVLDriver>(Veskmc::ConfigSettings{});
  }
  void TearDown() override {
    driver_.reset();
    Veskmc::SetMemAllocator(previous_);
  }

  // Creates `name` holding `data` through the driver: open for create, write, close.
  int Save(const std::vector<uint8_t>& data, const char* name = kSlotName) {
    const Veskmc::FileInfo info = SaveDescription(name, static_cast<uint32_t>(data.size()));
    Veskmc::OpenFileDescriptor* file = nullptr;
    int result = driver_->OpenFile({}, &info, Veskmc::FILE_OPEN_CREATE, &file);
    if (result != Veskmc::DRIVER_OK) return result;
    int count = 0;
    result = driver_->WriteFile(file, data.data(), static_cast<int>(data.size()), &count);
    const int closed = driver_->CloseFile(file);
    return result != Veskmc::DRIVER_OK ? result : closed;
  }
  // Reads `size` bytes of data of `name` through the driver; the result code in *result.
  std::vector<uint8_t> Load(uint32_t size, int* result, const char* name = kSlotName) {
    const Veskmc::FileInfo info = SaveDescription(name, size);
    Veskmc::OpenFileDescriptor* file = nullptr;
    std::vector<uint8_t> data(size);
    *result = driver_->OpenFile({}, &info, Veskmc::FILE_OPEN_EXISTING, &file);
    if (*result != Veskmc::DRIVER_OK) return {};
    int count = 0;
    *result = driver_->ReadFile(file, data.data(), static_cast<int>(size), &count);
    driver_->CloseFile(file);
    return data;
  }

  kestrel::test::SaveFolder folder_;
  MCAllocator allocator_;
  ZQ::Allocator::IAllocator* previous_ = nullptr;
  std::unique_ptr<Veskmc::RVLDriver> driver_;
};

// The library as the game starts it: the memory-card object's construction.
class LibraryTest : public testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    card_ = CMemoryCard::Alloc();
    ASSERT_NE(card_, nullptr);
    library_ = card_->GetLibrary();
    ASSERT_NE(library_, nullptr);
  }
  void TearDown() override { CMemoryCard::Free(card_); }

  // The next message, fetched as the game polls: a platform millisecond between calls.
  // Null when none comes within `patience` polls.
  Veskmc::Message* Next(int patience = 2000) {
    for (int i = 0; i < patience; ++i) {
      if (Veskmc::Message* message = library_->GetMessage(1)) return message;
      THREAD_yield(1);
    }
    return nullptr;
  }
  // Lets the worker run `milliseconds` of its passes without fetching anything.
  static void Pass(int milliseconds) { THREAD_yield(milliseconds); }

  // Posts `message` as a step would (the worker then waits until it is fetched).
  static void Post(const Veskmc::RVLMessage& message) {
    Veskmc::TaskLock lock(Veskmc::RVLInterface::gInterfaceMutex);
    Veskmc::RVLInterface::mTaskMsg = message;
    Veskmc::RVLInterface::mpNewTaskMsg.store(&Veskmc::RVLInterface::mTaskMsg);
  }

  kestrel::test::SaveFolder folder_;
  CMemoryCard* card_ = nullptr;
  Veskmc::Interface* library_ = nullptr;
};

}  // namespace savedatatest
