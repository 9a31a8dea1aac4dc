/*
 * Parses static-mesh source text into a StaticMeshSource and lays such a description out as a
 * big-endian image. The parser works line by line, and a key line extends the material animation
 * declared last, so line order matters there. The writer fills byte blocks with PutWord at the
 * offsets of the reader's own structs, then hands them to an ImageBuilder with the pointers
 * between them. Addresses exist only once the builder has placed the blocks, so the total size is
 * patched in last.
 */
#include "tools/writers/StaticMeshWriter.h"

#include <bit>
#include <cstddef>
#include <sstream>

#include "render/CStaticMesh.h"
#include "render/MaterialAnim.h"
#include "tools/writers/ImageBuilder.h"
#include "tools/writers/ModelDirectives.h"
#include "tools/writers/SourceText.h"

namespace kestrel::tools {

namespace {

// The reader's header and attach points (render/CStaticMesh.h) and material-animation
// records (render/MaterialAnim.h) give every offset written here.
constexpr uint32_t kHeaderBytes = sizeof(StaticMesh);
constexpr uint32_t kAttachPointBytes = sizeof(CStaticMesh::AttachPoint);
// Applies to the model blobs only; the animation table and its records take the builder's default
// alignment.
constexpr uint32_t kBlobAlignment = 128;
constexpr uint32_t kWordBytes = 4;

// Stores the most significant byte first whatever the host's byte order: 0x12345678 becomes 12 34
// 56 78. Nothing is bounds-checked or grown, so the buffer must already hold offset + 4 bytes.
void PutWord(std::vector<uint8_t>& data, uint32_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) data[offset + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// Stops at the first value that does not read as a number; the values before it have already been
// stored in out.
bool ReadFloats(std::istringstream& in, float* out, int count) {
  for (int i = 0; i < count; ++i)
    if (!(in >> out[i])) return false;
  return true;
}

// matanim MODEL NAMEINDEX ANIM MODE MINSPEED MAXSPEED [fixed] [stepped] [zero]
bool MaterialAnimLine(std::istringstream& in, StaticMeshMaterialAnim& anim, std::string& why) {
  // The integers are read as words first so that ParseNumber can take decimal or hex, while the
  // speeds are read directly as floats. The upper limits of 0x7FFFFFFF keep the casts to int32_t
  // below from changing a value.
  std::string model, nameIndex, number, mode;
  long long v[3] = {};
  if (!(in >> model >> nameIndex >> number >> mode >> anim.minSpeed >> anim.maxSpeed) || !ParseNumber(model, v[0]) ||
      v[0] < 0 || v[0] > 1 || !ParseNumber(nameIndex, v[1]) || v[1] < 0 || v[1] > 0x7FFFFFFFll ||
      !ParseNumber(number, v[2]) || v[2] < 0 || v[2] > 0x7FFFFFFFll)
    return why = "expected: matanim 0|1 NAMEINDEX ANIM MODE MINSPEED MAXSPEED [fixed] [stepped] [zero]", false;
  anim.modelIndex = static_cast<int32_t>(v[0]);
  anim.nameIndex = static_cast<int32_t>(v[1]);
  anim.animationNumber = static_cast<int32_t>(v[2]);
  // The three names are shorthand for modes 1 to 3. Any other number passes through as long as it
  // fits a signed 32-bit field, so "2" and "pingpong" give the same mode.
  long long m = 0;
  if (mode == "loop") anim.mode = 1;
  else if (mode == "pingpong") anim.mode = 2;
  else if (mode == "once") anim.mode = 3;
  else if (ParseNumber(mode, m) && m >= -0x80000000ll && m <= 0x7FFFFFFFll) anim.mode = static_cast<int32_t>(m);
  else return why = "matanim: MODE is loop, pingpong, once or a number", false;
  // The options may come in any order and a repeated one changes nothing, since each only sets its
  // flag.
  for (std::string option; in >> option;) {
    if (option == "fixed") anim.fixedSpeed = true;
    else if (option == "stepped") anim.stepped = true;
    else if (option == "zero") anim.startAtZero = true;
    else return why = "matanim: unknown option " + option, false;
  }
  return true;
}

// A record: the six play words, the variable list (0), model, name index, animation
// number, key count and the keys.
std::vector<uint8_t> MaterialAnimRecord(const StaticMeshMaterialAnim& anim) {
  // The key count fixes the record's size, so the keys must be complete before this runs. The
  // buffer starts zeroed, and a field not written below stays 0.
  const size_t keys = anim.keys.size();
  std::vector<uint8_t> record(MaterialAnim::BytesWithKeys(static_cast<uint32_t>(keys)), 0);
  // bit_cast keeps the float's bit pattern instead of converting its value: 1.0f is stored as 3F
  // 80 00 00, not as the integer 1.
  PutWord(record, offsetof(MaterialAnim, minSpeed), std::bit_cast<uint32_t>(anim.minSpeed));
  PutWord(record, offsetof(MaterialAnim, maxSpeed), std::bit_cast<uint32_t>(anim.maxSpeed));
  PutWord(record, offsetof(MaterialAnim, fixedSpeed), anim.fixedSpeed ? 1 : 0);
  PutWord(record, offsetof(MaterialAnim, mode), static_cast<uint32_t>(anim.mode));
  PutWord(record, offsetof(MaterialAnim, stepped), anim.stepped ? 1 : 0);
  PutWord(record, offsetof(MaterialAnim, startAtZero), anim.startAtZero ? 1 : 0);
  PutWord(record, offsetof(MaterialAnim, modelIndex), static_cast<uint32_t>(anim.modelIndex));
  PutWord(record, offsetof(MaterialAnim, keyIndex), static_cast<uint32_t>(anim.nameIndex));
  PutWord(record, offsetof(MaterialAnim, animationNumber), static_cast<uint32_t>(anim.animationNumber));
  PutWord(record, offsetof(MaterialAnim, keyCount), static_cast<uint32_t>(keys));
  static_assert(sizeof(MaterialAnimKey) == 7 * kWordBytes, "a key is seven floats");
  // Keys are packed back to back from firstKey, 28 bytes each. Component 3 of key 2 therefore
  // lands 2 * 28 + 3 * 4 = 68 bytes past firstKey.
  for (size_t k = 0; k < keys; ++k)
    for (int i = 0; i < 7; ++i)
      PutWord(record, static_cast<uint32_t>(offsetof(MaterialAnim, firstKey) + sizeof(MaterialAnimKey) * k + kWordBytes * i),
              std::bit_cast<uint32_t>(anim.keys[k][i]));
  return record;
}

}  // namespace

bool ParseStaticMeshSource(const std::string& text, const StaticMeshModelLoader& loadModel, StaticMeshSource& mesh,
                           std::string& error) {
  mesh = StaticMeshSource{};
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    // The comment is cut before the line is split into words, so a file name cannot contain '#'. A
    // line left blank is skipped below but still counts towards the line number.
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream in(line);
    std::string word, a, b;
    if (!(in >> word)) continue;
    long long v = 0, w = 0;
    // Each branch reports a problem by filling why; an empty why after the chain means the line
    // was accepted.
    std::string why;
    if (word == "flags") {
      if (!(in >> a) || !ParseNumber(a, v) || v < 0 || v > 0xFFFFFFFFll) why = "expected: flags N";
      else mesh.flags = static_cast<uint32_t>(v);
    } else if (word == "model") {
      if (!(in >> a >> b) || !ParseNumber(a, v) || v < 0 || v > 1) {
        why = "expected: model 0|1 FILE";
      } else if (!loadModel(b, mesh.models[v], why)) {
        // Covers a loader that returns false without giving a reason; an empty why would otherwise
        // let the line pass as good.
        if (why.empty()) why = "cannot read " + b;
      } else if (mesh.models[v].empty()) {
        // An empty vector is how StaticMeshSource marks an absent model, so accepting one here
        // would make the writer drop the model without a word.
        why = b + " is an empty model";
      }
    } else if (word == "relocation") {
      if (!(in >> a >> b) || !ParseNumber(a, v) || v < 0 || v > 1 || !ParseNumber(b, w) || w < 0 ||
          w > 0x7FFFFFFFll)
        why = "expected: relocation 0|1 ID";
      else
        mesh.relocationIds[v] = static_cast<uint32_t>(w);
    } else if (word == "attach") {
      StaticMeshAttachPoint point;
      float rows[9];
      // The position goes into matrix row 3. If no further number follows, rows 0 to 2 keep the
      // identity axes from the struct's defaults.
      if (!(in >> a) || !ParseNumber(a, v) || v < 0 || v > 0xFFFFFFFFll || !ReadFloats(in, point.matrix[3], 3)) {
        why = "expected: attach ID X Y Z [RX RY RZ FX FY FZ UX UY UZ]";
      } else if (in >> rows[0]) {
        // The test above has already read the first of the nine numbers, so eight remain. They run
        // row by row: rows[5] is FZ and goes to matrix[1][2].
        if (!ReadFloats(in, rows + 1, 8)) why = "attach: the right, front and up rows take nine numbers";
        for (int r = 0; r < 3; ++r)
          for (int c = 0; c < 3; ++c) point.matrix[r][c] = rows[r * 3 + c];
      }
      point.id = static_cast<uint32_t>(v);
      mesh.attachPoints.push_back(point);
    } else if (word == "matanim") {
      StaticMeshMaterialAnim anim;
      if (MaterialAnimLine(in, anim, why)) mesh.materialAnims.push_back(anim);
    } else if (word == "key") {
      std::array<float, 7> key;
      // A key line names no animation of its own and joins the last one declared, so there must be
      // one already.
      if (mesh.materialAnims.empty()) why = "key before any matanim";
      else if (!ReadFloats(in, key.data(), 7)) why = "expected: key TU TV SU SV RX RY RZ";
      else mesh.materialAnims.back().keys.push_back(key);
    } else {
      why = "unknown directive " + word;
    }
    // On failure mesh keeps whatever was stored so far, so a caller must not use it after a false
    // return.
    if (!why.empty()) {
      error = "line " + std::to_string(number) + ": " + why;
      return false;
    }
  }
  return true;
}

bool WriteStaticMeshImage(const StaticMeshSource& mesh, std::vector<uint8_t>& image, std::string& error) {
  // The header and the attach points form one block, with point i starting kAttachPointBytes * i
  // after the header. Whatever is not set below stays zero.
  std::vector<uint8_t> header(kHeaderBytes + kAttachPointBytes * mesh.attachPoints.size(), 0);
  PutWord(header, offsetof(StaticMesh, attachPointCount), static_cast<uint32_t>(mesh.attachPoints.size()));
  for (int i = 0; i < 2; ++i)
    PutWord(header, offsetof(StaticMesh, relocationIds) + kWordBytes * i, mesh.relocationIds[i]);
  PutWord(header, offsetof(StaticMesh, flags), mesh.flags);
  using AttachPoint = CStaticMesh::AttachPoint;
  for (size_t i = 0; i < mesh.attachPoints.size(); ++i) {
    const uint32_t at = kHeaderBytes + kAttachPointBytes * static_cast<uint32_t>(i);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
        PutWord(header, at + offsetof(AttachPoint, matrix) + kWordBytes * (4 * r + c),
                std::bit_cast<uint32_t>(mesh.attachPoints[i].matrix[r][c]));
    PutWord(header, at + offsetof(AttachPoint, id), mesh.attachPoints[i].id);
  }
  // Model i's module: its size here, its address once the builder places it.
  const auto modelSlot = [](int i) { return offsetof(StaticMesh, modelBlobs) + sizeof(StaticMesh::BlobSlot) * i; };
  // The size is written for both slots, so an absent model gets size 0.
  for (int i = 0; i < 2; ++i)
    PutWord(header, modelSlot(i) + offsetof(StaticMesh::BlobSlot, size), static_cast<uint32_t>(mesh.models[i].size()));

  // Blocks refer to each other by handle here; Build later turns each Pointer call into an address
  // in the image.
  ImageBuilder builder;
  const ImageBuilder::Block root = builder.AddBlob(header);
  for (int i = 0; i < 2; ++i) {
    // Skipping the pointer leaves the slot's data word at 0, matching its zero size.
    if (mesh.models[i].empty()) continue;
    builder.Pointer(root, modelSlot(i) + offsetof(StaticMesh::BlobSlot, data), builder.AddBlob(mesh.models[i], kBlobAlignment));
  }
  if (!mesh.materialAnims.empty()) {
    // The table: a count, then one record address each.
    std::vector<uint8_t> tableBytes(kWordBytes + kWordBytes * mesh.materialAnims.size(), 0);
    PutWord(tableBytes, 0, static_cast<uint32_t>(mesh.materialAnims.size()));
    const ImageBuilder::Block table = builder.AddBlob(tableBytes);
    builder.Pointer(root, offsetof(StaticMesh, materialAnimTable), table);
    for (size_t i = 0; i < mesh.materialAnims.size(); ++i)
      builder.Pointer(table, static_cast<uint32_t>(kWordBytes + kWordBytes * i),
                      builder.AddBlob(MaterialAnimRecord(mesh.materialAnims[i])));
  }
  if (!builder.Build(root, image, error)) return false;
  // The total is known only after Build, so it is written straight into the finished image. This
  // relies on the root block lying at offset 0.
  PutWord(image, offsetof(StaticMesh, size), static_cast<uint32_t>(image.size()));
  return true;
}

}  // namespace kestrel::tools
