#pragma once
// A movie file as the player keeps it: its name, its load state, the host's blocks
// and, once prepared, the frames' action streams of its root timeline. This is the
// least of the movie data the interpreter needs: the root record, its frame table and
// the action controls of each frame (control type 1) with their prepared streams.
// Every offset, count and size is checked against the blocks before use. Main thread
// only.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vui/VyxMovieActions.h"
#include "vui/VyxMovieFormat.h"
#include "vui/ZQStringC.h"

class VyxFile {
 public:
  enum class State : uint8_t { kRequested, kResolved, kFailed };

  explicit VyxFile(const char* name) : name(name) {}
  ~VyxFile();

  // Checks the blocks and prepares every action stream; false (with one message
  // naming the movie) when they are refused, leaving the data as it came.
  bool Resolve(uint8_t* data, uint32_t dataSize, const uint8_t* constants, uint32_t constantsSize, void* host);
  void Unresolve();

  int32_t FrameCount() const { return static_cast<int32_t>(frames_.size()); }
  const std::vector<uint32_t>& FrameActions(int32_t frame) const { return frames_[static_cast<size_t>(frame)]; }
  uint32_t FrameDuration() const { return frameDuration_; }
  VyxMovieActions* Actions() const { return actions_; }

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
  // Reads the export table and asks the host for a handle for every sound character.
  bool ResolveExportsAndSounds(const VyxMovieRoot& movie);
  struct Export {
    uint32_t name;       // a checked text offset
    int32_t character;
  };
  std::vector<Export> exports_;
  std::vector<void*> sounds_;  // by character index; null for other characters

  uint8_t* data_ = nullptr;
  uint32_t dataSize_ = 0;
  uint32_t root_ = 0;
  uint32_t frameDuration_ = 0;
  VyxMovieActions* actions_ = nullptr;
  std::vector<std::vector<uint32_t>> frames_;
  std::vector<uint32_t> streams_;
  int32_t counter_ = 0;
};
