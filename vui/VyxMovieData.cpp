/*
 * Turns a movie block of big-endian records into plain structures: characters, timelines, exports
 * and imports. Read clears the object and lets a reader walk the block from the root record; a
 * fault leaves the object empty. Texts are not copied but point into the block, so the block has
 * to outlive the data. Once the files behind the imports are set, Link builds the table through
 * which Character resolves a number to a character of this movie or of one that exports it.
 */
#include "vui/VyxMovieData.h"

#include <cstdio>
#include <cstring>

#include "vui/VyxFile.h"
#include "vui/VyxMovieFormat.h"

namespace {

// Compares A to Z without regard to case, as the label tables do.
bool MovieDataSameLabel(const char* a, const char* b) {
  // The difference test comes before the end test, so a shorter text stops the loop at its
  // terminator and neither text is read past its end.
  for (;; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
    if (x == 0) return true;
  }
}

VyxMatrix MovieDataMatrix(const VyxMatrixRecord& r) { return VyxMatrix{r.a, r.b, r.c, r.d, r.tx, r.ty}; }

VyxCXForm MovieDataCXForm(const VyxCXFormRecord& r) {
  VyxCXForm out;
  for (int i = 0; i < 4; ++i) {
    out.multiply[i] = r.multiply[i];
    out.add[i] = r.add[i];
  }
  return out;
}

VyxCXForm MovieDataCompactCXForm(const VyxCompactCXFormRecord& r) {
  VyxCXForm out;
  const uint32_t multiply = r.multiply;
  const uint32_t add = r.add;
  for (int i = 0; i < 4; ++i) {
    // The top byte belongs to entry 0 and the lowest to entry 3. A multiply of 0x80FF4000 gives
    // about 0.502, 1.0, 0.251 and 0.0.
    const int shift = 24 - 8 * i;
    out.multiply[i] = static_cast<float>((multiply >> shift) & 0xFF) / 255.0f;
    out.add[i] = static_cast<float>((add >> shift) & 0xFF) / 255.0f;
  }
  return out;
}

VyxRect MovieDataRect(const VyxRectRecord& r) { return VyxRect{r.left, r.top, r.right, r.bottom}; }

}  // namespace

// Reads one movie block with every field checked; the first fault ends the read
// with a message saying what lies where.
class VyxMovieReader {
 public:
  VyxMovieReader(VyxMovieData& movie, const uint8_t* data, uint32_t size) : movie_(movie), data_(data), size_(size) {}

  bool Run(uint32_t root, std::string& error);

 private:
  bool Fail(const char* what, uint32_t at) {
    char text[160];
    std::snprintf(text, sizeof text, "%s (at 0x%x)", what, at);
    error_ = text;
    return false;
  }
  // The offset test must come first, as it keeps size_ - offset from wrapping. With size_ 100 and
  // offset 96, 4 bytes fit and 8 do not.
  bool Within(uint32_t offset, uint64_t bytes) const { return offset <= size_ && bytes <= size_ - offset; }
  // A record of type T at an aligned offset inside the block.
  template <typename T>
  bool Record(uint32_t offset, const T*& out, const char* what) {
    if (offset == 0 || offset % 4 != 0 || !Within(offset, sizeof(T))) return Fail(what, offset);
    out = reinterpret_cast<const T*>(data_ + offset);
    return true;
  }
  // An array of count records of type T (none when count is 0).
  template <typename T>
  bool Array(uint32_t offset, uint32_t count, const T*& out, const char* what) {
    out = nullptr;
    // An empty array passes whatever its offset is and leaves out null, so callers must go by the
    // count before they read an entry.
    if (count == 0) return true;
    // The size is worked out in 64 bits: 0x40000000 records of 4 bytes are 4294967296 bytes, which
    // in 32 bits would wrap to 0 and pass.
    if (offset == 0 || offset % alignof(T) != 0 || !Within(offset, static_cast<uint64_t>(count) * sizeof(T))) {
      return Fail(what, offset);
    }
    out = reinterpret_cast<const T*>(data_ + offset);
    return true;
  }
  // A NUL-terminated text inside the block; 0 gives none.
  bool Text(uint32_t offset, const char*& out, const char* what) {
    out = nullptr;
    if (offset == 0) return true;
    if (offset >= size_ || std::memchr(data_ + offset, 0, size_ - offset) == nullptr) return Fail(what, offset);
    out = reinterpret_cast<const char*>(data_ + offset);
    return true;
  }
  bool Index(int64_t index, const char* what, uint32_t at, bool allowNone = false) {
    if (allowNone && index == -1) return true;
    // This tests the range alone. The slot may be read later or stay empty, so a sprite can place
    // a character that comes after it in the table.
    if (index < 0 || index >= characterCount_) return Fail(what, at);
    return true;
  }
  bool Timeline(const VyxMovieBodyRecord& body, uint32_t at, VyxTimelineData& out);
  bool Character(int32_t index, uint32_t record);
  bool Button(const uint8_t* record, uint32_t at, VyxCharacterData& c);
  bool StaticText(uint32_t at, VyxCharacterData& c);

  VyxMovieData& movie_;
  const uint8_t* data_;
  uint32_t size_;
  int64_t characterCount_ = 0;
  std::string error_;
};

bool VyxMovieReader::Timeline(const VyxMovieBodyRecord& body, uint32_t at, VyxTimelineData& out) {
  const uint32_t frameCount = body.frameCount;
  const VyxFrameEntry* frames = nullptr;
  if (!Array(body.frameTable, frameCount, frames, "a frame table lies past the block")) return false;
  // Array lets a count of 0 through, so an empty timeline is refused here; one read with success
  // has at least one frame.
  if (frameCount == 0) return Fail("a timeline has no frame", at);
  out.frames.assign(frameCount, {});
  for (uint32_t f = 0; f < frameCount; ++f) {
    const uint32_t controlCount = frames[f].controlCount;
    const kestrel::be_u32* controls = nullptr;
    if (!Array(frames[f].controls, controlCount, controls, "a frame's control list lies past the block")) return false;
    std::vector<VyxControlData>& list = out.frames[f];
    list.reserve(controlCount);
    for (uint32_t i = 0; i < controlCount; ++i) {
      const uint32_t offset = controls[i];
      const VyxControlWord* word = nullptr;
      // A control is first read as its type and one value, because the type decides the full
      // record. Types with a longer record check the same offset again for the longer size.
      if (!Record(offset, word, "a control lies past the block")) return false;
      VyxControlData control;
      control.type = word->type;
      switch (control.type) {
        case kVyxControlAction:
          control.stream = word->value;
          movie_.streams_.push_back(control.stream);
          break;
        case kVyxControlFrameLabel:
          if (!Text(word->value, control.label, "a frame label lies past the block")) return false;
          // Labels are gathered in frame order, which decides the winner in LabelToFrame when a
          // label occurs twice. A null label is left out, as the comparison reads through the
          // pointer.
          if (control.label != nullptr) out.labels.push_back({control.label, static_cast<int32_t>(f)});
          break;
        case kVyxControlPlaceObject: {
          const VyxControlPlaceObjectRecord* place = nullptr;
          if (!Record(offset, place, "a placement lies past the block")) return false;
          control.flags = place->flags;
          control.depth = static_cast<int32_t>(static_cast<uint32_t>(place->depth));
          control.character = place->character;
          // The number counts as a character when the flag is set; without it the number is stored
          // unchecked and must not be used as an index.
          if ((control.flags & kVyxPlaceHasCharacter) && !Index(control.character, "a placement names no character", offset)) {
            return false;
          }
          // A word of 0x80000000 or more turns negative in the cast, so both ends need the test.
          // Depths 0 to 65535 pass.
          if (control.depth < 0 || control.depth > 0xFFFF) return Fail("a placement's depth is out of range", offset);
          control.matrix = MovieDataMatrix(place->matrix);
          control.cxform = MovieDataCompactCXForm(place->cxform);
          control.ratio = place->ratio;
          control.clipDepth = place->clipDepth;
          if (!Text(place->name, control.name, "a placement's name lies past the block")) return false;
          if (place->clipActions != 0) {
            const VyxEventActionSetRecord* set = nullptr;
            if (!Record(place->clipActions, set, "a clip-action set lies past the block")) return false;
            const VyxEventActionRecord* entries = nullptr;
            if (!Array(set->entries, set->count, entries, "clip actions lie past the block")) return false;
            for (uint32_t e = 0; e < set->count; ++e) {
              control.clipActions.push_back({entries[e].events, entries[e].keyCode, entries[e].stream});
              movie_.streams_.push_back(entries[e].stream);
            }
          }
          break;
        }
        case kVyxControlRemoveObject:
          control.depth = static_cast<int32_t>(word->value);
          break;
        case kVyxControlBackground:
          control.colour = word->value;
          break;
        case kVyxControlStartSound:
          control.sound = static_cast<int32_t>(word->value);
          if (!Index(control.sound, "a sound control names no character", offset)) return false;
          break;
        case kVyxControlInitAction: {
          const VyxControlInitAction* init = nullptr;
          if (!Record(offset, init, "an init action lies past the block")) return false;
          control.sprite = static_cast<int32_t>(static_cast<uint32_t>(init->sprite));
          if (!Index(control.sprite, "an init action names no character", offset)) return false;
          control.stream = init->stream;
          movie_.streams_.push_back(control.stream);
          break;
        }
        default:
          break;  // carried by the data, not used
      }
      // Controls of unused types are kept too, with their type alone, so a frame's list matches
      // the block in number and order.
      list.push_back(std::move(control));
    }
  }
  return true;
}

bool VyxMovieReader::Button(const uint8_t*, uint32_t at, VyxCharacterData& c) {
  const VyxCharacterButtonRecord* b = nullptr;
  if (!Record(at, b, "a button lies past the block")) return false;
  c.bounds = MovieDataRect(b->bounds);
  const uint32_t vertexCount = b->hitVertexCount;
  const uint32_t triangleCount = b->hitTriangleCount;
  const kestrel::be_f32* vertices = nullptr;
  const kestrel::be_i16* triangles = nullptr;
  // The doubled and tripled counts could wrap in 32 bits: 0x80000001 vertices would become 2
  // numbers and pass. A count clamped to UINT32_MAX needs more bytes than a 32-bit block size can
  // hold, so Array refuses it, and the plain products in the loops below cannot wrap.
  if (!Array(b->hitVertices, vertexCount * 2ull > UINT32_MAX ? UINT32_MAX : vertexCount * 2, vertices,
             "a button's hit vertices lie past the block") ||
      !Array(b->hitTriangles, triangleCount * 3ull > UINT32_MAX ? UINT32_MAX : triangleCount * 3, triangles,
             "a button's hit triangles lie past the block")) {
    return false;
  }
  c.hitVertices.reserve(vertexCount * 2);
  for (uint32_t i = 0; i < vertexCount * 2; ++i) c.hitVertices.push_back(vertices[i]);
  c.hitTriangles.reserve(triangleCount * 3);
  for (uint32_t i = 0; i < triangleCount * 3; ++i) {
    const int16_t v = triangles[i];
    // With 4 vertices hitVertices holds 8 numbers and indices 0 to 3 pass. Checking here lets
    // later code look up a triangle's corners without a test of its own.
    if (v < 0 || static_cast<uint32_t>(v) >= vertexCount) return Fail("a hit triangle names no vertex", at);
    c.hitTriangles.push_back(v);
  }
  const VyxButtonPartRecord* parts = nullptr;
  if (!Array(b->records, b->recordCount, parts, "a button's records lie past the block")) return false;
  for (uint32_t i = 0; i < b->recordCount; ++i) {
    VyxButtonPart part;
    part.states = parts[i].states;
    part.character = static_cast<int32_t>(static_cast<uint32_t>(parts[i].character));
    if (!Index(part.character, "a button record names no character", at)) return false;
    part.matrix = MovieDataMatrix(parts[i].matrix);
    part.cxform = MovieDataCXForm(parts[i].cxform);
    c.parts.push_back(part);
  }
  const VyxButtonConditionRecord* conditions = nullptr;
  if (!Array(b->conditions, b->conditionCount, conditions, "a button's conditions lie past the block")) return false;
  for (uint32_t i = 0; i < b->conditionCount; ++i) {
    c.conditions.push_back({conditions[i].conditions, conditions[i].stream});
    movie_.streams_.push_back(conditions[i].stream);
  }
  // Offset 0 leaves the sounds at their initial values. A table that is present has four entries,
  // and each must name a character; -1 is refused here.
  if (b->sounds != 0) {
    const kestrel::be_u32* sounds = nullptr;
    if (!Array(b->sounds, 4, sounds, "a button's sounds lie past the block")) return false;
    for (int i = 0; i < 4; ++i) {
      c.sounds[i] = static_cast<int32_t>(static_cast<uint32_t>(sounds[i]));
      if (!Index(c.sounds[i], "a button's sound names no character", at)) return false;
    }
  }
  return true;
}

bool VyxMovieReader::StaticText(uint32_t at, VyxCharacterData& c) {
  const VyxCharacterStaticTextRecord* t = nullptr;
  if (!Record(at, t, "a static text lies past the block")) return false;
  c.bounds = MovieDataRect(t->bounds);
  c.textMatrix = MovieDataMatrix(t->matrix);
  const VyxTextRunRecord* runs = nullptr;
  if (!Array(t->records, t->recordCount, runs, "a static text's records lie past the block")) return false;
  for (uint32_t i = 0; i < t->recordCount; ++i) {
    VyxTextRun run;
    run.font = static_cast<int32_t>(static_cast<uint32_t>(runs[i].font));
    if (!Index(run.font, "a static text names no font", at)) return false;
    run.cxform = MovieDataCXForm(runs[i].cxform);
    run.x = runs[i].x;
    run.y = runs[i].y;
    run.scale = runs[i].scale;
    const VyxGlyphEntryRecord* glyphs = nullptr;
    if (!Array(runs[i].glyphs, runs[i].glyphCount, glyphs, "a static text's glyphs lie past the block")) return false;
    for (uint32_t g = 0; g < runs[i].glyphCount; ++g) run.glyphs.push_back({glyphs[g].glyph, glyphs[g].advance});
    c.runs.push_back(std::move(run));
  }
  return true;
}

// Offset 0 is an empty slot and no fault. The reference c stays valid throughout, since Run sizes
// the list once before the first call.
bool VyxMovieReader::Character(int32_t index, uint32_t at) {
  VyxCharacterData& c = movie_.characters_[static_cast<size_t>(index)];
  if (at == 0) return true;
  const VyxCharacterHeader* header = nullptr;
  if (!Record(at, header, "a character lies past the block")) return false;
  const uint32_t type = header->type;
  switch (type) {
    case kVyxCharacterShape: {
      const VyxCharacterShapeRecord* s = nullptr;
      if (!Record(at, s, "a shape lies past the block")) return false;
      c.bounds = MovieDataRect(s->bounds);
      break;
    }
    case kVyxCharacterEditText: {
      const VyxCharacterEditTextRecord* e = nullptr;
      if (!Record(at, e, "a text field lies past the block")) return false;
      c.bounds = MovieDataRect(e->bounds);
      c.font = static_cast<int32_t>(static_cast<uint32_t>(e->font));
      if (!Index(c.font, "a text field names no font", at)) return false;
      c.alignment = e->alignment;
      c.colour = e->colour;
      c.fontSize = e->fontSize;
      // The top byte takes no part in the test: 0x00000001 reads as true and 0xFF000000 as false.
      c.multiline = (e->multiline & 0xFFFFFFu) != 0;
      c.wordWrap = (e->wordWrap & 0xFFFFFFu) != 0;
      if (!Text(e->initialText, c.initialText, "a text field's text lies past the block") ||
          !Text(e->variable, c.variable, "a text field's variable lies past the block")) {
        return false;
      }
      break;
    }
    case kVyxCharacterFont: {
      const VyxCharacterFontRecord* f = nullptr;
      if (!Record(at, f, "a font lies past the block")) return false;
      if (!Text(f->name, c.fontName, "a font's name lies past the block")) return false;
      const kestrel::be_u32* glyphs = nullptr;
      if (!Array(f->glyphs, f->glyphCount, glyphs, "a font's glyphs lie past the block")) return false;
      for (uint32_t g = 0; g < f->glyphCount; ++g) {
        const int32_t glyph = static_cast<int32_t>(static_cast<uint32_t>(glyphs[g]));
        if (!Index(glyph, "a font's glyph names no character", at)) return false;
        c.glyphs.push_back(glyph);
      }
      break;
    }
    case kVyxCharacterButton:
      if (!Button(data_, at, c)) return false;
      break;
    case kVyxCharacterSprite:
    case kVyxCharacterMovie: {
      // Run makes sure that character 0 is the root, so a movie record at another number is
      // refused. Past this test a movie and a sprite are read alike, through the sprite layout.
      if (type == kVyxCharacterMovie && index != 0) return Fail("a movie record stands inside the movie", at);
      const VyxCharacterSpriteRecord* s = nullptr;
      if (!Record(at, s, "a sprite lies past the block")) return false;
      // The count before the append is the new entry's number. Character 0 is read first, so the
      // root movie owns timeline 0 and the sprites follow in table order.
      c.timeline = static_cast<int32_t>(movie_.timelines_.size());
      movie_.timelines_.emplace_back();
      VyxTimelineData timeline;
      if (!Timeline(s->body, at, timeline)) return false;
      movie_.timelines_[static_cast<size_t>(c.timeline)] = std::move(timeline);
      break;
    }
    case kVyxCharacterSound:
    case kVyxCharacterImage:
      break;
    case kVyxCharacterMorph: {
      const VyxCharacterMorphRecord* m = nullptr;
      if (!Record(at, m, "a morph lies past the block")) return false;
      c.morphStart = static_cast<int32_t>(static_cast<uint32_t>(m->start));
      c.morphEnd = static_cast<int32_t>(static_cast<uint32_t>(m->end));
      if (!Index(c.morphStart, "a morph names no start shape", at) || !Index(c.morphEnd, "a morph names no end shape", at)) {
        return false;
      }
      break;
    }
    case kVyxCharacterStaticText:
      if (!StaticText(at, c)) return false;
      break;
    default:
      return true;  // no body; the slot stays empty
  }
  // The kind is set last. A slot with offset 0 or an unknown type does not get here, and Character
  // and Link treat its kind kNone as no character.
  c.kind = static_cast<VyxCharacterKind>(type);
  return true;
}

// Once ok turns false the later steps are skipped, so the first message is the one reported. The
// character count must be set before the characters, exports and imports, whose indices are tested
// against it.
bool VyxMovieReader::Run(uint32_t root, std::string& error) {
  const VyxMovieRoot* movie = nullptr;
  if (!Record(root, movie, "the movie root lies past the block") ) {
    error = error_;
    return false;
  }
  bool ok = true;
  if (movie->header.type != kVyxCharacterMovie) ok = Fail("the root record is not a movie", root);
  movie_.frameDuration_ = movie->frameDuration;
  if (ok && movie_.frameDuration_ == 0) ok = Fail("its frame time is 0", root);
  characterCount_ = movie->characterCount;
  const kestrel::be_u32* table = nullptr;
  if (ok && characterCount_ == 0) ok = Fail("the character table is empty", root);
  if (ok) ok = Array(movie->characterTable, movie->characterCount, table, "the character table lies past the block");
  // The count is above 0 and Array has succeeded, so the table is not null here. Character 0 must
  // lead back to the record the read began with.
  if (ok && table[0] != root) ok = Fail("character 0 is not the movie root", movie->characterTable);
  if (ok) movie_.characters_.assign(static_cast<size_t>(characterCount_), {});
  for (int32_t i = 0; ok && i < characterCount_; ++i) ok = Character(i, table[i]);
  const VyxExportEntry* exports = nullptr;
  if (ok) ok = Array(movie->exportTable, movie->exportCount, exports, "the export table lies past the block");
  for (uint32_t e = 0; ok && e < movie->exportCount; ++e) {
    VyxExportData entry;
    entry.character = static_cast<int32_t>(static_cast<uint32_t>(exports[e].character));
    // Text passes offset 0 and gives null, hence the null test: ExportIndex hands the stored names
    // to strcmp, which needs a text.
    ok = Text(exports[e].name, entry.name, "an export's name lies past the block") && entry.name != nullptr &&
         Index(entry.character, "an export names no character", movie->exportTable);
    if (ok) movie_.exports_.push_back(entry);
  }
  const VyxImportEntry* imports = nullptr;
  if (ok) ok = Array(movie->importTable, movie->importCount, imports, "the import table lies past the block");
  for (uint32_t i = 0; ok && i < movie->importCount; ++i) {
    VyxImportData entry;
    entry.character = static_cast<int32_t>(static_cast<uint32_t>(imports[i].character));
    ok = Text(imports[i].movie, entry.movie, "an import's movie lies past the block") &&
         Text(imports[i].name, entry.name, "an import's name lies past the block") && entry.movie != nullptr &&
         entry.name != nullptr && Index(entry.character, "an import names no character", movie->importTable);
    // Link empties an imported slot before it looks for the source, so an import as number 0 would
    // take away the movie's own root.
    if (ok && entry.character == 0) ok = Fail("an import replaces the movie root", movie->importTable);
    if (ok) movie_.imports_.push_back(entry);
  }
  if (!ok) {
    error = error_;
    return false;
  }
  return true;
}

// The index counts in the movie the ref names, which for an import is the exporting one. It is not
// tested here, as Character and Link build refs with indices in range. The pointer holds until
// that movie is cleared.
const VyxCharacterData* VyxCharacterRef::Get() const {
  if (movie == nullptr) return nullptr;
  return &movie->Characters()[static_cast<size_t>(index)];
}

int32_t VyxTimelineData::LabelToFrame(const char* label) const {
  if (label == nullptr) return -1;
  // Searching from the back lets the last of equal labels win: with "Start" on frame 2 and "start"
  // on frame 7 the answer is 7. The i-- > 0 form still visits entry 0 and ends at once on an empty
  // list.
  for (size_t i = labels.size(); i-- > 0;) {
    if (MovieDataSameLabel(labels[i].text, label)) return labels[i].frame;
  }
  return -1;
}

// Clearing first lets one object be read again. Success leaves the movie unlinked, so imports
// resolve after Link has run.
bool VyxMovieData::Read(const uint8_t* data, uint32_t size, uint32_t root, std::string& error) {
  Clear();
  VyxMovieReader reader(*this, data, size);
  if (!reader.Run(root, error)) {
    Clear();
    return false;
  }
  return true;
}

// Refs to these characters, including those in the table of a movie that imports from this one,
// must not be followed afterwards, as Get would index an empty list.
void VyxMovieData::Clear() {
  characters_.clear();
  timelines_.clear();
  imports_.clear();
  exports_.clear();
  table_.clear();
  streams_.clear();
  frameDuration_ = 0;
  linked_ = false;
}

// Before Link this answers from the movie's own records; afterwards the table decides and may give
// a ref into another movie. A number out of range gives an empty ref, whose Get is null.
VyxCharacterRef VyxMovieData::Character(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= characters_.size()) return {};
  if (linked_) return table_[static_cast<size_t>(index)];
  if (characters_[static_cast<size_t>(index)].kind == VyxCharacterKind::kNone) return {};
  return VyxCharacterRef{this, index};
}

// Own characters go in first and imports then replace their slots. An import of "arrow" as
// character 12, from a movie that exports it as 7, makes entry 12 point to that movie's character
// 7. The exporting movie has to be read by then but need not be linked.
void VyxMovieData::Link() {
  table_.assign(characters_.size(), {});
  for (size_t i = 0; i < characters_.size(); ++i) {
    if (characters_[i].kind != VyxCharacterKind::kNone) table_[i] = VyxCharacterRef{this, static_cast<int32_t>(i)};
  }
  for (const VyxImportData& import : imports_) {
    VyxCharacterRef& slot = table_[static_cast<size_t>(import.character)];
    // Emptied before the search, so a missing file or export leaves no character here, even if
    // this movie has a record of its own under the number.
    slot = {};
    const VyxMovieData* from = import.file != nullptr ? import.file->Data() : nullptr;
    if (from == nullptr) continue;
    const int32_t index = from->ExportIndex(import.name);
    // The exporting movie's own table: a character it imported itself is followed
    // only one step, so mutual imports cannot loop.
    if (index >= 0 && from->characters_[static_cast<size_t>(index)].kind != VyxCharacterKind::kNone) {
      slot = VyxCharacterRef{from, index};
    }
  }
  linked_ = true;
}

// The match is exact, case included, unlike that of labels, and the first of equal names wins.
int32_t VyxMovieData::ExportIndex(const char* name) const {
  for (const VyxExportData& e : exports_) {
    if (std::strcmp(e.name, name) == 0) return e.character;
  }
  return -1;
}

// The last match wins, so a character exported under two names gives the later one. The pointer
// goes into exports_ and lasts until Clear.
const VyxExportData* VyxMovieData::ExportOf(int32_t character) const {
  const VyxExportData* found = nullptr;
  for (const VyxExportData& e : exports_) {
    if (e.character == character) found = &e;
  }
  return found;
}

// The result is a position in imports_, where 0 is a valid hit, so compare it with -1 and do not
// use it as a truth value.
int32_t VyxMovieData::IsImport(int32_t index) const {
  for (size_t i = 0; i < imports_.size(); ++i) {
    if (imports_[i].character == index) return static_cast<int32_t>(i);
  }
  return -1;
}
