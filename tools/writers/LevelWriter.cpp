/*
 * Turns the text description of a level into the members of its packed archive and the records of
 * its resource stream, and then into bytes. BuildLevelFiles reads the text once, checking each
 * statement by itself and storing it by kind, and after that builds compartments, collision and
 * records, so that many references may point further down the text. Resources other records refer
 * to gather in `assets`, the records in `description` and the archive's files in `members`. Names
 * are compared with what the lines declared and what was built before the results move into
 * LevelFiles. WriteLevelFiles and WriteLevelStreamedBanks then serialise what was left there.
 */
#include "tools/writers/LevelWriter.h"

#include "tools/writers/HudArtWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <utility>

#include "objects/AnimObjectTypeFields.h"
#include "objects/StaticObjectTypeFields.h"
#include "core/CRC32.h"
#include "core/StreamIndexData.h"
#include "game/flow/LevelData.h"
#include "objects/TeamSpriteFields.h"
#include "player/body/PlayerArmsFields.h"
#include "effects/BlurFields.h"
#include "effects/GrainFields.h"
#include "effects/SpriteTypeFields.h"
#include "tools/writers/AnimLightWriter.h"
#include "tools/writers/ArchetypeWriter.h"
#include "tools/writers/VehicleTypeWriter.h"
#include "tools/writers/VoiceTuningWriter.h"
#include "vehicles/SmartObjectFields.h"
#include "tools/writers/NamesWithCrc.h"
#include "tools/writers/ParticleTypeWriter.h"
#include "tools/writers/PatrolRouteWriter.h"
#include "tools/writers/AreaNetworkWriter.h"
#include "tools/writers/PlacedTriggerWriter.h"
#include "tools/writers/PropertyDataWriter.h"
#include "tools/writers/DropZoneWriter.h"
#include "tools/writers/SquadWriter.h"
#include "tools/writers/TacticsListWriter.h"
#include "tools/writers/RigRecordWriter.h"
#include "scriptobjects/LevelPropertyDataFields.h"
#include "scriptobjects/PropertyDataFormat.h"
#include "tools/writers/RagdollWriter.h"
#include "tools/writers/SmartObjectWriter.h"
#include "render/DecalTypeFields.h"
#include "render/MaterialAnim.h"
#include "render/ProjectorTypeFields.h"
#include "tools/writers/CharacterCollisionWriter.h"
#include "tools/writers/ClipBankWriter.h"
#include "tools/writers/StateFileWriter.h"
#include "tools/writers/BoxGeometry.h"
#include "tools/writers/BoxModelWriter.h"
#include "tools/writers/CollisionWriter.h"
#include "tools/writers/CompStreamDataWriter.h"
#include "tools/writers/CompartmentWriter.h"
#include "tools/writers/GlareWriter.h"
#include "tools/writers/StripTypeWriter.h"
#include "tools/writers/LevelStreamWriter.h"
#include "tools/writers/PlacedCharacterWriter.h"
#include "tools/writers/ModelWriter.h"
#include "tools/writers/MotionWriter.h"
#include "tools/writers/OccluderWriter.h"
#include "tools/writers/PackFiles.h"
#include "tools/writers/PackedArchiveWriter.h"
#include "tools/writers/StreamedBankWriter.h"
#include "tools/writers/ShapeWriter.h"
#include "tools/writers/SkeletonWriter.h"
#include "tools/writers/SolidGeometry.h"
#include "tools/writers/SourceText.h"
#include "tools/writers/StaticMeshWriter.h"
#include "tools/writers/StaticObjectWriter.h"
#include "tools/writers/SurfaceModelWriter.h"
#include "tools/writers/UpgradeStationCheck.h"
#include "game/flow/LevelData.h"
#include "world/CCompartment.h"
#include "world/SharedCompartmentFields.h"
#include "world/SkyBoxFields.h"

namespace kestrel::tools {

namespace {

// Turns the winding round, corners 0, 1, 2, 3 becoming 3, 2, 1, 0, so a box face made to be seen
// from outside is seen from inside. Room walls and the sky's box are viewed from within and need
// this; without it they would face away from the viewer.
Quad Reversed(const Quad& quad) { return {{{quad.corners[3], quad.corners[2], quad.corners[1], quad.corners[0]}}}; }

// A static-mesh image of one opaque model. Meshes are built before the level's shapes
// are published, so each carries the images it draws with.
// With a drift, its texture drifts by the mesh's one material animation.
bool BuildStaticMesh(const std::string& name, const std::vector<Surface>& surfaces,
                     const std::vector<ShapeEntry>& shapes, std::vector<uint8_t>& image, std::string& error,
                     const std::vector<StaticMeshAttachPoint>& attachPoints = {},
                     const std::optional<StaticMeshMaterialAnim>& drift = std::nullopt) {
  // Only model 0 of the source is filled; the other members keep their defaults unless attach
  // points or a drift are given.
  StaticMeshSource mesh;
  mesh.attachPoints = attachPoints;
  if (drift) mesh.materialAnims.push_back(*drift);
  // The flag tells the model builder whether the mesh has a material animation. It comes from the
  // same optional as the entry pushed above, so the model and the list of animations cannot
  // disagree.
  if (!BuildMeshModel(name, surfaces, shapes, mesh.models[0], error, drift.has_value())) return false;
  return WriteStaticMeshImage(mesh, image, error);
}

// A static-mesh image of a box from `low` to `high`, all six faces of one texture.
bool BuildBoxMesh(const std::string& name, const std::string& texture, const Vec3& low, const Vec3& high,
                  const std::vector<ShapeEntry>& shapes, const std::vector<StaticMeshAttachPoint>& attachPoints,
                  const std::optional<StaticMeshMaterialAnim>& drift, std::vector<uint8_t>& image,
                  std::string& error) {
  const std::vector<Surface> surfaces{{texture, BoxQuads(low, high)}};
  return BuildStaticMesh(name, surfaces, shapes, image, error, attachPoints, drift);
}

// A mesh line's drift=U,V,SPEED: its texture moves by (U, V) texture widths a loop,
// SPEED keys a thirtieth of a second (the mesh's material animation, looping).
bool ParseMeshDrift(const std::string& value, StaticMeshMaterialAnim& drift) {
  std::istringstream list(value);
  std::string item;
  float numbers[3] = {};
  // Takes exactly three comma-separated finite numbers: a missing, malformed or infinite item
  // fails inside the loop, and a fourth one fails the test after it. `drift` is not touched until
  // every number has passed.
  for (float& number : numbers) {
    if (!std::getline(list, item, ',') || !ParseFloat(item, number) || !std::isfinite(number)) return false;
  }
  if (std::getline(list, item, ',') || !(numbers[2] > 0.0f)) return false;
  drift.modelIndex = 0;
  drift.nameIndex = 0;
  drift.animationNumber = kMeshDriftMaterialAnim;
  drift.mode = MaterialAnim::kLoop;
  // Both ends of the speed range hold the same number and the speed is marked as fixed, so the
  // source's SPEED is what the mesh gets, with no spread.
  drift.minSpeed = drift.maxSpeed = numbers[2];
  drift.fixedSpeed = true;
  drift.startAtZero = true;
  // Two keys that differ only in their first two numbers, the texture offset. For drift=0.5,0,2
  // the first key is at (0, 0) and the second at (0.5, 0), and the speed stored above is 2.
  drift.keys = {{0, 0, 1, 1, 0, 0, 0}, {numbers[0], numbers[1], 1, 1, 0, 0, 0}};
  return true;
}

// A mesh line's attach=ID,X,Y,Z: an attach point at (X, Y, Z) of the mesh's frame, its
// axes the mesh's; ID a name (its id) or @ and a number.
bool ParseAttachPoint(const std::string& value, StaticMeshAttachPoint& point) {
  std::istringstream list(value);
  std::string id, item;
  if (!std::getline(list, id, ',') || id.empty()) return false;
  // After the @ comes the id itself, for points whose name is not known; it must parse as a
  // number. Anything else is hashed, so letter case matters.
  if (id[0] == '@') {
    if (!ParseWord(id.substr(1), point.id)) return false;
  } else {
    point.id = LevelStreamId(id);
  }
  // `n` counts the coordinates that parsed, and the loop stops at the first one missing or bad.
  // Row 3 of the matrix is the position: for muzzle,0,0.5,1 it becomes 0, 0.5, 1, while the other
  // rows keep the defaults of StaticMeshAttachPoint.
  int n = 0;
  while (n < 3 && std::getline(list, item, ',') && ParseFloat(item, point.matrix[3][n])) ++n;
  // Fewer than three coordinates leave n below 3, and a fourth is found by the extra getline; both
  // are refused.
  return n == 3 && !std::getline(list, item, ',');
}

// An asset resource of the level stream (any type without a handler of its own
// reaches the level's asset table).
LevelStreamResource AssetResource(const std::string& name, const char* type, std::vector<uint8_t> bytes) {
  // The resource has one field, the bulk data, and keeps its name and type just as CRC-32 ids. A
  // record that refers to the asset must therefore hash exactly the same spelling, case included.
  LevelStreamResource resource;
  resource.id = LevelStreamId(name);
  resource.type = LevelStreamId(type);
  resource.fields.push_back(LevelStreamBulk(std::move(bytes)));
  return resource;
}

// Fields naming an asset or a type hold its id.
constexpr const char* kTextureAssetType = "TextureAsset";
// These type names reach the stream only as hashes, so changing a letter or its case here gives
// the resources a different type.
constexpr const char* kMotionAssetType = "MotionDataFile";
constexpr const char* kSkeletonAssetType = "SkeletonFile";
constexpr const char* kHitBoxesAssetType = "CharacterCollisionFile";
// The level's resident clip bank: an animation-bank asset the level data names.
constexpr const char* kClipBankAssetType = "FileTypeAnimationBank";
// A fixed name is enough because a second clipbank line is refused. The level data record gets
// this name's id after the lines are read.
constexpr const char* kClipBankAsset = "LevelClipBank";
// Animation-graph state files: one resource each, named by its file name.
constexpr const char* kStateGraphType = "FileTypeAnimationGraph";
// With a sky line present this name is taken: a mesh, motion, skeleton or hitboxes line that
// declares it is refused near the end of BuildLevelFiles.
constexpr const char* kSkyMeshName = "Skybox_Mesh";
// The shared compartment's image and collision file.
constexpr const char* kCompartmentAssetType = "CompartmentImage";
constexpr const char* kCollisionAssetType = "CollisionFile";
// Used twice each, for the asset and for the level data field that points to it, and reserved
// against declared assets as soon as there is a shared line.
constexpr const char* kSharedImageAsset = "SharedCompartment";
constexpr const char* kSharedCollisionAsset = "SharedCollision";
// The asset of the level's path-finding block.
constexpr const char* kPathFindingAsset = "PathFindingBlock";
// The property block and the proximity tree come out of one call, WritePlacedObjectsData, and are
// named by two fields of the level data record; one is not added without the other.
constexpr const char* kPropertyBlockAsset = "PropertyData";
constexpr const char* kProximityTreeAsset = "ProximityTree";
// The film grain's image.
constexpr const char* kGrainImageAsset = "FilmGrain_Image";
// The radial blur's mask image.
constexpr const char* kBlurMaskAsset = "BlurMask_Image";

// One "room" line, kept until the grid, the materials and the textures are known. `col` and `row`
// are checked against the grid then, and `line` lets those later errors name the source line.
struct Room {
  int line = 0;
  int col = 0, row = 0;
  std::string floor, wall;
  float height = 0;
  // The sides that get a wall, drawn and collided with alike. A "-" in the source empties it,
  // which leaves the room open on all four sides with just its floor.
  std::string walls = "nesw";
  int floorMaterial = 0, wallMaterial = 0;
  RoomLook look;
  // floor-drift=U,V,S: the floor's texture sways by (U, V) repeats and back, S keys
  // each thirtieth of a second.
  float drift[3] = {0, 0, 0};
};

// A room key that sets how it is drawn: method=falloff, shade=N, falloff colours.
bool ReadRoomLook(const std::string& key, const std::string& value, RoomLook& look) {
  // False stands both for a key that is no look key and for a bad value, and the caller reports
  // either as an unknown room key. A colour may be half written by then, which does not matter as
  // the caller gives up the whole build.
  long long number = 0;
  if (key == "method" && (value == "falloff" || value == "texture")) {
    look.method = value == "falloff" ? RoomLook::Method::kFalloff : RoomLook::Method::kTexture;
    return true;
  }
  if (key == "shade") {
    // The shade is stored in one byte, so the range is checked on the wide number first; 256 is
    // refused here instead of wrapping to 0.
    if (!ParseNumber(value, number) || number < 0 || number > 255) return false;
    look.shade = static_cast<uint8_t>(number);
    return true;
  }
  // The two colour keys share the list reader below, differing only in the array they fill.
  if (key != "falloff-start" && key != "falloff-end") return false;
  float* colour = key == "falloff-start" ? look.falloffStart : look.falloffEnd;
  std::istringstream list(value);
  std::string item;
  // A colour needs four numbers, as in falloff-start=1,1,1,0.5. Three leave n at 3, a fifth is
  // found by the extra getline, and both give false.
  int n = 0;
  while (n < 4 && std::getline(list, item, ',') && ParseFloat(item, colour[n])) ++n;
  return n == 4 && !std::getline(list, item, ',');
}

// One "prop" line. Its mesh is built while the line is read; these fields serve the later steps:
// the texture and name checks and, with `collision`, the box drawn in the room and added to the
// collision.
struct Prop {
  int line = 0;
  std::string name, texture;
  float size = 0;
  Vec3 at{};
  bool collision = false;
};

// What a name declared by a "mesh", "motion", "skeleton" or "hitboxes" line is.
enum class AssetKind { kMesh, kMotion, kSkeleton, kHitBoxes };
// The words match the directives that declare the assets, so a message about a wrong kind uses the
// source's own terms.
const char* AssetKindName(AssetKind kind) {
  switch (kind) {
    case AssetKind::kMesh: return "mesh";
    case AssetKind::kMotion: return "motion";
    case AssetKind::kSkeleton: return "skeleton";
    case AssetKind::kHitBoxes: return "hitboxes";
  }
  // Reached only by a value outside the enumeration; the switch covers the four kinds.
  return "";
}

// An "animobject", "meshactor", "archetype", "vehicle", "smartobject" or ragdoll line: a record and the
// assets it names, checked once every asset is declared.
struct TypeRecord {
  // The record stays out of the stream until its uses have been checked, which lets a line name an
  // asset declared below it. Records with no uses pass straight through, still in line order.
  int line = 0;
  LevelStreamResource resource;
  std::vector<std::pair<std::string, AssetKind>> uses;
};

// The AnimObjectType record of `name`, its asset fields added by AddAnimObjectAsset.
TypeRecord AnimObjectTypeRecord(int line, const std::string& name) {
  // Starts with no fields, so their order is that of the calls that add them. The id is the name's
  // hash; a character with id= has it replaced afterwards.
  TypeRecord record;
  record.line = line;
  record.resource.id = LevelStreamId(name);
  record.resource.type = LevelStreamId("AnimObjectType");
  return record;
}

// Adds the field of an AnimObjectType record that names `asset`, an asset of `kind`
// (AnimObjectTypeField: a mesh at a level of detail, the skeleton or the hit boxes),
// in the order of the calls, and notes the use.
void AddAnimObjectAsset(TypeRecord& record, uint32_t field, AssetKind kind, const std::string& asset) {
  // The field and the use are added by one function so that a field cannot be written while its
  // check is forgotten. The field holds just the hash, and the text in `uses` is what error
  // messages can still show.
  record.resource.fields.push_back(LevelStreamWords(field, kLevelStreamIdKind, {LevelStreamId(asset)}));
  record.uses.emplace_back(asset, kind);
}

// An animated-object type: its skeleton and hit-box lines (kept at their line numbers
// for the skeleton and hit-box readers).
struct Character {
  // Filled over several lines: the "character" line starts it, and the "joint" and "hitbox" lines
  // below add to the character started last.
  int line = 0;
  std::string name, texture;
  std::string headTexture;  // empty: no separate head model
  std::string voice;        // the AI voice's name; empty: none
  // The uniform: a shape file whose images the body draws in place of its textures of
  // the same names (empty: none).
  std::vector<uint8_t> uniform;
  // Entry i holds source line i + 1, with blanks between, not a dense list. Both are parsed after
  // the reading, through Joined.
  std::vector<std::string> joints, boxes;
  // The type's id when given as a number (id=); otherwise the name's.
  std::optional<uint32_t> id;
};

// A prop's box: side `size`, standing on `at`. Its static mesh draws the box about
// the origin; a prop with collision stands at its position in the level's collision
// and in its room's drawn geometry, the same box in both.
std::vector<Quad> PropBox(float size, const Vec3& at) {
  // `at` is the middle of the box's bottom face, not its centre. A prop of size 2 at (10, 20, 0)
  // reaches from (9, 19, 0) to (11, 21, 2).
  const float h = size / 2;
  return BoxQuads({at[0] - h, at[1] - h, at[2]}, {at[0] + h, at[1] + h, at[2] + size});
}

// Reads `word` as a float; false on anything else.
bool ReadFloat(std::istringstream& in, float& value) {
  // The word is consumed even when it is no float, so a caller cannot try it again with another
  // reader on the same stream. A line that has ended gives false as well, which is how the
  // optional numbers of a line are detected.
  std::string word;
  return (in >> word) && ParseFloat(word, value);
}
// Reads into a wide number and checks the 32-bit range before narrowing, so 3000000000 is refused
// instead of turning negative.
bool ReadInt(std::istringstream& in, int& value) {
  std::string word;
  long long number = 0;
  if (!(in >> word) || !ParseNumber(word, number) || number < INT32_MIN || number > INT32_MAX) return false;
  value = static_cast<int>(number);
  return true;
}

// Keeps the lines other writers read at their line numbers, the rest blank, so their
// errors name the level source's lines.
void KeepLine(std::vector<std::string>& kept, int number, const std::string& line) {
  if (kept.size() < static_cast<size_t>(number)) kept.resize(static_cast<size_t>(number));
  kept[static_cast<size_t>(number) - 1] = line;
}
// Each entry ends with a newline, blank ones too, so entry i is line i + 1 of the text. An empty
// list gives an empty text, and that is what a reader gets when the source has none of its lines.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Splits a quad into two triangles along the diagonal from corner 0 to corner 2, both keeping the
// quad's winding. The four corners are always appended as new vertices and never shared with
// neighbours, so each quad costs four.
void AddCollisionQuad(CollisionSource& collision, const Quad& quad, int material) {
  // Indices are 16 bits. With 8 vertices present the triangles are (8, 9, 10) and (8, 10, 11). The
  // cast could wrap in a very large level, but BuildLevelFiles refuses more than 65535 vertices
  // before the collision is written.
  const auto first = static_cast<uint16_t>(collision.vertices.size());
  for (const Vec3& corner : quad.corners) collision.vertices.push_back(corner);
  const auto m = static_cast<uint16_t>(material);
  collision.triangles.push_back({{first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2)}, m});
  collision.triangles.push_back({{first, static_cast<uint16_t>(first + 2), static_cast<uint16_t>(first + 3)}, m});
}

// A room's geometry receives projections (character shadows) and is drawn lit by the
// compartment lights that reach it.
constexpr uint32_t kRoomRecordFlags = CCompartment::kRecordReceivesProjection | CCompartment::kRecordLitSelector;

// The stream's last record of the type, or null when it has none.
LevelStreamResource* LastResourceOfType(LevelStreamDescription& description, const char* type) {
  // The pointer leads into `description.resources`, so a push_back there may leave it dangling.
  // Callers look the record up again for each step, after any record of their own has been added.
  LevelStreamResource* found = nullptr;
  // The loop does not stop at the first match: when several stream files bring a record of the
  // type, the last one receives the fields.
  for (LevelStreamResource& resource : description.resources)
    if (resource.type == LevelStreamId(type)) found = &resource;
  return found;
}

// The stream's level data record, or null when it has none.
LevelStreamResource* LevelDataResource(LevelStreamDescription& description) {
  // Steps that need this record treat null as an error, since the asset they built would have
  // nothing in the stream to name it.
  return LastResourceOfType(description, "LevelSpecificDataType");
}

// The stream's common data record, or null when it has none.
LevelStreamResource* CommonDataResource(LevelStreamDescription& description) {
  return LastResourceOfType(description, "CommonDataType");
}

// Column 2, row 0 gives cell_2_0.cpt. The archive member and the cell's entry in the stream table
// must carry the same name, and one room per cell keeps the names distinct.
std::string CellName(int col, int row) { return "cell_" + std::to_string(col) + "_" + std::to_string(row) + ".cpt"; }

// A "streamed" line: base compartment `id` draws the solids whose centre lies in the
// rectangle, instead of the rooms holding them.
struct StreamedArea {
  // `id` is both the index of the compartment in the table of bases and the number in its file
  // name.
  int line = 0;
  int id = 0;
  float low[2] = {0, 0}, high[2] = {0, 0};
  // Judges a solid by the middle of its box in X and Y; its height plays no part. A solid that
  // sticks out over the edge still belongs wholly to one side.
  bool Holds(const Solid& solid) const {
    const float x = (solid.low[0] + solid.high[0]) / 2, y = (solid.low[1] + solid.high[1]) / 2;
    // The low edges belong to the rectangle and the high ones do not, so two rectangles that share
    // an edge never both hold a solid. With X from 0 to 10, a solid from 8 to 12 has its centre at
    // 10 and falls to the rectangle that starts there.
    return x >= low[0] && x < high[0] && y >= low[1] && y < high[1];
  }
};

// Splits at the first comma, so 12.5,-4 gives 12.5 and -4. The pair must be one word without
// blanks. The first number may already be stored when the second fails, and the caller then
// refuses the line.
bool ReadPair(const std::string& word, float (&pair)[2]) {
  const size_t comma = word.find(',');
  return comma != std::string::npos && ParseFloat(word.substr(0, comma), pair[0]) &&
         ParseFloat(word.substr(comma + 1), pair[1]);
}

}  // namespace

// `folder` is the base of the FILE paths on the lines. The function has two halves: the loop over
// the lines, whose errors go through `fail`, and the building after it, whose errors go through
// `failAt` or come from a writer.
bool BuildLevelFiles(const std::string& text, const std::string& folder, LevelFiles& files, std::string& error) {
  // Cleared here and filled in the last statements, so a failed build never leaves half a level in
  // `files`.
  files = LevelFiles{};
  const std::filesystem::path base(folder);
  // -1 means that no "level" line has been seen, as 0 is a valid number. The test follows the
  // loop, so the line may stand anywhere.
  int major = -1, minor = -1;
  LevelStreamDescription description;
  // Tells the first stream file, parsed straight into `description`, from further ones, whose
  // resources are appended.
  bool haveStream = false;
  std::vector<ShapeEntry> shapes;
  // The whole set of shapes as one file. The same bytes become the blob of each room, of each
  // streamed base and of the base compartment; without a "shapes" line they stay empty.
  std::vector<uint8_t> shapeFile;
  // The HUD's pictures (a "hudart" line's): sprite images only, not compartment textures.
  std::vector<ShapeEntry> hudShapes;
  // A line number of 0 means "not given", here and in the other ...Line variables, because source
  // lines count from 1. One variable thus serves the test for a second line, the later test for
  // presence and the error message.
  int hudArtLine = 0;
  // Filled from the "grid" and "fade" lines, then given cells by the rooms and bases by the
  // streamed rectangles, and written as text once both are complete.
  CompStreamDataSource table;
  bool haveGrid = false;
  std::vector<Room> rooms;
  std::vector<StreamedArea> streamedAreas;
  std::vector<Prop> props;
  // Lines meant for other readers, each set at its source line numbers. The object lines are not
  // copied from the source but put together from the "prop" lines.
  std::vector<std::string> collisionLines, occluderLines, objectLines;
  // Assets go first: the records that name them find them when they are read.
  std::vector<LevelStreamResource> assets;
  // `half` is half the side of the cube, and `at` stays the origin unless the line gives a
  // position.
  struct Sky {
    int line = 0;
    std::string texture;
    float half = 0;
    Vec3 at{};
  };
  std::optional<Sky> sky;
  // The level's fog: its colour, distances and ramp (percent).
  struct Fog {
    int line = 0;
    int colour[3] = {0, 0, 0};
    // The ramp defaults to the full span of 0 to 100 percent when the line gives none.
    float start = 0, end = 0, rampStart = 0, rampEnd = 100;
  };
  std::optional<Fog> fog;
  // Flip-book textures: each a shape file whose shapes are the frames, named after its
  // first shape.
  std::map<std::string, std::vector<uint8_t>> flipBooks;
  // The "shared" line: the props' collision goes to the shared compartment.
  int sharedLine = 0;
  struct DecalType {
    int line = 0;
    std::string name, texture;
    float size = 0, rotation = 0;
  };
  std::vector<DecalType> decals;
  // The image character shadows project, and its line.
  struct Shadow {
    int line = 0;
    std::string texture;
    float alpha = 0.6f;  // the strength of a shadow at full presence
  };
  std::optional<Shadow> shadow;
  // The film grain: its image's shape, alpha and screen pixels per texel.
  struct Grain {
    int line = 0;
    std::string texture;
    int intensity = 0, size = 0;
  };
  std::optional<Grain> grain;
  // The radial blur's mask: its image's shape.
  struct BlurMask {
    int line = 0;
    std::string texture;
  };
  std::optional<BlurMask> blurMask;
  // Sprites: the record's name, its default texture and its language textures.
  struct SpriteType {
    int line = 0;
    std::string name, texture;
    std::vector<std::pair<int, std::string>> languages;
    bool idGiven = false;  // a name "@0xID": the record's id is the number
    uint32_t id = 0;
  };
  std::vector<SpriteType> sprites;
  // A line of a type written from KEY=VALUES pairs: the record's name and its pairs.
  struct KeyedTypeSource {
    int line = 0;
    bool billboard = false;  // a "billboard" line among the particles
    std::string name;
    std::vector<std::string> pairs;
  };
  // "particle" and "billboard" lines.
  std::vector<KeyedTypeSource> particles;
  // "glare" lines.
  std::vector<KeyedTypeSource> glares;
  // "strip" lines.
  std::vector<KeyedTypeSource> strips;
  struct TeamSprite {
    int line = 0;
    bool axis = false;
    std::string texture;
  };
  std::vector<TeamSprite> teamSprites;
  // "image" lines: texture assets that records name (a weapon's scope mask).
  struct Image {
    int line = 0;
    std::string name, texture;
  };
  std::vector<Image> images;
  int clipBankLine = 0;
  // Holds the source text of the banks. They are built while reading as a check and again when
  // their archive is written.
  std::vector<StreamedBank> streamedBanks;
  std::vector<Character> characters;
  // "playerarms" and "playerlegs" lines: a record over a character's skeleton and mesh.
  struct FirstPersonBody {
    int line = 0;
    bool legs = false;
    std::string name, character, folder;
  };
  std::vector<FirstPersonBody> firstPersonBodies;
  // Names taken by types, props, characters and first-person bodies together, so a sprite and a
  // vehicle cannot share one. Types join while the lines are read, the others afterwards, so a
  // clash with a prop or a character is reported at that line.
  std::set<std::string> names;
  // Assets declared under a name of the source's choosing. The kind is compared with what a
  // referring line needs, and the line serves the message when a built asset turns out to have the
  // same name.
  std::map<std::string, std::pair<AssetKind, int>> declaredAssets;  // kind, line
  // Records wait here until the asset checks at the end, so they stand in the stream after those
  // made from props, decals, sprites and characters.
  std::vector<TypeRecord> typeRecords;
  std::vector<std::pair<int, std::string>> propMeshUses;  // line, the mesh asset a prop names
  std::vector<std::pair<int, std::string>> rigSkeletonUses;  // line, the skeleton asset a rig definition names
  // "npc" and "playerbody" lines: the property record and the type names it refers to.
  struct Placement {
    // Kept apart from the property data until the end, because the characters and types it refers
    // to may come later in the source.
    int line = 0;
    PropertyRecordSource record;
    std::vector<std::string> types;
  };
  std::vector<Placement> placements;
  // The line and NAME of each "scriptobject", "animlight", "dropzone", ... line.
  std::vector<std::pair<int, std::string>> scriptObjects;
  // The same objects as the level's property data, in the same order: a placed
  // object's property index is its index in the trigger table.
  PropertyDataSource propertyData;
  // The boxes and other bodies of "solid" lines; each must end up in a room or in a streamed
  // rectangle.
  std::vector<Solid> solids;
  // "rig..." and "mmgdefinition" lines; the "areanetwork" line.
  RigRecordWriter rigRecords;
  int areaNetworkLine = 0;
  // Decides whether the network travels in the property data or as an asset of its own that the
  // level data names.
  bool separateAreaNetwork = false;

  SourceLines lines(text);
  std::string word;
  std::istringstream in;
  while (lines.Next(word, in)) {
    const int line = lines.Number();
    // The text behind the first word, blanks included, for directives passed on to another reader.
    // tellg gives -1 once the word has ended the line, and `rest` is then empty. For a line
    // "material stone", "material" + rest restores the line.
    const std::streamoff at = in.tellg();
    const std::string rest = at < 0 ? std::string() : in.str().substr(static_cast<size_t>(at));
    // Sets the error with the current line and yields false, so `return fail(...)` ends the build
    // in one statement. It is made anew for each line and used only inside the loop.
    auto fail = [&](const std::string& what) { return error = lines.Error(what), false; };
    if (word == "level") {
      // Starting from -1, a negative number is as bad as a missing one. When the line occurs
      // twice, the later numbers hold.
      if (!ReadInt(in, major) || !ReadInt(in, minor) || major < 0 || minor < 0)
        return fail("level needs two numbers");
    } else if (word == "lightvolumes") {
      // The level's irradiance volumes, numbered in the file's order; they travel in
      // the level's property data.
      std::string file, more, why;
      if (!(in >> file) || (in >> more)) return fail("lightvolumes needs one file");
      // The list itself shows whether a file was read. That works because a file without a volume
      // is refused below, so a first file cannot leave the list empty.
      if (!propertyData.lightVolumes.empty()) return fail("a second lightvolumes file");
      std::vector<uint8_t> bytes;
      const std::filesystem::path path = base / file;
      if (!ReadFileBytes(path, bytes)) return fail("cannot read " + path.string());
      if (!ParseLightVolumeSource(std::string(bytes.begin(), bytes.end()), propertyData.lightVolumes, why))
        return fail(path.string() + ": " + why);
      if (propertyData.lightVolumes.empty()) return fail(path.string() + ": no volume");
    } else if (word == "stream" || word == "shapes") {
      std::string file;
      if (!(in >> file)) return fail(word + " needs a file");
      // Shapes must come from one file since `shapeFile` is written from the complete list.
      // Further stream files are allowed and merged below.
      if (word == "shapes" && !shapes.empty()) return fail("a second shapes file");
      std::vector<uint8_t> bytes;
      const std::filesystem::path path = base / file;
      if (!ReadFileBytes(path, bytes)) return fail("cannot read " + path.string());
      const std::string content(bytes.begin(), bytes.end());
      std::string why;
      if (word == "stream" && !haveStream) {
        // Paths inside a stream file are taken from that file's own folder, not from the level's,
        // so the parent path is passed on.
        if (!ParseLevelStreamText(content, path.string(), path.parent_path().string(), &description, &why))
          return fail(why);
        haveStream = true;
      } else if (word == "stream") {
        // A further file's records follow the earlier ones.
        LevelStreamDescription more;
        if (!ParseLevelStreamText(content, path.string(), path.parent_path().string(), &more, &why))
          return fail(why);
        // Type entries and the total size describe a whole stream, so a further file may not bring
        // them, and none may follow a first file that has type lines. With one file they are kept
        // as written.
        if (!more.types.empty() || more.totalSizeWord || !description.types.empty())
          return fail("type and total lines need the level's only stream file");
        // Appending keeps the order of the files, and thereby which record LastResourceOfType
        // finds last.
        for (LevelStreamResource& resource : more.resources) description.resources.push_back(std::move(resource));
      } else {
        if (!ParseShapeSource(content, shapes, why)) return fail(path.string() + ": " + why);
        // An empty set is refused so that the test for a second shapes file, which looks at the
        // list, stays right.
        if (shapes.empty()) return fail(path.string() + " holds no shape");
        // Written once here, since the compartments all take the same bytes.
        shapeFile = WriteShapeFile(shapes);
      }
    } else if (word == "flipbook") {
      std::string file, more;
      if (!(in >> file) || (in >> more)) return fail("flipbook needs FILE");
      std::vector<uint8_t> bytes;
      const std::filesystem::path path = base / file;
      if (!ReadFileBytes(path, bytes)) return fail("cannot read " + path.string());
      std::vector<ShapeEntry> frames;
      std::string why;
      if (!ParseShapeSource(std::string(bytes.begin(), bytes.end()), frames, why)) return fail(path.string() + ": " + why);
      // A flip-book needs something to flip to, so one frame is not enough.
      if (frames.size() < 2) return fail(path.string() + " holds fewer than two frames");
      // The key is the name of the first frame, the name a room's floor or wall uses to show the
      // book. emplace leaves an existing entry alone and reports it, and a second book of that
      // name is an error.
      if (!flipBooks.emplace(frames[0].name, WriteShapeFile(frames)).second)
        return fail("a second flip-book " + frames[0].name);
    } else if (word == "shared") {
      std::string more;
      if (in >> more) return fail("shared takes nothing");
      if (sharedLine != 0) return fail("a second shared line");
      sharedLine = line;
    } else if (word == "fog") {
      Fog f;
      f.line = line;
      if (!ReadInt(in, f.colour[0]) || !ReadInt(in, f.colour[1]) || !ReadInt(in, f.colour[2]) ||
          !ReadFloat(in, f.start) || !ReadFloat(in, f.end))
        return fail("fog needs R G B START END [RAMPSTART RAMPEND]");
      // The ramp is optional as a pair: once its start is read, its end must follow.
      if (ReadFloat(in, f.rampStart) && !ReadFloat(in, f.rampEnd)) return fail("fog ramp needs START END");
      for (int c : f.colour)
        if (c < 0 || c > 255) return fail("fog colours are 0 to 255");
      // Written as a negated comparison so that equal distances and values that are not numbers
      // are refused too.
      if (!(f.start < f.end)) return fail("fog needs START below END");
      if (fog) return fail("a second fog");
      fog = f;
    } else if (word == "grid") {
      if (!ReadFloat(in, table.cellSize) || !ReadInt(in, table.cellsAcross) || !ReadInt(in, table.cellsDown) ||
          !ReadFloat(in, table.minX) || !ReadFloat(in, table.minY))
        return fail("grid needs CELLSIZE ACROSS DOWN MINX MINY");
      // The limit of 64 each way keeps the table at 4096 cells or fewer, and the product that
      // sizes it far from overflow. The negated comparison also refuses a cell size that is not a
      // number.
      if (!(table.cellSize > 0) || table.cellsAcross <= 0 || table.cellsDown <= 0 || table.cellsAcross > 64 ||
          table.cellsDown > 64)
        return fail("grid needs a positive cell size and 1 to 64 cells each way");
      // The far edges follow from the near ones: 3 cells of 20 from a minimum of -30 end at 30.
      // Rooms are placed by the same sum, so the last column ends on this edge.
      table.maxX = table.minX + table.cellSize * static_cast<float>(table.cellsAcross);
      table.maxY = table.minY + table.cellSize * static_cast<float>(table.cellsDown);
      haveGrid = true;
    } else if (word == "fade") {
      if (!ReadFloat(in, table.fadeStart) || !ReadFloat(in, table.fadeEnd)) return fail("fade needs START END");
    } else if (word == "material") {
      // Parsed after the loop by the collision reader, still at its own line number. Rooms may
      // therefore name materials given below them.
      KeepLine(collisionLines, line, "material" + rest);
    } else if (word == "room") {
      Room room;
      room.line = line;
      if (!ReadInt(in, room.col) || !ReadInt(in, room.row) || !(in >> room.floor >> room.wall) ||
          !ReadFloat(in, room.height) || !(room.height > 0))
        return fail("room needs COL ROW FLOOR WALL HEIGHT");
      std::string pair;
      while (in >> pair) {
        // Without "=" the position is npos and substr(0, npos) gives the whole word as the key.
        // The value is then empty, and "walls" is accepted only with the sign present.
        const size_t equals = pair.find('=');
        const std::string key = pair.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : pair.substr(equals + 1);
        long long number = 0;
        if (key == "walls" && equals != std::string::npos) {
          // "-" spells an empty set of sides, which a value could otherwise not show clearly; any
          // letters other than n, e, s and w are refused next.
          room.walls = value == "-" ? "" : value;
          if (room.walls.find_first_not_of("nesw") != std::string::npos) return fail("walls are some of n, e, s, w");
        } else if ((key == "floor-material" || key == "wall-material") && ParseNumber(value, number) && number >= 0 &&
                   number < 65536) {
          (key == "floor-material" ? room.floorMaterial : room.wallMaterial) = static_cast<int>(number);
        } else if (key == "floor-drift") {
          // Needs exactly three numbers with the last above 0, as in floor-drift=0.5,0,2. The
          // negated comparison also turns away a speed that is not a number.
          std::istringstream list(value);
          std::string item;
          int n = 0;
          while (n < 3 && std::getline(list, item, ',') && ParseFloat(item, room.drift[n])) ++n;
          if (n != 3 || std::getline(list, item, ',') || !(room.drift[2] > 0))
            return fail("floor-drift needs U,V,SPEED with a speed above 0");
          // One flag serves two steps that must agree: the room's model is built with an animated
          // floor, and the compartment gets the animation with that floor's number.
          room.look.floorDrifts = true;
        } else if (equals != std::string::npos && ReadRoomLook(key, value, room.look)) {
        } else {
          return fail("unknown room key " + pair);
        }
      }
      rooms.push_back(room);
    } else if (word == "prop") {
      Prop prop;
      prop.line = line;
      if (!(in >> prop.name >> prop.texture) || !ReadFloat(in, prop.size) || !(prop.size > 0) ||
          !ReadFloat(in, prop.at[0]) || !ReadFloat(in, prop.at[1]) || !ReadFloat(in, prop.at[2]))
        return fail("prop needs NAME TEXTURE SIZE X Y Z");
      // Words that are no keys of the prop itself collect in `keys` and go on to the static-object
      // reader, which accepts or refuses them.
      std::string keys, pair;
      while (in >> pair) {
        if (pair == "collision") {
          prop.collision = true;
        } else if (pair.rfind("mesh=", 0) == 0 && pair.size() > 5 && pair[5] != '@') {
          // A further mesh of the type: a mesh asset declared in the source.
          const std::string asset = pair.substr(5);
          // Noted for the check after the loop, because the mesh may be declared further down. A
          // value that starts with @ is already an id and is passed on unchecked as an ordinary
          // word.
          propMeshUses.emplace_back(line, asset);
          char further[24];
          // The name is replaced by its id in the @ form. The text takes 9 characters, 8 hex
          // digits and a zero, 18 in all, and fits the 24 of the buffer.
          std::snprintf(further, sizeof further, " mesh=@0x%08X", LevelStreamId(asset));
          keys += further;
        } else {
          keys += " " + pair;
        }
      }
      std::vector<uint8_t> image;
      // The mesh is built about the origin and moved by the object's position when drawn, whereas
      // the box in the room and in the collision is built at `prop.at`.
      const std::vector<Surface> surfaces{{prop.texture, PropBox(prop.size, {0, 0, 0})}};
      const std::string mesh = prop.name + "_Mesh";
      // The images come from the shapes read so far, so the "shapes" line has to stand above the
      // props.
      if (!BuildStaticMesh(mesh, surfaces, shapes, image, error)) return fail(error);
      assets.push_back(AssetResource(mesh, kStaticMeshAssetType, std::move(image)));
      char id[16];
      std::snprintf(id, sizeof id, "@0x%08X", LevelStreamId(mesh));
      // The prop becomes an "object" line in the static-object text form, naming its mesh by id
      // and followed by the remaining words. Kept at the prop's line number, its errors point to
      // the "prop" line.
      KeepLine(objectLines, line, "object " + prop.name + " mesh=" + id + keys);
      props.push_back(prop);
    } else if (word == "sky") {
      Sky s;
      s.line = line;
      if (!(in >> s.texture) || !ReadFloat(in, s.half) || !(s.half > 0)) return fail("sky needs TEXTURE HALFSIZE");
      // The position is optional as a whole: when X is read, Y and Z must follow, and without X
      // the sky stays at the origin.
      if (ReadFloat(in, s.at[0]) && !(ReadFloat(in, s.at[1]) && ReadFloat(in, s.at[2])))
        return fail("sky position needs X Y Z");
      if (sky) return fail("a second sky");
      sky = s;
    } else if (word == "decal") {
      DecalType decal;
      decal.line = line;
      if (!(in >> decal.name >> decal.texture) || !ReadFloat(in, decal.size) || !(decal.size > 0))
        return fail("decal needs NAME TEXTURE SIZE");
      std::string more;
      if (in >> more) {
        // The word is read before it is parsed, so that an absent rotation keeps 0 while a word
        // that is no number is an error that can quote it.
        std::istringstream number(more);
        if (!ReadFloat(number, decal.rotation)) return fail("bad decal rotation " + more);
      }
      decals.push_back(decal);
    } else if (word == "shadow") {
      Shadow entry;
      entry.line = line;
      std::string more;
      if (!(in >> entry.texture)) return fail("shadow needs TEXTURE [ALPHA]");
      if (in >> more) {
        std::istringstream number(more);
        // Alpha is a share of full strength, 0 to 1, both ends allowed. The default of 0.6 holds
        // when the word is absent.
        if (!ReadFloat(number, entry.alpha) || entry.alpha < 0 || entry.alpha > 1)
          return fail("shadow alpha is 0 to 1: " + more);
      }
      if (shadow) return fail("a second shadow");
      shadow = entry;
    } else if (word == "grain") {
      Grain entry;
      entry.line = line;
      std::string more;
      // The trailing read succeeds only if a fourth word follows, and that makes the line an
      // error.
      if (!(in >> entry.texture) || !ReadInt(in, entry.intensity) || !ReadInt(in, entry.size) || (in >> more))
        return fail("grain needs TEXTURE INTENSITY SIZE");
      if (entry.intensity < 0 || entry.intensity > 255) return fail("grain intensity is 0 to 255");
      if (entry.size < 1) return fail("grain size is 1 or more");
      if (grain) return fail("a second grain");
      grain = entry;
    } else if (word == "blurmask") {
      BlurMask entry;
      entry.line = line;
      std::string more;
      if (!(in >> entry.texture) || (in >> more)) return fail("blurmask needs TEXTURE");
      if (blurMask) return fail("a second blurmask");
      blurMask = entry;
    } else if (word == "hudart") {
      std::string file, more, why;
      if (!(in >> file) || (in >> more)) return fail("hudart needs FILE");
      if (hudArtLine != 0) return fail("a second hudart line");
      hudArtLine = line;
      const std::filesystem::path path = base / file;
      std::vector<uint8_t> bytes;
      if (!ReadFileBytes(path, bytes)) return fail("cannot read " + path.string());
      std::vector<HudArtSprite> hudSprites;
      // The pictures go to their own list. imageAsset can find them for sprites, but they are
      // neither in the shape file that compartments carry nor among the textures rooms may name.
      if (!ParseHudArt(std::string(bytes.begin(), bytes.end()), path.parent_path().string(), hudShapes, hudSprites, why)) {
        return fail(path.string() + ": " + why);
      }
      for (const HudArtSprite& hud : hudSprites) {
        SpriteType sprite;
        // The sprites of the file all carry the "hudart" line's number, so a later error about one
        // of them points to that line and not into the art file.
        sprite.line = line;
        sprite.name = hud.name;
        sprite.texture = hud.texture;
        sprite.idGiven = hud.idGiven;
        sprite.id = hud.id;
        if (!names.insert(sprite.name).second) return fail("a second type " + sprite.name);
        sprites.push_back(sprite);
      }
    } else if (word == "sprite") {
      SpriteType sprite;
      sprite.line = line;
      if (!(in >> sprite.name >> sprite.texture)) return fail("sprite needs NAME TEXTURE");
      std::string pair;
      // Each word must be languageN=TEXTURE. "language" has 8 letters, so in language3=Flag the
      // "=" is at 9 and the number is the single character between. An empty texture, or a number
      // outside the range of language fields, is refused.
      while (in >> pair) {
        const size_t equals = pair.find('=');
        long long language = 0;
        if (pair.rfind("language", 0) != 0 || equals == std::string::npos || equals + 1 == pair.size() ||
            !ParseNumber(pair.substr(8, equals - 8), language) || language < SpriteTypeField::kFirstLanguage ||
            language >= SpriteTypeField::kFirstLanguage + SpriteTypeField::kLanguageCount)
          return fail("unknown sprite key " + pair + " (languageN=TEXTURE, N from 2 to 9)");
        // Each language has one field in the record, so a second image for it would write that
        // field twice.
        for (const auto& taken : sprite.languages)
          if (taken.first == language) return fail("a second image for language " + std::to_string(language));
        sprite.languages.emplace_back(static_cast<int>(language), pair.substr(equals + 1));
      }
      if (!names.insert(sprite.name).second) return fail("a second type " + sprite.name);
      sprites.push_back(sprite);
    } else if (word == "particle" || word == "billboard" || word == "glare" || word == "strip") {
      KeyedTypeSource type;
      type.line = line;
      // Billboards share the particles' list, which keeps both in source order; the flag selects
      // the record maker later.
      type.billboard = word == "billboard";
      if (!(in >> type.name)) return fail(word + " needs NAME");
      std::string pair;
      while (in >> pair) type.pairs.push_back(pair);
      if (!names.insert(type.name).second) return fail("a second type " + type.name);
      (word == "glare" ? glares : word == "strip" ? strips : particles).push_back(std::move(type));
    } else if (word == "glaresource") {
      std::string name, kind, item, why;
      if (!(in >> name >> kind)) return fail("glaresource needs NAME KIND X Y Z");
      std::vector<std::string> words;
      while (in >> item) words.push_back(item);
      // The maker fills a property record instead of a stream resource, since placed objects live
      // in the property data.
      PropertyRecordSource property;
      if (!MakeGlareObjectRecord(name, kind, words, property, why)) return fail(why);
      // The record and its line are added to the two lists together, here and for the other placed
      // objects, so entry i of one describes entry i of the other. Anything added to just one of
      // them would shift the property indices against the lines.
      propertyData.records.push_back(std::move(property));
      scriptObjects.emplace_back(line, name);
    } else if (word == "meshparticle") {
      TypeRecord record;
      record.line = line;
      std::string name, pair, why;
      if (!(in >> name)) return fail("meshparticle needs NAME");
      std::vector<std::string> pairs, meshes;
      while (in >> pair) pairs.push_back(pair);
      if (!MakeMeshParticleTypeResource(name, pairs, record.resource, meshes, why)) return fail(why);
      // The maker reports the meshes it named, and they are noted as uses for the check after the
      // loop.
      for (const std::string& mesh : meshes) record.uses.emplace_back(mesh, AssetKind::kMesh);
      if (!names.insert(name).second) return fail("a second type " + name);
      typeRecords.push_back(std::move(record));
    } else if (word == "clipbank") {
      std::string file;
      if (!(in >> file)) return fail("clipbank needs FILE");
      // The asset has a fixed name and the level data one field for it, so a second bank has no
      // place.
      if (clipBankLine != 0) return fail("a second clip bank");
      clipBankLine = line;
      std::vector<uint8_t> bytes;
      const std::filesystem::path path = base / file;
      if (!ReadFileBytes(path, bytes)) return fail("cannot read " + path.string());
      std::vector<uint8_t> image;
      std::string why;
      // Built at once, so a fault in the bank is reported with the file's path on this line.
      if (!BuildClipBank(std::string(bytes.begin(), bytes.end()), image, why)) return fail(path.string() + ": " + why);
      assets.push_back(AssetResource(kClipBankAsset, kClipBankAssetType, std::move(image)));
    } else if (word == "animbank") {
      StreamedBank bank;
      std::string file;
      if (!(in >> bank.name >> file)) return fail("animbank needs NAME FILE");
      std::vector<uint8_t> bytes;
      const std::filesystem::path path = base / file;
      if (!ReadFileBytes(path, bytes)) return fail("cannot read " + path.string());
      bank.clipSource.assign(bytes.begin(), bytes.end());
      streamedBanks.push_back(std::move(bank));
      std::vector<PackedArchiveMember> built;
      std::string why;
      // Builds the members of all banks so far and drops the result; the call is made for its
      // checks. A bad bank, or one that clashes with an earlier one, is thus reported at its own
      // line instead of when the archive is written.
      if (!BuildStreamedBankMembers(streamedBanks, built, why)) return fail(path.string() + ": " + why);
    } else if (word == "stategraph") {
      std::string file, id, more;
      if (!(in >> file)) return fail("stategraph needs FILE [@ID]");
      uint32_t givenId = 0;
      // The id is optional. If present it must be @ and a number with nothing after it; the test
      // for a further word is made only when the number is good.
      const bool idGiven = static_cast<bool>(in >> id);
      if (idGiven && (id.size() < 2 || id[0] != '@' || !ParseWord(id.substr(1), givenId) || (in >> more)))
        return fail("stategraph needs FILE [@ID], ID a number");
      std::vector<uint8_t> bytes;
      const std::filesystem::path path = base / file;
      if (!ReadFileBytes(path, bytes)) return fail("cannot read " + path.string());
      std::vector<uint8_t> image;
      std::string why;
      if (!BuildStateFile(std::string(bytes.begin(), bytes.end()), image, why)) return fail(path.string() + ": " + why);
      // The resource's file name gives the state its name, and the name's CRC-32 its
      // id: the source's name without its ".txt", or, for a state whose id is given, a
      // name made from the source's whose CRC-32 is that id.
      std::string name = path.filename().string();
      // The name must be longer than the ending, so a file called just ".txt" keeps its name.
      // Walk.ags.txt becomes Walk.ags.
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0) name.resize(name.size() - 4);
      if (idGiven) {
        // Splits at the first dot so the extension stays at the end. For Walk.ags with an id,
        // NameWithCrc is given Walk_ and the id, and .ags is put back behind its result. Without a
        // dot the extension is empty and the whole name is the stem.
        const size_t dot = name.find('.');
        const std::string extension = dot != std::string::npos ? name.substr(dot) : std::string();
        name = NameWithCrc(name.substr(0, dot) + "_", givenId) + extension;
      }
      LevelStreamResource resource;
      resource.id = LevelStreamId(name);
      resource.type = LevelStreamId(kStateGraphType);
      // The file name is stored as text beside the image, because the resource's own id is a hash
      // from which no name can be read back.
      resource.fields.push_back(LevelStreamText(LevelStreamId("Filename"), name));
      resource.fields.push_back(LevelStreamBulk(std::move(image)));
      assets.push_back(std::move(resource));
    } else if (word == "teamsprite") {
      TeamSprite team;
      team.line = line;
      std::string side, more;
      if (!(in >> side >> team.texture) || (in >> more) || (side != "allied" && side != "axis"))
        return fail("teamsprite needs allied|axis TEXTURE");
      team.axis = side == "axis";
      // Each side has one field in the level data record, so each may have one sprite.
      for (const TeamSprite& other : teamSprites)
        if (other.axis == team.axis) return fail("a second " + side + " team sprite");
      teamSprites.push_back(team);
    } else if (word == "image") {
      Image image;
      image.line = line;
      std::string more;
      if (!(in >> image.name >> image.texture) || (in >> more)) return fail("image needs NAME TEXTURE");
      // Image names are compared among the "image" lines alone; the asset takes the name as given,
      // because records refer to it directly.
      for (const Image& other : images)
        if (other.name == image.name) return fail("a second image " + image.name);
      images.push_back(image);
    } else if (word == "mesh") {
      std::string name, texture;
      Vec3 low{}, high{};
      if (!(in >> name >> texture) || !ReadFloat(in, low[0]) || !ReadFloat(in, low[1]) || !ReadFloat(in, low[2]) ||
          !ReadFloat(in, high[0]) || !ReadFloat(in, high[1]) || !ReadFloat(in, high[2]))
        return fail("mesh needs NAME TEXTURE X0 Y0 Z0 X1 Y1 Z1");
      std::vector<StaticMeshAttachPoint> attachPoints;
      std::optional<StaticMeshMaterialAnim> drift;
      std::string pair;
      // attach= may be repeated, each adding a point, while a mesh has one drift, so a second
      // drift= replaces the first.
      while (in >> pair) {
        StaticMeshAttachPoint point;
        if (pair.rfind("drift=", 0) == 0) {
          drift.emplace();
          if (!ParseMeshDrift(pair.substr(6), *drift)) return fail("mesh " + pair + " needs drift=U,V,SPEED, SPEED above 0");
          continue;
        }
        if (pair.rfind("attach=", 0) != 0 || !ParseAttachPoint(pair.substr(7), point))
          return fail("unknown mesh key " + pair + " (attach=ID,X,Y,Z or drift=U,V,SPEED)");
        attachPoints.push_back(point);
      }
      // Strictly lower on each axis, so a flat box is refused as well as an inverted one.
      if (!(low[0] < high[0] && low[1] < high[1] && low[2] < high[2]))
        return fail("mesh " + name + " needs each low corner below its high one");
      // Looks at the shapes read so far, so the "shapes" line must come first. Flip-books do not
      // count here; a mesh is drawn from the shapes alone.
      if (std::none_of(shapes.begin(), shapes.end(), [&](const ShapeEntry& shape) { return shape.name == texture; }))
        return fail("texture " + texture + " is not in the shapes");
      // emplace keeps the first declaration, and motions, skeletons and hit boxes share the map,
      // so one name cannot stand for two assets of different kinds.
      if (!declaredAssets.emplace(name, std::make_pair(AssetKind::kMesh, line)).second) return fail("a second asset " + name);
      std::vector<uint8_t> image;
      if (!BuildBoxMesh(name, texture, low, high, shapes, attachPoints, drift, image, error)) return fail(error);
      assets.push_back(AssetResource(name, kStaticMeshAssetType, std::move(image)));
    } else if (word == "motion" || word == "skeleton" || word == "hitboxes") {
      std::string name, file;
      if (!(in >> name >> file)) return fail(word + " needs NAME FILE");
      const AssetKind kind = word == "motion"     ? AssetKind::kMotion
                             : word == "skeleton" ? AssetKind::kSkeleton
                                                  : AssetKind::kHitBoxes;
      // The name is claimed before the file is read, so a repeated name is reported even if its
      // file is missing.
      if (!declaredAssets.emplace(name, std::make_pair(kind, line)).second) return fail("a second asset " + name);
      std::vector<uint8_t> bytes;
      const std::filesystem::path path = base / file;
      if (!ReadFileBytes(path, bytes)) return fail("cannot read " + path.string());
      const std::string content(bytes.begin(), bytes.end());
      std::string why;
      // Each kind has its own source format and writer; what they share is the claim on the name
      // above and AssetResource, which wraps the bytes.
      if (kind == AssetKind::kMotion) {
        MotionSource motion;
        if (!ParseMotionSource(content, motion, why)) return fail(path.string() + ": " + why);
        assets.push_back(AssetResource(name, kMotionAssetType, WriteMotionBlock(motion)));
      } else if (kind == AssetKind::kHitBoxes) {
        std::vector<CharacterCollisionBox> boxes;
        if (!ParseCharacterCollisionSource(content, boxes, why)) return fail(path.string() + ": " + why);
        assets.push_back(AssetResource(name, kHitBoxesAssetType, WriteCharacterCollisionBlock(boxes)));
      } else {
        SkeletonSource skeleton;
        if (!ParseSkeletonSource(content, skeleton, why)) return fail(path.string() + ": " + why);
        std::vector<uint8_t> image = WriteSkeletonImage(skeleton);
        // The writer returns an empty image for a skeleton without joints, which would otherwise
        // become an empty asset.
        if (image.empty()) return fail(path.string() + ": no joint");
        assets.push_back(AssetResource(name, kSkeletonAssetType, std::move(image)));
      }
    } else if (word == "animobject") {
      std::string name, mesh;
      if (!(in >> name >> mesh)) return fail("animobject needs NAME MESH");
      TypeRecord record = AnimObjectTypeRecord(line, name);
      // The mesh on the line is level of detail 0 of the first row of mesh fields, written before
      // the optional keys.
      AddAnimObjectAsset(record, AnimObjectTypeField::kMesh[0][0], AssetKind::kMesh, mesh);
      std::string pair;
      while (in >> pair) {
        const size_t equals = pair.find('=');
        const std::string key = pair.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : pair.substr(equals + 1);
        float scale = 0;
        std::istringstream number(value);
        if ((key == "lod1" || key == "lod2") && !value.empty()) {
          // The second index is the level of detail: lod1 goes to [0][1] and lod2 to [0][2]. Row 1
          // is the head's, which the characters below fill.
          AddAnimObjectAsset(record, AnimObjectTypeField::kMesh[0][key == "lod1" ? 1 : 2], AssetKind::kMesh, value);
        } else if (key == "skeleton" && !value.empty()) {
          AddAnimObjectAsset(record, AnimObjectTypeField::kSkeleton, AssetKind::kSkeleton, value);
        } else if (key == "collision" && !value.empty()) {
          AddAnimObjectAsset(record, AnimObjectTypeField::kCollision, AssetKind::kHitBoxes, value);
        } else if (key == "scale" && ReadFloat(number, scale) && scale > 0) {
          record.resource.fields.push_back(LevelStreamFloats(AnimObjectTypeField::kScale, {scale}));
        } else if (pair == "always-visible") {
          // A flag without a value, so the whole word is compared, and always-visible=1 is an
          // unknown key.
          record.resource.fields.push_back(LevelStreamWords(AnimObjectTypeField::kAlwaysVisible, 1, {1}));
        } else {
          return fail("unknown animobject key " + pair);
        }
      }
      // The name is claimed once the whole line is good. It shares one set with the other types,
      // so an animated object cannot take a sprite's name.
      if (!names.insert(name).second) return fail("a second type " + name);
      typeRecords.push_back(std::move(record));
    } else if (word == "meshactor") {
      TypeRecord record;
      record.line = line;
      std::string name, mesh, more;
      if (!(in >> name >> mesh) || (in >> more)) return fail("meshactor needs NAME MESH");
      record.resource.id = LevelStreamId(name);
      record.resource.type = LevelStreamId("MeshActorType");
      // A mesh actor's mesh field has the static-object mesh field's id.
      record.resource.fields.push_back(
          LevelStreamWords(StaticObjectTypeField::kMesh, kLevelStreamIdKind, {LevelStreamId(mesh)}));
      // The mesh may be declared below this line, so it is only noted here and checked after the
      // loop.
      record.uses.emplace_back(mesh, AssetKind::kMesh);
      if (!names.insert(name).second) return fail("a second type " + name);
      typeRecords.push_back(std::move(record));
    } else if (word == "archetype") {
      // This line and the vehicle, voicetuning, tacticslist and route lines work alike: gather the
      // words, let the maker judge them and fill the record, claim the name, queue the record.
      // Their uses stay empty, so checkAsset is not run for them.
      TypeRecord record;
      record.line = line;
      std::string name, pair, why;
      if (!(in >> name)) return fail("archetype needs NAME");
      std::vector<std::string> pairs;
      while (in >> pair) pairs.push_back(pair);
      if (!MakeArchetypeResource(name, pairs, record.resource, why)) return fail(why);
      if (!names.insert(name).second) return fail("a second type " + name);
      typeRecords.push_back(std::move(record));
    } else if (word == "vehicle") {
      TypeRecord record;
      record.line = line;
      std::string name, pair, why;
      if (!(in >> name)) return fail("vehicle needs NAME");
      std::vector<std::string> pairs;
      while (in >> pair) pairs.push_back(pair);
      if (!MakeVehicleTypeResource(name, pairs, record.resource, why)) return fail(why);
      if (!names.insert(name).second) return fail("a second type " + name);
      typeRecords.push_back(std::move(record));
    } else if (word == "voicetuning") {
      TypeRecord record;
      record.line = line;
      std::string name, pair, why;
      if (!(in >> name)) return fail("voicetuning needs NAME");
      std::vector<std::string> pairs;
      while (in >> pair) pairs.push_back(pair);
      if (!MakeVoiceTuningResource(name, pairs, record.resource, why)) return fail(why);
      if (!names.insert(name).second) return fail("a second type " + name);
      typeRecords.push_back(std::move(record));
    } else if (word == "tacticslist") {
      TypeRecord record;
      record.line = line;
      std::string name, tactic, why;
      if (!(in >> name)) return fail("tacticslist needs NAME");
      std::vector<std::string> tactics;
      while (in >> tactic) tactics.push_back(tactic);
      if (!MakeTacticsListResource(name, tactics, record.resource, why)) return fail(why);
      if (!names.insert(name).second) return fail("a second type " + name);
      typeRecords.push_back(std::move(record));
    } else if (word == "smartobject") {
      SmartObjectSource source;
      if (!(in >> source.name >> source.mesh)) return fail("smartobject needs NAME MESH");
      uint32_t givenId = 0;
      // A name that starts with @ must be a number. `givenId` is used for this test alone; the
      // text, @ included, stays the name that is claimed and passed to the record maker.
      if (source.name[0] == '@' && !ParseWord(source.name.substr(1), givenId)) {
        return fail("smartobject id " + source.name + " is not a number");
      }
      std::string pair;
      while (in >> pair) {
        long long number = 0;
        // The upper limit is that of the int the distance is stored in, checked while the number
        // is still wide.
        if (pair.rfind("fade=", 0) == 0 && ParseNumber(pair.substr(5), number) && number >= 0 && number <= INT32_MAX) {
          source.fadeDistance = static_cast<int>(number);
        } else if (pair == "havok") {
          source.havok = true;
        } else if (pair.rfind("motion=", 0) == 0 && pair.size() > 7) {
          source.motion = pair.substr(7);
        } else if (pair.rfind("motion-on=", 0) == 0 && pair.size() > 10) {
          source.motionEvent = pair.substr(10);
        } else if (size_t ignored = 0; pair.rfind("motion-do=", 0) == 0) {
          std::string statement;
          // The statement reader expects do=INDEX:STATEMENT, so a statement for the motion is
          // passed to it as if it were for stage 1. The index it returns has no meaning here and
          // is dropped; the statement joins the motion's own list.
          if (!ParseSmartObjectStatement("do=1:" + pair.substr(10), ignored, statement)) {
            return fail("smartobject " + pair + " is no statement");
          }
          source.motionActions.push_back(statement);
        } else if (pair.rfind("end-mode=", 0) == 0 && SmartObjectEndMode(pair.substr(9)) >= 0) {
          source.endMode = SmartObjectEndMode(pair.substr(9));
        } else if (pair.rfind("hitpoints=", 0) == 0 && ParseNumber(pair.substr(10), number) && number > 0 &&
                   number <= INT32_MAX) {
          source.hitPoints = static_cast<int>(number);
        } else if (pair == "solid") {
          source.solid = true;
        } else if (pair.rfind("collision=", 0) == 0 && pair.size() > 10) {
          source.collision = pair.substr(10);
        } else if (pair.rfind("friction=", 0) == 0) {
          if (!ParseNumber(pair.substr(9), number) || number < 0 ||
              number >= static_cast<long long>(std::size(SmartObjectField::kFrictionLabels))) {
            return fail("smartobject " + pair + " needs a friction step from 0 to 4");
          }
          source.friction = static_cast<int>(number);
        } else if (pair == "targetable") {
          source.targetable = true;
        } else if (pair == "irradiance") {
          source.irradiance = true;
        } else if (pair.rfind("lod=", 0) == 0) {
          SmartObjectSource::Level level;
          if (!ParseSmartObjectLevel(pair, level)) return fail("smartobject " + pair + " needs lod=K:MESH, K 0 to 2");
          source.levels.push_back(level);
        } else if (pair.rfind("lod-distances=", 0) == 0) {
          std::istringstream list(pair.substr(14));
          std::string value;
          float distance = 0.0f;
          // Takes one or two distances, each 0 or more. The size is tested before adding, so the
          // third item is the one refused. The negated comparison turns away values that are not
          // numbers.
          while (std::getline(list, value, ',')) {
            if (!ParseFloat(value, distance) || !(distance >= 0.0f) || source.lodDistances.size() == 2) {
              return fail("smartobject " + pair + " needs lod-distances=D1[,D2], each 0 or more");
            }
            source.lodDistances.push_back(distance);
          }
        } else if (pair.rfind("lod-hysteresis=", 0) == 0) {
          if (!ParseFloat(pair.substr(15), source.lodHysteresis) || !(source.lodHysteresis >= 0.0f)) {
            return fail("smartobject " + pair + " needs a hysteresis of 0 or more");
          }
        } else if (pair.rfind("skeleton=", 0) == 0 && pair.size() > 9) {
          source.skeleton = pair.substr(9);
        } else if (pair.rfind("animation=", 0) == 0 && pair.size() > 10) {
          source.animation = pair.substr(10);
        } else if (pair.rfind("rig=", 0) == 0 && pair.size() > 4) {
          source.rig = pair.substr(4);
        } else if (SmartObjectSource::Stage stage; ParseSmartObjectStage(pair, stage)) {
          // Stages are numbered by their order on the line, whether started by damage or by an
          // event, and a do= key refers to them by that number.
          source.stages.push_back(stage);
        } else if (SmartObjectSource::Stage byEvent; ParseSmartObjectEventStage(pair, byEvent)) {
          source.stages.push_back(byEvent);
        } else if (size_t index = 0; pair.rfind("do=", 0) == 0) {
          std::string statement;
          // Stage numbers count from 1 and must already have been given: do=2:... needs two stages
          // to its left. The statement then goes to entry 1 of the list.
          if (!ParseSmartObjectStatement(pair, index, statement) || index > source.stages.size()) {
            return fail("smartobject " + pair + " names no stage given before it");
          }
          source.stages[index - 1].actions.push_back(statement);
        } else {
          return fail("unknown smartobject key " + pair);
        }
      }
      // The rules between keys are tested after the whole line is read, because the keys may come
      // in any order.
      if (source.endMode != 0 && source.motion.empty()) return fail("smartobject end-mode needs a motion");
      if (!source.motionEvent.empty() && source.motion.empty()) return fail("smartobject motion-on= needs a motion");
      for (const SmartObjectSource::Stage& stage : source.stages) {
        // A stage with no event is reached by losing hit points, so without any it could never
        // start. Stages started by an event do not need them.
        if (stage.event.empty() && source.hitPoints == 0) return fail("smartobject stages need hitpoints");
      }
      if (!source.stages.empty() && !source.motion.empty()) return fail("smartobject stages and a motion exclude each other");
      if (!source.animation.empty() && source.skeleton.empty()) return fail("smartobject animation= needs a skeleton=");
      // A skeleton brings animation of its own, so it is kept apart from stages and from the
      // single motion, as those two are from each other.
      if (!source.skeleton.empty() && (!source.stages.empty() || !source.motion.empty())) {
        return fail("smartobject skeleton= takes no stages and no motion");
      }
      if (!names.insert(source.name).second) return fail("a second type " + source.name);
      // One line may make several records. They are queued in the order the maker gives them, all
      // with this line's number.
      std::vector<LevelStreamResource> resources = MakeSmartObjectResources(source);
      // An index and not a reference, because the push_backs below may move the list. It relies on
      // the maker returning at least one record.
      const size_t first = typeRecords.size();
      for (LevelStreamResource& resource : resources) {
        TypeRecord record;
        record.line = line;
        record.resource = std::move(resource);
        typeRecords.push_back(std::move(record));
      }
      // The first record names the mesh and the motion, the stages' and levels' meshes
      // and the skeleton.
      typeRecords[first].uses.emplace_back(source.mesh, AssetKind::kMesh);
      // The meshes of stages and levels are noted on the first record too, so each asset the line
      // names is checked once, whichever record holds its field.
      for (const SmartObjectSource::Stage& stage : source.stages) {
        typeRecords[first].uses.emplace_back(stage.mesh, AssetKind::kMesh);
      }
      if (!source.motion.empty()) typeRecords[first].uses.emplace_back(source.motion, AssetKind::kMotion);
      for (const SmartObjectSource::Level& level : source.levels) {
        typeRecords[first].uses.emplace_back(level.mesh, AssetKind::kMesh);
      }
      if (!source.skeleton.empty()) typeRecords[first].uses.emplace_back(source.skeleton, AssetKind::kSkeleton);
    } else if (word == "npc" || word == "playerbody") {
      Placement placement;
      placement.line = line;
      std::string name, type, pair, why;
      if (!(in >> name >> type)) return fail(word + " needs NAME TYPE");
      std::vector<std::string> words;
      while (in >> pair) words.push_back(pair);
      if (word == "playerbody") {
        // A player body has no options; the words are gathered first so that both directives can
        // share the reading.
        if (!words.empty()) return fail("playerbody takes NAME TYPE only");
        if (!MakePlayerBodyRecord(name, type, placement.record, why)) return fail(why);
      } else if (!MakePlacedSoldierRecord(name, type, words, placement.record, why)) {
        return fail(why);
      }
      // Entry 0 is the character's type, and any others are the types and routes the words refer
      // to. The checks after the loop rely on that order.
      placement.types = PlacedCharacterTypeNames(type, words);
      placements.push_back(std::move(placement));
    } else if (word == "scriptobject") {
      std::string name, scriptClass, pair, why;
      if (!(in >> name >> scriptClass)) return fail("scriptobject needs NAME CLASS");
      std::vector<std::string> words;
      while (in >> pair) {
        // properties=FILE: the file's lines give further properties, one FIELD=KIND:VALUE
        // a line ('#' starts a comment).
        if (pair.rfind("properties=", 0) != 0) {
          // Words are kept in the order given, and those of a properties file are put in where the
          // key stands, so both ways of writing a property give the same list.
          words.push_back(pair);
          continue;
        }
        std::vector<uint8_t> bytes;
        const std::filesystem::path path = base / pair.substr(std::strlen("properties="));
        if (!ReadFileBytes(path, bytes)) return fail("cannot read " + path.string());
        std::istringstream file(std::string(bytes.begin(), bytes.end()));
        std::string fileLine;
        while (std::getline(file, fileLine)) {
          // Cuts the line at "#" and takes its first word; without "#" the position is npos and
          // the whole line stays. "Count=i:5 # note" gives Count=i:5, and a blank or comment line
          // gives nothing. A value here can hold neither a blank nor a "#".
          std::istringstream fields(fileLine.substr(0, fileLine.find('#')));
          std::string field;
          if (fields >> field) words.push_back(field);
        }
      }
      PropertyRecordSource property;
      if (!MakePlacedObjectRecord(name, scriptClass, words, property, why)) return fail(why);
      propertyData.records.push_back(std::move(property));
      scriptObjects.emplace_back(line, name);
    } else if (word == "animlight") {
      std::string name, item, why;
      if (!(in >> name)) return fail("animlight needs NAME TYPE");
      std::vector<std::string> words;
      while (in >> item) words.push_back(item);
      PropertyRecordSource property;
      if (!MakeAnimLightRecord(name, words, property, why)) return fail(why);
      propertyData.records.push_back(std::move(property));
      scriptObjects.emplace_back(line, name);
    } else if (word == "dropzone" || word == "windvolume") {
      std::string name, pair, why;
      if (!(in >> name)) return fail(word + " needs NAME");
      std::vector<std::string> words;
      while (in >> pair) words.push_back(pair);
      PropertyRecordSource property;
      const bool made = word == "dropzone" ? MakeDropZoneRecord(name, words, property, why)
                                           : MakeWindVolumeRecord(name, words, property, why);
      if (!made) return fail(why);
      propertyData.records.push_back(std::move(property));
      scriptObjects.emplace_back(line, name);
    } else if (word == "squad" || word == "objective") {
      std::string name, pair, why;
      if (!(in >> name)) return fail(word + " needs NAME");
      std::vector<std::string> words;
      while (in >> pair) words.push_back(pair);
      PropertyRecordSource property;
      const bool made = word == "squad" ? MakeSquadRecord(name, words, property, why)
                                        : MakeObjectivePointRecord(name, words, property, why);
      if (!made) return fail(why);
      propertyData.records.push_back(std::move(property));
      scriptObjects.emplace_back(line, name);
    } else if (word == "solid") {
      Solid solid;
      solid.line = line;
      std::vector<std::string> words;
      std::string item, why;
      while (in >> item) words.push_back(item);
      // The parser sets the shape from the words. The texture is checked after the loop, when the
      // shapes are known for certain.
      if (!ParseSolid(words, solid, why)) return fail(why);
      solids.push_back(solid);
    } else if (word == "streamed") {
      StreamedArea area;
      area.line = line;
      std::string from, to, extra;
      if (!ReadInt(in, area.id) || !(in >> from >> to) || !ReadPair(from, area.low) || !ReadPair(to, area.high) ||
          (in >> extra))
        return fail("streamed needs ID X0,Y0 X1,Y1");
      // Id 0 is the level's base compartment, which BuildLevelFiles puts first in the table, so
      // streamed ones start at 1. The upper end is the table's capacity.
      if (area.id < 1 || area.id >= CompStreamData::kGlobalIdCapacity)
        return fail("a streamed compartment's id is 1 to " + std::to_string(CompStreamData::kGlobalIdCapacity - 1));
      // Both sides must have a positive length, since the test for holding a solid leaves out the
      // high edge and an empty rectangle could hold none.
      if (!(area.low[0] < area.high[0]) || !(area.low[1] < area.high[1]))
        return fail("a streamed rectangle runs from its low corner to its high corner");
      // Two lines with one id would write two archive members of the same name and fill one table
      // entry twice.
      for (const StreamedArea& other : streamedAreas)
        if (other.id == area.id) return fail("a second streamed line for compartment " + std::to_string(area.id));
      streamedAreas.push_back(area);
    } else if (IsRigDirective(word)) {
      std::vector<std::string> words;
      std::string item, why;
      while (in >> item) words.push_back(item);
      // The writer gathers skeleton names over all rig lines. Comparing the count before and after
      // shows which ones this line added, so a missing skeleton can be reported here. With 2
      // before and 3 after, entry 2 is this line's.
      const size_t skeletonsBefore = rigRecords.SkeletonAssets().size();
      if (!rigRecords.AddLine(word, words, why)) return fail(why);
      for (size_t i = skeletonsBefore; i < rigRecords.SkeletonAssets().size(); ++i)
        rigSkeletonUses.emplace_back(line, rigRecords.SkeletonAssets()[i]);
    } else if (word == "areanetwork") {
      std::string file, why;
      if (!(in >> file)) return fail("areanetwork needs a file");
      if (areaNetworkLine != 0) return fail("a second area network");
      // Stays empty when the line ends after the file, and that is the usual form: the network
      // then travels inside the property data.
      std::string where;
      in >> where;
      if (!where.empty() && where != "separate") return fail("areanetwork FILE takes only the word separate after it");
      std::vector<uint8_t> bytes, block;
      const std::filesystem::path path = base / file;
      if (!ReadFileBytes(path, bytes)) return fail("cannot read " + path.string());
      AreaNetworkSource network;
      if (!ParseAreaNetworkSource(std::string(bytes.begin(), bytes.end()), network, why))
        return fail(path.string() + ": " + why);
      // The property data of the network's version carries it, or names that the
      // level's separate path-finding block does.
      propertyData.version = PropertyDataFormat::kAreaNetworkVersion;
      separateAreaNetwork = where == "separate";
      if (separateAreaNetwork) {
        // Only the separate form is turned into bytes here. The other is handed over as a source
        // and written with the rest of the property data.
        if (!WriteAreaNetworkBlock(network, block, why)) return fail(path.string() + ": " + why);
        assets.push_back(AssetResource(kPathFindingAsset, LevelPropertyDataField::kPathFindingBlockType, std::move(block)));
      } else {
        propertyData.areaNetwork = std::move(network);
      }
      areaNetworkLine = line;
    } else if (word == "route") {
      TypeRecord record;
      record.line = line;
      std::string name, item, why;
      if (!(in >> name)) return fail("route needs NAME");
      std::vector<std::string> points;
      while (in >> item) points.push_back(item);
      if (!MakePatrolRouteResource(name, points, record.resource, why)) return fail(why);
      if (!names.insert(name).second) return fail("a second type " + name);
      typeRecords.push_back(std::move(record));
    } else if (IsRagdollDirective(word)) {
      TypeRecord record;
      record.line = line;
      std::vector<std::string> words;
      std::string item, why;
      while (in >> item) words.push_back(item);
      // Ragdoll lines differ by directive, so the word itself is passed to the maker along with
      // the arguments. They claim no entry in `names`.
      if (!MakeRagdollResource(word, words, record.resource, why)) return fail(why);
      typeRecords.push_back(std::move(record));
    } else if (word == "playerarms" || word == "playerlegs") {
      FirstPersonBody body;
      body.line = line;
      body.legs = word == "playerlegs";
      if (!(in >> body.name >> body.character)) return fail(word + " needs NAME CHARACTER");
      std::string pair;
      while (in >> pair) {
        // "folder=" is 7 characters, so the rest must be 1 to 31 long. LevelStreamText adds a
        // zero, which makes 32 bytes at most.
        if (pair.rfind("folder=", 0) == 0 && pair.size() > 7 && pair.size() - 7 < 32) {
          body.folder = pair.substr(7);
        } else {
          return fail("unknown " + word + " key " + pair + " (folder=NAME of at most 31 characters)");
        }
      }
      firstPersonBodies.push_back(body);
    } else if (word == "character") {
      Character character;
      character.line = line;
      if (!(in >> character.name >> character.texture)) return fail("character needs NAME TEXTURE");
      std::string pair;
      while (in >> pair) {
        if (pair.rfind("head=", 0) == 0 && pair.size() > 5) {
          character.headTexture = pair.substr(5);
        } else if (pair.rfind("uniform=", 0) == 0 && pair.size() > 8) {
          std::vector<uint8_t> bytes;
          const std::filesystem::path path = base / pair.substr(8);
          if (!ReadFileBytes(path, bytes)) return fail("cannot read " + path.string());
          std::vector<ShapeEntry> images;
          std::string why;
          // The images are parsed and written again rather than taken as they are, because the
          // source is text and the record needs a shape file.
          if (!ParseShapeSource(std::string(bytes.begin(), bytes.end()), images, why))
            return fail(path.string() + ": " + why);
          if (images.empty()) return fail(path.string() + " holds no shape");
          character.uniform = WriteShapeFile(images);
        } else if (pair.rfind("voice=", 0) == 0 && pair.size() > 6) {
          character.voice = pair.substr(6);
        } else if (pair.rfind("id=", 0) == 0) {
          uint32_t id = 0;
          if (!ParseWord(pair.substr(3), id)) return fail("character id " + pair.substr(3) + " is not a number");
          // Held as an optional because 0 is a number like any other; an absent id= leaves the
          // name's hash in force.
          character.id = id;
        } else {
          return fail("unknown character key " + pair);
        }
      }
      characters.push_back(character);
    } else if (word == "joint" || word == "hitbox") {
      if (characters.empty()) return fail(word + " before any character");
      // Joint and hit-box lines have no owner's name on them: they belong to the nearest
      // "character" line above.
      Character& character = characters.back();
      if (word == "joint") {
        KeepLine(character.joints, line, "joint" + rest);
      } else {
        // The level source says "hitbox" where the hit-box reader's own format says "box", so the
        // first word is exchanged.
        KeepLine(character.boxes, line, "box" + rest);
      }
    } else if (word == "occluder" || word == "centre" || word == "radius" || word == "near" || word == "far" ||
               word == "trigger" || word == "eye" || word == "farplane" || word == "nearonly") {
      // The words of the occluder format are passed on unread. Whether "radius" or "near" stands
      // under a fitting "occluder" line is judged by that reader after the loop.
      KeepLine(occluderLines, line, word + rest);
    } else {
      return fail("unknown directive " + word);
    }
  }

  // The counterpart of `fail` for the steps after the loop, when the reader no longer stands on
  // the line at fault and the stored number has to be given.
  auto failAt = [&](int line, const std::string& what) {
    error = "line " + std::to_string(line) + ": " + what;
    return false;
  };
  // The three lines no level can do without are tested here, after the loop, so their place in the
  // source is free.
  if (major < 0) return error = "the source names no level (level MAJOR MINOR)", false;
  if (!haveGrid) return error = "the source has no grid", false;
  if (!haveStream) return error = "the source has no stream", false;
  // The names a room, solid, sky or character may use as a texture: shapes and flip-books. The
  // HUD's pictures are left out, because compartments do not carry them.
  std::set<std::string> textures;
  for (const ShapeEntry& shape : shapes) textures.insert(shape.name);
  for (const auto& [name, file] : flipBooks) textures.insert(name);
  auto known = [&](const std::string& texture) { return textures.count(texture) != 0; };

  CollisionSource collision;
  // Brings in the surface materials before any geometry, so that the material numbers of rooms can
  // be checked against them. Rooms, props and solids then add triangles to the same source.
  if (!ParseCollisionSource(Joined(collisionLines), collision, error)) return false;
  const int materials = static_cast<int>(collision.materials.size());

  for (const Prop& prop : props) {
    if (!known(prop.texture)) return failAt(prop.line, "texture " + prop.texture + " is not in the shapes");
    // Props claim their names only now, after the types, so a prop named like a vehicle is
    // reported at the prop's line even if the vehicle stands below it.
    if (!names.insert(prop.name).second) return failAt(prop.line, "a second prop " + prop.name);
  }

  // Rooms: one compartment per cell, the floor as geometry 0 and the walls as 1. A
  // prop with collision is part of the world: its box is drawn by the compartment of
  // the cell it stands in, one primitive per texture after the walls.
  table.cells.assign(static_cast<size_t>(table.cellsAcross * table.cellsDown), CompStreamEntry{});
  std::vector<PackedArchiveMember> members;
  // Mark what some compartment drew. Anything that stays unmarked stands outside all rooms and is
  // an error later, as its collision would be felt but not seen.
  std::vector<bool> propDrawn(props.size(), false);
  std::vector<bool> solidDrawn(solids.size(), false);
  for (const Solid& solid : solids) {
    if (!known(solid.texture)) return failAt(solid.line, "texture " + solid.texture + " is not in the shapes");
  }
  for (const Room& room : rooms) {
    if (room.col < 0 || room.row < 0 || room.col >= table.cellsAcross || room.row >= table.cellsDown)
      return failAt(room.line, "room lies outside the grid");
    // The row counts first: with 4 cells across, column 1 of row 2 is entry 9. The range test
    // above must come before this index is used.
    CompStreamEntry& cell = table.cells[static_cast<size_t>(room.row * table.cellsAcross + room.col)];
    // The name is set at the end of a room's turn, so a name found here means an earlier room took
    // the cell.
    if (!cell.image.empty()) return failAt(room.line, "a second room in one cell");
    for (const std::string& texture : {room.floor, room.wall})
      if (!known(texture)) return failAt(room.line, "texture " + texture + " is not in the shapes");
    // Material 0 is allowed even when the source has none, because a default material is added
    // later to collision that has triangles and no materials.
    if ((room.floorMaterial >= materials && room.floorMaterial != 0) ||
        (room.wallMaterial >= materials && room.wallMaterial != 0))
      return failAt(room.line, "room names a material the source does not have");
    // A cell of 20 in column 1 of a grid starting at -30 reaches from -10 to 10. Floors lie at
    // height 0 and walls rise to the room's height.
    const Vec3 low{table.minX + table.cellSize * static_cast<float>(room.col),
                   table.minY + table.cellSize * static_cast<float>(room.row), 0};
    const Vec3 high{low[0] + table.cellSize, low[1] + table.cellSize, room.height};
    // The order of this list is the order of the primitives: the floor is 0, the walls, if any,
    // are 1, and props and solids follow. The leaves and the drifting floor below rely on it.
    std::vector<Surface> surfaces(1);
    surfaces[0].texture = room.floor;
    surfaces[0].quads.push_back(BoxFace(low, {high[0], high[1], 0}, kTop));
    // The collision takes the very quad that is drawn, so what is seen and what is stood on cannot
    // drift apart.
    AddCollisionQuad(collision, surfaces[0].quads[0], room.floorMaterial);
    Surface walls{room.wall, {}};
    for (char side : room.walls) {
      // The last case needs no test of its own, since the reader let only n, e, s and w through.
      const BoxSide face = side == 'n' ? kNorth : side == 'e' ? kEast : side == 's' ? kSouth : kWest;
      // BoxFace gives the side as seen from outside the cell, and the room is seen from inside, so
      // the quad is turned round before it is drawn and before it joins the collision.
      walls.quads.push_back(Reversed(BoxFace(low, high, face)));
      AddCollisionQuad(collision, walls.quads.back(), room.wallMaterial);
    }
    if (!walls.quads.empty()) surfaces.push_back(walls);
    // The search for a surface of the same texture starts here, so a crate with the wall's texture
    // gets a surface of its own instead of being merged into the walls or the floor.
    const size_t firstProp = surfaces.size();
    for (size_t i = 0; i < props.size(); ++i) {
      const Prop& prop = props[i];
      // A prop belongs to the cell that holds its position, low edges included and high edges not,
      // so one on the border of two cells is drawn once. Its box may still reach into the next
      // cell.
      if (!prop.collision || prop.at[0] < low[0] || prop.at[0] >= high[0] || prop.at[1] < low[1] ||
          prop.at[1] >= high[1])
        continue;
      const auto same = [&](const Surface& surface) { return surface.texture == prop.texture; };
      auto surface = std::find_if(surfaces.begin() + static_cast<std::ptrdiff_t>(firstProp), surfaces.end(), same);
      // insert may move the list, so the iterator is taken afresh from its result.
      if (surface == surfaces.end()) surface = surfaces.insert(surfaces.end(), Surface{prop.texture, {}});
      for (const Quad& quad : PropBox(prop.size, prop.at)) surface->quads.push_back(quad);
      propDrawn[i] = true;
    }
    for (size_t i = 0; i < solids.size(); ++i) {
      const Solid& solid = solids[i];
      // Solids are placed by their centre, under the same edge rule as props.
      const float x = (solid.low[0] + solid.high[0]) / 2, y = (solid.low[1] + solid.high[1]) / 2;
      if (x < low[0] || x >= high[0] || y < low[1] || y >= high[1]) continue;
      const auto streams = [&](const StreamedArea& area) { return area.Holds(solid); };
      // A solid in a streamed rectangle is left to that compartment; drawn here as well, it would
      // appear twice.
      if (std::any_of(streamedAreas.begin(), streamedAreas.end(), streams)) continue;
      const auto same = [&](const Surface& surface) { return surface.texture == solid.texture; };
      auto surface = std::find_if(surfaces.begin() + static_cast<std::ptrdiff_t>(firstProp), surfaces.end(), same);
      if (surface == surfaces.end()) surface = surfaces.insert(surfaces.end(), Surface{solid.texture, {}});
      for (const Quad& quad : SolidQuads(solid)) surface->quads.push_back(quad);
      solidDrawn[i] = true;
    }

    CompartmentSource compartment;
    // Each room carries the whole shape file, whatever textures it uses.
    compartment.blob = shapeFile;
    compartment.hasModelTable = true;
    compartment.models.emplace_back();
    // The flip-books the room's textures name play in its compartment.
    for (const std::string& texture : {room.floor, room.wall})
      if (const auto book = flipBooks.find(texture); book != flipBooks.end()) compartment.shapes.push_back(book->second);
    // A copy, because the fog belongs to the level and not to the room line. The model builder
    // needs to know of it, and the "fog" line may stand below the rooms.
    RoomLook look = room.look;
    look.fog = fog.has_value();
    if (!BuildRoomModel("room", surfaces, look, compartment.models[0], error)) return failAt(room.line, error);
    compartment.primers[0].present = true;
    // There is one primitive per surface, so the surface count ends the range: a room with floor,
    // walls and one crate texture has 3.
    compartment.primers[0].endIndex = static_cast<int32_t>(surfaces.size());
    compartment.primers[0].firstIndices = {0};
    if (room.look.floorDrifts) {
      CompartmentMaterialAnim drift;
      drift.number = kRoomFloorMaterialAnim;
      drift.mode = MaterialAnim::kLoop;
      drift.speed = room.drift[2];
      // The same pair of keys a mesh's drift uses: no offset at first, then (U, V), with the
      // remaining numbers unchanged.
      drift.keys = {{0, 0, 1, 1, 0, 0, 0}, {room.drift[0], room.drift[1], 1, 1, 0, 0, 0}};
      compartment.materialAnims.push_back(drift);
    }
    // The root holds the floor's leaf and a leaf of everything standing on it, each
    // bounding what it draws.
    const auto bounds = [](const std::vector<Surface>& of, CompartmentNode& node) {
      const auto [from, to] = SurfaceBounds(of);
      for (int axis = 0; axis < 3; ++axis) {
        node.centre[axis] = (from[axis] + to[axis]) / 2;
        // The floor is flat and would have no height at all, so each half extent is at least 0.5.
        // For a cell of 20 the floor's box is 10, 10 and 0.5.
        node.halfExtents[axis] = std::max((to[axis] - from[axis]) / 2, 0.5f);
      }
    };
    CompartmentNode root;
    bounds(surfaces, root);
    // Children are indices into the node list, so the nodes have to be added in this order: the
    // root as 0, the floor as 1, the rest as 2. With no walls, props or solids the second child is
    // -1 and no third node is added.
    root.children[0] = 1;
    root.children[1] = surfaces.size() > 1 ? 2 : -1;
    compartment.nodes.push_back(root);
    CompartmentNode floor;
    floor.leaf = true;
    bounds({surfaces[0]}, floor);
    floor.geometry.push_back({0, 0, kRoomRecordFlags});
    compartment.nodes.push_back(floor);
    if (surfaces.size() > 1) {
      CompartmentNode standing;
      standing.leaf = true;
      bounds({surfaces.begin() + 1, surfaces.end()}, standing);
      // Starts at 1 because primitive 0 is the floor, which has a leaf to itself. Drawn from both
      // leaves, it would be drawn twice.
      for (size_t i = 1; i < surfaces.size(); ++i)
        standing.geometry.push_back({0, static_cast<int32_t>(i), kRoomRecordFlags});
      compartment.nodes.push_back(standing);
    }
    PackedArchiveMember member;
    member.name = CellName(room.col, room.row);
    if (!WriteCompartmentImage(compartment, member.data, error)) return failAt(room.line, error);
    // The cell is claimed only once the image has been written, and under the archive member's
    // exact name.
    cell.image = member.name;
    members.push_back(std::move(member));
  }
  // Asked after the loop, but before anything that would need a room to stand in.
  if (rooms.empty()) return error = "the source has no room", false;

  // Streamed base compartments: each draws the solids of its rectangle, one primitive
  // per texture, under a single leaf.
  std::vector<CompStreamEntry> streamedBases;
  for (const StreamedArea& area : streamedAreas) {
    std::vector<Surface> surfaces;
    for (size_t i = 0; i < solids.size(); ++i) {
      // The test is made for each rectangle separately, so a solid in two overlapping ones is
      // drawn by both compartments. The rooms have already left it out.
      if (!area.Holds(solids[i])) continue;
      const auto same = [&](const Surface& surface) { return surface.texture == solids[i].texture; };
      // The search covers the whole list, unlike the one for rooms, as there is no floor or wall
      // surface to keep apart.
      auto surface = std::find_if(surfaces.begin(), surfaces.end(), same);
      if (surface == surfaces.end()) surface = surfaces.insert(surfaces.end(), Surface{solids[i].texture, {}});
      for (const Quad& quad : SolidQuads(solids[i])) surface->quads.push_back(quad);
      // Counts as drawn even where no room exists, so solids may stand outside the rooms as long
      // as a streamed rectangle holds them.
      solidDrawn[i] = true;
    }
    // An empty compartment would have no bounds to compute and nothing to show.
    if (surfaces.empty()) return failAt(area.line, "no solid stands in the streamed rectangle");
    CompartmentSource compartment;
    compartment.blob = shapeFile;
    compartment.hasModelTable = true;
    compartment.models.emplace_back();
    RoomLook look;
    look.fog = fog.has_value();
    if (!BuildRoomModel("streamed", surfaces, look, compartment.models[0], error)) return failAt(area.line, error);
    compartment.primers[0].present = true;
    compartment.primers[0].endIndex = static_cast<int32_t>(surfaces.size());
    compartment.primers[0].firstIndices = {0};
    CompartmentNode leaf;
    leaf.leaf = true;
    const auto [from, to] = SurfaceBounds(surfaces);
    for (int axis = 0; axis < 3; ++axis) {
      leaf.centre[axis] = (from[axis] + to[axis]) / 2;
      // The least half extent of 0.5 is the one the rooms use, so a thin solid still has a box
      // with some depth.
      leaf.halfExtents[axis] = std::max((to[axis] - from[axis]) / 2, 0.5f);
    }
    for (size_t i = 0; i < surfaces.size(); ++i) leaf.geometry.push_back({0, static_cast<int32_t>(i), kRoomRecordFlags});
    compartment.nodes.push_back(leaf);
    PackedArchiveMember member;
    member.name = "base_" + std::to_string(area.id) + ".cpt";
    if (!WriteCompartmentImage(compartment, member.data, error)) return failAt(area.line, error);
    // The list is indexed by id and grows to fit. With ids 1 and 3 it has four entries, of which 0
    // and 2 stay empty.
    if (streamedBases.size() <= static_cast<size_t>(area.id)) streamedBases.resize(static_cast<size_t>(area.id) + 1);
    streamedBases[static_cast<size_t>(area.id)].image = member.name;
    members.push_back(std::move(member));
  }

  // Props with collision: their boxes in the level's collision, or in the shared
  // compartment's, which names the same surface materials; solids in the level's.
  CollisionSource sharedCollision;
  // The materials are copied before any triangle is added, so material numbers mean the same in
  // both files.
  sharedCollision.materials = collision.materials;
  for (size_t i = 0; i < props.size(); ++i) {
    if (!props[i].collision) continue;
    // Tested before the box joins the collision, since a prop no room draws would be an invisible
    // obstacle.
    if (!propDrawn[i]) return failAt(props[i].line, "a prop with collision stands in no room");
    for (const Quad& quad : PropBox(props[i].size, props[i].at))
      AddCollisionQuad(sharedLine != 0 ? sharedCollision : collision, quad, 0);
  }
  for (size_t i = 0; i < solids.size(); ++i) {
    // Solids go to the level's collision even if a streamed compartment draws them, so they are
    // solid whether or not that compartment is loaded.
    if (!solidDrawn[i]) return failAt(solids[i].line, "a solid stands in no room");
    for (const Quad& quad : SolidQuads(solids[i])) AddCollisionQuad(collision, quad, 0);
  }
  for (CollisionSource* each : {&collision, &sharedCollision}) {
    // Triangles index vertices with 16 bits. The test has to come after the last quad is added and
    // before either file is written.
    if (each->vertices.size() > 65535) return error = "the level's collision has more than 65535 vertices", false;
    // Rooms without a material key and the boxes of props and solids use material 0. If the source
    // has no "material" line, a default one is added so that the number refers to something.
    if (!each->triangles.empty() && each->materials.empty()) each->materials.emplace_back();
  }
  if (sharedLine != 0) {
    // The shared compartment: no models, one leaf over the grid, and its collision
    // file. The flip-books stay with the rooms that show them: the shared compartment
    // is updated from the moment it loads, through the loading wait, whose length a
    // recorded run does not repeat.
    CompartmentSource shared;
    CompartmentNode whole;
    whole.leaf = true;
    // Covers X and Y only; the height keeps the node's default. A grid from -30 to 30 gives the
    // centre 0 and the half extent 30.
    for (int axis = 0; axis < 2; ++axis) {
      whole.centre[axis] = axis == 0 ? (table.minX + table.maxX) / 2 : (table.minY + table.maxY) / 2;
      whole.halfExtents[axis] = axis == 0 ? (table.maxX - table.minX) / 2 : (table.maxY - table.minY) / 2;
    }
    shared.nodes.push_back(whole);
    std::vector<uint8_t> image;
    if (!WriteCompartmentImage(shared, image, error)) return failAt(sharedLine, error);
    // Pushing to `assets` below does not disturb this pointer, as it leads into a different list.
    LevelStreamResource* level = LevelDataResource(description);
    if (level == nullptr) return failAt(sharedLine, "the stream has no LevelSpecificDataType record for the shared compartment");
    assets.push_back(AssetResource(kSharedImageAsset, kCompartmentAssetType, std::move(image)));
    level->fields.push_back(
        LevelStreamWords(SharedCompartmentField::kImage, kLevelStreamIdKind, {LevelStreamId(kSharedImageAsset)}));
    // The collision is optional: with no colliding prop neither the asset nor the field is
    // written, so the record never names a file that is not in the stream.
    if (!sharedCollision.triangles.empty()) {
      assets.push_back(AssetResource(kSharedCollisionAsset, kCollisionAssetType, WriteCollisionFile(sharedCollision)));
      level->fields.push_back(LevelStreamWords(SharedCompartmentField::kCollision, kLevelStreamIdKind,
                                               {LevelStreamId(kSharedCollisionAsset)}));
    }
  }

  // The object lines are built from props and name their meshes by id, so no file is expected. The
  // loader exists to satisfy the reader and turns any file request into an error.
  const StaticObjectFileLoader noFiles = [](const std::string& file, std::vector<uint8_t>&, std::string& why) {
    return why = "no file " + file, false;
  };
  // Adds the props' records to the stream. The blank lines that Joined puts between them keep the
  // reader's line numbers equal to the level source's.
  if (!AppendStaticObjectRecords(Joined(objectLines), noFiles, description, error)) return false;

  if (sky) {
    if (!known(sky->texture)) return failAt(sky->line, "texture " + sky->texture + " is not in the shapes");
    std::vector<Surface> surfaces(1);
    surfaces[0].texture = sky->texture;
    // The cube is built about the origin with its faces turned inwards, because the viewer is
    // inside it. Its place in the world goes into the record's position field instead.
    for (const Quad& quad : BoxQuads({-sky->half, -sky->half, -sky->half}, {sky->half, sky->half, sky->half}))
      surfaces[0].quads.push_back(Reversed(quad));
    std::vector<uint8_t> image;
    if (!BuildStaticMesh(kSkyMeshName, surfaces, shapes, image, error)) return failAt(sky->line, error);
    LevelStreamResource* level = LevelDataResource(description);
    if (level == nullptr) return failAt(sky->line, "the stream has no LevelSpecificDataType record for the sky");
    level->fields.push_back(
        LevelStreamWords(SkyBoxField::kFirstMesh, kLevelStreamIdKind, {LevelStreamId(kSkyMeshName)}));
    level->fields.push_back(LevelStreamFloats(SkyBoxField::kPosition, {sky->at[0], sky->at[1], sky->at[2]}));
    assets.push_back(AssetResource(kSkyMeshName, kStaticMeshAssetType, std::move(image)));
  }

  if (fog) {
    LevelStreamResource* level = LevelDataResource(description);
    if (level == nullptr) return failAt(fog->line, "the stream has no LevelSpecificDataType record for the fog");
    // The colour is spread over three fields, one number for each of red, green and blue.
    for (int c = 0; c < 3; ++c)
      level->fields.push_back(LevelStreamWords(LevelDataRecord::kFogColourFields[c], kLevelStreamNumberKind,
                                               {static_cast<uint32_t>(fog->colour[c])}));
    level->fields.push_back(LevelStreamFloats(LevelDataRecord::kFogStart, {fog->start}));
    level->fields.push_back(LevelStreamFloats(LevelDataRecord::kFogEnd, {fog->end}));
    level->fields.push_back(LevelStreamFloats(LevelDataRecord::kFogPercentages[0], {fog->rampStart}));
    level->fields.push_back(LevelStreamFloats(LevelDataRecord::kFogPercentages[1], {fog->rampEnd}));
  }

  for (const DecalType& decal : decals) {
    // Looks among the shapes directly, since the asset needs the shape's contents and not just its
    // name; a flip-book is no answer here.
    const auto shape = std::find_if(shapes.begin(), shapes.end(),
                                    [&](const ShapeEntry& entry) { return entry.name == decal.texture; });
    if (shape == shapes.end()) return failAt(decal.line, "texture " + decal.texture + " is not in the shapes");
    // A shape file of the one shape is the texture asset.
    const std::string asset = decal.name + "_Texture";
    assets.push_back(AssetResource(asset, kTextureAssetType, WriteShapeFile({*shape})));
    LevelStreamResource record;
    record.id = LevelStreamId(decal.name);
    record.type = LevelStreamId("DecalType");
    record.fields.push_back(
        LevelStreamWords(DecalTypeField::kIdentifier, kLevelStreamIdKind, {LevelStreamId(decal.name)}));
    record.fields.push_back(LevelStreamWords(DecalTypeField::kAsset, kLevelStreamIdKind, {LevelStreamId(asset)}));
    // Width and height are both 1, so the size fields alone set the scale. They run from half the
    // given size to the whole: SIZE 4 gives decals between 2 and 4.
    record.fields.push_back(LevelStreamFloats(DecalTypeField::kWidth, {1}));
    record.fields.push_back(LevelStreamFloats(DecalTypeField::kHeight, {1}));
    record.fields.push_back(LevelStreamFloats(DecalTypeField::kMinSize, {decal.size / 2}));
    record.fields.push_back(LevelStreamFloats(DecalTypeField::kMaxSize, {decal.size}));
    record.fields.push_back(LevelStreamFloats(DecalTypeField::kRotation, {decal.rotation}));
    description.resources.push_back(std::move(record));
  }

  // A shape file of one texture's shape: a sprite's image asset.
  auto imageAsset = [&](int line, const std::string& texture, const std::string& asset) {
    const auto named = [&](const ShapeEntry& entry) { return entry.name == texture; };
    // Level shapes are searched before the HUD's pictures, so where a name occurs in both, the
    // level's shape is used.
    const ShapeEntry* found = nullptr;
    if (auto shape = std::find_if(shapes.begin(), shapes.end(), named); shape != shapes.end()) {
      found = &*shape;
    } else if (auto hud = std::find_if(hudShapes.begin(), hudShapes.end(), named); hud != hudShapes.end()) {
      found = &*hud;
    }
    if (found == nullptr) return failAt(line, "texture " + texture + " is not in the shapes");
    // The asset is a shape file holding this one shape. Several records may use the same texture;
    // each then gets its own copy under its own asset name.
    assets.push_back(AssetResource(asset, kTextureAssetType, WriteShapeFile({*found})));
    return true;
  };
  if (shadow) {
    // The projector definition character shadows take: a blob of the texture's image.
    const std::string asset = std::string(ProjectorTypeField::kCharacterShadowName) + "_Texture";
    if (!imageAsset(shadow->line, shadow->texture, asset)) return false;
    LevelStreamResource record;
    record.id = LevelStreamId(ProjectorTypeField::kCharacterShadowName);
    record.type = LevelStreamId("ProjectorType");
    // The projector's identifier is stored as a number, where the decal's above is stored as an
    // id; the value is in both cases the CRC-32 of the name.
    record.fields.push_back(LevelStreamWords(ProjectorTypeField::kIdentifier, kLevelStreamNumberKind,
                                             {ZQ::CRC32::CalcString(ProjectorTypeField::kCharacterShadowName)}));
    record.fields.push_back(LevelStreamWords(ProjectorTypeField::kAsset, kLevelStreamIdKind, {LevelStreamId(asset)}));
    description.resources.push_back(std::move(record));
    // Looked up after the projector's record was added, because adding it may have moved the list.
    LevelStreamResource* level = LevelDataResource(description);
    if (level == nullptr) return failAt(shadow->line, "the stream has no LevelSpecificDataType record for the shadow");
    level->fields.push_back(LevelStreamFloats(LevelDataRecord::kShadowAlpha, {shadow->alpha}));
  }
  if (blurMask) {
    // The mask is found by the same search as a sprite's image, so it may come from the shapes or
    // from the HUD's art.
    if (!imageAsset(blurMask->line, blurMask->texture, kBlurMaskAsset)) return false;
    LevelStreamResource* level = LevelDataResource(description);
    if (level == nullptr) return failAt(blurMask->line, "the stream has no LevelSpecificDataType record for the blur mask");
    level->fields.push_back(LevelStreamWords(BlurField::kMask, kLevelStreamIdKind, {LevelStreamId(kBlurMaskAsset)}));
  }
  if (grain) {
    if (!imageAsset(grain->line, grain->texture, kGrainImageAsset)) return false;
    LevelStreamResource* level = LevelDataResource(description);
    LevelStreamResource* common = CommonDataResource(description);
    // The grain is split over two records: the image belongs to the common data, its strength and
    // size to the level's. Both must exist before either is changed.
    if (level == nullptr || common == nullptr)
      return failAt(grain->line, "the stream has no LevelSpecificDataType and CommonDataType records for the grain");
    common->fields.push_back(LevelStreamWords(GrainField::kImage, kLevelStreamIdKind, {LevelStreamId(kGrainImageAsset)}));
    level->fields.push_back(LevelStreamWords(GrainField::kIntensity, kLevelStreamNumberKind,
                                             {static_cast<uint32_t>(grain->intensity)}));
    level->fields.push_back(
        LevelStreamWords(GrainField::kSize, kLevelStreamNumberKind, {static_cast<uint32_t>(grain->size)}));
  }
  // A keyed type's pairs with its texture (a shape's name) swapped for the asset built
  // from it.
  auto texturedPairs = [&](const KeyedTypeSource& source, const std::string& asset, std::vector<std::string>& pairs) {
    pairs = source.pairs;
    for (std::string& pair : pairs) {
      // Only the texture pair is touched; the others reach the record maker as written. With
      // texture=Smoke on the particle Puff, the asset Puff_Texture is built from the shape Smoke
      // and the pair becomes texture=Puff_Texture.
      if (pair.rfind("texture=", 0) != 0) continue;
      if (!imageAsset(source.line, pair.substr(8), asset)) return false;
      pair = "texture=" + asset;
    }
    return true;
  };
  // A keyed type's record, made by `make` from its pairs with its texture built into
  // the asset NAME`assetSuffix`.
  using KeyedTypeMaker = bool (*)(const std::string&, const std::vector<std::string>&, LevelStreamResource&,
                                  std::vector<std::string>&, std::string&);
  auto addKeyedType = [&](const KeyedTypeSource& source, const char* assetSuffix, KeyedTypeMaker make) {
    std::vector<std::string> pairs;
    // The texture is built first, because the maker must be given the asset's name and not the
    // shape's.
    if (!texturedPairs(source, source.name + assetSuffix, pairs)) return false;
    LevelStreamResource record;
    std::vector<std::string> used;
    std::string why;
    // Makers do not know line numbers, so their message is completed with the source's line here.
    if (!make(source.name, pairs, record, used, why)) return failAt(source.line, why);
    description.resources.push_back(std::move(record));
    return true;
  };
  for (const KeyedTypeSource& particle : particles) {
    if (!addKeyedType(particle, "_Texture",
                      particle.billboard ? MakeBillboardTypeResource : MakeProcParticleTypeResource))
      return false;
  }
  for (const KeyedTypeSource& glare : glares) {
    if (!addKeyedType(glare, "_Image", MakeGlareTypeResource)) return false;
  }
  for (const KeyedTypeSource& strip : strips) {
    if (!addKeyedType(strip, "_Texture", MakeStripTypeResource)) return false;
  }
  for (const SpriteType& sprite : sprites) {
    LevelStreamResource record;
    // A sprite whose name is written as @ and a number keeps that number; hashing the text would
    // give a different id. Its image's asset is still named from the text.
    record.id = sprite.idGiven ? sprite.id : LevelStreamId(sprite.name);
    record.type = LevelStreamId("SpriteType");
    const std::string image = sprite.name + "_Image";
    if (!imageAsset(sprite.line, sprite.texture, image)) return false;
    record.fields.push_back(LevelStreamWords(SpriteTypeField::kDefaultImage, kLevelStreamIdKind, {LevelStreamId(image)}));
    for (const auto& [language, texture] : sprite.languages) {
      // The language number is appended to the default image's name: sprite Flag with language3=
      // gets the asset Flag_Image3 beside Flag_Image.
      const std::string localised = image + std::to_string(language);
      if (!imageAsset(sprite.line, texture, localised)) return false;
      // Languages are numbered from kFirstLanguage and the table of fields from 0, so the first
      // one uses entry 0. The reader has already checked the range.
      record.fields.push_back(LevelStreamWords(SpriteTypeField::kLanguageImage[language - SpriteTypeField::kFirstLanguage],
                                               kLevelStreamIdKind, {LevelStreamId(localised)}));
    }
    description.resources.push_back(std::move(record));
  }
  if (separateAreaNetwork) {
    LevelStreamResource* level = nullptr;
    for (LevelStreamResource& resource : description.resources)
      if (resource.type == LevelStreamId("LevelSpecificDataType")) level = &resource;
    if (level == nullptr)
      return failAt(areaNetworkLine, "the stream has no LevelSpecificDataType record for the area network");
    // The field only names the block; the asset itself was added when the line was read.
    level->fields.push_back(LevelStreamWords(LevelPropertyDataField::kPathFindingBlock, kLevelStreamIdKind,
                                             {LevelStreamId(kPathFindingAsset)}));
  }
  // The rig lines are gathered over the whole source and become records together, so a level
  // without any skips the step.
  if (!rigRecords.IsEmpty() && !rigRecords.Finish(description.resources, error)) return false;
  for (const Image& image : images)
    if (!imageAsset(image.line, image.texture, image.name)) return false;
  for (const TeamSprite& team : teamSprites) {
    LevelStreamResource* level = LevelDataResource(description);
    if (level == nullptr) return failAt(team.line, "the stream has no LevelSpecificDataType record for the team sprite");
    // The side alone decides the asset's name and the field, so the two sprites cannot collide.
    const std::string asset = team.axis ? "Axis_TeamSprite" : "Allied_TeamSprite";
    if (!imageAsset(team.line, team.texture, asset)) return false;
    level->fields.push_back(LevelStreamWords(team.axis ? TeamSpriteField::kAxis : TeamSpriteField::kAllied,
                                             kLevelStreamIdKind, {LevelStreamId(asset)}));
  }

  if (clipBankLine != 0) {
    LevelStreamResource* level = nullptr;
    for (LevelStreamResource& resource : description.resources)
      if (resource.type == LevelStreamId("LevelSpecificDataType")) level = &resource;
    if (level == nullptr) return failAt(clipBankLine, "the stream has no LevelSpecificDataType record for the clip bank");
    // The bank was built while reading; this field is what connects it to the level, and without
    // it the asset would lie in the stream unnamed.
    level->fields.push_back(
        LevelStreamWords(LevelDataRecord::kAnimationBank, kLevelStreamIdKind, {LevelStreamId(kClipBankAsset)}));
  }

  // The assets built here: the props' and the sky's meshes, the shared compartment's
  // image and collision, the characters' meshes, skeletons and hit boxes and the
  // sprites' images. Other lines may name a character's body and skeleton (a skinned
  // smart object) as the kind given.
  struct BuiltAsset {
    // `whose` completes the message about a clash. An empty `nameableAs` means that other lines
    // may not refer to the asset, though its name is still reserved.
    std::string name;
    const char* whose;
    std::optional<AssetKind> nameableAs;
  };
  std::vector<BuiltAsset> builtAssets;
  for (const Prop& prop : props) builtAssets.push_back({prop.name + "_Mesh", "a prop's or the sky's mesh", {}});
  if (sky) builtAssets.push_back({kSkyMeshName, "a prop's or the sky's mesh", {}});
  // Both names are reserved whenever there is a shared line, even if no prop collides and the
  // collision asset is not made.
  if (sharedLine != 0) {
    builtAssets.push_back({kSharedImageAsset, "the shared compartment's image", {}});
    builtAssets.push_back({kSharedCollisionAsset, "the shared compartment's collision", {}});
  }
  for (const Character& character : characters) {
    builtAssets.push_back({character.name + "_Mesh", "a character's asset", AssetKind::kMesh});
    builtAssets.push_back({character.name + "_Skeleton", "a character's asset", AssetKind::kSkeleton});
    builtAssets.push_back({character.name + "_HitBoxes", "a character's asset", {}});
    // Reserved whether or not the character has a head texture, so adding one later does not start
    // a clash.
    builtAssets.push_back({character.name + "_Head_Mesh", "a character's asset", {}});
  }
  for (const KeyedTypeSource& particle : particles)
    builtAssets.push_back({particle.name + "_Texture", "a particle's texture", {}});
  for (const SpriteType& sprite : sprites) {
    builtAssets.push_back({sprite.name + "_Image", "a sprite's image", {}});
    for (const auto& language : sprite.languages)
      builtAssets.push_back({sprite.name + "_Image" + std::to_string(language.first), "a sprite's image", {}});
  }
  for (const TeamSprite& team : teamSprites)
    builtAssets.push_back({team.axis ? "Axis_TeamSprite" : "Allied_TeamSprite", "a team sprite's image", {}});
  for (const Image& image : images) builtAssets.push_back({image.name, "an image line's texture", {}});

  // Characters are built after the list above, which is made from names alone, so the order of the
  // two does not matter for the checks that follow.
  for (const Character& character : characters) {
    if (!known(character.texture))
      return failAt(character.line, "texture " + character.texture + " is not in the shapes");
    if (!names.insert(character.name).second) return failAt(character.line, "a second " + character.name);
    SkeletonSource skeleton;
    // The kept lines stand at their source numbers, so the reader's own messages already point to
    // the right "joint" line.
    if (!ParseSkeletonSource(Joined(character.joints), skeleton, error)) return false;
    if (skeleton.joints.empty()) return failAt(character.line, "character " + character.name + " has no joint");
    std::vector<CharacterCollisionBox> boxes;
    if (!ParseCharacterCollisionSource(Joined(character.boxes), boxes, error)) return false;
    // The hit boxes are also what the visible figure is made from, so a character without any
    // would have neither collision nor a body.
    if (boxes.empty()) return failAt(character.line, "character " + character.name + " has no hit box");
    // With a head model, the boxes on the head joints make the head's figure and the
    // others the body's; the hit boxes stay whole.
    std::vector<CharacterCollisionBox> bodyBoxes, headBoxes;
    for (const CharacterCollisionBox& box : boxes) {
      // Without a head texture this is false for every box, and the body gets them all. With one,
      // the boxes of these two joints move to the head's figure.
      const bool onHead = !character.headTexture.empty() && (box.joint == "JO_head" || box.joint == "JO_helmet");
      (onHead ? headBoxes : bodyBoxes).push_back(box);
    }
    // Either figure would otherwise be made from no boxes.
    if (!character.headTexture.empty() && (headBoxes.empty() || bodyBoxes.empty()))
      return failAt(character.line, "character " + character.name + " needs hit boxes on the head and off it");
    if (!character.headTexture.empty() && !known(character.headTexture))
      return failAt(character.line, "texture " + character.headTexture + " is not in the shapes");
    auto figureImage = [&](const std::string& name, const std::string& texture,
                           const std::vector<CharacterCollisionBox>& figureBoxes, std::vector<uint8_t>& image) {
      // Builds a mesh from the whole skeleton and the given boxes, so the head's joints have the
      // same numbers as the body's. The chain stops at the first step that fails, leaving its
      // message in `error`.
      SkinnedFigureSource figure;
      figure.name = name;
      figure.texture = texture;
      StaticMeshSource source;
      return FigureOfHitBoxes(skeleton, figureBoxes, figure, error) &&
             WriteSkinnedFigureModel(figure, shapes, source.models[0], error) &&
             WriteStaticMeshImage(source, image, error);
    };
    std::vector<uint8_t> image, headImage;
    // The images are built before any asset is added, and an empty head image below means the
    // character has no separate head.
    if (!figureImage(character.name, character.texture, bodyBoxes, image)) return failAt(character.line, error);
    if (!character.headTexture.empty() &&
        !figureImage(character.name + "_Head", character.headTexture, headBoxes, headImage))
      return failAt(character.line, error);
    // These names must match those reserved in `builtAssets` and those the first-person bodies put
    // together, as all are linked by their hashes.
    const std::string mesh = character.name + "_Mesh", skeletonAsset = character.name + "_Skeleton",
                      boxAsset = character.name + "_HitBoxes", headMesh = character.name + "_Head_Mesh";
    assets.push_back(AssetResource(mesh, kStaticMeshAssetType, std::move(image)));
    if (!headImage.empty()) assets.push_back(AssetResource(headMesh, kStaticMeshAssetType, std::move(headImage)));
    assets.push_back(AssetResource(skeletonAsset, kSkeletonAssetType, WriteSkeletonImage(skeleton)));
    assets.push_back(AssetResource(boxAsset, kHitBoxesAssetType, WriteCharacterCollisionBlock(boxes)));
    // The character's type names the assets built here, so its uses need no check
    // against the declared ones.
    TypeRecord record = AnimObjectTypeRecord(character.line, character.name);
    // Replaces only the id in the stream. Lines that refer to the character still do so by its
    // name.
    if (character.id) record.resource.id = *character.id;
    AddAnimObjectAsset(record, AnimObjectTypeField::kSkeleton, AssetKind::kSkeleton, skeletonAsset);
    AddAnimObjectAsset(record, AnimObjectTypeField::kMesh[0][0], AssetKind::kMesh, mesh);
    if (!character.headTexture.empty()) {
      // Row 1 of the mesh fields is the head and [0] its nearest level of detail.
      AddAnimObjectAsset(record, AnimObjectTypeField::kMesh[1][0], AssetKind::kMesh, headMesh);
    }
    AddAnimObjectAsset(record, AnimObjectTypeField::kCollision, AssetKind::kHitBoxes, boxAsset);
    if (!character.voice.empty()) {
      record.resource.fields.push_back(
          LevelStreamWords(AnimObjectTypeField::kVoice, kLevelStreamIdKind, {LevelStreamId(character.voice)}));
    }
    if (!character.uniform.empty()) {
      const std::string uniformAsset = character.name + "_Uniform";
      // Images here replace the body's textures of the same names when it is drawn; the mesh
      // itself keeps its own.
      assets.push_back(AssetResource(uniformAsset, kTextureAssetType, character.uniform));
      record.resource.fields.push_back(LevelStreamWords(AnimObjectTypeField::kShapeBinding[0], kLevelStreamIdKind,
                                                        {LevelStreamId(uniformAsset)}));
    }
    description.resources.push_back(std::move(record.resource));
  }

  for (const FirstPersonBody& body : firstPersonBodies) {
    bool character = false;
    // A plain search over the characters' names, so the character may stand above or below the
    // line that uses it.
    for (const Character& each : characters) character = character || each.name == body.character;
    if (!character) return failAt(body.line, "no character " + body.character);
    if (!names.insert(body.name).second) return failAt(body.line, "a second type " + body.name);
    LevelStreamResource resource;
    resource.id = LevelStreamId(body.name);
    resource.type = LevelStreamId(body.legs ? "PlayerLegsType" : "PlayerArmsType");
    // Arms and legs use the same field ids and differ by the record's type. The skeleton and mesh
    // are the character's own assets, shared and not copied.
    resource.fields.push_back(LevelStreamWords(PlayerArmsField::kSkeleton, kLevelStreamIdKind,
                                               {LevelStreamId(body.character + "_Skeleton")}));
    resource.fields.push_back(
        LevelStreamWords(PlayerArmsField::kMesh, kLevelStreamIdKind, {LevelStreamId(body.character + "_Mesh")}));
    // The folder is optional, and when it was not given the field is left out instead of being
    // written empty.
    if (!body.folder.empty()) resource.fields.push_back(LevelStreamText(PlayerArmsField::kAnimFolder, body.folder));
    description.resources.push_back(std::move(resource));
  }

  std::vector<OccluderSource> occluders;
  // An empty text gives no occluders, so a level without them needs no test here.
  if (!ParseOccluderSource(Joined(occluderLines), occluders, error)) return false;
  for (const OccluderSource& occluder : occluders) description.resources.push_back(MakeOccluderResource(occluder));

  // An asset a line names: declared, and of the kind the line needs.
  auto checkAsset = [&](int line, const std::string& asset, AssetKind kind) {
    // Built assets are tried first. An empty `nameableAs` equals no kind, so such an asset is
    // never accepted and the search goes on among the declared ones.
    for (const BuiltAsset& built : builtAssets)
      if (built.name == asset && built.nameableAs == kind) return true;
    const auto declared = declaredAssets.find(asset);
    if (declared == declaredAssets.end()) return failAt(line, "no asset " + asset);
    // The name exists but stands for something else, which gets a message of its own, more useful
    // than a missing asset would be.
    if (declared->second.first != kind)
      return failAt(line, asset + " is a " + AssetKindName(declared->second.first) + ", not a " + AssetKindName(kind));
    return true;
  };
  for (const auto& [line, asset] : propMeshUses)
    if (!checkAsset(line, asset, AssetKind::kMesh)) return false;
  for (const auto& [line, asset] : rigSkeletonUses)
    if (!checkAsset(line, asset, AssetKind::kSkeleton)) return false;
  for (TypeRecord& record : typeRecords) {
    for (const auto& [asset, kind] : record.uses)
      if (!checkAsset(record.line, asset, kind)) return false;
    // The record moves to the stream once all its assets are found; the first missing one ends the
    // build.
    description.resources.push_back(std::move(record.resource));
  }
  // A placed character's type is a character; its parachute, its drop and its route
  // are types or routes the level gives, here or in its stream files. Their records
  // follow the other placed objects' in the property data.
  std::set<uint32_t> streamNames;
  // Collected after the queued types have joined, so the set covers records from the stream files
  // as well as those built here. Ids are compared because a stream file leaves no names.
  for (const LevelStreamResource& resource : description.resources) streamNames.insert(resource.id);
  std::set<uint32_t> placedNames;
  for (Placement& placement : placements) {
    // Placed characters are told apart by their ids, so the hash is compared and not the text.
    if (!placedNames.insert(LevelStreamId(placement.record.name)).second)
      return failAt(placement.line, "a second placed character of that name");
    bool character = false;
    // The first type has to be a character of this source; a record that comes from a stream file
    // is not accepted in its place.
    for (const Character& each : characters) character = character || each.name == placement.types[0];
    if (!character) return failAt(placement.line, "no character " + placement.types[0]);
    // Starts behind the character. Here a type of the source or any record of the stream will do.
    for (size_t i = 1; i < placement.types.size(); ++i) {
      if (names.count(placement.types[i]) == 0 && streamNames.count(LevelStreamId(placement.types[i])) == 0)
        return failAt(placement.line, "no type " + placement.types[i]);
    }
    // Added behind the script objects, which leaves the indices of those as they were.
    propertyData.records.push_back(std::move(placement.record));
  }
  // Each script object's name is given once.
  std::set<uint32_t> scriptNames;
  // Checks the placed objects among themselves, by id. Characters were checked in a set of their
  // own above.
  for (const auto& [scriptLine, scriptName] : scriptObjects) {
    if (!scriptNames.insert(LevelStreamId(scriptName)).second)
      return failAt(scriptLine, "a second script object of that name");
  }
  // An upgrade station names a weapon modifier of the level's, for a weapon of its.
  for (const PropertyRecordSource& record : propertyData.records) {
    const std::string fault = UpgradeStationFault(record, description);
    if (fault.empty()) continue;
    int faultLine = 0;
    for (const auto& [scriptLine, scriptName] : scriptObjects)
      if (scriptName == record.name) faultLine = scriptLine;
    return failAt(faultLine, fault);
  }
  // An area network alone is reason enough to write the property data: even when its block is
  // separate, the property data's version says so.
  if (!propertyData.records.empty() || !propertyData.lightVolumes.empty() || areaNetworkLine != 0) {
    std::vector<uint8_t> block, tree;
    // Takes the records in their final order, so nothing may be added to `propertyData` after this
    // call.
    if (!WritePlacedObjectsData(propertyData, block, tree, error)) return false;
    assets.push_back(AssetResource(kPropertyBlockAsset, LevelPropertyDataField::kPropertyBlockType, std::move(block)));
    assets.push_back(AssetResource(kProximityTreeAsset, LevelPropertyDataField::kProximityTreeType, std::move(tree)));
    LevelStreamResource* level = LevelDataResource(description);
    if (level == nullptr) return error = "the stream has no LevelSpecificDataType record for the property data", false;
    level->fields.push_back(LevelStreamWords(LevelPropertyDataField::kPropertyBlock, kLevelStreamIdKind,
                                             {LevelStreamId(kPropertyBlockAsset)}));
    level->fields.push_back(LevelStreamWords(LevelPropertyDataField::kProximityTree, kLevelStreamIdKind,
                                             {LevelStreamId(kProximityTreeAsset)}));
  }
  // Declared assets share the stream with the assets built here.
  for (const BuiltAsset& built : builtAssets) {
    const auto declared = declaredAssets.find(built.name);
    if (declared != declaredAssets.end())
      return failAt(declared->second.second, "asset " + built.name + " is also " + built.whose);
  }

  // The base compartment holds no geometry: it carries the level's collision, and its
  // blob is the level's shape file, published while the level is loaded so the texture
  // records of the rooms, props and sky find their images by name.
  CompartmentSource baseCompartment;
  baseCompartment.blob = shapeFile;
  CompartmentNode leaf;
  leaf.leaf = true;
  for (int axis = 0; axis < 2; ++axis) {
    // The middle of the grid and half its size, so the single leaf spans all cells. The height
    // stays at the node's default.
    leaf.centre[axis] = axis == 0 ? (table.minX + table.maxX) / 2 : (table.minY + table.maxY) / 2;
    leaf.halfExtents[axis] = axis == 0 ? (table.maxX - table.minX) / 2 : (table.maxY - table.minY) / 2;
  }
  baseCompartment.nodes.push_back(leaf);
  PackedArchiveMember baseMember;
  baseMember.name = kLevelBaseCompartment;
  if (!WriteCompartmentImage(baseCompartment, baseMember.data, error)) return false;
  members.push_back(std::move(baseMember));
  // This has to be the first entry, as a base's id is its place in the list. The loop below starts
  // at 1 and puts each streamed base at its own id: with lines for 1 and 3 the table has four
  // bases, of which number 2 is empty.
  table.bases.push_back({kLevelBaseCompartment, ""});
  // Ids below the highest streamed one without a line of their own are empty entries.
  for (size_t id = 1; id < streamedBases.size(); ++id) table.bases.push_back(streamedBases[id]);
  PackedArchiveMember collisionMember;
  // The name is built from the level's two numbers: level 3 1 gives 3_1_Coll_C0.cdb.
  collisionMember.name = std::to_string(major) + "_" + std::to_string(minor) + "_Coll_C0.cdb";
  collisionMember.data = WriteCollisionFile(collision);
  members.push_back(std::move(collisionMember));
  PackedArchiveMember tableMember;
  tableMember.name = kLevelStreamTable;
  // Written now because rooms have filled the cells and the bases have just been added; a later
  // change to the table would not reach the archive.
  const std::string xml = WriteCompStreamData(table);
  tableMember.data.assign(xml.begin(), xml.end());
  // The table is made last but stands first among the members.
  members.insert(members.begin(), std::move(tableMember));

  // Without type lines the writer derives the entries itself. With them the list is taken as
  // given, so the types of the assets made here have to be added or they would have no entry.
  if (!description.types.empty()) {
    std::vector<LevelStreamTypeEntry> types;
    for (const LevelStreamResource& asset : assets) {
      const auto same = [&](const LevelStreamTypeEntry& entry) { return entry.type == asset.type; };
      // A type is added once, and not at all if the source lists it, whose entry and count then
      // stay as written. The added ones have no count, so the writer counts the resources.
      if (std::none_of(types.begin(), types.end(), same) &&
          std::none_of(description.types.begin(), description.types.end(), same))
        types.push_back({asset.type, std::nullopt});
    }
    description.types.insert(description.types.begin(), types.begin(), types.end());
  }
  // Assets lead the stream, in the order they were made, so they are there before a record that
  // names them is read.
  description.resources.insert(description.resources.begin(), std::make_move_iterator(assets.begin()),
                               std::make_move_iterator(assets.end()));

  // Nothing can fail from here on, which is why `files` is filled only now.
  files.archive = std::move(members);
  files.streamedBanks = std::move(streamedBanks);
  files.stream = std::move(description);
  return true;
}

bool WriteLevelFiles(const LevelFiles& files, std::vector<uint8_t>& stream, std::vector<uint8_t>& archive,
                     std::string& error) {
  PackedArchiveGroup group;
  // The members are copied, so `files` can be written again or used for the streamed banks.
  group.members = files.archive;
  // The archive is the part that can fail and comes first, so on an error `stream` has not been
  // touched.
  if (!BuildPackedArchive({group}, &archive, &error)) return false;
  stream = BuildLevelStream(files.stream);
  return true;
}

bool WriteLevelStreamedBanks(const LevelFiles& files, std::vector<uint8_t>& archive, std::string& error) {
  // A level without animbank lines gives true and an empty archive. Callers tell by the empty
  // result that there is nothing to write.
  archive.clear();
  if (files.streamedBanks.empty()) return true;
  return BuildStreamedBankArchive(files.streamedBanks, archive, error);
}

}  // namespace kestrel::tools
