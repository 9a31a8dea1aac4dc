/*
 * Turns the host's data and constant blocks into a playable movie and takes it apart again.
 * Resolve reads the display side, prepares the action streams, collects host handles and requests
 * the imported movies; once ImportsSettled is true, Link can fill in the imported characters and
 * bind textures. The state moves from kRequested to kResolved and then kLinked, or to kFailed
 * through Refuse. Unresolve undoes however much was done, so both Refuse and the destructor rely
 * on it.
 */
#include "vui/VyxFile.h"

#include <cstring>
#include <new>
#include <string>

#include "vui/VyxActionInterpreter.h"
#include "vui/VyxHost.h"
#include "vui/VyxMovieFormat.h"

namespace {

// Subtracts instead of adding, since offset + bytes could wrap round: offset 0xFFFFFFF0 with 0x20
// bytes would sum to 0x10 and seem to fit. With size 100 and offset 90, 20 bytes fail because only
// 10 remain.
bool FileWithin(uint32_t offset, uint32_t bytes, uint32_t size) { return offset <= size && bytes <= size - offset; }

}  // namespace

VyxFile::~VyxFile() { Unresolve(); }

// Always returns false so that Resolve can return it directly. Unresolve does not touch the state,
// so kFailed is set here.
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
  // The root offset comes from the constant block but points into the data block; it must be a
  // multiple of 4 and leave room for the whole record.
  if (root % 4 != 0 || !FileWithin(root, sizeof(VyxMovieRoot), dataSize)) {
    return Refuse("the root record lies past the data");
  }
  std::string error;
  if (!movie_.Read(data, dataSize, root, error)) return Refuse(error.c_str());
  void* memory = VyxMemAlloc(sizeof(VyxMovieActions));
  if (memory == nullptr) return Refuse("no memory");
  actions_ = new (memory) VyxMovieActions(data, dataSize, name.c_str());
  data_ = data;
  dataSize_ = dataSize;
  // One count runs on through all the streams, so their order matters; Unresolve walks them in the
  // same order with a count that also starts at 0.
  counter_ = 0;
  for (uint32_t stream : movie_.Streams()) {
    if (!gVyxActionInterpreter.resolveStream(*actions_, stream, constants, constantsSize, &counter_)) {
      return Refuse("an action stream failed its checks");
    }
    // Noted only after it passed, so a refusal halfway undoes just the streams before the failing
    // one.
    streams_.push_back(stream);
  }
  const VyxTimelineData& timeline = movie_.RootTimeline();
  frames_.assign(static_cast<size_t>(timeline.FrameCount()), {});
  for (int32_t f = 0; f < timeline.FrameCount(); ++f) {
    for (const VyxControlData& control : timeline.frames[static_cast<size_t>(f)]) {
      // Only the root timeline's action streams are gathered per frame; other control types are
      // left out.
      if (control.type == kVyxControlAction) frames_[static_cast<size_t>(f)].push_back(control.stream);
    }
  }
  LoadHostHandles();
  // Each import holds one reference to its file, dropped in Unresolve.
  for (VyxImportData& import : movie_.Imports()) import.file = VyxLoaderLoad(import.movie);
  state = State::kResolved;
  return true;
}

// Every host function is optional, and a missing one leaves the handle as it was. Only sounds
// report a missing handle.
void VyxFile::LoadHostHandles() {
  std::vector<VyxCharacterData>& characters = movie_.Characters();
  for (size_t i = 0; i < characters.size(); ++i) {
    VyxCharacterData& c = characters[i];
    const int32_t index = static_cast<int32_t>(i);
    switch (c.kind) {
      case VyxCharacterKind::kShape:
        if (gVyxFuncs.loadRenderingUnit != nullptr) c.host = gVyxFuncs.loadRenderingUnit(host, index);
        break;
      case VyxCharacterKind::kSound: {
        const VyxExportData* exported = movie_.ExportOf(index);
        const char* exportName = exported != nullptr ? exported->name : nullptr;
        if (gVyxFuncs.loadSound != nullptr) c.host = gVyxFuncs.loadSound(host, index, exportName);
        if (c.host == nullptr) {
          VyxPrint("<WARNING> Vyx: movie \"%s\": the host gave no sound for \"%s\"; it stays silent\n", name.c_str(),
                   exportName != nullptr ? exportName : "");
        }
        break;
      }
      case VyxCharacterKind::kImage:
        if (gVyxFuncs.loadTexture != nullptr) c.host = gVyxFuncs.loadTexture(host, index);
        break;
      default:
        break;
    }
  }
}

void VyxFile::FreeHostHandles() {
  for (VyxCharacterData& c : movie_.Characters()) {
    if (c.host == nullptr) continue;
    if (c.kind == VyxCharacterKind::kShape && gVyxFuncs.freeRenderingUnit != nullptr) gVyxFuncs.freeRenderingUnit(c.host);
    if (c.kind == VyxCharacterKind::kSound && gVyxFuncs.freeSound != nullptr) gVyxFuncs.freeSound(c.host);
    if (c.kind == VyxCharacterKind::kImage && gVyxFuncs.freeTexture != nullptr) gVyxFuncs.freeTexture(c.host);
    // Cleared so that a second pass frees nothing twice: after a refusal the destructor runs
    // Unresolve again.
    c.host = nullptr;
  }
}

// Only a file still in kRequested holds things up; an import without a file, or with a failed one,
// counts as settled.
bool VyxFile::ImportsSettled() const {
  for (const VyxImportData& import : movie_.Imports()) {
    if (import.file != nullptr && import.file->state == State::kRequested) return false;
  }
  return true;
}

// Acts only in kResolved, so a repeated call or one on a refused movie does nothing. An import
// that was not found gives a warning and does not stop the linking.
void VyxFile::Link() {
  if (state != State::kResolved) return;
  movie_.Link();
  for (const VyxImportData& import : movie_.Imports()) {
    if (!movie_.Character(import.character)) {
      VyxPrint("<WARNING> Vyx: movie \"%s\": the import \"%s\" from \"%s\" was not found; its character stays empty\n",
               name.c_str(), import.name, import.movie);
    }
  }
  const std::vector<VyxCharacterData>& characters = movie_.Characters();
  for (size_t i = 0; i < characters.size(); ++i) {
    if (characters[i].kind == VyxCharacterKind::kImage && gVyxFuncs.bindTexture != nullptr) {
      // Images are bound even if the host gave no handle; the host then gets null for that index.
      gVyxFuncs.bindTexture(host, static_cast<int32_t>(i), characters[i].host);
    }
  }
  state = State::kLinked;
}

// The name returned is the movie's own spelling, so "CLICK" can find "click". It points into the
// movie's data and lasts no longer than that.
int32_t VyxFile::FindExport(const char* exportName, const char*& foundName) const {
  for (const VyxExportData& e : movie_.Exports()) {
    if (ZQStringC(e.name).EqualNoCase(exportName)) {
      foundName = e.name;
      return e.character;
    }
  }
  foundName = nullptr;
  return -1;
}

void* VyxFile::SoundHandle(int32_t character) const {
  if (!Playable()) return nullptr;
  const VyxCharacterRef ref = movie_.Character(character);
  const VyxCharacterData* c = ref.Get();
  return c != nullptr && c->kind == VyxCharacterKind::kSound ? c->host : nullptr;
}

// Host handles, imports and streams are reached through the tables, so those are cleared only
// afterwards. Empty tables and null actions_ are skipped, which lets it run on a half-resolved
// movie or twice.
void VyxFile::Unresolve() {
  FreeHostHandles();
  for (VyxImportData& import : movie_.Imports()) {
    VyxFileRelease(import.file);
    import.file = nullptr;
  }
  if (actions_ != nullptr) {
    int32_t counter = 0;
    for (uint32_t stream : streams_) gVyxActionInterpreter.unresolveStream(*actions_, stream, &counter);
    actions_->~VyxMovieActions();
    VyxMemFree(actions_);
    actions_ = nullptr;
  }
  streams_.clear();
  frames_.clear();
  movie_.Clear();
  VyxReleasePendingValues();
}
