#pragma once
// A movie file as the player keeps it: its name, its load state, the host's blocks,
// the display side read from them (VyxMovieData: characters, timelines, imports and
// exports) with the host's handles for its shapes, sounds and images, and its
// prepared action streams. Every offset, count and size is checked against the
// blocks before use; a refused movie says why, naming itself. Main thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vui/VyxMovieActions.h"
#include "vui/VyxMovieData.h"
#include "vui/VyxMovieFormat.h"
#include "vui/ZQStringC.h"

// The loader: the known file of that name, or a new one asked of the host (slot 8).
// Each call counts one more reference; VyxFileRelease drops it.
VyxFile* VyxLoaderLoad(const char* name);
void VyxFileRelease(VyxFile* file);

class VyxFile {
 public:
  enum class State : uint8_t { kRequested, kResolved, kLinked, kFailed };

  explicit VyxFile(const char* name) : name(name) { movie_.SetFile(this); }
  ~VyxFile();

  // Checks the blocks, reads the display side, prepares every action stream and
  // asks the host for its handles; false (with one message naming the movie) when
  // they are refused, leaving the data as it came.
  bool Resolve(uint8_t* data, uint32_t dataSize, const uint8_t* constants, uint32_t constantsSize, void* host);
  // Fills the character table from the imported files (once each is resolved or
  // failed) and binds the images' textures (slot 27).
  void Link();
  void Unresolve();
  bool Playable() const { return state == State::kResolved || state == State::kLinked; }
  // True when every import's file has finished loading, well or not.
  bool ImportsSettled() const;

  int32_t FrameCount() const { return movie_.Characters().empty() ? 0 : movie_.RootTimeline().FrameCount(); }
  const std::vector<uint32_t>& FrameActions(int32_t frame) const { return frames_[static_cast<size_t>(frame)]; }
  uint32_t FrameDuration() const { return movie_.FrameDuration(); }
  VyxMovieActions* Actions() const { return actions_; }
  const VyxMovieData* Data() const { return Playable() ? &movie_ : nullptr; }
  VyxMovieData& MutableData() { return movie_; }

  // The character index of the first export whose name matches without regard to
  // letter case, or -1; its name through exportName.
  int32_t FindExport(const char* exportName, const char*& foundName) const;
  // The host's handle of a sound character (slot 21), or null when the character is
  // no sound or the host gave none.
  void* SoundHandle(int32_t character) const;

  ZQStringC name;
  State state = State::kRequested;
  void* host = nullptr;
  int32_t references = 0;
  // Names this file for objects that outlive it (a Sound keeps it by serial).
  uint32_t serial = 0;

 private:
  bool Refuse(const char* what);
  // Asks the host for a handle for every shape, sound and image character.
  void LoadHostHandles();
  void FreeHostHandles();

  VyxMovieData movie_;
  uint8_t* data_ = nullptr;
  uint32_t dataSize_ = 0;
  VyxMovieActions* actions_ = nullptr;
  std::vector<std::vector<uint32_t>> frames_;  // the root timeline's action streams
  std::vector<uint32_t> streams_;              // every prepared stream, in order
  int32_t counter_ = 0;
};
