// Compartment collision files: checked whole and built into a fixed body that rays and
// bullets meet; bad files refused with a message naming them; and what bullets do when
// they strike a compartment or the world object.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/MathRandom.h"
#include "core/VOP.h"
#include "objects/CProjectileBullet.h"
#include "objects/CThrownBullet.h"
#include "scene/WeaponClass.h"
#include "platform/arena/ByteSwap.h"
#include "platform/arena/ConsoleAddress.h"
#include "render/CDecalManagerPrivate.h"
#include "scene/CCollision.h"
#include "render/CDecalManager.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "tools/writers/CollisionWriter.h"
#include "world/CCompartment.h"
#include "world/CWorldObject.h"
#include "world/CdbForHavok.h"
#include "world/CompartmentCollision.h"
#include "world/CSurfaceType.h"
#include "world/HavokBase.h"
#include "world/HavokKit.h"

namespace {

namespace kit = kestrel::physics;
using kestrel::tools::CollisionSource;

// Both materials of the wall and the decal set made in the tests carry this id. They must agree,
// or a hit would find no set to place its decal from.
constexpr uint32_t kDecalId = 0xDEC0;
// Refusal messages are searched for this name.
constexpr const char* kFileName = "2_1_Coll_C0.cdb";

// A wall in the plane x = 20 (two triangles, y and z within +-10) whose lower triangle
// is material 0 (plain, with a sound) and upper one material 1 (bullets pass).
const char* kWallSource = R"(
vertex 20 -10 -10
vertex 20 10 -10
vertex 20 10 10
vertex 20 -10 10
triangle 0 1 2 0
triangle 0 2 3 1
material 0 7 0xDEC0 crc:Sparks
material 0x80 0 0xDEC0
)";

// EXPECT is used because an ASSERT cannot leave a function that returns a value. After a parse
// error the test is marked failed but goes on with what was read.
CollisionSource Parse(const char* text) {
  CollisionSource source;
  std::string error;
  EXPECT_TRUE(kestrel::tools::ParseCollisionSource(text, source, error)) << error;
  return source;
}

// A built file copied into console memory, 16-byte aligned as the world loads it.
class LoadedFile {
 public:
  // InitCollision rewrites the data in place, so a file image is used for one build and the source
  // bytes stay as they were. Size() reports the file's length without the 16 spare bytes, so the
  // bounds checks see the true end.
  explicit LoadedFile(const std::vector<uint8_t>& bytes) : mSize(static_cast<uint32_t>(bytes.size())) {
    mData = static_cast<uint8_t*>(VOP_allocalign("collision test", static_cast<int32_t>(mSize + 16), 16, 0));
    std::memcpy(mData, bytes.data(), bytes.size());
  }
  // A body built from this file keeps a pointer to its triangles, so release the body first.
  ~LoadedFile() { VOP_free(mData); }
  // A copy would free the same memory twice.
  LoadedFile(const LoadedFile&) = delete;
  LoadedFile& operator=(const LoadedFile&) = delete;
  uint8_t* Data() const { return mData; }
  uint32_t Size() const { return mSize; }
  // The array fields hold offsets into the file until InitCollision succeeds, and console
  // addresses afterwards.
  CdbForHavok& Header() const { return *reinterpret_cast<CdbForHavok*>(mData); }

 private:
  uint8_t* mData = nullptr;
  uint32_t mSize = 0;
};

class CompartmentCollisionTest : public ::testing::Test {
 protected:
  // Memory starts first because LoadedFile takes its buffer from it.
  void SetUp() override {
    VOP_startmemory();
    ASSERT_TRUE(CreateHavokWorld());
  }
  // The scene and the waiting destructions are cleared while the physics world still exists, and
  // the world goes last. One test releases the world itself, so this release also runs when there
  // is none.
  void TearDown() override {
    CScene::g_scene.Reset();
    CDestructorQueue::Reset();
    ReleaseHavokWorld();
  }
};

TEST_F(CompartmentCollisionTest, AWrittenFileBuildsAFixedBodyInGroupOneThatRaysHit) {
  LoadedFile file(kestrel::tools::WriteCollisionFile(Parse(kWallSource)));
  SceneNode owner;
  CompartmentCollision::Body body = CompartmentCollision::InitCollision(file.Data(), file.Size(), kFileName, &owner);
  // The remaining checks use this id, so there is no point in going on without a body.
  ASSERT_NE(body.body, 0u);
  EXPECT_EQ(kit::GetObjectWorld(body.body), Physics::g_phkWorld);
  EXPECT_EQ(kit::GetMotionType(body.body), kit::MOTION_FIXED);
  EXPECT_EQ(kit::GetCollisionFilterInfo(body.body), 1u);
  EXPECT_EQ(Physics::GetOwner(body.body), &owner);

  // Offsets became addresses in place; property 3 is the triangle array.
  const CdbForHavok& header = file.Header();
  EXPECT_EQ(header.vertices, kestrel::ToConsole(file.Data() + sizeof(CdbForHavok)));
  // The arrays follow the header directly: four vertices, then the triangles.
  const uint8_t* triangles = file.Data() + sizeof(CdbForHavok) + 4 * sizeof(CDBVector);
  EXPECT_EQ(header.triangles, kestrel::ToConsole(triangles));
  // The property holds a host pointer, while the header field for the same array holds a console
  // address.
  EXPECT_EQ(kit::GetProperty(body.body, Physics::kPropertyMaterialTable), reinterpret_cast<uintptr_t>(triangles));

  // A ray into the upper triangle: the hit's triangle gives material 1.
  kit::ClosestRayHitCollector collector;
  // The wall's diagonal is the line z = y, so the point y = -2, z = 5 lies in the upper triangle.
  // The wall at x = 20 is halfway along a ray of length 40, which gives the fraction 0.5. The
  // ray's group 5 collides with the body's group 1.
  kit::CastRay(Physics::g_phkWorld, Physics::MakeRayInput(CVector3(0, -2, 5), CVector3(40, -2, 5), 5), collector);
  ASSERT_TRUE(collector.HasHit());
  EXPECT_NEAR(collector.hit.hitFraction, 0.5f, 1e-4f);
  // The wall has materials 0 and 1, so 99 shows up if the call leaves the value unwritten.
  unsigned material = 99;
  ASSERT_TRUE(Physics::GetTriangleMaterial(body.body, collector.hit.shapeKey, material));
  EXPECT_EQ(material, 1u);

  CompartmentCollision::DeInitCollision(body);
  EXPECT_EQ(body.body, 0u);
  // The collector keeps its last hit, so without the reset the next check would see the old one.
  collector.Reset();
  kit::CastRay(Physics::g_phkWorld, Physics::MakeRayInput(CVector3(0, -2, 5), CVector3(40, -2, 5), 5), collector);
  EXPECT_FALSE(collector.HasHit());
}

TEST_F(CompartmentCollisionTest, FilesWithoutTrianglesOrMaterialsAreNotErrors) {
  struct Case {
    const char* name;
    const char* source;
    bool body;
  };
  // A refusal prints a message, so silence is what sets "nothing to collide with" apart from a bad
  // file. The last case names material 4 with no table at all and still gets its body.
  const Case cases[] = {
      {"empty", "", false},
      {"vertices only", "vertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n", false},
      {"no materials", "vertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\ntriangle 0 1 2 4\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadedFile file(kestrel::tools::WriteCollisionFile(Parse(c.source)));
    testing::internal::CaptureStdout();
    CompartmentCollision::Body body = CompartmentCollision::InitCollision(file.Data(), file.Size(), kFileName, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(body.body != 0, c.body);
    // Two of the cases have no body, so releasing an empty one must do nothing.
    CompartmentCollision::DeInitCollision(body);
  }
}

TEST_F(CompartmentCollisionTest, BadFilesAreRefusedUnchangedWithAMessageNamingThem) {
  using Mutate = std::function<void(LoadedFile&, uint32_t&)>;
  // Makes a change that overwrites one word of the file, stored big-endian as the file has it.
  // Offset and value are captured by copy because the change runs long after this call has
  // returned.
  const auto word = [](uint32_t offset, uint32_t value) {
    return [=](LoadedFile& file, uint32_t&) { kestrel::StoreBE32(file.Data() + offset, value); };
  };
  struct Case {
    const char* name;
    Mutate mutate;
    const char* message;
  };
  // Start of the first triangle, given the wall's four vertices.
  const uint32_t trianglesAt = sizeof(CdbForHavok) + 4 * sizeof(CDBVector);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The not-a-number goes into the file as raw bits, since the store takes an integer.
  uint32_t nanBits;
  std::memcpy(&nanBits, &nan, 4);
  // The rows break one field of a good file. With 8 bytes a triangle, a count of 0x40000000 needs
  // 0x200000000 bytes, which is 0 in 32 bits, so a wrapped size would pass the check. The offset
  // of an empty array is checked too. The word 0x00040002, stored 8 bytes into the triangles,
  // makes the second triangle start with vertex 4, one past the last vertex, 3.
  const Case cases[] = {
      {"shorter than the header", [](LoadedFile&, uint32_t& size) { size = sizeof(CdbForHavok) - 1; },
       "shorter than its header"},
      {"negative vertex count", word(0x08, 0xFFFFFFFF), "a count is negative"},
      {"negative material count", word(0x1C, 0x80000000), "a count is negative"},
      {"vertices past the end", word(0x08, 1000), "vertex array"},
      {"vertex offset inside the header", word(0x0C, 4), "array offset"},
      {"triangle offset past the end", word(0x14, 0x7FFFFFF0), "array offset"},
      {"offset of an empty array past the end",
       [](LoadedFile& file, uint32_t&) {
         kestrel::StoreBE32(file.Data() + 0x10, 0);
         kestrel::StoreBE32(file.Data() + 0x14, 0x01000000);
       },
       "array offset"},
      {"triangle count overflows", word(0x10, 0x40000000), "triangle array"},
      {"material index array past the end", word(0x18, 0x7FFFFFF0), "array offset"},
      {"material index array cut off",
       [](LoadedFile& file, uint32_t&) { kestrel::StoreBE32(file.Data() + 0x18, file.Size() - 4); },
       "material index array"},
      {"materials past the end", word(0x1C, 3), "surface material table"},
      {"tree code past the end", word(0x28, 0x10000), "tree code"},
      {"triangle names a missing vertex", word(trianglesAt + 8, 0x00040002), "past the vertex count"},
      {"vertex not a number", word(sizeof(CdbForHavok) + 4, nanBits), "not a finite number"},
  };
  const std::vector<uint8_t> bytes = kestrel::tools::WriteCollisionFile(Parse(kWallSource));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadedFile file(bytes);
    // The size is kept apart from the file so that the first case can shorten what InitCollision
    // is told without cutting the buffer.
    uint32_t size = file.Size();
    c.mutate(file, size);
    // Taken after the change, so the comparison below shows what InitCollision itself wrote. It
    // must finish its checks before it turns the first offset into an address, or a refused file
    // would be left half converted.
    const std::vector<uint8_t> before(file.Data(), file.Data() + file.Size());
    testing::internal::CaptureStdout();
    CompartmentCollision::Body body = CompartmentCollision::InitCollision(file.Data(), size, kFileName, nullptr);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(body.body, 0u);
    EXPECT_NE(printed.find(kFileName), std::string::npos) << printed;
    EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
    EXPECT_EQ(std::vector<uint8_t>(file.Data(), file.Data() + file.Size()), before);
  }
}

// Parsing needs neither console memory nor a physics world, so this is a plain test without the
// fixture.
TEST(CollisionSource, LinesItCannotReadAreReportedWithTheirNumber) {
  struct Case {
    const char* source;
    const char* message;
  };
  // Too many numbers are refused like too few. After one vertex the highest index is 0, so naming
  // vertex 1 is an error. A material of 70000 does not fit the 16 bits a triangle has for it.
  const Case cases[] = {
      {"vertex 0 0 0\nwall 1\n", "line 2: unknown directive 'wall'"},
      {"vertex 0 0\n", "line 1: cannot read 'vertex'"},
      {"vertex 0 0 0 0\n", "line 1: cannot read 'vertex'"},
      {"vertex 0 0 0\ntriangle 0 0 1 0\n", "line 2: triangle names vertex 1"},
      {"vertex 0 0 0\ntriangle 0 0 0 70000\n", "line 2: cannot read 'triangle'"},
      {"material 0 0 0 1 2 3 4 5 6\n", "line 1: cannot read 'material'"},
      {"material 0 0 crc\n", "line 1: cannot read 'material'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    CollisionSource source;
    std::string error;
    EXPECT_FALSE(kestrel::tools::ParseCollisionSource(c.source, source, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

TEST_F(CompartmentCollisionTest, AFileTurnedIntoAddressesOrALevelWithoutWorldGivesNoSecondBody) {
  LoadedFile file(kestrel::tools::WriteCollisionFile(Parse(kWallSource)));
  CompartmentCollision::Body body = CompartmentCollision::InitCollision(file.Data(), file.Size(), kFileName, nullptr);
  ASSERT_NE(body.body, 0u);
  testing::internal::CaptureStdout();
  // The header now holds addresses where offsets are expected, so the second call must refuse the
  // file and must not disturb the first body, which is released normally below.
  CompartmentCollision::Body again = CompartmentCollision::InitCollision(file.Data(), file.Size(), kFileName, nullptr);
  EXPECT_EQ(again.body, 0u);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("refused"), std::string::npos);
  CompartmentCollision::DeInitCollision(body);

  ReleaseHavokWorld();
  // The first file would be refused for its addresses, so a fresh one is needed to reach the check
  // for a world.
  LoadedFile fresh(kestrel::tools::WriteCollisionFile(Parse(kWallSource)));
  testing::internal::CaptureStdout();
  body = CompartmentCollision::InitCollision(fresh.Data(), fresh.Size(), kFileName, nullptr);
  EXPECT_EQ(body.body, 0u);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("no physics world"), std::string::npos);
}

// A body record can outlive the world it was made in. The new wall is built before the old record
// is released, so a release that acted on the current world would have something to damage.
TEST_F(CompartmentCollisionTest, ReleasingABodyOfAWorldThatWentLeavesTheNewWorldAlone) {
  LoadedFile first(kestrel::tools::WriteCollisionFile(Parse(kWallSource)));
  CompartmentCollision::Body old = CompartmentCollision::InitCollision(first.Data(), first.Size(), kFileName, nullptr);
  ASSERT_NE(old.body, 0u);
  ReleaseHavokWorld();
  ASSERT_TRUE(CreateHavokWorld());
  LoadedFile second(kestrel::tools::WriteCollisionFile(Parse(kWallSource)));
  CompartmentCollision::Body body = CompartmentCollision::InitCollision(second.Data(), second.Size(), kFileName, nullptr);
  ASSERT_NE(body.body, 0u);
  CompartmentCollision::DeInitCollision(old);
  EXPECT_EQ(kit::GetObjectWorld(body.body), Physics::g_phkWorld);
  CompartmentCollision::DeInitCollision(body);
}

// A compartment: hands bullet hits to the compartment rules.
class TestCompartment : public SceneNode {
 public:
  // The wall's body is made with this node as its owner, so hits found by the scene take the same
  // path as the direct calls in the tests.
  void HandleBulletCollision(CBullet& bullet, const CCollision& collision) override {
    CompartmentCollision::HandleBulletCollision(bullet, collision);
  }
};

// A bullet that is neither projectile nor thrown, counting its penetrations.
class CountingBullet : public CBullet {
 public:
  // Counts instead of passing through, so a test can tell one call from none or several.
  void Penetrate(const CCollision&) override { ++penetrations; }
  int penetrations = 0;
};

class BulletHitTest : public CompartmentCollisionTest {
 protected:
  // The base goes first because decals and the wall need its memory and world. The material table
  // is read after InitCollision, when the header field is an address that ToHost can turn into a
  // pointer; before that it is an offset.
  void SetUp() override {
    CompartmentCollisionTest::SetUp();
    CDecalManager::InitClass();
    CDecalManager::Init();
    CDecalManager::GetSingleton()->CreateDecalSet()->identifier = kDecalId;
    file = std::make_unique<LoadedFile>(kestrel::tools::WriteCollisionFile(Parse(kWallSource)));
    body = CompartmentCollision::InitCollision(file->Data(), file->Size(), kFileName, &compartment);
    const CdbForHavok& header = file->Header();
    CSurfaceType::InitClass(kestrel::ToHost<const CDBMaterial>(header.materials), header.materialCount);
  }
  // Undone in reverse: the surface table points into the file, the body needs the world that the
  // base releases, and the file itself is freed later with the fixture.
  void TearDown() override {
    CSurfaceType::InitClass(nullptr, 0);
    CompartmentCollision::DeInitCollision(body);
    CDecalManager::Shutdown();
    CompartmentCollisionTest::TearDown();
  }
  // A collision on triangle `triangle` of the wall, facing -x.
  CCollision Hit(int triangle) const {
    CCollision collision;
    SClsnContact contact;
    contact.normal = CVector3(-1, 0, 0);
    // At y = 0 the wall's diagonal passes through z = 0, so -5 lies on the lower triangle and 5 on
    // the upper.
    contact.point = CVector3(20, 0, triangle == 0 ? -5.0f : 5.0f);
    // The key of a hit on a triangle array is the address of the triangle: the start of the array
    // plus 8 bytes for each one before it.
    contact.surfaceKey = kit::GetProperty(body.body, Physics::kPropertyMaterialTable) + 8u * triangle;
    collision.AddContact(contact);
    collision.RaiseState(2);
    return collision;
  }
  static int Decals() { return CDecalManagerPrivate::g_pSingletonDecal->GetTotal(); }

  TestCompartment compartment;
  std::unique_ptr<LoadedFile> file;
  CompartmentCollision::Body body;
};

TEST_F(BulletHitTest, SurfacesDecideDecalsAndPenetrationByBulletKind) {
  struct Case {
    const char* name;
    bool projectile;
    int triangle;
    bool world;  // the world object's rules
    int decals;
    bool penetrates;
    uint32_t weaponClass = 0;
  };
  // A projectile leaves one decal on either surface, and the weapon class does not change that
  // here. Passing through depends on the surface for projectiles. The fifth and last rows send the
  // same bullet to the same triangle: the compartment does not let it through, the world object
  // does.
  const Case cases[] = {
      {"projectile on a plain surface", true, 0, false, 1, false},
      {"projectile on a shoot-through surface", true, 1, false, 1, true},
      {"sized weapon class without a shooter", true, 1, false, 1, true, 0x985ED31C},
      {"mounted machine gun", true, 0, false, 1, false, WeaponClass::kMountedMachineGun},
      {"other bullet on a shoot-through surface", false, 1, false, 0, false},
      {"world: projectile on a plain surface", true, 0, true, 1, false},
      {"world: other bullet on a shoot-through surface", false, 1, true, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The pool is shared between cases, so it is emptied to count this hit alone.
    CDecalManager::ClearDecals();
    const CCollision collision = Hit(c.triangle);
    CWorldObject world;
    bool penetrated = false;
    if (c.projectile) {
      CProjectileBullet bullet;
      // Raised beforehand because penetrating clears it; a flag still set afterwards means the
      // bullet was stopped.
      bullet.m_inCollision = true;
      bullet.SetWeaponClass(c.weaponClass);
      if (c.world) world.HandleBulletCollision(bullet, collision);
      else compartment.HandleBulletCollision(bullet, collision);
      penetrated = !bullet.m_inCollision;
    } else {
      CountingBullet bullet;
      if (c.world) world.HandleBulletCollision(bullet, collision);
      else compartment.HandleBulletCollision(bullet, collision);
      penetrated = bullet.penetrations == 1;
    }
    EXPECT_EQ(Decals(), c.decals);
    EXPECT_EQ(penetrated, c.penetrates);
  }
}

// A surface key may be a plain shape key instead of a triangle's address, so a small value such as
// 1 must not be read through as a pointer. The last check shows that a real triangle address still
// gives its own material.
TEST_F(BulletHitTest, AContactWithoutATriangleHasMaterialZero) {
  CCollision collision;
  EXPECT_EQ(CompartmentCollision::ContactMaterial(collision), 0u);  // no contact
  SClsnContact contact;
  contact.surfaceKey = 1;  // a shape key of a body without a triangle array
  collision.AddContact(contact);
  EXPECT_EQ(CompartmentCollision::ContactMaterial(collision), 0u);
  EXPECT_EQ(CompartmentCollision::ContactMaterial(Hit(1)), 1u);
}

TEST_F(BulletHitTest, ADecalIsFlippedOnlyWhenTheBulletTravelsAlongTheNormal) {
  const CCollision collision = Hit(0);
  for (const float heading : {1.0f, -1.0f}) {
    SCOPED_TRACE(heading);
    CProjectileBullet bullet;
    CMatrix matrix(true);
    matrix.SetFront(CVector3(heading, 0, 0));
    // Right turns together with front, so right x front stays +z for both headings and the frame
    // is never mirrored.
    matrix.SetRight(CVector3(0, -heading, 0));
    bullet.SetTMLocalToWorld(matrix);
    CDecalManager::ClearDecals();
    // Placing a decal draws random numbers, so both placements start from the same seed; otherwise
    // the corners would differ for a reason other than the flip.
    MathFunSRandom(77);
    compartment.HandleBulletCollision(bullet, collision);
    ASSERT_EQ(Decals(), 1);
    // Copied by value, because the next decal is placed in the same slot of the pool.
    const Decal_t placed = CDecalManagerPrivate::GetPool()[0];
    // The same decal placed by hand with the flag the rule gives: -x . forward > 0.0001.
    CDecalManager::ClearDecals();
    MathFunSRandom(77);
    // The normal is -x. A bullet heading +x gives a dot product of -1 and no flip; one heading -x
    // gives 1 and a flip.
    CDecalManager::AddDecal(kDecalId, collision.GetContact(0)->point, collision.GetContact(0)->normal, heading < 0);
    const Decal_t expected = CDecalManagerPrivate::GetPool()[0];
    for (int corner = 0; corner < 4; ++corner) EXPECT_EQ(placed.corners[corner], expected.corners[corner]);
  }
}

TEST_F(BulletHitTest, AProjectileFlownByTheSceneStopsAtAPlainWallAndPassesAShootThroughOne) {
  // At y = 0 the height picks the triangle: -5 is the plain one and 5 the one bullets pass.
  for (const float height : {-5.0f, 5.0f}) {
    SCOPED_TRACE(height);
    CDecalManager::ClearDecals();
    auto* bullet = new CProjectileBullet;
    // Group 5 collides with group 1, the group of the wall's body.
    bullet->SetCollisionId(5);
    bullet->SetVelocity(CVector3(3, 0, 0));
    // Longer than the 30 updates below, so the bullet does not expire before it has met the wall.
    bullet->m_life = 60.0f;
    CScene::g_scene.Add(*bullet, nullptr);
    bullet->ResetPosition(CVector3(0.5f, 0, height));
    // At 3 units an update from x = 0.5 the bullet goes from 18.5 to 21.5 in the seventh, so the
    // wall lies between two positions and has to be found along the path. The stopped bullet ends
    // the loop early; the other flies all 30 updates, and one decal shows that it hit the wall
    // once.
    for (int frame = 0; frame < 30 && !bullet->m_stopped; ++frame) CScene::g_scene.Update(1.0f);
    EXPECT_EQ(Decals(), 1);
    EXPECT_EQ(bullet->m_stopped, height < 0);
    // The scene and the destruction queue are emptied before the next height, so its run starts
    // without the old bullet.
    bullet->MarkForDestruction(1);
    CScene::g_scene.Reset();
    CDestructorQueue::Reset();
  }
}

// A level without a shared collision file: the first compartment whose collision file
// has materials gives the surface table, which goes with that compartment's collision;
// bullets the scene flies into the compartment leave its surface's decal.
TEST_F(CompartmentCollisionTest, ACompartmentsFileGivesTheSurfacesWhenNoneAreSetAndItsHitsLeaveDecals) {
  CDecalManager::InitClass();
  CDecalManager::Init();
  CDecalManager::GetSingleton()->CreateDecalSet()->identifier = kDecalId;
  LoadedFile first(kestrel::tools::WriteCollisionFile(Parse(kWallSource)));
  LoadedFile second(kestrel::tools::WriteCollisionFile(Parse(kWallSource)));
  // A table left behind would be kept and the compartment would never give its own, so the test
  // stops here if there is one.
  ASSERT_EQ(CSurfaceType::GetTable(), nullptr);
  {
    CCompartment compartment;
    CCompartment other;
    ASSERT_TRUE(compartment.InitCollision(first.Data(), first.Size(), kFileName));
    // Read after InitCollision, when the field is an address.
    const CDBMaterial* table = kestrel::ToHost<const CDBMaterial>(first.Header().materials);
    EXPECT_EQ(CSurfaceType::GetTable(), table);
    ASSERT_TRUE(other.InitCollision(second.Data(), second.Size(), kFileName));
    EXPECT_EQ(CSurfaceType::GetTable(), table);  // the first keeps it
    EXPECT_EQ(CSurfaceType::GetDecalCRC(1), kDecalId);
    // The second compartment did not give the table, so its release must leave it in place.
    other.DeInit();
    EXPECT_EQ(CSurfaceType::GetTable(), table);

    auto* bullet = new CProjectileBullet;
    bullet->SetCollisionId(5);
    bullet->SetVelocity(CVector3(3, 0, 0));
    bullet->m_life = 60.0f;
    CScene::g_scene.Add(*bullet, nullptr);
    // Height -5 aims at the plain triangle, where the bullet must stop.
    bullet->ResetPosition(CVector3(0.5f, 0, -5.0f));
    for (int frame = 0; frame < 30 && !bullet->m_stopped; ++frame) CScene::g_scene.Update(1.0f);
    EXPECT_TRUE(bullet->m_stopped);
    EXPECT_EQ(CDecalManagerPrivate::g_pSingletonDecal->GetTotal(), 1);
    bullet->MarkForDestruction(1);
    CScene::g_scene.Reset();
    CDestructorQueue::Reset();
  }
  // The first compartment was never told to DeInit; leaving the scope must be enough to withdraw
  // the table before its file is freed.
  EXPECT_EQ(CSurfaceType::GetTable(), nullptr);
  CDecalManager::Shutdown();
}

}  // namespace
