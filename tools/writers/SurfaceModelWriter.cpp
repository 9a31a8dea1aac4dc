/*
 * Generates model source text for textured quad surfaces and compiles it into a model file. Rooms
 * and meshes share the same path: a bounding sphere line, one primitive per surface, the texture
 * table, the shared records, then the vertex arrays. Records refer to each other by symbol name,
 * and those of surface i start with "p", i and an underscore, so the code that writes a primitive
 * and the code that writes its data must build the same names. Room and mesh differ in method,
 * field order, position scale and the variables they publish.
 */
#include "tools/writers/SurfaceModelWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

#include "tools/writers/BoxModelWriter.h"
#include "tools/writers/ModelWriter.h"

namespace kestrel::tools {

namespace {

// Vertex positions are fixed point: steps per unit.
constexpr float kCompartmentScale = 64.0f;  // 6 fraction bits
// Signed 16 bits hold about 128 units per surface at this scale, against about 512 at the
// compartment's.
constexpr float kMeshScale = 256.0f;        // 8.8

// A texture repeats every this many units.
constexpr float kTextureRepeat = 8.0f;
// 31 * 1024 is 31744, which fits a signed 16-bit value; 32 * 1024 is 32768 and would not.
constexpr float kMaxRepeats = 31.0f;  // u and v are 6.10 fixed point

// The passes a room's surface is drawn in: the main pass (bit 0, which the culling
// sets and clears) and the five projector passes.
constexpr int kRoomPartPasses = 0x3F;

// The variables the compartment binds name the surface's number from these
// characters on (its 8th and 20th).
constexpr char kLightVariablePrefix[] = "ILights";
constexpr char kSelectorVariablePrefix[] = "CComputationIndex::";
// sizeof counts the closing zero, hence the - 1. The number then starts at index 7 or 19, and
// changing a prefix's length breaks the build here instead of the lookup.
static_assert(sizeof kLightVariablePrefix - 1 == 7 && sizeof kSelectorVariablePrefix - 1 == 19);

Vec3 Sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
// The order of the arguments sets the direction of the normal: swapping them turns it round.
Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float Length(const Vec3& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

// The label of the records of surface i.
std::string Prefix(size_t i) { return "p" + std::to_string(i) + "_"; }

// The model record's line: its bounding sphere around every surface.
void ModelLine(std::ostringstream& out, const std::string& name, const std::vector<Surface>& surfaces) {
  // The centre is the middle of the bounding box and the radius half its diagonal: a box from
  // 0,0,0 to 2,4,4 gives centre 1,2,2 and radius 3.
  const auto [low, high] = SurfaceBounds(surfaces);
  const Vec3 centre{(low[0] + high[0]) / 2, (low[1] + high[1]) / 2, (low[2] + high[2]) / 2};
  const float radius = Length(Sub(high, centre));
  out << "model " << name << " sphere=" << ModelSourceNumber(centre[0]) << "," << ModelSourceNumber(centre[1]) << ","
      << ModelSourceNumber(centre[2]) << "," << ModelSourceNumber(radius) << " prims=primitives textures=textures";
}

// Surfaces that share a texture share one label, as emplace ignores a name already present. The
// primitives refer to their texture by this label.
std::map<std::string, std::string> TextureLabels(const std::vector<Surface>& surfaces) {
  std::map<std::string, std::string> labels;
  for (const Surface& surface : surfaces) labels.emplace(surface.texture, "tex_" + surface.texture);
  return labels;
}

// Follows the map's sorted order, so the texture table doesn't depend on the order of the
// surfaces.
std::vector<std::string> Textures(const std::map<std::string, std::string>& labels) {
  std::vector<std::string> textures;
  for (const auto& entry : labels) textures.push_back(entry.first);
  return textures;
}

// Each surface's vertex arrays and draw records (its parameters and the origin its
// fixed-point positions are relative to). False when a vertex lies beyond what the
// fixed point holds.
bool SurfaceArrays(std::ostringstream& out, const std::string& name, const std::vector<Surface>& surfaces, float scale,
                   uint8_t shade, std::string& error) {
  // The largest distance from the origin that still fits a signed 16-bit step count.
  const float limit = 32767.0f / scale;
  char colour[16];
  std::snprintf(colour, sizeof colour, "%02X%02X%02XFF", shade, shade, shade);
  for (size_t i = 0; i < surfaces.size(); ++i) {
    const std::string p = Prefix(i);
    // Quads are written as two separate triangles without an index list, so each takes six
    // vertices. The callers compute the same count for their primitives' fields, and the two must
    // agree.
    const size_t vertices = surfaces[i].quads.size() * 6;
    // Taking the low corner as origin keeps every relative position at 0 or above, which is why
    // only the upper limit is tested below. It also makes the limit apply to each surface's own
    // extent and not to its place in the model.
    const Vec3 origin = SurfaceBounds({surfaces[i]}).low;
    out << "align 4\nsymbol - " << p << "parameters\nword " << vertices << " " << vertices << " 0 0\n";
    out << "symbol - " << p << "offset\nfloat " << ModelSourceNumber(origin[0]) << " " << ModelSourceNumber(origin[1])
        << " " << ModelSourceNumber(origin[2]) << " 0\n";
    // Each array must be contiguous in the file, while the loop produces one vertex at a time, so
    // the four are collected apart and written out afterwards.
    std::ostringstream coordinates, uvs, normals, colours;
    for (const Quad& quad : surfaces[i].quads) {
      const Vec3 across = Sub(quad.corners[1], quad.corners[0]);
      // Corners run round the quad, with 1 and 3 next to corner 0. The whole quad gets one flat
      // normal from the two edges at corner 0.
      const Vec3 up = Sub(quad.corners[3], quad.corners[0]);
      Vec3 normal = Cross(across, up);
      const float length = Length(normal);
      // A quad with no area gets a zero normal instead of a division by zero.
      for (float& n : normal) n = length > 0 ? n / length : 0;
      // Rounding to whole repeats lets the texture end cleanly at the quad's edges, with at least
      // one repeat. An edge of 20 units is 2.5 repeats and rounds to 3, one of 2 units is raised
      // to 1, and one of 400 units is cut from 50 to 31.
      const float u = std::min(std::max(1.0f, std::round(Length(across) / kTextureRepeat)), kMaxRepeats);
      const float v = std::min(std::max(1.0f, std::round(Length(up) / kTextureRepeat)), kMaxRepeats);
      // v runs against the up edge: corners 0 and 1 have the full v, corners 2 and 3 have 0.
      const std::array<std::array<float, 2>, 4> cornerUVs = {{{0, v}, {u, v}, {u, 0}, {0, 0}}};
      // The two triangles share the diagonal from corner 0 to corner 2 and keep the same winding.
      for (int corner : {0, 1, 2, 0, 2, 3}) {
        coordinates << "half";
        for (int axis = 0; axis < 3; ++axis) {
          const float relative = quad.corners[corner][axis] - origin[axis];
          if (relative > limit) {
            error = "model " + name + " spans more than " + ModelSourceNumber(limit) + " units";
            return false;
          }
          // Rounds to the nearest step: 1.5 units at 64 steps per unit is written as 96.
          coordinates << " " << static_cast<int>(std::lround(relative * scale));
        }
        coordinates << "\n";
        uvs << "half " << static_cast<int>(cornerUVs[corner][0] * 1024) << " "
            << static_cast<int>(cornerUVs[corner][1] * 1024) << "\n";
        char bytes[16];
        // Each component is a signed byte with 64 standing for 1.0. The cast keeps the two's
        // complement form, so -1 becomes -64 and prints as C0.
        std::snprintf(bytes, sizeof bytes, "%02X%02X%02X", static_cast<uint8_t>(std::lround(normal[0] * 64)),
                      static_cast<uint8_t>(std::lround(normal[1] * 64)),
                      static_cast<uint8_t>(std::lround(normal[2] * 64)));
        normals << "bytes " << bytes << "\n";
        colours << "bytes " << colour << "\n";
      }
    }
    out << "symbol - " << p << "coordinates\n" << coordinates.str() << "align 4\n";
    out << "symbol - " << p << "colours\n" << colours.str();
    out << "symbol - " << p << "uvs\n" << uvs.str();
    // Normals take 3 bytes a vertex, so one quad's 18 bytes need padding to 20 before the next
    // surface's words.
    out << "symbol - " << p << "normals\n" << normals.str() << "align 4\n";
  }
  return true;
}

bool WriteModel(const std::string& name, const std::string& text, std::vector<uint8_t>& file, std::string& error) {
  ModelSource model;
  // The parser's message is rewritten with the model's name in front, so the caller can show it as
  // it is.
  if (!ParseModelSource(text, model, error)) return error = "model " + name + ": " + error, false;
  std::string dropped;
  file = WriteModelFile(model, nullptr, &dropped);
  // Anything the writer reports as dropped counts as a failure, though `file` has been assigned by
  // then. Use it only after true.
  if (!dropped.empty()) return error = "model " + name + ": " + dropped, false;
  return true;
}

// The fields of a room's primitive `i`, in the method's field order.
std::string RoomFields(const RoomLook& look, size_t i, size_t count, const std::string& texture) {
  const std::string p = Prefix(i);
  // Each field is written as a count and a symbol: the vertex arrays carry the surface's vertex
  // count, the shared records 1.
  const std::string n = std::to_string(count);
  std::ostringstream out;
  out << " 1:" << p << "parameters 1:ZQGL::ViewPort::gpModelViewMatrix 1:ZQGL::ViewPort::gpModelViewMatrix"
      << " 1:Compartment::Lights " << n << ":" << p << "coordinates " << n << ":" << p << "colours " << n << ":" << p
      << "normals " << n << ":" << p << "uvs 1:" << kBoxModelStateSymbol << " 1:" << texture;
  const std::string projector = " 1:CProjector::ProjectionInfo 1:gQOR3ProjectorTexture 1:gQORProjectorMatrix";
  const std::string fogAndFade =
      " 1:CFog::fogTexture 1:CFog::fogParams 1:Compartment::FadeTexture 1:Compartment::FadeParams";
  // Only surface 0 can have its own matrix, so a caller that wants a drifting floor must put the
  // floor first.
  const std::string matrix = i == 0 && look.floorDrifts ? p + "texMatrix" : std::string("texMatrix");
  const std::string perSurface = " 1:" + p + "lights 1:" + matrix + " 1:" + p + "selector";
  // The two methods take the offset and flags at different places: after the projector fields for
  // the texture method, before them for falloff, with the three falloff records in between. Fields
  // are positional, so a new one must go in at the right place in both branches.
  if (look.method == RoomLook::Method::kFalloff) {
    out << " 1:" << p << "offset 1:renderFlags 1:fixedAlpha 1:falloffCoefficient 1:falloffStart 1:falloffEnd"
        << projector << fogAndFade << perSurface;
  } else {
    out << projector << " 1:" << p << "offset 1:renderFlags 1:fixedAlpha" << fogAndFade << perSurface;
  }
  return out.str();
}

}  // namespace

// An empty list returns the Bounds as constructed, with no corner added.
Bounds SurfaceBounds(const std::vector<Surface>& surfaces) {
  Bounds bounds;
  for (const Surface& surface : surfaces)
    for (const Quad& quad : surface.quads)
      for (const Vec3& corner : quad.corners) bounds.Add(corner);
  return bounds;
}

// Index 3 gives "ILights3" here and "CComputationIndex::3" for the selector. BuildRoomModel names
// its variables through these same functions, so the names can't drift apart.
std::string RoomLightVariable(int index) { return kLightVariablePrefix + std::to_string(index); }
std::string RoomSelectorVariable(int index) { return kSelectorVariablePrefix + std::to_string(index); }

// Surface order fixes everything numbered in the model: primitive, part, light variable and
// selector variable i all belong to surfaces[i].
bool BuildRoomModel(const std::string& name, const std::vector<Surface>& surfaces, const RoomLook& look,
                    std::vector<uint8_t>& file, std::string& error) {
  const char* method = look.method == RoomLook::Method::kFalloff ? "Qor3_Cpt_Falloff_Texture1" : "Qor3_Cpt_Texture1";
  const size_t count = surfaces.size();
  std::ostringstream out;
  // A drifting floor drawn by the texture method loads its texture matrix on every draw.
  const bool floorAnimUV = look.floorDrifts && look.method == RoomLook::Method::kTexture;
  constexpr char kAnimUVMethod[] = "Qor3_Cpt_Texture1AnimUV";
  out << "section .data\nextern - " << method << "\nextern - ZQGL::ViewPort::gpModelViewMatrix\n"
      << "extern ZQGL::GeoPrimState " << kBoxModelStateSymbol << "\n";
  if (floorAnimUV) out << "extern - " << kAnimUVMethod << "\n";
  for (const char* published : {"Compartment::Lights", "Compartment::FadeTexture", "Compartment::FadeParams",
                                "CFog::fogTexture", "CFog::fogParams", "CProjector::ProjectionInfo",
                                "gQOR3ProjectorTexture", "gQORProjectorMatrix"})
    out << "extern - " << published << "\n";
  ModelLine(out, name, surfaces);
  // varcount has to match the variable lines written further down: two per surface and one more
  // for a drifting floor, so four surfaces with drift give 9.
  out << " parts=parts partcount=" << count << " variables=variables varcount=" << 2 * count + (look.floorDrifts ? 1 : 0);
  if (look.floorDrifts) out << " names=names namecount=1";
  out << "\n";
  // One part per surface: its primitive and its bounds.
  out << "align 4\nsymbol - primitives\nprimtable";
  // The bars put each primitive in a part of its own: three surfaces give "prim0 | prim1 | prim2".
  // The mesh's table has none.
  for (size_t i = 0; i < count; ++i) out << (i == 0 ? " " : " | ") << "prim" << i;
  out << "\nsymbol - parts\nparttable";
  // Bounds are listed in the same order as the primitives above, so entry i describes the part
  // that draws surface i.
  for (const Surface& surface : surfaces) {
    const auto [low, high] = SurfaceBounds({surface});
    out << " " << kRoomPartPasses << ":" << ModelSourceNumber(low[0]) << "," << ModelSourceNumber(low[1]) << ","
        << ModelSourceNumber(low[2]) << "," << ModelSourceNumber(high[0]) << "," << ModelSourceNumber(high[1]) << ","
        << ModelSourceNumber(high[2]);
  }
  out << "\n";
  const std::map<std::string, std::string> labels = TextureLabels(surfaces);
  // With the falloff method a drifting floor keeps the common method, but its field still points
  // to the floor's own matrix.
  for (size_t i = 0; i < count; ++i)
    out << "primitive prim" << i << " " << (i == 0 && floorAnimUV ? kAnimUVMethod : method) << " -"
        << RoomFields(look, i, surfaces[i].quads.size() * 6, labels.at(surfaces[i].texture)) << "\n";
  out << ModelTextureTable(Textures(labels), {});
  // The variables the compartment binds: each surface's light indices and selector.
  out << "align 4\nsymbol - variables\n";
  for (size_t i = 0; i < count; ++i) {
    out << "variable lightName" << i << " 1 " << Prefix(i) << "lights\n";
    out << "variable selectorName" << i << " 1 " << Prefix(i) << "selector\n";
  }
  if (look.floorDrifts) out << "variable floorMatrixName 1 " << Prefix(0) << "texMatrix\n";
  // The strings follow all the variable records, so that the records form one unbroken table that
  // refers to its names by label.
  for (size_t i = 0; i < count; ++i) {
    out << "string lightName" << i << " " << RoomLightVariable(static_cast<int>(i)) << "\n";
    out << "string selectorName" << i << " " << RoomSelectorVariable(static_cast<int>(i)) << "\n";
  }
  if (look.floorDrifts) {
    // The floor's own texture matrix, named as the compartment's material animations
    // look it up, and the floor's geometry name.
    out << "string floorMatrixName QORMatrix::" << kRoomFloorGeometry << "::MatAnim" << kRoomFloorMaterialAnim << "\n";
    // Strings can end at any byte, so the alignment is restored before the pointers and again
    // before the floats.
    out << "align 4\nsymbol - names\npointers floorName\nstring floorName " << kRoomFloorGeometry << "\n";
    // Starts as the identity. It is separate from the shared texMatrix so that moving the floor's
    // texture leaves the other surfaces' still.
    out << "align 4\nsymbol - " << Prefix(0) << "texMatrix\nfloat 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1\n";
  }
  // Pre-lit drawing (selector 3) and no lights until the first cull; mode 1 layers,
  // the fog stage when the level's fog reaches the room.
  out << "align 4\n";
  for (size_t i = 0; i < count; ++i) {
    out << "symbol - " << Prefix(i) << "lights\nword 0xFFFFFFFF 0xFFFFFFFF 0xFFFFFFFF 0xFFFFFFFF\n";
    out << "symbol - " << Prefix(i) << "selector\nhalf 3 0\n";
  }
  out << "symbol - renderFlags\nfloat " << (look.fog ? 1 : 0) << " 1 1 1\n";
  out << "symbol - fixedAlpha\nword 0 0 0 0\n";
  out << "symbol - texMatrix\nfloat 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1\n";
  // Only the falloff method's fields name these three symbols, so they are written for it alone.
  if (look.method == RoomLook::Method::kFalloff) {
    out << "symbol - falloffCoefficient\nfloat 1 0 0 0\nsymbol - falloffStart\nfloat";
    for (float c : look.falloffStart) out << " " << ModelSourceNumber(c);
    out << "\nsymbol - falloffEnd\nfloat";
    for (float c : look.falloffEnd) out << " " << ModelSourceNumber(c);
    out << "\n";
  }
  // Runs before anything is compiled, so a surface too large for the fixed point fails with `file`
  // untouched.
  if (!SurfaceArrays(out, name, surfaces, kCompartmentScale, look.shade, error)) return false;
  return WriteModel(name, out.str(), file, error);
}

// With `driftMatrix` set, the mesh uses the method with an animated texture matrix and publishes
// that matrix as its one variable. Unlike a room, where only the floor drifts, every surface then
// shares the one moving matrix.
bool BuildMeshModel(const std::string& name, const std::vector<Surface>& surfaces, const std::vector<ShapeEntry>& shapes,
                    std::vector<uint8_t>& file, std::string& error, bool driftMatrix) {
  const char* const kMethod = driftMatrix ? "Qor3_Msh_Texture1AnimUV" : "Qor3_Msh_Texture1";
  const char* const matrix = driftMatrix ? "driftMatrix" : "texMatrix";
  std::ostringstream out;
  out << "section .data\nextern - " << kMethod << "\nextern - ZQGL::ViewPort::gpModelViewMatrix\n"
      << "extern - ZQGL::ViewPort::gpModelMatrix\nextern ZQGL::GeoPrimState " << kBoxModelStateSymbol << "\n";
  ModelLine(out, name, surfaces);
  if (driftMatrix) out << " variables=variables varcount=1 names=names namecount=1";
  out << "\nalign 4\nsymbol - primitives\nprimtable";
  for (size_t i = 0; i < surfaces.size(); ++i) out << " prim" << i;
  out << "\n";
  const std::map<std::string, std::string> labels = TextureLabels(surfaces);
  for (size_t i = 0; i < surfaces.size(); ++i) {
    const std::string p = Prefix(i);
    const std::string count = std::to_string(surfaces[i].quads.size() * 6);
    // The entry 0:- has no elements and no symbol; it keeps the place of a field the mesh leaves
    // empty, so that the fields after it stay in position.
    out << "primitive prim" << i << " " << kMethod << " - 1:" << p << "parameters"
        << " 1:ZQGL::ViewPort::gpModelViewMatrix 1:ZQGL::ViewPort::gpModelMatrix 1:irradiance 1:colourScale "
        << count << ":" << p << "coordinates " << count << ":" << p << "colours " << count << ":" << p << "uvs "
        << count << ":" << p << "normals 1:" << kBoxModelStateSymbol << " 1:" << labels.at(surfaces[i].texture)
        << " 1:" << p << "offset 1:renderFlags 1:fixedAlpha 0:- 1:fogParams 1:computationIndex 1:" << matrix << "\n";
  }
  // The shapes are passed on to the texture table together with the texture names; a room passes
  // an empty list there.
  out << ModelTextureTable(Textures(labels), shapes);
  // The records every primitive shares: the constant term of the irradiance block.
  out << "align 4\nsymbol - renderFlags\nfloat 0 1 0 0\n";
  out << "symbol - fixedAlpha\nword 0 0 0 0\nsymbol - fogParams\nfloat 0 0 0 0\n";
  out << "symbol - computationIndex\nhalf 4 0\n";
  out << "symbol - texMatrix\nfloat 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1\n";
  if (driftMatrix) {
    // The matrix the mesh's material animation drives, by the name it looks up.
    out << "symbol - driftMatrix\nfloat 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1\n";
    out << "symbol - variables\nvariable driftMatrixName 1 driftMatrix\n";
    out << "string driftMatrixName QORMatrix::" << kMeshDriftGeometry << "::MatAnim" << kMeshDriftMaterialAnim << "\n";
    out << "align 4\nsymbol - names\npointers driftName\nstring driftName " << kMeshDriftGeometry << "\n";
    // The name string before this may end at an odd byte, and float records follow.
    out << "align 4\n";
  }
  out << "symbol - irradiance\nfloat 0.8 0.8 0.8 0\nfill 144 0\n";
  out << "symbol - colourScale\nfloat 1 1 1 1\n";
  // Shade 255 makes every vertex colour full white, where a room takes its shade from the look.
  // The finer mesh scale also lowers the size limit per surface.
  if (!SurfaceArrays(out, name, surfaces, kMeshScale, 255, error)) return false;
  return WriteModel(name, out.str(), file, error);
}

}  // namespace kestrel::tools
