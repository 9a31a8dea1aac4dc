#include "vui/VyxFile.h"

#include <new>

#include "platform/arena/ByteSwap.h"
#include "vui/VyxActionInterpreter.h"
#include "vui/VyxHost.h"

using kestrel::LoadBE32;
using kestrel::StoreBE32;

namespace {

constexpr uint32_t kMovieRecordType = 9;
constexpr uint32_t kActionControl = 1;
constexpr uint32_t kInitActionControl = 8;
// The root record: its 8-byte header and the body fields the player reads.
constexpr uint32_t kBody = 8;
constexpr uint32_t kBodyFrameCount = 0x00;
constexpr uint32_t kBodyFrameTable = 0x04;
constexpr uint32_t kBodyFrameDuration = 0x1C;
constexpr uint32_t kBodyCounter = 0x30;
constexpr uint32_t kRootRecordSize = kBody + 0x34;

bool Within(uint32_t offset, uint32_t bytes, uint32_t size) { return offset <= size && bytes <= size - offset; }

}  // namespace

VyxFile::~VyxFile() { Unresolve(); }

bool VyxFile::Refuse(const char* what) {
  VyxPrint("<WARNING> Vyx: movie \"%s\" refused: %s\n", name.c_str(), what);
  Unresolve();
  state = State::kFailed;
  return false;
}

bool VyxFile::Resolve(uint8_t* data, uint32_t dataSize, const uint8_t* constants, uint32_t constantsSize, void* h) {
  host = h;
  if (data == nullptr || constants == nullptr) return Refuse("a block is missing");
  if (constantsSize < 32) return Refuse("the constant file is shorter than its header");
  const uint32_t root = LoadBE32(constants + 20);
  if (root % 4 != 0 || !Within(root, kRootRecordSize, dataSize)) return Refuse("the root record lies past the data");
  if (LoadBE32(data + root) != kMovieRecordType) return Refuse("the root record is not a movie");
  const uint32_t body = root + kBody;
  const uint32_t frameCount = LoadBE32(data + body + kBodyFrameCount);
  const uint32_t frameTable = LoadBE32(data + body + kBodyFrameTable);
  frameDuration_ = LoadBE32(data + body + kBodyFrameDuration);
  if (frameDuration_ == 0) return Refuse("its frame time is 0");
  if (frameCount == 0 || frameCount > dataSize / 8 || !Within(frameTable, frameCount * 8, dataSize)) {
    return Refuse("the frame table lies past the data");
  }
  void* memory = VyxMemAlloc(sizeof(VyxMovieActions));
  if (memory == nullptr) return Refuse("no memory");
  actions_ = new (memory) VyxMovieActions(data, dataSize, name.c_str());
  data_ = data;
  dataSize_ = dataSize;
  rootBody_ = body;
  StoreBE32(data + body + kBodyCounter, 0);
  counter_ = 0;
  frames_.assign(frameCount, {});
  for (uint32_t f = 0; f < frameCount; ++f) {
    const uint32_t controlCount = LoadBE32(data + frameTable + 8 * f);
    const uint32_t controls = LoadBE32(data + frameTable + 8 * f + 4);
    if (controlCount != 0 && (controlCount > dataSize / 4 || !Within(controls, controlCount * 4, dataSize))) {
      return Refuse("a frame's control list lies past the data");
    }
    for (uint32_t c = 0; c < controlCount; ++c) {
      const uint32_t control = LoadBE32(data + controls + 4 * c);
      if (control % 4 != 0 || !Within(control, 12, dataSize)) return Refuse("a control lies past the data");
      const uint32_t type = LoadBE32(data + control);
      if (type != kActionControl && type != kInitActionControl) continue;
      const uint32_t stream = LoadBE32(data + control + (type == kActionControl ? 4 : 8));
      if (!gVyxActionInterpreter.resolveStream(*actions_, stream, constants, constantsSize, &counter_)) {
        return Refuse("an action stream failed its checks");
      }
      streams_.push_back(stream);
      if (type == kActionControl) frames_[f].push_back(stream);
    }
  }
  state = State::kResolved;
  return true;
}

void VyxFile::Unresolve() {
  if (actions_ == nullptr) return;
  int32_t counter = 0;
  for (uint32_t stream : streams_) gVyxActionInterpreter.unresolveStream(*actions_, stream, &counter);
  StoreBE32(data_ + rootBody_ + kBodyCounter, 0);
  streams_.clear();
  frames_.clear();
  actions_->~VyxMovieActions();
  VyxMemFree(actions_);
  actions_ = nullptr;
  VyxReleasePendingValues();
}
