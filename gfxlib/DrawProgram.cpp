#include "gfxlib/DrawProgram.h"

#include "core/BigEndian.h"
#include "gfxlib/GCBuffer.h"
#include "gfxlib/PrintMessage.h"
#include "gfxlib/RenderContext.h"
#include "platform/gx/CommandProcessor.h"

namespace ZQGLInternal {

namespace {

using ZQGL::GCBuffer;
using ZQGL::RenderContextExtension;

// Programs are a few dozen bytes; one that has not ended after this many is running
// through memory that is not a program.
constexpr uint32_t kMaxProgramBytes = 4096;

// One pass over a program: where it is, and whether the variation entries so far
// still stand together.
struct ProgramWalk {
  PCodeData& run;
  const uint8_t* program;
  uint32_t offset = 0;
  bool variationRunClosed = false;
};

bool Refuse(ProgramWalk& walk, const char* what) {
  ZQGL::PrintMessage(0, "ZQGL: render method %s: draw program refused at byte %u: %s; the primitive is not drawn\n",
                     walk.run.methodName != nullptr ? walk.run.methodName : "?", walk.offset, what);
  walk.run.refused = 1;
  return false;
}

// The field's data, when the index names a field and the data is console memory
// of at least `bytes` (0: only the address is asked for).
bool FieldSource(ProgramWalk& walk, int field, uint64_t bytes, const uint8_t*& source) {
  if (field < 0 || field >= walk.run.fieldCount) return Refuse(walk, "field index past the method's field table");
  const uint32_t address = walk.run.fields[field].data.address();
  if (address == 0) return Refuse(walk, "a field it copies or sizes from has no data");
  if (bytes > 0xFFFFFFFFull || !kestrel::gx::GpuMayRead(address, bytes == 0 ? 1 : static_cast<uint32_t>(bytes)))
    return Refuse(walk, "field data outside console memory");
  source = kestrel::ToHost<const uint8_t>(address);
  return true;
}

// ---- The volatile buffer -------------------------------------------------------------

// The GPU may still read the buffer's earlier copies until it has drawn; starting
// again at the beginning overwrites them, so no earlier copy may be reused after it.
void RestartVolatileBuffer(PCodeData& run, GCBuffer& buffer) {
  RenderContextExtension::WaitForDrawsToComplete();
  buffer.mcurrent = buffer.mbegin;
  for (int32_t i = 0; i < run.numVolatiles; ++i) run.lastVolatileSource[i] = nullptr;
}

// Aligns the write position to 32 bytes and starts again at the beginning when less
// than the reserve is left.
bool PrepareVolatileBuffer(ProgramWalk& walk, GCBuffer*& buffer) {
  buffer = RenderContextExtension::GetCurrentVolatileBuffer();
  if (buffer == nullptr || buffer->mbegin == nullptr) return Refuse(walk, "there is no volatile buffer to copy into");
  const uint64_t used = (static_cast<uint64_t>(buffer->Used()) + 31u) & ~uint64_t{31};
  buffer->mcurrent = buffer->mbegin + (used < buffer->mcapacity ? used : buffer->mcapacity);
  if (buffer->Used() > buffer->mcapacity - RenderContextExtension::kVolatileReserve)
    RestartVolatileBuffer(walk.run, *buffer);
  return true;
}

// Whether `bytes` fit at the write position, starting again at the beginning when
// they do not; refused when they do not fit even there.
bool MakeRoom(ProgramWalk& walk, GCBuffer& buffer, uint64_t bytes) {
  if (buffer.Used() + bytes <= buffer.mcapacity) return true;
  if (buffer.Used() != 0) RestartVolatileBuffer(walk.run, buffer);
  if (bytes <= buffer.mcapacity) return true;
  return Refuse(walk, "its data does not fit in the volatile buffer");
}

uint64_t RoundUp32(uint64_t bytes) { return (bytes + 31u) & ~uint64_t{31}; }

// ---- Entries ---------------------------------------------------------------------------

struct UploadPair {
  uint8_t field;
  uint8_t elementSize;
};

// Reads the (field, size) pairs of a kind-3 or kind-6 entry up to its 0xFF; false
// (refused) when there are more than `limit`.
bool ReadPairs(ProgramWalk& walk, int32_t limit, UploadPair* pairs, int& count, const char* tooMany) {
  const uint8_t* p = walk.program + walk.offset + 1;
  count = 0;
  for (;; p += 2) {
    if (static_cast<uint32_t>(p - walk.program) + 2 > kMaxProgramBytes) return Refuse(walk, "it does not end");
    if (p[0] == 0xFF) break;
    if (count >= limit) return Refuse(walk, tooMany);
    pairs[count++] = {p[0], p[1]};
  }
  return true;
}

// Bytes of the pairs whose source differs from the one last copied.
uint64_t ChangedBytes(const PCodeData& run, int count, const uint8_t* const* sources, const uint64_t* sizes) {
  uint64_t total = 0;
  for (int i = 0; i < count; ++i)
    if (run.lastVolatileSource[i] != sources[i]) total += sizes[i];
  return total;
}

bool RunUpload(ProgramWalk& walk) {
  PCodeData& run = walk.run;
  UploadPair pairs[256];
  int count = 0;
  if (!ReadPairs(walk, run.numVolatiles, pairs, count, "more upload pairs than the method has upload slots"))
    return false;
  const uint8_t* sources[256];
  uint64_t sizes[256];
  for (int i = 0; i < count; ++i) {
    if (pairs[i].field >= run.fieldCount) return Refuse(walk, "field index past the method's field table");
    sizes[i] = uint64_t{pairs[i].elementSize} * run.fields[pairs[i].field].count;
    if (!FieldSource(walk, pairs[i].field, sizes[i], sources[i])) return false;
  }
  GCBuffer* buffer = nullptr;
  if (!PrepareVolatileBuffer(walk, buffer)) return false;
  if (run.methodChanged)
    for (int32_t i = 0; i < run.numVolatiles; ++i) run.lastVolatileSource[i] = nullptr;
  // Pass 1: which pairs changed and how many bytes they take. Starting the buffer
  // again forgets every earlier copy, so then every pair is copied.
  uint64_t total = ChangedBytes(run, count, sources, sizes);
  if (buffer->Used() + total > buffer->mcapacity && buffer->Used() != 0) {
    RestartVolatileBuffer(run, *buffer);
    total = ChangedBytes(run, count, sources, sizes);
  }
  if (!MakeRoom(walk, *buffer, total)) return false;
  if (total == 0) return true;
  uint8_t* position = buffer->mcurrent;
  uint64_t claimed = 0;
  for (int i = 0; i < count; ++i) {
    if (run.lastVolatileSource[i] == sources[i]) continue;
    run.volatileData[i] = position + claimed;
    claimed += sizes[i];
  }
  // Pass 2: the copies go through the GPU's write path into the claimed space.
  RenderContextExtension::StartDataStuffing(position, static_cast<uint32_t>(total));
  for (int i = 0; i < count; ++i) {
    if (run.lastVolatileSource[i] == sources[i]) continue;
    RenderContextExtension::StuffData(sources[i], static_cast<uint32_t>(sizes[i]));
    run.lastVolatileSource[i] = sources[i];
  }
  RenderContextExtension::StopDataStuffing();
  buffer->mcurrent = position + total;
  return true;
}

bool RunReserveConstant(ProgramWalk& walk) {
  const uint8_t* p = walk.program + walk.offset + 1;
  uint64_t bytes = 0;
  int entries = 0;
  for (;; p += 3) {
    if (static_cast<uint32_t>(p - walk.program) + 3 > kMaxProgramBytes) return Refuse(walk, "it does not end");
    const uint16_t count = kestrel::LoadBE16(p);
    if (count == 0) break;
    if (++entries > 1) return Refuse(walk, "more than one constant reservation in one entry");
    bytes = RoundUp32(uint64_t{count} * p[2]);
  }
  if (entries == 0) return true;
  GCBuffer* buffer = nullptr;
  if (!PrepareVolatileBuffer(walk, buffer) || !MakeRoom(walk, *buffer, bytes)) return false;
  walk.run.noUploadsConstantSize[0] = buffer->mcurrent;
  buffer->mcurrent += bytes;
  return true;
}

bool RunReserveVariable(ProgramWalk& walk) {
  UploadPair pair[1];
  int count = 0;
  if (!ReadPairs(walk, 1, pair, count, "more than one variable reservation in one entry")) return false;
  if (count == 0) return true;
  const uint8_t* parameters = nullptr;
  if (!FieldSource(walk, pair[0].field, 8, parameters)) return false;
  const uint64_t bytes = RoundUp32(uint64_t{pair[0].elementSize} * kestrel::LoadBE32(parameters + 4));
  GCBuffer* buffer = nullptr;
  if (!PrepareVolatileBuffer(walk, buffer) || !MakeRoom(walk, *buffer, bytes)) return false;
  walk.run.noUploadsVariableSize[0] = buffer->mcurrent;
  buffer->mcurrent += bytes;
  return true;
}

// The field's data moves by stride x the model's variation for this draw; the render
// entry moves it back (RewindVariations), which finds the entries as one run.
bool RunVariation(ProgramWalk& walk) {
  const uint8_t* entry = walk.program + walk.offset;
  PCodeData& run = walk.run;
  if (run.variationStart == nullptr) {
    run.variationStart = entry;
  } else if (walk.variationRunClosed) {
    return Refuse(walk, "its variation entries do not stand together");
  }
  if (entry[1] >= run.fieldCount) return Refuse(walk, "field index past the method's field table");
  kestrel::ConsolePtr<uint8_t>& data = run.fields[entry[1]].data;
  data.setAddress(data.address() + kestrel::LoadBE32(entry + 2) * static_cast<uint32_t>(CurrentVariation));
  return true;
}

// Length of a variable-length entry (kinds 3, 5, 6), read again after it ran.
uint32_t VariableLength(const uint8_t* entry) {
  const uint8_t* p = entry + 1;
  if (entry[0] == kPCodeReserveConstant) {
    while (kestrel::LoadBE16(p) != 0) p += 3;
    return static_cast<uint32_t>(p + 3 - entry);
  }
  while (p[0] != 0xFF) p += 2;
  return static_cast<uint32_t>(p + 2 - entry);
}

// Runs one entry; false at the end of the program or when it was refused.
bool RunEntry(ProgramWalk& walk, uint32_t& length) {
  const uint8_t* entry = walk.program + walk.offset;
  PCodeData& run = walk.run;
  const uint8_t kind = entry[0];
  if (kind >= 9) return Refuse(walk, "unknown entry kind");
  if (kind != kPCodeVariation && run.variationStart != nullptr) walk.variationRunClosed = true;
  length = pcodestride[kind];
  if (length != 0 && walk.offset + length > kMaxProgramBytes) return Refuse(walk, "it does not end");
  switch (kind) {
    case kPCodeEnd:
      return false;
    case kPCodeNop:
      return true;
    case kPCodeVariation:
      return RunVariation(walk);
    case kPCodeBindTexture:
      if (entry[1] >= kBindTextureFlags) return Refuse(walk, "texture index past the eight bind flags");
      run.bindTexture[entry[1]] = 1;
      run.inlineCallAllowed = 0;
      return true;
    case kPCodeDisplayList:
      run.displayList = kestrel::LoadBE32(entry + 1);
      run.displayListSize = kestrel::LoadBE32(entry + 5);
      return true;
    case kPCodeIndex8:
      if (entry[1] >= kIndex8Flags) return Refuse(walk, "attribute flag index past the 24 index flags");
      run.index8[entry[1]] = 1;
      return true;
    default:
      break;
  }
  const bool ran = kind == kPCodeUpload            ? RunUpload(walk)
                   : kind == kPCodeReserveConstant ? RunReserveConstant(walk)
                                                   : RunReserveVariable(walk);
  if (ran) length = VariableLength(entry);
  return ran;
}

void RunProgram(ProgramWalk& walk) {
  uint32_t length = 0;
  while (!walk.run.refused) {
    if (walk.offset >= kMaxProgramBytes) {
      Refuse(walk, "it does not end");
      return;
    }
    if (!RunEntry(walk, length)) return;
    walk.offset += length;
  }
}

// Moves the fields of the run of variation entries from the first one back, up to
// `limit` (the entry a refused program stopped at, which was not applied).
void RewindVariationRun(PCodeData& run, const uint8_t* limit) {
  for (const uint8_t* entry = run.variationStart;
       entry + 6 <= limit && entry[0] == kPCodeVariation && entry[1] < run.fieldCount;
       entry += pcodestride[kPCodeVariation]) {
    kestrel::ConsolePtr<uint8_t>& data = run.fields[entry[1]].data;
    data.setAddress(data.address() - kestrel::LoadBE32(entry + 2) * static_cast<uint32_t>(CurrentVariation));
  }
}

// Steps 8 to 11: the computation index and what changed since the last primitive.
void FinishRun(PCodeData& run, int computationIndexField, ProgramWalk& walk) {
  run.computationIndex = 0;
  if (computationIndexField >= 0 && !run.refused) {
    const uint8_t* index = nullptr;
    if (FieldSource(walk, computationIndexField, 2, index))
      run.computationIndex = static_cast<int16_t>(kestrel::LoadBE16(index));
  }
  if (run.refused) {
    // The variations already applied are taken back here, so the render entry's
    // rewind has nothing left to do. Nothing of this method was set up: the next
    // primitive sets everything up.
    if (run.variationStart != nullptr) RewindVariationRun(run, walk.program + walk.offset);
    run.variationStart = nullptr;
    ZQGL::GeoPrim::gLastIdentifier = nullptr;
    ZQGL::GeoPrim::gLastCompBlockIdx = -1;
    return;
  }
  run.stateChanged = run.methodChanged || run.computationIndex != ZQGL::GeoPrim::gLastCompBlockIdx;
  if (run.inlineCallAllowed) run.inlineCallAllowed = !run.stateChanged;
  ZQGL::GeoPrim::gLastCompBlockIdx = run.computationIndex;
}

}  // namespace

void ProcessPCode(PCodeData& run, ZQGL::GeoPrim* primitive, int computationIndexField) {
  run.fields = primitive->fields;
  run.defaultProgram = 0;
  run.refused = 0;
  run.methodChanged = run.identifier != ZQGL::GeoPrim::gLastIdentifier;
  ZQGL::GeoPrim::gLastIdentifier = run.identifier;
  run.inlineCallAllowed = 1;
  for (uint8_t& flag : run.index8) flag = 0;
  for (uint8_t& flag : run.bindTexture) flag = run.methodChanged;
  if (run.methodChanged && ZQGL::RenderMethod::gCleanUpFunction != nullptr) {
    void (*cleanUp)() = ZQGL::RenderMethod::gCleanUpFunction;
    ZQGL::RenderMethod::gCleanUpFunction = nullptr;
    cleanUp();
  }
  const uint8_t* program = primitive->program.get();
  if (program == nullptr) {
    run.defaultProgram = 1;
    program = run.defaultPCode;
  }
  run.variationStart = nullptr;
  ProgramWalk walk{run, program};
  if (program != nullptr) RunProgram(walk);
  FinishRun(run, computationIndexField, walk);
}

void RewindVariations(PCodeData& run) {
  if (run.variationStart != nullptr) RewindVariationRun(run, run.variationStart + kMaxProgramBytes);
}

}  // namespace ZQGLInternal
