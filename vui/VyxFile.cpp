#include "vui/VyxFile.h"

#include <cstring>
#include <new>

#include "vui/VyxActionInterpreter.h"
#include "vui/VyxHost.h"
#include "vui/VyxMovieFormat.h"

namespace {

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
  if (constantsSize < sizeof(VyxConstFileHeader)) return Refuse("the constant file is shorter than its header");
  const uint32_t root = VyxRecordAt<VyxConstFileHeader>(constants, 0).root;
  if (root % 4 != 0 || !Within(root, sizeof(VyxMovieRoot), dataSize)) return Refuse("the root record lies past the data");
  VyxMovieRoot& movie = VyxRecordAt<VyxMovieRoot>(data, root);
  if (movie.header.type != kVyxCharacterMovie) return Refuse("the root record is not a movie");
  const uint32_t frameCount = movie.frameCount;
  const uint32_t frameTable = movie.frameTable;
  frameDuration_ = movie.frameDuration;
  if (frameDuration_ == 0) return Refuse("its frame time is 0");
  if (frameCount == 0 || frameCount > dataSize / sizeof(VyxFrameEntry) ||
      !Within(frameTable, frameCount * static_cast<uint32_t>(sizeof(VyxFrameEntry)), dataSize)) {
    return Refuse("the frame table lies past the data");
  }
  void* memory = VyxMemAlloc(sizeof(VyxMovieActions));
  if (memory == nullptr) return Refuse("no memory");
  actions_ = new (memory) VyxMovieActions(data, dataSize, name.c_str());
  data_ = data;
  dataSize_ = dataSize;
  root_ = root;
  movie.referenceCounter = 0;
  counter_ = 0;
  frames_.assign(frameCount, {});
  for (uint32_t f = 0; f < frameCount; ++f) {
    const VyxFrameEntry& frame = VyxRecordAt<VyxFrameEntry>(data, frameTable + sizeof(VyxFrameEntry) * f);
    const uint32_t controlCount = frame.controlCount;
    const uint32_t controls = frame.controls;
    if (controlCount != 0 && (controlCount > dataSize / 4 || !Within(controls, controlCount * 4, dataSize))) {
      return Refuse("a frame's control list lies past the data");
    }
    for (uint32_t c = 0; c < controlCount; ++c) {
      const uint32_t control = kestrel::LoadBE32(data + controls + 4 * c);
      if (control % 4 != 0 || !Within(control, 4, dataSize)) return Refuse("a control lies past the data");
      const uint32_t type = kestrel::LoadBE32(data + control);
      if (type != kVyxControlAction && type != kVyxControlInitAction) continue;
      const uint32_t size = type == kVyxControlAction ? sizeof(VyxControlAction) : sizeof(VyxControlInitAction);
      if (!Within(control, size, dataSize)) return Refuse("a control lies past the data");
      const uint32_t stream = type == kVyxControlAction ? VyxRecordAt<VyxControlAction>(data, control).stream
                                                        : VyxRecordAt<VyxControlInitAction>(data, control).stream;
      if (!gVyxActionInterpreter.resolveStream(*actions_, stream, constants, constantsSize, &counter_)) {
        return Refuse("an action stream failed its checks");
      }
      streams_.push_back(stream);
      if (type == kVyxControlAction) frames_[f].push_back(stream);
    }
  }
  if (!ResolveExportsAndSounds(movie)) return false;
  state = State::kResolved;
  return true;
}

bool VyxFile::ResolveExportsAndSounds(const VyxMovieRoot& movie) {
  const uint32_t exportCount = movie.exportCount;
  const uint32_t exportTable = movie.exportTable;
  if (exportCount != 0 && (exportCount > dataSize_ / sizeof(VyxExportEntry) ||
                           !Within(exportTable, exportCount * static_cast<uint32_t>(sizeof(VyxExportEntry)), dataSize_))) {
    return Refuse("the export table lies past the data");
  }
  const uint32_t characterCount = movie.characterCount;
  const uint32_t characterTable = movie.characterTable;
  if (characterCount > dataSize_ / 4 || !Within(characterTable, characterCount * 4, dataSize_)) {
    return Refuse("the character table lies past the data");
  }
  for (uint32_t e = 0; e < exportCount; ++e) {
    const VyxExportEntry& entry = VyxRecordAt<VyxExportEntry>(data_, exportTable + sizeof(VyxExportEntry) * e);
    const uint32_t text = entry.name;
    if (!Within(text, 1, dataSize_) || std::memchr(data_ + text, 0, dataSize_ - text) == nullptr) {
      return Refuse("an export name lies past the data");
    }
    exports_.push_back(Export{text, static_cast<int32_t>(static_cast<uint32_t>(entry.character))});
  }
  sounds_.assign(characterCount, nullptr);
  for (uint32_t c = 1; c < characterCount; ++c) {
    const uint32_t record = kestrel::LoadBE32(data_ + characterTable + 4 * c);
    if (record == 0) continue;
    if (record % 4 != 0 || !Within(record, sizeof(VyxCharacterHeader), dataSize_)) {
      return Refuse("a character lies past the data");
    }
    if (VyxRecordAt<VyxCharacterHeader>(data_, record).type != kVyxCharacterSound) continue;
    if (!Within(record, sizeof(VyxCharacterSound), dataSize_)) return Refuse("a sound lies past the data");
    // The last export of the sound names it.
    const char* exportName = nullptr;
    for (const Export& e : exports_) {
      if (e.character == static_cast<int32_t>(c)) exportName = reinterpret_cast<const char*>(data_ + e.name);
    }
    if (gVyxFuncs.loadSound != nullptr) sounds_[c] = gVyxFuncs.loadSound(host, static_cast<int32_t>(c), exportName);
    if (sounds_[c] == nullptr) {
      VyxPrint("<WARNING> Vyx: movie \"%s\": the host gave no sound for \"%s\"; it stays silent\n", name.c_str(),
               exportName != nullptr ? exportName : "");
    }
  }
  return true;
}

int32_t VyxFile::FindExport(const char* exportName, const char*& foundName) const {
  for (const Export& e : exports_) {
    const char* text = reinterpret_cast<const char*>(data_ + e.name);
    if (ZQStringC(text).EqualNoCase(exportName)) {
      foundName = text;
      return e.character;
    }
  }
  foundName = nullptr;
  return -1;
}

void* VyxFile::SoundHandle(int32_t character) const {
  if (state != State::kResolved || character < 0 || static_cast<size_t>(character) >= sounds_.size()) return nullptr;
  return sounds_[static_cast<size_t>(character)];
}

void VyxFile::Unresolve() {
  for (void*& sound : sounds_) {
    if (sound != nullptr && gVyxFuncs.freeSound != nullptr) gVyxFuncs.freeSound(sound);
    sound = nullptr;
  }
  sounds_.clear();
  exports_.clear();
  if (actions_ == nullptr) return;
  int32_t counter = 0;
  for (uint32_t stream : streams_) gVyxActionInterpreter.unresolveStream(*actions_, stream, &counter);
  VyxRecordAt<VyxMovieRoot>(data_, root_).referenceCounter = 0;
  streams_.clear();
  frames_.clear();
  actions_->~VyxMovieActions();
  VyxMemFree(actions_);
  actions_ = nullptr;
  VyxReleasePendingValues();
}
