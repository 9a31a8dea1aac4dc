// Arbitrary action blocks prepared and run by the vector-UI movie player. The first
// byte chooses the form of the rest:
//   even: a whole movie, a 4-byte big-endian length of the data block, the data block,
//         then the constant block;
//   odd:  one action stream, placed as the only frame action of a fixed movie shell
//         whose constant block holds an item of every type.
// The player is started, handed the movie, advanced a few frames with a small step
// budget, asked to call a script function and to collect, and shut down. Each block is
// copied into memory of exactly its size, so any access past one is reported, and
// every value and block must be given back by the end (leaks are reported too).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/arena/ByteSwap.h"
#include "vui/Vyx.h"
#include "vui/VyxMovieFormat.h"

namespace {

struct Blocks {
  std::vector<uint8_t> data;
  std::vector<uint8_t> constants;
  // Exactly sized copies the player reads and prepares in place.
  uint8_t* dataCopy = nullptr;
  uint8_t* constantsCopy = nullptr;
};

Blocks* s_blocks = nullptr;

// The shell's data block up to its stream: header, root record, one frame with one
// action control whose stream starts right after it.
std::vector<uint8_t> ShellFor(const uint8_t* stream, size_t length) {
  constexpr uint32_t kRoot = 16;
  constexpr uint32_t kCharacters = kRoot + sizeof(VyxMovieRoot);
  constexpr uint32_t kFrames = kCharacters + 4;
  constexpr uint32_t kControlList = kFrames + sizeof(VyxFrameEntry);
  constexpr uint32_t kControl = kControlList + 4;
  constexpr uint32_t kStream = kControl + sizeof(VyxControlAction);
  std::vector<uint8_t> data(kStream + length);
  data[kVyxVersionMarkOffset] = kVyxVersionMark;
  data[kVyxVersionMarkOffset + 1] = '6';
  VyxMovieRoot& root = VyxRecordAt<VyxMovieRoot>(data.data(), kRoot);
  root.header.type = kVyxCharacterMovie;
  root.frameCount = 1;
  root.frameTable = kFrames;
  root.characterCount = 1;
  root.characterTable = kCharacters;
  root.frameDuration = 33;
  kestrel::StoreBE32(data.data() + kCharacters, kRoot);
  VyxFrameEntry& frame = VyxRecordAt<VyxFrameEntry>(data.data(), kFrames);
  frame.controlCount = 1;
  frame.controls = kControlList;
  kestrel::StoreBE32(data.data() + kControlList, kControl);
  VyxControlAction& control = VyxRecordAt<VyxControlAction>(data.data(), kControl);
  control.type = kVyxControlAction;
  control.stream = kStream;
  if (length > 0) std::memcpy(data.data() + kStream, stream, length);
  return data;
}

// The shell's constant block: one item of every type, texts naming what scripts call.
const std::vector<uint8_t>& ShellConstants() {
  static const std::vector<uint8_t> block = [] {
    struct Entry {
      uint32_t type;
      uint32_t value;
      const char* text;
    };
    const Entry entries[] = {
        {kVyxItemString, 0, "a"},        {kVyxItemString, 0, "f"},           {kVyxItemString, 0, "setInterval"},
        {kVyxItemString, 0, "escape"},   {kVyxItemString, 0, "_root.a:b"},   {kVyxItemString, 0, "extern:x"},
        {kVyxItemInteger, 1, nullptr},   {kVyxItemInteger, 0xFFFFFFFFu, nullptr},
        {kVyxItemFloat, 0x3FC00000u, nullptr},  {kVyxItemBoolean, 1, nullptr}, {kVyxItemUndefined, 0, nullptr},
        {kVyxItemRegister, 1, nullptr},  {kVyxItemRegister, 200, nullptr},  {kVyxItemLookup, 0, nullptr},
        {kVyxItemLookup, 9, nullptr},
        // The built-in classes and methods scripts reach by name.
        {kVyxItemString, 0, "Math"},     {kVyxItemString, 0, "Array"},       {kVyxItemString, 0, "Date"},
        {kVyxItemString, 0, "Color"},    {kVyxItemString, 0, "XML"},         {kVyxItemString, 0, "LoadVars"},
        {kVyxItemString, 0, "Sound"},    {kVyxItemString, 0, "Key"},         {kVyxItemString, 0, "Error"},
        {kVyxItemString, 0, "sort"},     {kVyxItemString, 0, "splice"},      {kVyxItemString, 0, "join"},
        {kVyxItemString, 0, "push"},     {kVyxItemString, 0, "split"},       {kVyxItemString, 0, "substring"},
        {kVyxItemString, 0, "setDate"},  {kVyxItemString, 0, "addListener"}, {kVyxItemString, 0, "toString"},
    };
    const uint32_t count = sizeof entries / sizeof entries[0];
    std::vector<uint8_t> b(sizeof(VyxConstFileHeader) + sizeof(VyxConstItem) * count);
    VyxRecordAt<VyxConstFileHeader>(b.data(), 0).root = 16;
    VyxRecordAt<VyxConstFileHeader>(b.data(), 0).itemTable = sizeof(VyxConstFileHeader);
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t value = entries[i].value;
      if (entries[i].text != nullptr) {
        value = static_cast<uint32_t>(b.size());
        b.insert(b.end(), entries[i].text, entries[i].text + std::strlen(entries[i].text) + 1);
      }
      VyxConstItem& item = VyxRecordAt<VyxConstItem>(b.data(), sizeof(VyxConstFileHeader) + sizeof(VyxConstItem) * i);
      item.type = entries[i].type;
      item.value = value;
    }
    return b;
  }();
  return block;
}

void Print(const char*, ...) {}

char* HostText(const char* text) {
  const size_t length = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::calloc(1, length));
  if (copy != nullptr) std::memcpy(copy, text, length);
  return copy;
}

void StartPlayer() {
  gVyxFuncs = VyxUserFunctions{};
  gVyxFuncs.memAlloc = [](size_t size) { return std::calloc(1, size); };
  gVyxFuncs.memFree = [](void* block) { std::free(block); };
  gVyxFuncs.debugPrint = Print;
  gVyxFuncs.fsCommand = [](const char*, const char*) {};
  gVyxFuncs.setExternalVariable = [](const char*, const char*) {};
  gVyxFuncs.getExternalVariable = [](const char* name) { return HostText(name); };
  gVyxFuncs.loadVariables = [](const char*) { return HostText("a=1&b=%41+c&x"); };
  gVyxFuncs.loadAnimation = [](const char*, VyxFile* file) {
    Blocks& b = *s_blocks;
    b.dataCopy = static_cast<uint8_t*>(std::malloc(b.data.size() > 0 ? b.data.size() : 1));
    b.constantsCopy = static_cast<uint8_t*>(std::malloc(b.constants.size() > 0 ? b.constants.size() : 1));
    if (!b.data.empty()) std::memcpy(b.dataCopy, b.data.data(), b.data.size());
    if (!b.constants.empty()) std::memcpy(b.constantsCopy, b.constants.data(), b.constants.size());
    VyxCompleteAnimationAsyncLoad(file, b.dataCopy, static_cast<uint32_t>(b.data.size()), b.constantsCopy,
                                  static_cast<uint32_t>(b.constants.size()), &b);
  };
  gVyxFuncs.freeAnimation = [](void* host) {
    Blocks* b = static_cast<Blocks*>(host);
    std::free(b->dataCopy);
    b->dataCopy = nullptr;
  };
  gVyxFuncs.freeConstantTable = [](void* constants) {
    std::free(constants);
    if (s_blocks->constantsCopy == constants) s_blocks->constantsCopy = nullptr;
  };
  VyxInitialize(nullptr);
  VyxSetStepBudget(4000);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  Blocks blocks;
  if ((input[0] & 1) != 0) {
    blocks.data = ShellFor(input + 1, size - 1);
    blocks.constants = ShellConstants();
  } else {
    if (size < 5) return 0;
    size_t dataSize = kestrel::LoadBE32(input + 1);
    if (dataSize > size - 5) dataSize = size - 5;
    blocks.data.assign(input + 5, input + 5 + dataSize);
    blocks.constants.assign(input + 5 + dataSize, input + size);
  }
  s_blocks = &blocks;
  StartPlayer();
  VyxLoadAnimation("fuzz", "_level0");
  VyxUpdate(0);
  for (int frame = 0; frame < 3; ++frame) VyxUpdate(40);
  char result[16];
  const char* arguments[] = {"1", "two"};
  VyxCallFunction("f", result, sizeof result, nullptr, 2, arguments);
  VyxPartialGarbageCollection();
  VyxUpdate(40);
  VyxShutdown(0);
  // A movie that was refused has its blocks back already; one that loaded gives
  // them back at shutdown.
  std::free(blocks.dataCopy);
  std::free(blocks.constantsCopy);
  s_blocks = nullptr;
  return 0;
}
