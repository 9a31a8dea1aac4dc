#pragma once
// A movie's display side as the player keeps it: native tables read once, through
// checked big-endian loads, from the movie's data block, which stays as the host
// loaded it. The characters (shapes, text fields, fonts, buttons, sprites, sounds,
// images, morphs, static texts) and the timelines of the movie root and of every
// sprite, each frame a list of controls; the imports and exports; and, once linked,
// the character table through which a movie reaches its own and its imported
// characters. Every offset, count, index and glyph or triangle field is checked
// against the block before it is kept. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "vui/Vyx2D.h"

class VyxFile;
class VyxMovieData;

enum class VyxCharacterKind : uint8_t {
  kNone = 0,
  kShape = 1,
  kEditText = 2,
  kFont = 3,
  kButton = 4,
  kSprite = 5,
  kSound = 6,
  kImage = 7,
  kMorph = 8,
  kMovie = 9,
  kStaticText = 10,
};

// One part of a button: the character shown in the states of its mask.
struct VyxButtonPart {
  uint32_t states = 0;
  int32_t character = 0;
  VyxMatrix matrix;
  VyxCXForm cxform;
};

struct VyxButtonCondition {
  uint32_t conditions = 0;
  uint32_t stream = 0;  // the action stream's offset in the data block
};

struct VyxGlyphEntry {
  int16_t glyph = 0;
  int16_t advance = 0;  // twentieths of a unit
};

struct VyxTextRun {
  int32_t font = 0;
  VyxCXForm cxform;
  float x = 0.0f;
  float y = 0.0f;
  float scale = 1.0f;
  std::vector<VyxGlyphEntry> glyphs;
};

struct VyxCharacterData {
  VyxCharacterKind kind = VyxCharacterKind::kNone;
  VyxRect bounds;
  // The host's handle: a rendering unit (shape), a sound, or a texture (image).
  void* host = nullptr;
  // Edit text.
  int32_t font = 0;
  uint32_t alignment = 0;
  uint32_t colour = 0;
  float fontSize = 0.0f;
  bool multiline = false;
  bool wordWrap = false;
  const char* initialText = nullptr;  // inside the data block; null for none
  const char* variable = nullptr;
  // Font: its name and the shape character of each glyph.
  const char* fontName = nullptr;
  std::vector<int32_t> glyphs;
  // Button.
  std::vector<float> hitVertices;  // x, y pairs
  std::vector<int16_t> hitTriangles;  // vertex triples, each checked against the vertices
  std::vector<VyxButtonPart> parts;
  std::vector<VyxButtonCondition> conditions;
  int32_t sounds[4] = {};  // sound characters by state transition; 0 for none
  // Sprite: its timeline in the movie's table.
  int32_t timeline = -1;
  // Morph.
  int32_t morphStart = 0;
  int32_t morphEnd = 0;
  // Static text.
  VyxMatrix textMatrix;
  std::vector<VyxTextRun> runs;
};

struct VyxClipAction {
  uint32_t events = 0;
  uint32_t keyCode = 0;
  uint32_t stream = 0;
};

// One control of a frame, by its type (the kVyxControl numbers of VyxMovieFormat.h).
struct VyxControlData {
  uint32_t type = 0;
  // Place object.
  uint32_t flags = 0;
  int32_t depth = 0;
  int32_t character = -1;
  VyxMatrix matrix;
  VyxCXForm cxform;
  float ratio = 0.0f;
  const char* name = nullptr;
  int32_t clipDepth = 0;
  std::vector<VyxClipAction> clipActions;
  // Action and init action: the stream; init action: the sprite it belongs to.
  uint32_t stream = 0;
  int32_t sprite = 0;
  // Frame label (its text), background colour, sound to start.
  const char* label = nullptr;
  uint32_t colour = 0;
  int32_t sound = 0;
  // An init action runs once: set when it has run.
  mutable bool ran = false;
};

struct VyxTimelineData {
  std::vector<std::vector<VyxControlData>> frames;
  struct Label {
    const char* text;
    int32_t frame;
  };
  std::vector<Label> labels;
  int32_t FrameCount() const { return static_cast<int32_t>(frames.size()); }
  // The frame of a label, matched without regard to the case of A to Z; a later
  // label of the same text wins. -1 when there is none.
  int32_t LabelToFrame(const char* label) const;
};

struct VyxImportData {
  const char* movie = nullptr;
  const char* name = nullptr;
  int32_t character = 0;
  VyxFile* file = nullptr;  // counted (VyxFileAddRef) while the movie is resolved
};

struct VyxExportData {
  const char* name = nullptr;
  int32_t character = 0;
  bool classActionsRan = false;
};

// A character reached through a movie's table: its movie (this one or an imported
// one) and its index there; none when the slot is empty.
struct VyxCharacterRef {
  const VyxMovieData* movie = nullptr;
  int32_t index = 0;
  const VyxCharacterData* Get() const;
  explicit operator bool() const { return movie != nullptr; }
};

class VyxMovieData {
 public:
  // Reads the block whose movie root lies at offset root. False with error set when
  // any field points past the block or names what the block cannot hold; nothing
  // is kept then.
  bool Read(const uint8_t* data, uint32_t size, uint32_t root, std::string& error);
  void Clear();

  const std::vector<VyxCharacterData>& Characters() const { return characters_; }
  std::vector<VyxCharacterData>& Characters() { return characters_; }
  const VyxTimelineData& Timeline(int32_t index) const { return timelines_[static_cast<size_t>(index)]; }
  const VyxTimelineData& RootTimeline() const { return timelines_[0]; }
  std::vector<VyxImportData>& Imports() { return imports_; }
  const std::vector<VyxImportData>& Imports() const { return imports_; }
  std::vector<VyxExportData>& Exports() { return exports_; }
  const std::vector<VyxExportData>& Exports() const { return exports_; }
  uint32_t FrameDuration() const { return frameDuration_; }
  // Every action stream in the order the player prepares them: the root timeline's
  // frames (actions, clip actions, init actions, control by control), then each
  // character in index order (button conditions, sprite timelines).
  const std::vector<uint32_t>& Streams() const { return streams_; }

  // The character of index in this movie's table once linked (imports filled in),
  // before linking its own characters only.
  VyxCharacterRef Character(int32_t index) const;
  // Fills the table: own characters, and each import from its file's exports (an
  // export of that exact name, the first found), or an empty slot.
  void Link();
  bool Linked() const { return linked_; }
  // The file the movie came in.
  const VyxFile* File() const { return file_; }
  void SetFile(VyxFile* file) { file_ = file; }
  // The character index of the first export of that exact name, or -1.
  int32_t ExportIndex(const char* name) const;
  // The export entry of a character index (the last one found), or null.
  const VyxExportData* ExportOf(int32_t character) const;
  // The position in the import table of the import that fills index, or -1.
  int32_t IsImport(int32_t index) const;

 private:
  std::vector<VyxCharacterData> characters_;
  std::vector<VyxTimelineData> timelines_;
  std::vector<VyxImportData> imports_;
  std::vector<VyxExportData> exports_;
  std::vector<VyxCharacterRef> table_;
  std::vector<uint32_t> streams_;
  uint32_t frameDuration_ = 0;
  bool linked_ = false;
  VyxFile* file_ = nullptr;
  friend class VyxMovieReader;
};
