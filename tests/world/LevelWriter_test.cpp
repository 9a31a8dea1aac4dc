// kestrel-pack level: one readable source turned into a level's stream and streaming
// archive, each room a compartment the world links with its floor, walls and the boxes
// of the props with collision standing in it, the collision file accepted by the
// world's checks, and errors naming the source line.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/VOP.h"
#include "gfxlib/DynamicLoader.h"
#include "gfxlib/Shape.h"
#include "gfxlib/TAR.h"
#include "gfxlib/Model.h"
#include "core/ResourceFields.h"
#include "effects/SpriteTypeFields.h"
#include "game/flow/DropTable.h"
#include "effects/BlurFields.h"
#include "effects/GrainFields.h"
#include "game/flow/LevelData.h"
#include "objects/BulletFields.h"
#include "objects/AnimObjectTypeFields.h"
#include "objects/StaticObjectTypeFields.h"
#include "objects/TeamSpriteFields.h"
#include "objects/WeaponFields.h"
#include "render/CStaticMesh.h"
#include "render/LightVolumes.h"
#include "tests/world/CompartmentFixture.h"
#include "tools/writers/LevelStreamFieldNames.h"
#include "tools/writers/LevelStreamWriter.h"
#include "tools/writers/LevelWriter.h"
#include "world/CCompartment.h"
#include "core/CRC32.h"
#include "game/flow/LevelData.h"
#include "render/ProjectorTypeFields.h"
#include "core/StreamIndexData.h"
#include "core/XmlGameDataHandlers.h"
#include "core/XmlReader.h"
#include "scriptobjects/LevelPropertyDataFields.h"
#include "scriptobjects/PropertyDataFormat.h"
#include "world/CdbForHavok.h"
#include "world/CompartmentCollision.h"

namespace {

namespace fs = std::filesystem;
using kestrel::tools::LevelFiles;
using kestrel::tools::LevelStreamId;

// The record type matters more than the field: the sky, fog, grain, blur mask, shared and team
// sprite lines put fields into the LevelSpecificDataType record, and the sky and team sprite lines
// are refused when the stream lacks one. The field given here stays first in the record, before
// those the level's lines add.
constexpr char kStream[] = "resource Level7_3 LevelSpecificDataType\nfield @0xD65B9428 1 f:200\n";
// flor is shape 0 and wall shape 1 of the level's shape file, an order the placeholder test relies
// on when it looks the shapes up by index. wat0 and wat1 are left out, so the flip-book tests must
// bring them in a file of their own.
constexpr char kShapes[] =
    "shape flor 22 4 4 tiled\nfill 64 0x80\n"
    "shape wall 22 4 4 tiled\nfill 64 0xC0\n";

// Two cells of 40 units: a room with three walls in the first, none in the second.
constexpr char kLevel[] = R"(level 7 3
stream stream.txt
shapes shapes.gsh.txt
grid 40 2 1 -40 -20
fade 30 40
material 0 0 0
material 0 1 crc:Hole
room 0 0 flor wall 8 walls=nsw wall-material=1
prop Box wall 2 -30 0 0 collision
prop Ghost flor 1 -10 0 0 item=3
sky wall 20 0 0 5
decal Hole wall 0.5 90
occluder Card
centre 0 0 2
radius 3
)";

// Each test works in a temporary folder of its own holding stream.txt and shapes.gsh.txt, the two
// files that kLevel names. A test writes the further files its lines need into the same folder,
// then builds from source text held in the test; the level source itself is not written to disk.
class LevelWriterTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/kestrel-level-XXXXXX";
    const char* made = mkdtemp(pattern);
    // made is null when the folder cannot be made. A path cannot be built from null, and the fatal
    // failure also makes gtest skip the test body.
    ASSERT_NE(made, nullptr);
    folder_ = made;
    Write("stream.txt", kStream);
    Write("shapes.gsh.txt", kShapes);
  }
  // gtest calls this after a failed assertion too, so the folder goes with whatever the test wrote
  // into it.
  void TearDown() override { fs::remove_all(folder_); }

  // Opening the stream truncates, so writing a name again replaces the file, as the grain test
  // does with stream.txt. The temporary stream is closed at the end of the statement, so a Build
  // that follows reads the whole text.
  void Write(const std::string& name, const std::string& text) const { std::ofstream(folder_ / name) << text; }
  // File names in the text are looked up in folder_, which is passed as the base folder. The
  // result is false, with the message in error, when the level is refused.
  bool Build(const std::string& text, LevelFiles& files, std::string& error) const {
    return kestrel::tools::BuildLevelFiles(text, folder_.string(), files, error);
  }

  fs::path folder_;
};

// The pointer leads into files.archive, so it holds only until that vector changes, for instance
// when the same LevelFiles is built into again. Null means that no member has the name.
const kestrel::tools::PackedArchiveMember* Member(const LevelFiles& files, const std::string& name) {
  for (const auto& member : files.archive)
    if (member.name == name) return &member;
  return nullptr;
}

TEST_F(LevelWriterTest, ASmallLevelGivesEveryFile) {
  LevelFiles files;
  std::string error;
  ASSERT_TRUE(Build(kLevel, files, error)) << error;

  // The archive: the table first, a compartment for the one room, the base and the
  // level's collision; no compartment for the empty cell.
  std::vector<std::string> names;
  // Comparing the whole list checks the order and shows that nothing else was written: the second
  // cell of the grid has no room, and so there is no cell_1_0.cpt.
  for (const auto& member : files.archive) names.push_back(member.name);
  EXPECT_EQ(names, (std::vector<std::string>{"comp_stream_data.xml", "cell_0_0.cpt", "base.cpt", "7_3_Coll_C0.cdb"}));
  const std::string xml(files.archive[0].data.begin(), files.archive[0].data.end());
  EXPECT_NE(xml.find("NumX=\"2\" NumY=\"1\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("cell_0_0.cpt"), std::string::npos);

  // The stream: assets first (found by the records that name them), then the given
  // records with the sky's fields added, the object types, the decal and the occluder.
  std::vector<uint32_t> types;
  // kLevel gives nine resources: a mesh for each of the two props and one for the sky, a texture
  // asset, the record of stream.txt, an object type for each prop, and one record each for the
  // decal and the occluder. The prop without collision counts like the other here.
  for (const auto& resource : files.stream.resources) types.push_back(resource.type);
  EXPECT_EQ(types, (std::vector<uint32_t>{LevelStreamId("StaticMeshImage"), LevelStreamId("StaticMeshImage"),
                                          LevelStreamId("StaticMeshImage"), LevelStreamId("TextureAsset"),
                                          LevelStreamId("LevelSpecificDataType"), LevelStreamId("StaticObjectType"),
                                          LevelStreamId("StaticObjectType"), LevelStreamId("DecalType"),
                                          LevelStreamId("SphericalCardOccluderType")}));
  EXPECT_EQ(files.stream.resources[2].id, LevelStreamId("Skybox_Mesh"));
  const auto& level = files.stream.resources[4];
  // One field comes from stream.txt and two from the sky line; the size is asserted before the
  // fields are indexed.
  ASSERT_EQ(level.fields.size(), 3u);
  EXPECT_EQ(level.fields[1].id, 0x2DC786C8u);  // the first sky mesh
  const uint32_t skyMesh = LevelStreamId("Skybox_Mesh");
  // Ids are stored as four bytes with the highest first, and the level names an asset by the id
  // made from its name, not by its place in the stream.
  EXPECT_EQ(level.fields[1].data, (std::vector<uint8_t>{uint8_t(skyMesh >> 24), uint8_t(skyMesh >> 16),
                                                        uint8_t(skyMesh >> 8), uint8_t(skyMesh)}));
  EXPECT_EQ(level.fields[2].id, 0x76C6001Du);  // its position
  std::vector<uint8_t> bytes, archive;
  EXPECT_TRUE(kestrel::tools::WriteLevelFiles(files, bytes, archive, error)) << error;
  EXPECT_FALSE(bytes.empty());
  EXPECT_FALSE(archive.empty());
}

TEST_F(LevelWriterTest, TheRoomLinksWithItsFloorAndWallsAndTheCollisionIsAccepted) {
  LevelFiles files;
  std::string error;
  ASSERT_TRUE(Build(kLevel, files, error)) << error;
  const auto* cell = Member(files, "cell_0_0.cpt");
  const auto* collision = Member(files, "7_3_Coll_C0.cdb");
  ASSERT_NE(cell, nullptr);
  ASSERT_NE(collision, nullptr);

  meshtest::LinkedMeshes device;
  // Locals are destroyed in reverse order, so the room goes before the memory its image is linked
  // in, and that memory before the device. The image is a copy in console memory, so cell->data
  // keeps the bytes as written.
  cpttest::PlacedImages images;
  CPTHeader* image = images.Place(cell->data);
  CCompartment room;
  room.Init(0, 0, 0);
  ASSERT_TRUE(room.InitVisual(image, static_cast<uint32_t>(cell->data.size()), nullptr, "cell_0_0.cpt"));
  // The floor, the walls and the box are geometries of one model, not models of their own, so the
  // count of 3 below is taken on model 0.
  ASSERT_EQ(room.GetNumModels(), 1);
  ASSERT_NE(room.GetModel(0), nullptr);
  // The floor, the walls and the box of the prop with collision standing in the room;
  // the prop without collision is only an object type.
  EXPECT_EQ(room.GetGeometryCount(0), 3);
  // Every geometry record of the tree has its light-index and selector slots bound to
  // the room model's variables, so the culling lights and selects each surface; every
  // surface starts hidden until a cull shows it.
  int bound = 0;
  // A stack instead of recursion walks the partition tree. The order of visiting does not matter,
  // because the checks are made record by record and bound counts the records across the leaves.
  std::vector<const PartitionNode*> nodes{image->root.get()};
  while (!nodes.empty()) {
    const PartitionNode* node = nodes.back();
    nodes.pop_back();
    // Children are pushed without a look at them, so a null one, or a null root, is dropped here
    // before its kind is read.
    if (node == nullptr) continue;
    if (node->kind == 0) {
      // Kind 0 marks a branch, whose children are followed; a node of another kind is read as a
      // leaf, so the test on kind must come before either cast.
      const auto* branch = reinterpret_cast<const BranchNode*>(node);
      for (const auto& child : branch->children) nodes.push_back(child.get());
      continue;
    }
    int32_t count = 0;
    const CptGeometryRecord* records = reinterpret_cast<const LeafNode*>(node)->Records(0, count);
    for (int32_t r = 0; r < count; ++r, ++bound) {
      EXPECT_NE(records[r].lightSlot.get(), nullptr) << "geometry " << records[r].geometryIndex;
      EXPECT_NE(records[r].selectorSlot.get(), nullptr) << "geometry " << records[r].geometryIndex;
      // geometryIndex leads from the tree's record to the model's geometry. Bit 0 of its flags is
      // set while the surface is shown, and it is clear here because no cull has run.
      EXPECT_EQ(*room.GetModel(0)->GetGeometry(static_cast<uint32_t>(records[r].geometryIndex)).flags & 1u, 0u);
    }
  }
  // Without this count a tree with no leaves would pass the loop above with nothing checked. 3
  // agrees with the model's geometry count: floor, walls and box.
  EXPECT_EQ(bound, 3);
  room.DeInit();

  // Floor (2 triangles), three walls (6) and the box (12), with the two materials.
  const auto size = static_cast<uint32_t>(collision->data.size());
  // FixUp takes writable memory, so it gets a copy placed on a 16-byte boundary; the built file
  // stays as it was.
  auto* copy = static_cast<uint8_t*>(VOP_allocalign("level collision", static_cast<int32_t>(size), 16, 0));
  std::copy(collision->data.begin(), collision->data.end(), copy);
  const CdbForHavok* header = CompartmentCollision::FixUp(copy, size, "7_3_Coll_C0.cdb");
  // A failed EXPECT lets the test go on, unlike an ASSERT, so VOP_free is still reached; the
  // fields are read behind a null check instead.
  EXPECT_NE(header, nullptr);
  if (header != nullptr) {
    // Ten quads have four corners each: the floor 4, three walls 12 and the box's six faces 24, 40
    // in sum. With two triangles to a quad there are 2 + 6 + 12 = 20, so the corners are not
    // shared between faces.
    EXPECT_EQ(static_cast<int32_t>(header->vertexCount), 40);
    EXPECT_EQ(static_cast<int32_t>(header->triangleCount), 20);
    EXPECT_EQ(static_cast<int32_t>(header->materialCount), 2);
  }
  VOP_free(copy);
}

// The base compartment publishes the level's shapes while it is loaded: a room's
// textures then take the level's images, not the placeholder; a static mesh carries
// its own.
TEST_F(LevelWriterTest, RoomAndSkyTexturesTakeTheLevelsShapesNotThePlaceholder) {
  LevelFiles files;
  std::string error;
  ASSERT_TRUE(Build(kLevel, files, error)) << error;
  const auto* base = Member(files, "base.cpt");
  const auto* cell = Member(files, "cell_0_0.cpt");
  ASSERT_NE(base, nullptr);
  ASSERT_NE(cell, nullptr);

  meshtest::LinkedMeshes device;
  cpttest::PlacedImages images;
  // The sky box, linked before the level's shapes are published, carries its own image.
  const auto sky = std::find_if(files.stream.resources.begin(), files.stream.resources.end(),
                                [](const auto& r) { return r.id == LevelStreamId("Skybox_Mesh"); });
  ASSERT_NE(sky, files.stream.resources.end());
  StaticMesh* skyImage = device.Place(sky->fields[0].data);
  {
    // The scope ends the holder before the base is loaded. With the level's shapes not yet
    // published, an image other than the placeholder must have come from the mesh file itself.
    CStaticMesh holder(skyImage, static_cast<uint32_t>(sky->fields[0].data.size()), "Skybox_Mesh");
    ASSERT_NE(skyImage->models[0].get(), nullptr);
    const ZQGL::TARList list = skyImage->models[0]->GetTARList("wall");
    ASSERT_EQ(list.count, 1);
    ASSERT_NE(list.textures[0].get(), nullptr);
    EXPECT_NE(list.textures[0]->GetShape(), ZQGL::PlaceholderShape());
  }

  CPTHeader* baseImage = images.Place(base->data);
  CCompartment level;
  level.Init(0, 0, 0);
  // The base has to be linked before the room: a room's textures take their images while
  // InitVisual links it, so in the other order the level's shapes would not be there to find.
  ASSERT_TRUE(level.InitVisual(baseImage, static_cast<uint32_t>(base->data.size()), nullptr, "base.cpt"));
  CPTHeader* roomImage = images.Place(cell->data);
  CCompartment room;
  room.Init(0, 0, 0);
  ASSERT_TRUE(room.InitVisual(roomImage, static_cast<uint32_t>(cell->data.size()), nullptr, "cell_0_0.cpt"));

  const ZQGL::Model* model = room.GetModel(0);
  ASSERT_NE(model, nullptr);
  // blob is the base image's shape file. Comparing addresses with SHAPE_fileshape proves that the
  // room uses the base's image rather than an equal copy.
  void* shapeFile = baseImage->blob.get();
  ASSERT_NE(shapeFile, nullptr);
  const struct {
    const char* texture;
    int shape;  // its index in the level's shape file
  } cases[] = {{"flor", 0}, {"wall", 1}};
  for (const auto& c : cases) {
    const ZQGL::TARList list = model->GetTARList(c.texture);
    ASSERT_EQ(list.count, 1) << c.texture;
    const ZQGL::TAR* texture = list.textures[0].get();
    ASSERT_NE(texture, nullptr) << c.texture;
    EXPECT_NE(texture->GetShape(), ZQGL::PlaceholderShape()) << c.texture;
    // For flor the texture must point at shape 0 of the blob and for wall at shape 1, so swapped
    // images fail although neither is the placeholder.
    EXPECT_EQ(texture->GetShape(), SHAPE_fileshape(shapeFile, c.shape)) << c.texture;
  }

  // The room uses shapes that live in the base's image, so the room is taken down first.
  room.DeInit();
  level.DeInit();
  bool found = false;
  ZQGL::DynamicLoader::GetRegisteredVar("shape_flor", found);
  EXPECT_FALSE(found);  // the level's shapes leave with the base
}

// Animated-object and mesh-actor types: their records name the mesh, motion and
// skeleton assets the source declares, which travel first in the stream.
TEST_F(LevelWriterTest, AnimatedObjectAndMeshActorTypesNameTheirAssets) {
  // One joint and four frame lines make a motion of four frames; bones.txt has the matching single
  // joint, and the hit box sits on that same JO_root.
  Write("swing.txt", "frame 0 0 0 1 0 0 0\nframe 0 0 0 1 0 0 0\nframe 1 0 0 1 0 0 0\nframe 1 0 0 1 0 0 0\n");
  Write("bones.txt", "joint JO_root -1 0 0 0\n");
  Write("hits.txt", "box JO_root 2 0.2 3 1 0 1.5\n");
  // The types come before the assets they name: animobject uses Slab, Far, Bones and Hits, which
  // later lines declare. Names are therefore resolved after those lines are read, and the assets
  // still travel in front. Swing is declared but named by neither type.
  const std::string source = std::string(kLevel) +
                             "animobject Door Slab lod1=Far skeleton=Bones collision=Hits scale=2 always-visible\n"
                             "meshactor Actor Slab\n"
                             "mesh Slab wall 0 -0.1 0 2 0.1 3\n"
                             "mesh Far flor -1 -1 0 1 1 1\n"
                             "motion Swing swing.txt\n"
                             "skeleton Bones bones.txt\n"
                             "hitboxes Hits hits.txt\n";
  LevelFiles files;
  std::string error;
  ASSERT_TRUE(Build(source, files, error)) << error;
  // This gives a pointer and not an iterator, so that its distance from resources.data() is the
  // resource's place in the stream.
  auto find = [&](const char* name) -> const kestrel::tools::LevelStreamResource* {
    for (const auto& resource : files.stream.resources)
      if (resource.id == LevelStreamId(name)) return &resource;
    return nullptr;
  };
  // Four bytes are read with the highest first; a field of another size gives 0 instead of being
  // read past its end.
  auto word = [](const kestrel::tools::LevelStreamField& field) {
    return field.data.size() == 4 ? uint32_t(field.data[0]) << 24 | uint32_t(field.data[1]) << 16 |
                                        uint32_t(field.data[2]) << 8 | field.data[3]
                                  : 0u;
  };
  const struct {
    const char* name;
    const char* type;
  } assets[] = {{"Slab", "StaticMeshImage"}, {"Far", "StaticMeshImage"}, {"Swing", "MotionDataFile"},
                {"Bones", "SkeletonFile"}, {"Hits", "CharacterCollisionFile"}};
  // This becomes the highest place among the five assets. A type comes after them all when its own
  // place is greater, whatever the order among the assets.
  size_t lastAsset = 0;
  for (const auto& asset : assets) {
    const auto* resource = find(asset.name);
    ASSERT_NE(resource, nullptr) << asset.name;
    EXPECT_EQ(resource->type, LevelStreamId(asset.type)) << asset.name;
    lastAsset = std::max(lastAsset, static_cast<size_t>(resource - files.stream.resources.data()));
  }
  // The size is 16 + 4 * 32 = 144 bytes, with 32 bytes a frame for the one joint.
  EXPECT_EQ(find("Swing")->fields[0].data.size(), 16u + 4 * 32);  // header and four 32-bit frames
  // The name JO_root has 7 characters and a terminating zero, hence the 8; in sum 4 + 76 + 8 = 88
  // bytes.
  EXPECT_EQ(find("Hits")->fields[0].data.size(), 4u + 76 + 8);      // header, one box, its joint's name

  const auto* door = find("Door");
  ASSERT_NE(door, nullptr);
  EXPECT_GT(door - files.stream.resources.data(), static_cast<std::ptrdiff_t>(lastAsset));
  EXPECT_EQ(door->type, LevelStreamId("AnimObjectType"));
  ASSERT_EQ(door->fields.size(), 6u);
  const uint32_t ids[] = {AnimObjectTypeField::kMesh[0][0], AnimObjectTypeField::kMesh[0][1],
                          AnimObjectTypeField::kSkeleton,   AnimObjectTypeField::kCollision,
                          AnimObjectTypeField::kScale,      AnimObjectTypeField::kAlwaysVisible};
  // Assets are named by id; scale=2 is stored as the bits of the float 2.0, 0x40000000, and the
  // bare word always-visible as 1.
  const uint32_t values[] = {LevelStreamId("Slab"), LevelStreamId("Far"), LevelStreamId("Bones"),
                             LevelStreamId("Hits"), 0x40000000u, 1u};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(door->fields[i].id, ids[i]) << i;
    EXPECT_EQ(word(door->fields[i]), values[i]) << i;
  }
  const auto* actor = find("Actor");
  ASSERT_NE(actor, nullptr);
  EXPECT_EQ(actor->type, LevelStreamId("MeshActorType"));
  ASSERT_EQ(actor->fields.size(), 1u);
  EXPECT_EQ(actor->fields[0].id, 0x415D9568u);
  EXPECT_EQ(word(actor->fields[0]), LevelStreamId("Slab"));
}

// A further stream file's records follow the first's; a mesh is a static-mesh asset
// of its own, among the assets in front of the records.
TEST_F(LevelWriterTest, FurtherStreamFilesAddRecordsAndMeshesAddAssets) {
  // crc:Gun stores the id made from the name, the same id the mesh asset gets from its own line,
  // and that ties the rifle to its mesh.
  Write("weapons.txt", "resource Rifle EnemyWeaponType\nfield Mesh 2 crc:Gun\n");
  LevelFiles files;
  std::string error;
  ASSERT_TRUE(Build(std::string(kLevel) + "stream weapons.txt\nmesh Gun wall -0.05 -0.5 0 0.05 0.5 0.2\n", files, error)) << error;
  const auto& resources = files.stream.resources;
  ASSERT_FALSE(resources.empty());
  // The added stream line stands after the occluder in the source, yet its records go with those
  // of the first stream file, so the occluder stays last.
  EXPECT_EQ(resources.back().type, LevelStreamId("SphericalCardOccluderType"));
  const auto rifle = std::find_if(resources.begin(), resources.end(),
                                  [](const auto& r) { return r.type == LevelStreamId("EnemyWeaponType"); });
  ASSERT_NE(rifle, resources.end());
  const auto level = std::find_if(resources.begin(), resources.end(),
                                  [](const auto& r) { return r.type == LevelStreamId("LevelSpecificDataType"); });
  EXPECT_LT(level - resources.begin(), rifle - resources.begin());
  const auto gun = std::find_if(resources.begin(), resources.end(),
                                [](const auto& r) { return r.id == LevelStreamId("Gun"); });
  ASSERT_NE(gun, resources.end());
  EXPECT_EQ(gun->type, LevelStreamId("StaticMeshImage"));
  EXPECT_LT(gun - resources.begin(), level - resources.begin());
  ASSERT_EQ(gun->fields.size(), 1u);
  EXPECT_FALSE(gun->fields[0].data.empty());
}

// A state graph's resource is named by its source's name without ".txt", and the
// state's id is that name's CRC-32 (the base name, before the extension); a state given
// an id of its own is named so that its CRC-32 is that id.
TEST_F(LevelWriterTest, AStateGraphIsNamedSoThatItsNamesCrcIsItsId) {
  Write("Plain.agr.txt", "substate idle\nplay idle 1\n");
  Write("Reactions.agr.txt", "substate @0xB7C04189\nplay flinch 1\n");
  LevelFiles files;
  std::string error;
  ASSERT_TRUE(Build(std::string(kLevel) + "stategraph Plain.agr.txt\nstategraph Reactions.agr.txt @0x1234ABCD\n", files,
                    error))
      << error;
  std::vector<std::string> names;
  for (const auto& resource : files.stream.resources) {
    if (resource.type != LevelStreamId("FileTypeAnimationGraph")) continue;
    ASSERT_FALSE(resource.fields.empty());
    const std::vector<uint8_t>& text = resource.fields[0].data;
    // The graph's data begins with its name and a zero byte. If no zero were there, find would
    // give end() and the whole data would be taken as the name, which the comparisons below would
    // refuse.
    names.emplace_back(text.begin(), std::find(text.begin(), text.end(), uint8_t{0}));
    // Here the name counts with its .agr ending, while the CRC checked further down leaves the
    // ending off. The resource and the state thus get different ids from one name.
    EXPECT_EQ(resource.id, LevelStreamId(names.back()));
  }
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], "Plain.agr");
  const std::string& given = names[1];
  // size() - 4 would wrap around for a shorter name, so the length is asserted before the substr
  // calls.
  ASSERT_GT(given.size(), 4u);
  EXPECT_EQ(given.substr(given.size() - 4), ".agr");
  // rfind with position 0 matches at the start and nowhere else. What follows Reactions_ is
  // whatever makes the CRC come out, so the test checks the result and not the characters.
  EXPECT_EQ(given.rfind("Reactions_", 0), 0u) << given;
  EXPECT_EQ(ZQ::CRC32::CalcString(given.substr(0, given.size() - 4).c_str()), 0x1234ABCDu) << given;

  // There are three ways to miss the form here: a number without @, an @ with no number after it,
  // and a word left over. They share one message.
  for (const char* line : {"stategraph Reactions.agr.txt 0x1234ABCD\n", "stategraph Reactions.agr.txt @state\n",
                           "stategraph Reactions.agr.txt @1 more\n"}) {
    EXPECT_FALSE(Build(std::string(kLevel) + line, files, error)) << line;
    EXPECT_NE(error.find("stategraph needs FILE [@ID], ID a number"), std::string::npos) << line << " gave: " << error;
  }
}

// Each error names the source line, whichever writer reads the line.
// The shadow line writes the projector definition character shadows take (its image
// an asset); the fog line the level data's fog fields; a flip-book that a room's floor
// names goes into that room's compartment as an animated shape file.
TEST_F(LevelWriterTest, ShadowFogAndFlipBookLinesWriteTheirRecords) {
  // The two shapes of this file are the two frames. Neither name is in shapes.gsh.txt, so the
  // floor can find wat0 only through the flip-book.
  Write("water.gsh.txt", "shape wat0 22 4 4 tiled\nfill 64 0x10\nshape wat1 22 4 4 tiled\nfill 64 0x20\n");
  std::string source = kLevel;
  // 13 is the length of "room 0 0 flor"; the floor's texture alone changes, and the wall texture
  // and the keys after it stay.
  source.replace(source.find("room 0 0 flor"), 13, "room 0 0 wat0");
  LevelFiles files;
  std::string error;
  // The flip-book line comes after the room that uses wat0, so the room's textures cannot be
  // settled when the room's own line is read.
  ASSERT_TRUE(Build(source + "shadow wall\nfog 10 20 30 40 50\nflipbook water.gsh.txt\n", files, error)) << error;
  const auto& resources = files.stream.resources;
  const auto shadow = std::find_if(resources.begin(), resources.end(),
                                   [](const auto& r) { return r.type == LevelStreamId("ProjectorType"); });
  ASSERT_NE(shadow, resources.end());
  ASSERT_EQ(shadow->fields.size(), 2u);
  EXPECT_EQ(shadow->fields[0].id, ProjectorTypeField::kIdentifier);
  // The identifier is the CRC of a fixed name from the fields header, stored highest byte first,
  // so it does not depend on the texture the shadow line gives.
  const uint32_t id = ZQ::CRC32::CalcString(ProjectorTypeField::kCharacterShadowName);
  EXPECT_EQ(shadow->fields[0].data,
            (std::vector<uint8_t>{uint8_t(id >> 24), uint8_t(id >> 16), uint8_t(id >> 8), uint8_t(id)}));
  EXPECT_EQ(shadow->fields[1].id, ProjectorTypeField::kAsset);
  const auto level = std::find_if(resources.begin(), resources.end(),
                                  [](const auto& r) { return r.type == LevelStreamId("LevelSpecificDataType"); });
  ASSERT_NE(level, resources.end());
  int fogFields = 0;
  for (const auto& field : level->fields)
    for (uint32_t fog : {LevelDataRecord::kFogColourFields[0], LevelDataRecord::kFogStart, LevelDataRecord::kFogEnd})
      fogFields += field.id == fog ? 1 : 0;
  EXPECT_EQ(fogFields, 3);
  // The shadow line also writes its strength into the level record, after the fog's fields,
  // although the line gives no number for it.
  EXPECT_EQ(level->fields.back().id, LevelDataRecord::kShadowAlpha);  // 0.6 by default

  const auto* cell = Member(files, "cell_0_0.cpt");
  ASSERT_NE(cell, nullptr);
  meshtest::LinkedMeshes device;
  cpttest::PlacedImages images;
  CPTHeader* image = images.Place(cell->data);
  CCompartment room;
  ASSERT_TRUE(room.InitVisual(image, static_cast<uint32_t>(cell->data.size()), nullptr, "cell_0_0.cpt"));
  // There is one animated shape with both frames, bound to one texture: the walls use wall, which
  // is not a frame of it.
  ASSERT_EQ(room.GetNumAnimShapes(), 1);
  EXPECT_EQ(room.GetAnimShape(0).GetFrameCount(), 2);
  EXPECT_EQ(room.GetAnimShape(0).GetTARCount(), 1);  // the floor's texture follows it
  room.DeInit();
}

// The grain line names its shape's image asset in the record shared by all levels and
// writes its intensity and size into the level's record; a line out of range, or a
// stream without the shared record, is refused by line.
TEST_F(LevelWriterTest, TheGrainLineWritesItsImageIntensityAndSize) {
  // This replaces the fixture's stream.txt: the grain image is named in a CommonDataType record,
  // which kStream lacks. The record is written without fields, so what it holds after the build
  // came from the grain line.
  Write("stream.txt", std::string(kStream) + "resource Common CommonDataType\n");
  LevelFiles files;
  std::string error;
  ASSERT_TRUE(Build(std::string(kLevel) + "grain wall 40 2\n", files, error)) << error;
  const auto& resources = files.stream.resources;
  const auto ofType = [&](const char* type) {
    return std::find_if(resources.begin(), resources.end(),
                        [&](const auto& r) { return r.type == LevelStreamId(type); });
  };
  const auto common = ofType("CommonDataType");
  ASSERT_NE(common, resources.end());
  ASSERT_EQ(common->fields.size(), 1u);
  EXPECT_EQ(common->fields[0].id, GrainField::kImage);
  const uint32_t image = LevelStreamId("FilmGrain_Image");
  EXPECT_EQ(common->fields[0].data, (std::vector<uint8_t>{uint8_t(image >> 24), uint8_t(image >> 16),
                                                          uint8_t(image >> 8), uint8_t(image)}));
  EXPECT_NE(std::find_if(resources.begin(), resources.end(), [&](const auto& r) { return r.id == image; }),
            resources.end());
  const auto level = ofType("LevelSpecificDataType");
  ASSERT_NE(level, resources.end());
  // -1 stands for a missing field or one that is not four bytes long, and cannot be mistaken for
  // the 40 or the 2 expected.
  const auto word = [&](uint32_t id) {
    for (const auto& field : level->fields)
      if (field.id == id && field.data.size() == 4)
        return static_cast<int>(uint32_t(field.data[0]) << 24 | uint32_t(field.data[1]) << 16 |
                                uint32_t(field.data[2]) << 8 | field.data[3]);
    return -1;
  };
  EXPECT_EQ(word(GrainField::kIntensity), 40);
  EXPECT_EQ(word(GrainField::kSize), 2);

  struct Case {
    const char* line;
    const char* said;
  };
  // 256 is one past the top intensity and 0 one below the least size. The others leave out a word,
  // name an unknown texture and repeat the line, which is refused even when both are alike.
  const Case refused[] = {
      {"grain wall 256 2\n", "grain intensity is 0 to 255"},
      {"grain wall 40 0\n", "grain size is 1 or more"},
      {"grain wall 40\n", "grain needs TEXTURE INTENSITY SIZE"},
      {"grain nope 40 2\n", "texture nope is not in the shapes"},
      {"grain wall 40 2\ngrain wall 40 2\n", "a second grain"},
  };
  for (const Case& c : refused) {
    EXPECT_FALSE(Build(std::string(kLevel) + c.line, files, error)) << c.line;
    EXPECT_NE(error.find(c.said), std::string::npos) << c.line << " gave: " << error;
  }
  // This puts back the stream without the shared record and repeats the line that was accepted at
  // first, so the record is the one difference. It has to follow the cases above, which need that
  // record.
  Write("stream.txt", kStream);
  EXPECT_FALSE(Build(std::string(kLevel) + "grain wall 40 2\n", files, error));
  EXPECT_NE(error.find("CommonDataType"), std::string::npos) << error;
}

// The blurmask line names its shape's image asset in the level's record; an image line
// makes a texture asset of its own name that records may name; lines that name no
// shape, or a second mask or image of one name, are refused.
TEST_F(LevelWriterTest, TheBlurMaskAndImageLinesWriteTheirTextureAssets) {
  LevelFiles files;
  std::string error;
  ASSERT_TRUE(Build(std::string(kLevel) + "blurmask wall\nimage ScopeMask flor\n", files, error)) << error;
  const auto& resources = files.stream.resources;
  const auto has = [&](uint32_t id) {
    return std::any_of(resources.begin(), resources.end(), [&](const auto& r) { return r.id == id; });
  };
  const auto level = std::find_if(resources.begin(), resources.end(),
                                  [](const auto& r) { return r.type == LevelStreamId("LevelSpecificDataType"); });
  ASSERT_NE(level, resources.end());
  const auto mask = std::find_if(level->fields.begin(), level->fields.end(),
                                 [](const auto& field) { return field.id == BlurField::kMask; });
  ASSERT_NE(mask, level->fields.end());
  // The mask's asset has a fixed name whatever the texture, while an image line's asset takes the
  // name given on the line. Records can name ScopeMask for that reason, and two images of one name
  // would have the same id.
  const uint32_t maskAsset = LevelStreamId("BlurMask_Image");
  EXPECT_EQ(mask->data, (std::vector<uint8_t>{uint8_t(maskAsset >> 24), uint8_t(maskAsset >> 16),
                                               uint8_t(maskAsset >> 8), uint8_t(maskAsset)}));
  EXPECT_TRUE(has(maskAsset));
  EXPECT_TRUE(has(LevelStreamId("ScopeMask")));

  struct Case {
    const char* line;
    const char* said;
  };
  // The second blurmask and the second image are refused though they give another texture: the
  // repeated line or name is what counts, not the shape behind it.
  const Case refused[] = {
      {"blurmask\n", "blurmask needs TEXTURE"},
      {"blurmask nope\n", "texture nope is not in the shapes"},
      {"blurmask wall\nblurmask flor\n", "a second blurmask"},
      {"image ScopeMask\n", "image needs NAME TEXTURE"},
      {"image ScopeMask nope\n", "texture nope is not in the shapes"},
      {"image ScopeMask wall\nimage ScopeMask flor\n", "a second image ScopeMask"},
  };
  for (const Case& c : refused) {
    EXPECT_FALSE(Build(std::string(kLevel) + c.line, files, error)) << c.line;
    EXPECT_NE(error.find(c.said), std::string::npos) << c.line << " gave: " << error;
  }
}

// With a shared line the props' boxes go to the shared compartment's collision file;
// it and the shared image (no models) are assets the level data names. The rooms keep
// their flip-books, and the level's collision keeps the rooms alone.
TEST_F(LevelWriterTest, TheSharedLineGivesTheSharedCompartmentItsImageAndCollision) {
  Write("water.gsh.txt", "shape wat0 22 4 4 tiled\nfill 64 0x10\nshape wat1 22 4 4 tiled\nfill 64 0x20\n");
  std::string source = kLevel;
  source.replace(source.find("room 0 0 flor"), 13, "room 0 0 wat0");
  LevelFiles files;
  std::string error;
  ASSERT_TRUE(Build(source + "flipbook water.gsh.txt\nshared\n", files, error)) << error;
  const auto& resources = files.stream.resources;
  const auto asset = [&](const char* name) {
    return std::find_if(resources.begin(), resources.end(),
                        [&](const auto& r) { return r.id == LevelStreamId(name); });
  };
  const auto image = asset("SharedCompartment");
  const auto collision = asset("SharedCollision");
  ASSERT_NE(image, resources.end());
  ASSERT_NE(collision, resources.end());
  const auto level = std::find_if(resources.begin(), resources.end(),
                                  [](const auto& r) { return r.type == LevelStreamId("LevelSpecificDataType"); });
  ASSERT_NE(level, resources.end());
  // Each comparison adds 0 or 1, so 2 means that the image and the collision are both named, given
  // that neither field is repeated.
  int named = 0;
  for (const auto& field : level->fields)
    named += field.id == LevelDataRecord::kSharedCompartmentImage || field.id == LevelDataRecord::kSharedCollision;
  EXPECT_EQ(named, 2);

  meshtest::LinkedMeshes device;
  cpttest::PlacedImages images;
  const std::vector<uint8_t>& imageBytes = image->fields[0].data;
  CCompartment::SharedFiles shared;
  shared.image = images.Place(imageBytes);
  shared.imageBytes = static_cast<uint32_t>(imageBytes.size());
  CCompartment::LoadShared(shared);  // no physics world here: the collision is checked below
  // The shared compartment is state of the class, not of this test, so UnLoadShared has to undo it
  // below, before images frees the memory it points to.
  EXPECT_EQ(CCompartment::GetShared().GetImage(), shared.image);
  EXPECT_EQ(CCompartment::GetShared().GetNumModels(), 0);
  const auto* cell = Member(files, "cell_0_0.cpt");
  ASSERT_NE(cell, nullptr);
  CCompartment room;
  ASSERT_TRUE(room.InitVisual(images.Place(cell->data), static_cast<uint32_t>(cell->data.size()), nullptr,
                              "cell_0_0.cpt"));
  // The room is linked while the shared compartment is loaded and has its own flip-book all the
  // same.
  EXPECT_EQ(room.GetNumAnimShapes(), 1);
  room.DeInit();
  CCompartment::UnLoadShared();
  EXPECT_EQ(CCompartment::GetShared().GetImage(), nullptr);

  // The box's 12 triangles are the shared collision's; the level's keeps the floor and
  // the three walls.
  for (const auto& [bytes, triangles] : {std::pair{&collision->fields[0].data, 12},
                                          std::pair{&Member(files, "7_3_Coll_C0.cdb")->data, 8}}) {
    // The loop runs over two files: the shared one with the box, 6 faces * 2 = 12 triangles, and
    // the level's with 2 + 3 * 2 = 8. Without the shared line these 20 triangles stand together in
    // the level's file.
    const auto size = static_cast<uint32_t>(bytes->size());
    auto* copy = static_cast<uint8_t*>(VOP_allocalign("collision", static_cast<int32_t>(size), 16, 0));
    std::copy(bytes->begin(), bytes->end(), copy);
    const CdbForHavok* header = CompartmentCollision::FixUp(copy, size, "collision");
    EXPECT_NE(header, nullptr);
    if (header != nullptr) {
      EXPECT_EQ(static_cast<int32_t>(header->triangleCount), triangles);
      EXPECT_EQ(static_cast<int32_t>(header->materialCount), 2);
    }
    VOP_free(copy);
  }
}

// A streamed line takes the solids of its rectangle out of their room into a base
// compartment of its own; the ids below it are empty entries of the table.
TEST_F(LevelWriterTest, AStreamedLineMakesABaseCompartmentOfItsSolids) {
  // The solid, -30 to -28 by 5 to 7, lies inside the rectangle, -32 to -26 by 3 to 9. Both lie in
  // the first cell, which runs from -40 to 0 and from -20 to 20.
  LevelFiles files;
  std::string error;
  ASSERT_TRUE(Build(std::string(kLevel) + "solid flor -30,5,0 -28,7,1\nstreamed 3 -32,3 -26,9\n", files, error))
      << error;
  std::vector<std::string> names;
  for (const auto& member : files.archive) names.push_back(member.name);
  // base_3.cpt takes its number from the line's id and stands between the room's compartment and
  // the base.
  EXPECT_EQ(names, (std::vector<std::string>{"comp_stream_data.xml", "cell_0_0.cpt", "base_3.cpt", "base.cpt",
                                             "7_3_Coll_C0.cdb"}));
  const std::string xml(files.archive[0].data.begin(), files.archive[0].data.end());
  CompStreamData table;
  // The handler fills a table that is set beforehand for the whole class, so it is set before
  // parsing and cleared straight after, since table is a local.
  Xml::CompStreamDataHandler::SetCurrentCompStreamData(&table);
  Xml::BufferReader(xml.data(), static_cast<uint32_t>(xml.size()), Xml::kParseModeFinal, "comp_stream_data.xml");
  Xml::CompStreamDataHandler::SetCurrentCompStreamData(nullptr);
  // The list is indexed by compartment id, with the base at 0 and the streamed one at 3, so it has
  // 3 + 1 = 4 entries although two compartments exist.
  ASSERT_EQ(table.globalIds[0].Count(), 4);
  EXPECT_EQ(table.globalIds[0].At(0), ZQ::CRC32::CalcIString("base.cpt"));
  EXPECT_EQ(table.globalIds[0].At(1), 0u);
  EXPECT_EQ(table.globalIds[0].At(2), 0u);
  EXPECT_EQ(table.globalIds[0].At(3), ZQ::CRC32::CalcIString("base_3.cpt"));
  table.Release();
  // The room's compartment no longer draws the streamed solid: the same level without
  // the streamed line gives the room's image more bytes.
  LevelFiles plain;
  // Both levels have the solid, so the streamed line is the one difference between the images
  // compared.
  ASSERT_TRUE(Build(std::string(kLevel) + "solid flor -30,5,0 -28,7,1\n", plain, error)) << error;
  ASSERT_NE(Member(plain, "cell_0_0.cpt"), nullptr);
  EXPECT_LT(Member(files, "cell_0_0.cpt")->data.size(), Member(plain, "cell_0_0.cpt")->data.size());
}

TEST_F(LevelWriterTest, ErrorsNameTheSourceLine) {
  const std::string head = "level 7 3\nstream stream.txt\nshapes shapes.gsh.txt\ngrid 40 2 1 -40 -20\n";
  struct Case {
    std::string lines;  // from line 5
    // Part of the message is enough: it is searched for inside the error, so some entries stop
    // after the line number where another writer words the rest.
    std::string message;
  };
  // The line reported need not be the last. A faulty joint or box size is reported where it
  // stands, but what can be judged only once the character is complete, such as a missing joint or
  // a box on an unknown joint, is reported at the character line. A mesh that clashes with a
  // character's asset is reported at the mesh line even though the character follows. Cases
  // without a room line still give their own error, so that error comes before the one for a
  // source with no room.
  const Case cases[] = {
      {"bogus 1\n", "line 5: unknown directive bogus"},
      {"room 0 0 flor wall 8\nstreamed 0 -40,-20 0,20\n", "line 6: a streamed compartment's id is 1 to 19"},
      {"room 0 0 flor wall 8\nstreamed 20 -40,-20 0,20\n", "line 6: a streamed compartment's id is 1 to 19"},
      {"room 0 0 flor wall 8\nstreamed 3 0,20 -40,-20\n", "line 6: a streamed rectangle runs from its low corner"},
      {"room 0 0 flor wall 8\nstreamed 3 -40,-20\n", "line 6: streamed needs ID X0,Y0 X1,Y1"},
      {"room 0 0 flor wall 8\nsolid flor -30,-1,0 -28,1,1\nstreamed 3 -40,-20 0,20\nstreamed 3 -40,-20 0,20\n",
       "line 8: a second streamed line for compartment 3"},
      {"room 0 0 flor wall 8\nstreamed 3 -40,-20 0,20\n", "line 6: no solid stands in the streamed rectangle"},
      {"room 2 0 flor wall 8\n", "line 5: room lies outside the grid"},
      {"room 0 0 flor wall 8\nroom 0 0 flor wall 8\n", "line 6: a second room in one cell"},
      {"room 0 0 rock wall 8\n", "line 5: texture rock is not in the shapes"},
      {"room 0 0 flor wall 8 walls=nx\n", "line 5: walls are some of n, e, s, w"},
      {"room 0 0 flor wall 8 wall-material=1\n", "line 5: room names a material"},
      {"room 0 0 flor wall 8 floor-drift=1,1\n", "line 5: floor-drift needs U,V,SPEED"},
      {"room 0 0 flor wall 8 floor-drift=1,1,0\n", "line 5: floor-drift needs U,V,SPEED with a speed above 0"},
      {"room 0 0 flor wall 600\n", "line 5: model room spans more than"},
      {"room 0 0 flor wall 8\nmaterial 0\n", "line 6:"},                 // the collision writer's
      {"room 0 0 flor wall 8\nprop Box flor 1 0 0 0 colour=red\n", "line 6: unknown key colour"},
      {"room 0 0 flor wall 8\nprop Box flor 1 10 0 0 collision\n", "line 6: a prop with collision stands in no room"},
      {"room 0 0 flor wall 8\noccluder A\nradius big\n", "line 7:"},     // the occluder writer's
      {"room 0 0 flor wall 8\nsky rock 10\n", "line 6: texture rock is not in the shapes"},
      {"grid 0 1 1 0 0\n", "line 5: grid needs a positive cell size"},
      {"shapes none.txt\n", "line 5: a second shapes file"},
      {"room 0 0 flor wall 8\nstream typed.txt\n", "line 6: type and total lines need the level's only stream"},
      {"room 0 0 flor wall 8\njoint JO_root -1 0 0 0\n", "line 6: joint before any character"},
      {"room 0 0 flor wall 8\ncharacter Guard\n", "line 6: character needs NAME TEXTURE"},
      {"room 0 0 flor wall 8\ncharacter Guard flor\njoint JO_root -1 0 0\n", "line 7: joint needs"},
      {"room 0 0 flor wall 8\ncharacter Guard flor\njoint JO_root -1 0 0 0\nhitbox JO_root 1 -1 1\n",
       "line 8: box sizes must be positive"},
      {"room 0 0 flor wall 8\ncharacter Guard flor\njoint JO_root -1 0 0 0\nhitbox JO_head 1 1 1\n",
       "line 6: hit box on JO_head, a joint the skeleton lacks"},
      {"room 0 0 flor wall 8\ncharacter Guard flor\n", "line 6: character Guard has no joint"},
      {"room 0 0 flor wall 8\ncharacter Guard flor\njoint JO_root -1 0 0 0\n", "line 6: character Guard has no hit box"},
      {"room 0 0 flor wall 8\ncharacter Guard rock\njoint JO_root -1 0 0 0\n", "line 6: texture rock is not in"},
      {"", "the source has no room"},
      {"room 0 0 flor wall 8\nanimobject Door Slab\n", "line 6: no asset Slab"},
      {"room 0 0 flor wall 8\nmesh Slab flor 0 0 0 1 1 1\nanimobject Door Slab skeleton=Slab\n",
       "line 7: Slab is a mesh, not a skeleton"},
      {"room 0 0 flor wall 8\nmesh Slab flor 0 0 0 1 1 1\nanimobject Door Slab colour=red\n",
       "line 7: unknown animobject key colour=red"},
      {"room 0 0 flor wall 8\nmesh Slab flor 0 0 0 1 1 1\nmesh Slab flor 0 0 0 1 1 1\n", "line 7: a second asset Slab"},
      {"mesh Slab flor 1 0 0 0 1 1\n", "line 5: mesh Slab needs each low corner below its high one"},
      {"room 0 0 flor wall 8\nprop Box flor 1 0 0 0\nmesh Box_Mesh flor 0 0 0 1 1 1\n",
       "line 7: asset Box_Mesh is also a prop's or the sky's mesh"},
      {"mesh Slab rock 0 0 0 1 1 1\n", "line 5: texture rock is not in the shapes"},
      {"mesh Slab flor 0 0 0 1 1 1 attach=Muzzle,0,1\n", "line 5: unknown mesh key attach=Muzzle,0,1"},
      {"mesh Slab flor 0 0 0 1 1 1 attach=@zz,0,1,0\n", "line 5: unknown mesh key attach=@zz,0,1,0"},
      {"mesh Slab flor 0 0 0 1 1 1 drift=1,0\n", "line 5: mesh drift=1,0 needs drift=U,V,SPEED, SPEED above 0"},
      {"mesh Slab flor 0 0 0 1 1 1 drift=1,0,0\n", "line 5: mesh drift=1,0,0 needs drift=U,V,SPEED"},
      {"mesh Slab flor 0 0 0 1 1 1 drift=1,nan,2\n", "line 5: mesh drift=1,nan,2 needs drift=U,V,SPEED"},
      {"mesh Slab flor 0 0 0 1 1 1 drift=1,0,2,4\n", "line 5: mesh drift=1,0,2,4 needs drift=U,V,SPEED"},
      {"room 0 0 flor wall 8\nmesh Guard_Mesh flor 0 0 0 1 1 1\ncharacter Guard flor\njoint JO_root -1 0 0 0\n"
       "hitbox JO_root 1 1 1\n",
       "line 6: asset Guard_Mesh is also a character's asset"},
      {"motion Swing none.txt\n", "line 5: cannot read"},
      {"hitboxes Hits stream.txt\n", "line 5: "},  // the hit-box writer's, naming the file
      {"room 0 0 flor wall 8\nmeshactor Actor\n", "line 6: meshactor needs NAME MESH"},
      {"room 0 0 flor wall 8\nstrip Tread texture=flor width=1 width=2\n", "line 6: strip Tread gives width= twice"},
      {"room 0 0 flor wall 8\narchetype Para min-descent=fast\n", "line 6: archetype value min-descent=fast"},
      {"room 0 0 flor wall 8\narchetype Para colour=1\n", "line 6: unknown archetype key colour"},
      {"room 0 0 flor wall 8\nsmartobject Chute\n", "line 6: smartobject needs NAME MESH"},
      {"room 0 0 flor wall 8\nsmartobject Chute Canopy\n", "line 6: no asset Canopy"},
      {"room 0 0 flor wall 8\nrigdefinition Cover skeleton=Bones\n", "line 6: no asset Bones"},
      {"room 0 0 flor wall 8\nmesh Bones flor 0 0 0 1 1 1\nrigdefinition Cover skeleton=Bones\n",
       "line 7: Bones is a mesh, not a skeleton"},
      {"room 0 0 flor wall 8\nmesh Canopy flor 0 0 0 1 1 1\nsmartobject Chute Canopy fade=far\n",
       "line 7: unknown smartobject key fade=far"},
      {"room 0 0 flor wall 8\nmesh Slab flor 0 0 0 1 1 1\nsmartobject Hull Slab friction=5\n",
       "line 7: smartobject friction=5 needs a friction step from 0 to 4"},
      {"room 0 0 flor wall 8\nmesh Slab flor 0 0 0 1 1 1\nsmartobject Door Slab motion=Swing\n", "line 7: no asset Swing"},
      {"room 0 0 flor wall 8\nmesh Slab flor 0 0 0 1 1 1\nsmartobject Door Slab motion=Slab\n",
       "line 7: Slab is a mesh, not a motion"},
      {"room 0 0 flor wall 8\nmesh Slab flor 0 0 0 1 1 1\nsmartobject Door Slab end-mode=loop\n",
       "line 7: smartobject end-mode needs a motion"},
      {"room 0 0 flor wall 8\nmesh Slab flor 0 0 0 1 1 1\nsmartobject Door Slab motion-on=Push\n",
       "line 7: smartobject motion-on= needs a motion"},
      {"room 0 0 flor wall 8\nmesh Slab flor 0 0 0 1 1 1\nsmartobject Door Slab motion=Slab motion-on=\n",
       "line 7: unknown smartobject key motion-on="},
      {"room 0 0 flor wall 8\nmesh Slab flor 0 0 0 1 1 1\nsmartobject Door Slab motion=Slab end-mode=sideways\n",
       "line 7: unknown smartobject key end-mode=sideways"},
      {"room 0 0 flor wall 8\nmesh Slab flor 0 0 0 1 1 1\nsmartobject Door Slab do=1:DestroySelf on=Open:Slab\n",
       "line 7: smartobject do=1:DestroySelf names no stage given before it"},
      {"room 0 0 flor wall 8\nmesh Slab flor 0 0 0 1 1 1\nsmartobject Door Slab on=Open:Slab do=1:\n",
       "line 7: smartobject do=1: names no stage given before it"},
      {"room 0 0 flor wall 8\nmesh Slab flor 0 0 0 1 1 1\nsmartobject Door Slab stage=Slab:0\n",
       "line 7: smartobject stages need hitpoints"},
      {"room 0 0 flor wall 8\nsprite Icon\n", "line 6: sprite needs NAME TEXTURE"},
      {"room 0 0 flor wall 8\nsprite Icon flor language1=wall\n", "line 6: unknown sprite key language1=wall"},
      {"room 0 0 flor wall 8\nsprite Icon flor language3=wall language3=flor\n",
       "line 6: a second image for language 3"},
      {"room 0 0 flor wall 8\nsprite Icon flor language4=rock\n", "line 6: texture rock is not in the shapes"},
      {"room 0 0 flor wall 8\nmesh Icon_Image flor 0 0 0 1 1 1\nsprite Icon flor\n",
       "line 6: asset Icon_Image is also a sprite's image"},
      {"room 0 0 flor wall 8\nteamsprite both flor\n", "line 6: teamsprite needs allied|axis TEXTURE"},
      {"room 0 0 flor wall 8\nanimlight Lamp\n", "line 6: animlight Lamp: needs TYPE"},
      {"room 0 0 flor wall 8\nanimlight Lamp flicker radius=5 fade=1,2 colours=1,2,3\n",
       "line 6: animlight Lamp: type must be"},
      {"room 0 0 flor wall 8\nanimlight Lamp loop radius=5 fade=1,2 colours=1,2,300\n",
       "line 6: animlight Lamp: colours needs R,G,B keys of 0 to 255 each, not 1,2,300"},
      {"room 0 0 flor wall 8\nteamsprite axis flor\nteamsprite axis wall\n", "line 7: a second axis team sprite"},
      {"room 0 0 flor wall 8\ncharacter Guard flor hat=wall\n", "line 6: unknown character key hat=wall"},
      {"room 0 0 flor wall 8\ncharacter Guard flor head=rock\njoint JO_root -1 0 0 0\njoint JO_head 0 0 0 1\n"
       "hitbox JO_root 1 1 1\nhitbox JO_head 1 1 1\n", "line 6: texture rock is not in the shapes"},
      {"room 0 0 flor wall 8\ncharacter Guard flor head=wall\njoint JO_root -1 0 0 0\nhitbox JO_root 1 1 1\n",
       "line 6: character Guard needs hit boxes on the head and off it"},
      {"room 0 0 flor wall 8\nnpc Guard1\n", "line 6: npc needs NAME TYPE"},
      {"room 0 0 flor wall 8\nnpc Guard1 Guard 1 2\n", "line 6: npc Guard1 needs X Y Z HEADING"},
      {"room 0 0 flor wall 8\nnpc Guard1 Guard 1 2 0 nan\n", "line 6: npc Guard1 needs X Y Z HEADING"},
      {"room 0 0 flor wall 8\nnpc Guard1 Guard 1 2 0 90 team=red\n", "line 6: npc team red is neither"},
      {"room 0 0 flor wall 8\nnpc Guard1 Guard 1 2 0 90 colour=red\n", "line 6: unknown npc key colour"},
      {"room 0 0 flor wall 8\nnpc Guard1 Guard 1 2 0 90 spawn=now\n", "line 6: npc spawn now is not later"},
      {"room 0 0 flor wall 8\nnpc Guard1 Guard 1 2 0 90 drop\n", "line 6: npc value drop is not KEY=VALUE"},
      {"room 0 0 flor wall 8\nnpc Guard1 Guard 1 2 0 90 lookat=no\n", "line 6: npc lookat no is not yes"},
      {"room 0 0 flor wall 8\nplayerbody Body1 Guard 1\n", "line 6: playerbody takes NAME TYPE only"},
      {"room 0 0 flor wall 8\nnpc Guard1 Guard 1 2 0 90\n", "line 6: no character Guard"},
      {"room 0 0 flor wall 8\nprop Box flor 1 0 0 0\nplayerbody Body1 Box\n", "line 7: no character Box"},
      {"room 0 0 flor wall 8\ncharacter Guard flor\njoint JO_root -1 0 0 0\nhitbox JO_root 1 1 1\n" "npc Guard1 Guard 1 2 0 90 parachute=Chute\n", "line 9: no type Chute"},
      {"room 0 0 flor wall 8\ncharacter Guard flor\njoint JO_root -1 0 0 0\nhitbox JO_root 1 1 1\n" "npc Guard1 Guard 1 2 0 90\nnpc Guard1 Guard 3 2 0 90\n",
       "line 10: a second placed character of that name"},
      {"room 0 0 flor wall 8\ncharacter Guard flor\njoint JO_root -1 0 0 0\nhitbox JO_root 1 1 1\n" "npc Guard1 Guard 1 2 0 90 route=Beat\n", "line 9: no type Beat"},
      {"room 0 0 flor wall 8\nroute Beat\n", "line 6: route Beat needs 1 to 16 points X,Y,Z"},
      {"room 0 0 flor wall 8\nroute Beat 1,2,0 3,4\n", "line 6: route point 3,4 is not X,Y,Z"},
      {"room 0 0 flor wall 8\nroute Beat 1,2,0\nroute Beat 3,4,0\n", "line 7: a second type Beat"},
      {"room 0 0 flor wall 8\nragdollbody Arm radius=thin\n", "line 6: ragdollbody value radius=thin is not a number"},
      {"room 0 0 flor wall 8\nragdolljoint Elbow Arm\n", "line 6: ragdolljoint needs NAME BODYA BODYB"},
  };
  // One case names typed.txt, so it must exist before the loop. none.txt is not written: the
  // motion case wants it unreadable, while the shapes case is refused as a second file before that
  // matters.
  Write("typed.txt", "type CommonDataType 1\nresource Common CommonDataType\n");
  for (const Case& c : cases) {
    // New objects are made for each case, so an error left by the one before cannot satisfy the
    // search.
    LevelFiles files;
    std::string error;
    EXPECT_FALSE(Build(head + c.lines, files, error)) << c.lines;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.lines << " gave: " << error;
  }
  LevelFiles files;
  std::string error;
  // A soldier's drop may name a type of a further stream file.
  Write("drops.txt", "resource Crate StaticObjectType\n");
  // This is the accepted counterpart of the refused npc cases: the character has its joint and hit
  // box, and the type the npc names is declared.
  EXPECT_TRUE(Build(head + "room 0 0 flor wall 8\nstream drops.txt\ncharacter Guard flor\njoint JO_root -1 0 0 0\n"
                           "hitbox JO_root 1 1 1\nnpc Guard1 Guard 1 2 0 90 drop=Crate\n",
                    files, error))
      << error;
  EXPECT_FALSE(Build("level 1 1\nstream missing.txt\n", files, error));
  EXPECT_NE(error.find("line 2: cannot read"), std::string::npos) << error;
  Write("bare.txt", "resource Common CommonDataType\n");
  EXPECT_FALSE(Build("level 1 1\nstream bare.txt\nshapes shapes.gsh.txt\ngrid 40 1 1 0 0\nroom 0 0 flor wall 8\n"
                     "sky flor 10\n",
                     files, error));
  EXPECT_NE(error.find("line 6: the stream has no LevelSpecificDataType record"), std::string::npos) << error;
  EXPECT_FALSE(Build("level 1 1\nstream bare.txt\nshapes shapes.gsh.txt\ngrid 40 1 1 0 0\nroom 0 0 flor wall 8\n"
                     "teamsprite allied flor\n",
                     files, error));
  EXPECT_NE(error.find("line 6: the stream has no LevelSpecificDataType record for the team sprite"),
            std::string::npos)
      << error;
}

// An upgrade station names one of the level's weapon modifiers, which belongs to one of
// the level's first-person weapons; otherwise its line is refused.
TEST_F(LevelWriterTest, AnUpgradeStationsModifierMustBeOneOfTheLevelsForOneOfItsWeapons) {
  // Carbine is a weapon of the level and LongClip fits it. StrayClip is declared as well but aims
  // at Musket, which no record here declares, so it fails on its weapon and not on its own name.
  Write("upgrades.txt",
        "resource Carbine PlayerWeaponType\nfield ClipSize 1 i:5\n"
        "resource LongClip WeaponModifierType\nfield TargetWeapon 1 crc:Carbine\n"
        "resource StrayClip WeaponModifierType\nfield TargetWeapon 1 crc:Musket\n");
  const std::string head =
      "level 7 3\nstream stream.txt\nshapes shapes.gsh.txt\ngrid 40 2 1 -40 -20\nroom 0 0 flor wall 8\n"
      "stream upgrades.txt\n";
  struct Case {
    std::string station;  // line 7
    std::string message;  // "" when the level is written
  };
  // The second entry shows that a folder and an extension around the modifier's name are ignored:
  // upgrades/LongClip.mod means LongClip. LongClap is one letter off and so unknown.
  const Case cases[] = {
      {"scriptobject Armoury WeaponUpgradeTrigger 0 0 0 0 Modifier=text:LongClip\n", ""},
      {"scriptobject Armoury WeaponUpgradeTrigger 0 0 0 0 Modifier=text:upgrades/LongClip.mod\n", ""},
      {"scriptobject Armoury WeaponUpgradeTrigger 0 0 0 0 Modifier=text:LongClap\n",
       "line 7: scriptobject Armoury (WeaponUpgradeTrigger): weapon modifier LongClap is not among the level's"},
      {"scriptobject Armoury WeaponUpgradeTrigger 0 0 0 0 Modifier=text:StrayClip\n",
       "line 7: scriptobject Armoury (WeaponUpgradeTrigger): weapon modifier StrayClip belongs to a weapon that is not"},
      {"scriptobject Armoury WeaponUpgradeTrigger 0 0 0 0\n",
       "line 7: scriptobject Armoury (WeaponUpgradeTrigger): names no weapon modifier"},
  };
  for (const Case& c : cases) {
    LevelFiles files;
    std::string error;
    const bool built = Build(head + c.station, files, error);
    // An expected message means a refusal, so one comparison covers both kinds of case, and the
    // text is looked at for refusals alone.
    EXPECT_EQ(built, c.message.empty()) << c.station << " gave: " << error;
    if (!c.message.empty()) {
      EXPECT_NE(error.find(c.message), std::string::npos) << c.station << " gave: " << error;
    }
  }
}

// A sprite record names its images, each a shape file of one texture among the assets
// in front of the records; a team sprite's image is named by the level data record.
TEST_F(LevelWriterTest, SpriteAndTeamSpriteLinesNameTheirImages) {
  LevelFiles files;
  std::string error;
  ASSERT_TRUE(Build(std::string(kLevel) + "sprite Badge flor language3=wall language9=flor\nteamsprite axis wall\n",
                    files, error))
      << error;
  const auto& resources = files.stream.resources;
  auto find = [&](const std::string& name) {
    return std::find_if(resources.begin(), resources.end(),
                        [&](const auto& r) { return r.id == LevelStreamId(name); });
  };
  auto word = [](const kestrel::tools::LevelStreamField& field) {
    return field.data.size() == 4 ? uint32_t(field.data[0]) << 24 | uint32_t(field.data[1]) << 16 |
                                        uint32_t(field.data[2]) << 8 | field.data[3]
                                  : 0u;
  };
  const auto badge = find("Badge");
  ASSERT_NE(badge, resources.end());
  EXPECT_EQ(badge->type, LevelStreamId("SpriteType"));
  // The language number minus 2 is the place in kLanguageImage: language3 goes to 1 and language9
  // to 7. The asset's name carries the language number itself, as in Badge_Image3, and the default
  // image's name has no number.
  const struct {
    uint32_t field;
    const char* asset;
    const char* texture;
  } images[] = {{SpriteTypeField::kDefaultImage, "Badge_Image", "flor"},
                {SpriteTypeField::kLanguageImage[1], "Badge_Image3", "wall"},
                {SpriteTypeField::kLanguageImage[7], "Badge_Image9", "flor"}};
  ASSERT_EQ(badge->fields.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(badge->fields[i].id, images[i].field) << i;
    EXPECT_EQ(word(badge->fields[i]), LevelStreamId(images[i].asset)) << i;
    const auto asset = find(images[i].asset);
    ASSERT_NE(asset, resources.end()) << images[i].asset;
    EXPECT_LT(asset - resources.begin(), badge - resources.begin());
    EXPECT_EQ(asset->type, LevelStreamId("TextureAsset"));
    const std::vector<uint8_t>& file = asset->fields[0].data;
    // The file is checked before a name is read from it, and the check is fatal, so SHAPE_name
    // does not run on a file that failed.
    ASSERT_TRUE(SHAPE_checkfile(file.data(), static_cast<uint32_t>(file.size()), images[i].asset));
    // This has room for a four-character name and its terminating zero, which the std::string
    // below needs.
    char name[5];
    SHAPE_name(file.data(), 0, name);
    EXPECT_EQ(std::string(name), images[i].texture);
  }
  const auto level = std::find_if(resources.begin(), resources.end(),
                                  [](const auto& r) { return r.type == LevelStreamId("LevelSpecificDataType"); });
  ASSERT_NE(level, resources.end());
  const auto team = std::find_if(level->fields.begin(), level->fields.end(),
                                 [](const auto& f) { return f.id == TeamSpriteField::kAxis; });
  ASSERT_NE(team, level->fields.end());
  // The asset's name is built from the team and not from the texture, so it stays the same
  // whichever shape the line gives.
  EXPECT_EQ(word(*team), LevelStreamId("Axis_TeamSprite"));
  ASSERT_NE(find("Axis_TeamSprite"), resources.end());
}

// The level's area network: its property data carries it (written at the network's
// version), or with "separate" a path-finding block of its own that the level data
// record names, the property data then carrying no areas but still of that version.
TEST_F(LevelWriterTest, TheAreaNetworkIsCarriedByThePropertyDataOrWrittenApart) {
  // The two areas are squares of 10 units that share the edge at x = 10.
  Write("areas.txt", "area A 0,0,0 10,0,0 10,10,0 0,10,0\narea B 10,0,0 20,0,0 20,10,0 10,10,0\n");
  // carriedAreas counts the areas inside the property data: 2 when they travel there, 0 when they
  // are written apart.
  const struct {
    const char* line;
    uint32_t carriedAreas;
    bool separate;
  } cases[] = {{"areanetwork areas.txt\n", 2, false}, {"areanetwork areas.txt separate\n", 0, true}};
  for (const auto& c : cases) {
    LevelFiles files;
    std::string error;
    ASSERT_TRUE(Build(std::string(kLevel) + c.line, files, error)) << c.line << error;
    const auto& resources = files.stream.resources;
    auto find = [&](const char* name) {
      return std::find_if(resources.begin(), resources.end(), [&](const auto& r) { return r.id == LevelStreamId(name); });
    };
    const auto properties = find("PropertyData");
    ASSERT_NE(properties, resources.end()) << c.line;
    PropertyDataFormat::BPDHeader header;
    // The block is a vector of bytes, so its size is asserted first and the header is copied out,
    // which asks no alignment of the bytes.
    ASSERT_GE(properties->fields[0].data.size(), sizeof header);
    std::memcpy(&header, properties->fields[0].data.data(), sizeof header);
    EXPECT_EQ(header.version, PropertyDataFormat::kAreaNetworkVersion) << c.line;
    EXPECT_EQ(header.numPathFindingAreas, c.carriedAreas) << c.line;
    // Comparing with c.separate checks both directions: the block is there with the word and
    // absent without it, and the same goes for the field naming it below.
    EXPECT_EQ(find("PathFindingBlock") != resources.end(), c.separate) << c.line;
    const auto level = std::find_if(resources.begin(), resources.end(),
                                    [](const auto& r) { return r.type == LevelStreamId("LevelSpecificDataType"); });
    ASSERT_NE(level, resources.end());
    const bool named = std::any_of(level->fields.begin(), level->fields.end(), [](const auto& f) {
      return f.id == LevelPropertyDataField::kPathFindingBlock;
    });
    EXPECT_EQ(named, c.separate) << c.line;
  }
  LevelFiles files;
  std::string error;
  // A word other than separate is refused rather than ignored, so a misspelling cannot pass for
  // the carried form.
  EXPECT_FALSE(Build(std::string(kLevel) + "areanetwork areas.txt elsewhere\n", files, error));
  EXPECT_NE(error.find("areanetwork FILE takes only the word separate after it"), std::string::npos) << error;
}

// The level's light volumes travel in its property data, numbered in the source's
// order, where the light-volume reader takes them; a second file, a missing one or a
// bad or empty source is refused naming the line.
TEST_F(LevelWriterTest, TheLightVolumesAreCarriedByThePropertyData) {
  // The first volume has one node and the second two; different priorities and node counts let the
  // checks below tell the volumes apart.
  Write("lights.txt", "volume 2 0.5\nnode 0 0\nvolume 9 1\nnode 0 0\nnode 4 0\n");
  LevelFiles files;
  std::string error;
  ASSERT_TRUE(Build(std::string(kLevel) + "lightvolumes lights.txt\n", files, error)) << error;
  const auto& resources = files.stream.resources;
  const auto properties = std::find_if(resources.begin(), resources.end(),
                                       [](const auto& r) { return r.id == LevelStreamId("PropertyData"); });
  ASSERT_NE(properties, resources.end());
  const std::vector<uint8_t>& block = properties->fields[0].data;
  PropertyDataFormat::BPDHeader header;
  ASSERT_GE(block.size(), sizeof header);
  std::memcpy(&header, block.data(), sizeof header);
  ASSERT_EQ(header.numLightVolumes, 2u);
  // This test places no images, and elsewhere the PlacedImages constructor starts console memory,
  // so it is started here before the volumes are loaded.
  VOP_startmemory();
  LightVolumeSet volumes;
  ASSERT_TRUE(volumes.LoadRecords(block.data(), block.size(), header.lightVolumes, 2, "level 7_3"));
  EXPECT_EQ(volumes.GetVolume(0)->priority, 2u);
  EXPECT_EQ(volumes.GetVolume(1)->priority, 9u);
  EXPECT_EQ(volumes.GetVolume(1)->nodeCount, 2);

  // empty.txt can be read but holds no more than a comment, and bad.txt has a node before any
  // volume, so the two fail for different reasons.
  Write("empty.txt", "# none\n");
  Write("bad.txt", "node 0 0\n");
  const struct {
    const char* lines;
    const char* message;
  } cases[] = {
      {"lightvolumes lights.txt\nlightvolumes lights.txt\n", "a second lightvolumes file"},
      {"lightvolumes\n", "lightvolumes needs one file"},
      {"lightvolumes missing.txt\n", "cannot read"},
      {"lightvolumes empty.txt\n", "no volume"},
      {"lightvolumes bad.txt\n", "bad.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(Build(std::string(kLevel) + c.lines, files, error)) << c.lines;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.lines << error;
    EXPECT_NE(error.find("line "), std::string::npos) << c.lines << error;
  }
}

// A field line names its field by the record type's table, whose ids are the readers'
// own; a name outside the table (or another type's) is hashed, and @N still gives an id.
TEST(LevelStreamFieldNames, FieldLinesTakeTheirRecordTypesIds) {
  // CategoryWeight4 is entry 3 of its array because the names count from 1. ClipSize is in the
  // table for EnemyWeaponType but not in the one for CommonDataType, where it is hashed;
  // FarClipDistance is hashed likewise under SkyBoxType. The @ entry is taken as the number it
  // gives.
  const struct {
    const char* type;
    const char* field;
    uint32_t id;
  } cases[] = {
      {"LevelSpecificDataType", "FarClipDistance", LevelDataRecord::kFarClipDistance},
      {"LevelSpecificDataType", "FogRed", LevelDataRecord::kFogColourFields[0]},
      {"CommonDataType", "RecycledThrownObjectCount", CommonDataRecord::kRecycledThrownObjectCount},
      {"DropItemTableType", "CategoryWeight4", DropItemTable::kCategoryWeightFields[3]},
      {"StaticObjectType", "ItemId", StaticObjectTypeField::kItemId},
      {"EnemyWeaponType", "ClipSize", WeaponField::kClipSize},
      {"EnemyWeaponType", "Mesh", ResourceField::kMesh},
      {"WeaponModifierType", "LauncherPitch", WeaponModifierField::kLauncherPitch},
      {"ProjectileBulletType", "Damage", ProjectileBulletField::kDamage},
      {"ThrownBulletType", "Fuse", ThrownBulletField::kFuse},
      {"ThrownBulletType", "Timed", ThrownBulletField::kTimed},
      {"CommonDataType", "ClipSize", LevelStreamId("ClipSize")},
      {"SkyBoxType", "FarClipDistance", LevelStreamId("FarClipDistance")},
      {"EnemyWeaponType", "@0x12345678", 0x12345678u},
  };
  for (const auto& c : cases) {
    // The text has one record with one field, so the id to check is fields[0] of resources[0]. The
    // value i:1 plays no part.
    const std::string text = std::string("resource R ") + c.type + "\nfield " + c.field + " 1 i:1\n";
    kestrel::tools::LevelStreamDescription description;
    std::string error;
    ASSERT_TRUE(kestrel::tools::ParseLevelStreamText(text, "t.txt", "", &description, &error)) << error;
    ASSERT_EQ(description.resources.size(), 1u);
    ASSERT_EQ(description.resources[0].fields.size(), 1u);
    EXPECT_EQ(description.resources[0].fields[0].id, c.id) << c.type << " " << c.field;
  }
}

// Within a record type each name and each id appears once, so no two names write one
// field and no name is shadowed.
TEST(LevelStreamFieldNames, EachTableNamesEachFieldOnce) {
  for (const char* type : {"LevelSpecificDataType", "CommonDataType", "DropItemTableType", "StaticObjectType",
                           "EnemyWeaponType", "WeaponModifierType", "ProjectileBulletType", "ThrownBulletType"}) {
    const auto names = kestrel::tools::LevelStreamFieldNames(LevelStreamId(type));
    // An empty table would pass the loops below without a comparison, so a type that lost its
    // table is caught here.
    EXPECT_FALSE(names.empty()) << type;
    for (size_t i = 0; i < names.size(); ++i) {
      // Starting at i + 1 compares each pair once and does not compare an entry with itself: four
      // names would give 6 pairs.
      for (size_t j = i + 1; j < names.size(); ++j) {
        // Making a std::string of one side compares the characters; two char pointers would be
        // compared by address.
        EXPECT_NE(std::string(names[i].name), names[j].name) << type;
        EXPECT_NE(names[i].id, names[j].id) << type << " " << names[i].name << " " << names[j].name;
      }
    }
  }
}

}  // namespace
