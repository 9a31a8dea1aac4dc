// The physics kit over the host engine: shapes, bodies, phantoms, rays, the filter,
// contacts, key frames and determinism.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsHandles.h"

namespace {

using namespace kestrel::physics;

// Lets everything collide except filter infos 0xDEAD with anything.
class TestFilter : public CollisionFilter {
 public:
  bool IsCollisionEnabled(uint32_t a, uint32_t b) const override { return a != 0xDEAD && b != 0xDEAD; }
  bool IsRayCollisionEnabled(const WorldRayCastInput& ray, uint32_t b) const override {
    // With the flag on, the ray's own info is judged against the body's as a pair, so a ray
    // carrying 0xDEAD meets nothing. With the flag off, bodies marked 0xDEAD are hit too.
    return !ray.enableShapeCollectionFilter || IsCollisionEnabled(ray.filterInfo, b);
  }
};

// Totals run on from step to step until a test resets them. `maxApproach` starts at zero, so only
// bodies closing on each other raise it, and `last` keeps just the newest contact.
class CountingListener : public ContactListener {
 public:
  void ContactPointAdded(const ContactPoint& contact) override {
    ++count;
    maxApproach = std::max(maxApproach, contact.approachSpeed);
    last = contact;
  }
  void ContactsReported() override { ++steps; }
  int count = 0;
  int steps = 0;
  float maxApproach = 0.0f;
  ContactPoint last;
};

// Gives each test a world of its own. The world is handed a pointer to `filter`, a member of the
// fixture, so the filter is still alive when TearDown destroys the world.
class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world = CreateWorld(WorldCinfo{});
    SetCollisionFilter(world, &filter);
  }
  void TearDown() override { DestroyWorld(world); }

  // Makes a box from its half extents and puts it into the fixture's world. The returned handle
  // stays valid until the body is removed or the world goes.
  ObjectId AddBox(const Vec3& half, const Vec3& position, MotionType type, uint32_t info = 0) {
    const ShapeId shape = CreateBoxShape(half, 0.0f);
    RigidBodyCinfo cinfo;
    cinfo.shape = shape;
    cinfo.position = position;
    cinfo.motionType = type;
    cinfo.collisionFilterInfo = info;
    // The half extents give a volume of 8xyz, and the mass is 100 per unit of volume: halves of
    // 0.5 make a unit cube of mass 100.
    SetShapeVolumeMassProperties(shape, 8.0f * half.x * half.y * half.z * 100.0f, cinfo);
    const ObjectId body = CreateRigidBody(cinfo);
    // Gives up the reference that creating the shape returned. From here the shape lives on
    // through the body, so no test has to track it.
    RemoveShapeReference(shape);
    AddEntity(world, body);
    return body;
  }
  // The step length is fixed at a sixtieth of a second, so 60 frames are one second of simulated
  // time; the fall distances the tests expect rest on that.
  void Step(int frames) {
    for (int i = 0; i < frames; ++i) StepDeltaTime(world, 1.0f / 60.0f);
  }

  TestFilter filter;
  WorldId world = 0;
};

Vec3 PositionOf(ObjectId body) {
  Vec3 p;
  Quat q;
  GetTransform(body, p, q);
  return p;
}

TEST_F(PhysicsTest, ClosestAndAllHitCollectorsKeepTheNearest) {
  // Ten thin plates lie at z = 0 to 9, each reaching 0.1 above its centre. The ray comes down from
  // z = 20 over 40 units, so it meets the plate at 9 first, at z = 9.1: 10.9 / 40 = 0.2725.
  for (int i = 0; i < 10; ++i) AddBox({1, 1, 0.1f}, {0, 0, static_cast<float>(i)}, MOTION_FIXED);
  WorldRayCastInput ray;
  ray.from = {0, 0, 20};
  ray.to = {0, 0, -20};
  ClosestRayHitCollector closest;
  CastRay(world, ray, closest);
  ASSERT_TRUE(closest.HasHit());
  EXPECT_NEAR(closest.hit.hitFraction, (20.0f - 9.1f) / 40.0f, 1e-3f);
  EXPECT_NEAR(closest.hit.normal.z, 1.0f, 1e-3f);
  AllRayHitCollector all;
  CastRay(world, ray, all);
  all.SortHits();
  // The ray crosses all ten plates, so this count shows the collector filling up to its limit.
  ASSERT_EQ(all.numHits, AllRayHitCollector::kMaxHits);
  for (int i = 1; i < all.numHits; ++i) EXPECT_LT(all.hits[i - 1].hitFraction, all.hits[i].hitFraction);
  // Counting down from the top at 9.1, index 7 is the plate whose top is at 2.1, at 17.9 / 40 =
  // 0.4475. A collector that kept the first hits to arrive instead of the nearest could hold a
  // farther plate here.
  EXPECT_NEAR(all.hits[7].hitFraction, (20.0f - 2.1f) / 40.0f, 1e-3f);
}

TEST_F(PhysicsTest, ARayEndingOnASurfaceHitsItAndOneEndingShortDoesNot) {
  AddBox({0.5f, 10, 10}, {20, 0, 0}, MOTION_FIXED);
  struct Case {
    float end;
    bool hit;
    float fraction;
  };
  // The box's near face is at x = 20 - 0.5 = 19.5. From 18.5, a ray to 19.5 is 1 long and touches
  // at fraction 1; a ray to 20 is 1.5 long and hits after 1, at 2/3. The end point itself
  // therefore counts as part of the ray.
  for (const Case& c : {Case{19.4f, false, 0.0f}, Case{19.5f, true, 1.0f}, Case{20.0f, true, 2.0f / 3.0f}}) {
    WorldRayCastInput ray;
    ray.from = {18.5f, 0, 0};
    ray.to = {c.end, 0, 0};
    ClosestRayHitCollector closest;
    CastRay(world, ray, closest);
    EXPECT_EQ(closest.HasHit(), c.hit) << c.end;
    if (c.hit) {
      EXPECT_NEAR(closest.hit.hitFraction, c.fraction, 1e-4f) << c.end;
    }
  }
}

TEST_F(PhysicsTest, TheFilterDecidesRaysAndPairsAndASwitchedOffFilterHitsAll) {
  AddBox({5, 5, 0.5f}, {0, 0, -0.5f}, MOTION_FIXED, 0xDEAD);
  const ObjectId falling = AddBox({0.5f, 0.5f, 0.5f}, {0, 0, 2}, MOTION_DYNAMIC);
  WorldRayCastInput ray;
  // The slab fills z from -1 to 0, so this ray enters it from below and ends inside it. Only the
  // filter can make it miss.
  ray.from = {0, 0, -5};
  ray.to = {0, 0, -0.1f};
  ClosestRayHitCollector collector;
  CastRay(world, ray, collector);
  EXPECT_FALSE(collector.HasHit());
  ray.enableShapeCollectionFilter = false;
  // The collector can be used again without a reset because the first cast left no hit in it.
  CastRay(world, ray, collector);
  EXPECT_TRUE(collector.HasHit());
  // A box resting on the slab would stay at z = 0.5; two seconds of free fall from z = 2 carry it
  // well below the slab's underside at -1.
  Step(120);
  EXPECT_LT(PositionOf(falling).z, -1.0f);  // fell through the filtered floor
  SetCollisionFilterInfo(falling, 0);
}

TEST_F(PhysicsTest, ABoxComesToRestOnAFloorAndContactsAreReportedOncePerStep) {
  CountingListener listener;
  SetContactListener(world, &listener);
  AddBox({5, 5, 0.5f}, {0, 0, -0.5f}, MOTION_FIXED);
  const ObjectId box = AddBox({0.5f, 0.5f, 0.5f}, {0, 0, 1}, MOTION_DYNAMIC);
  Step(120);
  EXPECT_NEAR(PositionOf(box).z, 0.5f, 0.05f);
  // The landing and settling reports are thrown away so that only the next step is counted. One
  // report is expected for the pair, although a whole face of the box lies on the floor.
  listener.count = 0;
  Step(1);
  EXPECT_EQ(listener.count, 1);
  // The listener is a local that goes out of scope before TearDown destroys the world, so the
  // world must let go of the pointer here.
  SetContactListener(world, nullptr);
}

TEST_F(PhysicsTest, AContactCarriesTheSpeedAtWhichTheBodiesMetAndEveryStepEndsItsReports) {
  CountingListener listener;
  SetContactListener(world, &listener);
  AddBox({5, 5, 0.5f}, {0, 0, -0.5f}, MOTION_FIXED);
  AddBox({0.5f, 0.5f, 0.5f}, {0, 0, 5.5f}, MOTION_DYNAMIC);  // 5 units above the floor
  // The fall takes about one second, some 61 steps, so the remaining steps let the box settle
  // before the last contact is looked at.
  Step(120);
  // The end-of-step call must come on steps without contacts as well: the box is in the air for
  // about half of these.
  EXPECT_EQ(listener.steps, 120);
  // Free fall over 5 units reaches sqrt(2 g h) = 9.9 units per second.
  EXPECT_NEAR(listener.maxApproach, 9.9f, 0.6f);
  // At rest the box no longer closes on the floor.
  EXPECT_LT(std::fabs(listener.last.approachSpeed), 0.2f);
  SetContactListener(world, nullptr);
}

TEST_F(PhysicsTest, AHardKeyFrameReachesItsTargetInOneStep) {
  const ObjectId body = AddBox({0.5f, 0.5f, 0.5f}, {0, 0, 10}, MOTION_KEYFRAMED);
  // The 60 matches the 1/60 second step that follows. The target is (1, 2, 3) away, so arriving in
  // one step takes a velocity of (60, 120, 180). With another step length the body would stop
  // short or overshoot.
  ApplyHardKeyFrame(body, {1, 2, 13}, Quat{}, 60.0f);
  Step(1);
  const Vec3 p = PositionOf(body);
  EXPECT_NEAR(p.x, 1.0f, 1e-4f);
  EXPECT_NEAR(p.y, 2.0f, 1e-4f);
  EXPECT_NEAR(p.z, 13.0f, 1e-4f);
}

TEST_F(PhysicsTest, HullPlanesAndVolumesComeFromTheShapes) {
  std::vector<Vec3> cube;
  // The three low bits of `i` choose the signs of x, y and z: 5 is binary 101 and gives (1, -1,
  // 1). The eight values make the eight corners of a cube with sides of 2.
  for (int i = 0; i < 8; ++i) cube.push_back({i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f});
  cube.push_back({0, 0, 0});  // inside: not a hull vertex
  const ShapeId hull = CreateConvexVerticesShape(cube.data(), static_cast<int>(cube.size()));
  ASSERT_NE(hull, 0u);
  Plane planes[16];
  // One plane is expected for each face of the cube. A hull that listed the two triangles of a
  // face separately would return 12.
  EXPECT_EQ(GetConvexPlanes(hull, planes, 16), 6);
  EXPECT_NEAR(ComputeShapeVolume(hull), 8.0f, 1e-4f);
  const Vec3 flat[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  // All four points lie in the plane z = 0 and enclose no volume, so creation is refused with the
  // null handle.
  EXPECT_EQ(CreateConvexVerticesShape(flat, 4), 0u);
  const ShapeId capsule = CreateCapsuleShape({0, 0, -1}, {0, 0, 1}, 0.5f);
  // A cylinder of length 2 and radius 0.5 (about 1.571) plus the two end caps, which make one
  // whole sphere (about 0.524): about 2.094 in all.
  EXPECT_NEAR(ComputeShapeVolume(capsule), 3.14159265f * 0.25f * 2.0f + 4.0f / 3.0f * 3.14159265f * 0.125f, 1e-4f);
  const ShapeId children[2] = {hull, capsule};
  const uint32_t infos[2] = {7, 9};
  const ShapeId list = CreateListShape(children, infos, 2);
  EXPECT_EQ(GetNumListChildren(list), 2);
  // Filter infos belong to the list's entries, not to the child shapes: entry 1, the capsule,
  // answers with its own 9.
  EXPECT_EQ(GetListChildFilterInfo(list, 1), 9u);
  RemoveShapeReference(hull);
  RemoveShapeReference(capsule);
  EXPECT_EQ(GetShapeKind(hull), ShapeKind::ConvexVertices);  // the list still holds it
  // The list's last reference goes, so its handle no longer names a shape and the kind reads as
  // None.
  RemoveShapeReference(list);
  EXPECT_EQ(GetShapeKind(list), ShapeKind::None);
}

TEST_F(PhysicsTest, MeshIndicesOutOfRangeAreRefusedAndTriangleKeysAreReported) {
  const Vec3 vertices[4] = {{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0}};
  // Four vertices allow indices 0 to 3, so the 4 is one past the end. The whole mesh is refused,
  // not just the triangle.
  const uint32_t bad[3] = {0, 1, 4};
  EXPECT_EQ(CreateMeshShape(vertices, 4, bad, 1), 0u);
  const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
  const ShapeId mesh = CreateMeshShape(vertices, 4, indices, 2);
  RigidBodyCinfo cinfo;
  cinfo.shape = mesh;
  cinfo.motionType = MOTION_FIXED;
  const ObjectId body = CreateRigidBody(cinfo);
  RemoveShapeReference(mesh);
  AddEntity(world, body);
  // The property is read back through the handle in the hit, which shows that the hit names the
  // body and not merely its shape.
  AddProperty(body, 1, 1234);
  WorldRayCastInput ray;
  // The square is split along the diagonal x = y. The point (-2, 3) lies on the side where y is
  // greater, inside the second triangle (0, 2, 3), so the shape key must be 1.
  ray.from = {-2, 3, 1};
  ray.to = {-2, 3, -1};
  ClosestRayHitCollector collector;
  CastRay(world, ray, collector);
  ASSERT_TRUE(collector.HasHit());
  EXPECT_EQ(collector.hit.shapeKey, 1u);
  EXPECT_EQ(GetProperty(collector.hit.rootCollidable, 1), 1234u);
}

TEST_F(PhysicsTest, ATriangleWithNoAreaKeepsItsIndexAndABoxRestsOnTheMeshWithoutAnInvalidOperation) {
  // Triangle 0 has its corners on one line across the floor's middle; triangles 1
  // and 2 are the floor.
  const Vec3 vertices[7] = {{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0}, {-1, 0, 0}, {0, 0, 0}, {1, 0, 0}};
  const uint32_t indices[9] = {4, 5, 6, 0, 1, 2, 0, 2, 3};
  const ShapeId mesh = CreateMeshShape(vertices, 7, indices, 3);
  ASSERT_NE(mesh, 0u);
  RigidBodyCinfo cinfo;
  cinfo.shape = mesh;
  cinfo.motionType = MOTION_FIXED;
  const ObjectId floor = CreateRigidBody(cinfo);
  RemoveShapeReference(mesh);
  AddEntity(world, floor);
  // The box starts with its underside 0.1 above the mesh, right over the triangle without area, so
  // contact finding has to deal with that triangle when the box lands.
  const ObjectId box = AddBox({0.5f, 0.5f, 0.5f}, {0, 0, 0.6f}, MOTION_DYNAMIC);
  // Floating-point exception flags stay set until cleared, so whatever creating the shapes and
  // bodies raised is wiped first and only the 60 steps are judged.
  std::feclearexcept(FE_INVALID | FE_DIVBYZERO);
  Step(60);
  EXPECT_EQ(std::fetestexcept(FE_INVALID | FE_DIVBYZERO), 0) << "an invalid operation or a division by zero";
  // Clears the flags that ordinary arithmetic such as rounding left behind, so they do not carry
  // over into later tests.
  std::feclearexcept(FE_ALL_EXCEPT);
  Vec3 position;
  Quat rotation;
  GetTransform(box, position, rotation);
  EXPECT_NEAR(position.z, 0.5f, 0.05f);
  WorldRayCastInput ray;
  ray.from = {-2, 3, 1};
  ray.to = {-2, 3, -1};
  ClosestRayHitCollector collector;
  CastRay(world, ray, collector);
  ASSERT_TRUE(collector.HasHit());
  // The ray strikes the triangle (0, 2, 3), which stands third in the index list. Had the mesh
  // dropped the triangle without area, the key would have shifted down to 1.
  EXPECT_EQ(collector.hit.shapeKey, 2u);
}

TEST_F(PhysicsTest, ABoxMeetsShapePhantomsAndAShapePhantomOnlyBodies) {
  const ShapeId sphere = CreateSphereShape(0.5f);
  const ObjectId first = CreateSimpleShapePhantom(sphere, {0, 0, 0}, 0);
  // The spheres' centres are 0.5 apart and their radii add up to 1, so the two phantoms overlap
  // each other as well as the box.
  const ObjectId second = CreateSimpleShapePhantom(sphere, {0.5f, 0, 0}, 0);
  RemoveShapeReference(sphere);
  AddPhantom(world, first);
  AddPhantom(world, second);
  const ObjectId box = CreateAabbPhantom({-1, -1, -1}, {1, 1, 1}, 0);
  AddPhantom(world, box);
  ObjectId found[4];
  ASSERT_EQ(GetOverlappingObjects(box, found, 4), 2);
  EXPECT_TRUE((found[0] == first && found[1] == second) || (found[0] == second && found[1] == first));
  // The first sphere overlaps both the second and the box phantom and still reports nothing,
  // because a shape phantom counts only bodies.
  EXPECT_EQ(GetOverlappingObjects(first, found, 4), 0);
  RemovePhantom(box);
  DestroyPhantom(box);
  for (ObjectId phantom : {first, second}) {
    RemovePhantom(phantom);
    DestroyPhantom(phantom);
  }
}

// Handles are never given twice, so a body made again gets another; what a box or a
// shape phantom finds keeps the order the bodies entered the world in all the same, so
// a level played again meets its objects in the same order.
TEST_F(PhysicsTest, PhantomsFindBodiesInTheOrderTheyEnteredTheWorldRoundAfterRound) {
  for (int round = 0; round < 3; ++round) {
    std::vector<ObjectId> boxes;
    // The boxes are at x = 0, 0.1, 0.2 and 0.3 with halves of 0.5, so all four reach over the
    // origin and both phantoms must find every one.
    for (int i = 0; i < 4; ++i) {
      boxes.push_back(AddBox({0.5f, 0.5f, 0.5f}, {0.1f * static_cast<float>(i), 0, 0}, MOTION_FIXED));
    }
    const ObjectId box = CreateAabbPhantom({-1, -1, -1}, {1, 1, 1}, 0);
    const ShapeId sphere = CreateSphereShape(0.5f);
    const ObjectId ball = CreateSimpleShapePhantom(sphere, {0, 0, 0}, 0);
    RemoveShapeReference(sphere);
    AddPhantom(world, box);
    AddPhantom(world, ball);
    ObjectId found[8];
    const int overlapping = GetOverlappingObjects(box, found, 8);
    // The box phantom meets shape phantoms as well, so the ball can turn up among the results
    // beside the four boxes. Only the first four entries are compared; a shorter result still
    // fails, since the vectors then differ in length.
    EXPECT_EQ(std::vector<ObjectId>(found, found + std::min(overlapping, 4)), boxes) << "round " << round;
    const int penetrating = GetPenetratingObjects(ball, found, 8);
    EXPECT_EQ(std::vector<ObjectId>(found, found + std::min(penetrating, 4)), boxes) << "round " << round;
    for (ObjectId phantom : {box, ball}) {
      RemovePhantom(phantom);
      DestroyPhantom(phantom);
    }
    // Freed last to first, so the next round's handles come round in another order.
    for (auto body = boxes.rbegin(); body != boxes.rend(); ++body) RemoveEntity(*body);
  }
}

TEST_F(PhysicsTest, PhantomsAreMetByRaysButBodiesPassThrough) {
  const ShapeId sphere = CreateSphereShape(1.0f);
  const ObjectId phantom = CreateSimpleShapePhantom(sphere, {0, 0, 0}, 0);
  RemoveShapeReference(sphere);
  AddPhantom(world, phantom);
  const ObjectId box = AddBox({0.2f, 0.2f, 0.2f}, {0, 0, 3}, MOTION_DYNAMIC);
  // One second of free fall is about 4.9 units, taking the box from z = 3 to about -1.9, past the
  // whole sphere, which ends at -1.
  Step(60);
  EXPECT_LT(PositionOf(box).z, -1.0f);
  ObjectId found[4];
  // The overlaps asked for next must reflect the new place at once: no step runs between the move
  // and the query.
  SetPhantomPosition(phantom, PositionOf(box));
  EXPECT_EQ(GetOverlappingObjects(phantom, found, 4), 1);
  EXPECT_EQ(found[0], box);
  WorldRayCastInput ray;
  ray.from = PositionOf(box);
  // The ray starts 5 units to the side and ends at the centre both objects share. It reaches the
  // sphere after 4 units and the box only after 4.8, so the closest hit is the phantom.
  ray.from.x += 5;
  ray.to = PositionOf(box);
  ClosestRayHitCollector collector;
  CastRay(world, ray, collector);
  EXPECT_EQ(collector.hit.rootCollidable, phantom);
  RemovePhantom(phantom);
  DestroyPhantom(phantom);
}

// Rays find a phantom where it was last put, and a phantom whose transform shape's
// child moved where the child went, however many steps run in between.
TEST_F(PhysicsTest, RaysFindPhantomsWherePlacingOrMovingTheirPartsLeftThem) {
  const ShapeId sphere = CreateSphereShape(0.5f);
  const ObjectId placed = CreateSimpleShapePhantom(sphere, {0, 0, 0}, 0);
  RemoveShapeReference(sphere);
  const ShapeId ball = CreateSphereShape(0.5f);
  const ShapeId moved = CreateTransformShape(ball, Quat{}, {0, 0, 0});
  const ObjectId holder = CreateSimpleShapePhantom(moved, {0, 10, 0}, 0);
  // The handle `moved` is used again further down, which works because `holder` still keeps the
  // shape alive.
  RemoveShapeReference(moved);
  AddPhantom(world, placed);
  AddPhantom(world, holder);
  // Sends a ray 10 units straight down through the point and returns the handle it meets, or 0 for
  // a miss, which is no object's handle.
  const auto hitAt = [this](const Vec3& at) {
    WorldRayCastInput ray;
    ray.from = {at.x, at.y, at.z + 5.0f};
    ray.to = {at.x, at.y, at.z - 5.0f};
    ClosestRayHitCollector collector;
    CastRay(world, ray, collector);
    return collector.HasHit() ? collector.hit.rootCollidable : ObjectId{0};
  };
  Step(3);
  EXPECT_EQ(hitAt({0, 0, 0}), placed);
  EXPECT_EQ(hitAt({0, 10, 0}), holder);
  SetPhantomPosition(placed, {20, 0, 0});
  // Only the shape is told of this change, not the phantom that uses it. The child's offset adds
  // to the holder's position: (0, 10, 0) + (-20, 0, 0) = (-20, 10, 0).
  SetTransformShapeTransform(moved, Quat{}, {-20, 0, 0});
  Step(3);
  // Both old places must be empty and both new ones filled; a ray lookup still working from old
  // bounds would fail one or the other.
  EXPECT_EQ(hitAt({0, 0, 0}), 0u);
  EXPECT_EQ(hitAt({20, 0, 0}), placed);
  EXPECT_EQ(hitAt({0, 10, 0}), 0u);
  EXPECT_EQ(hitAt({-20, 10, 0}), holder);
  DestroyPhantom(placed);
  DestroyPhantom(holder);
}

// Two worlds fed the same inputs step to the same bits.
TEST_F(PhysicsTest, StepsAreDeterministic) {
  // Builds, steps and destroys a complete world in each call, so the second run starts from the
  // same inputs while the handles it is given differ from the first run's.
  auto run = [](std::vector<float>& out) {
    const WorldId w = CreateWorld(WorldCinfo{});
    const ShapeId floor = CreateBoxShape({20, 20, 0.5f}, 0.0f);
    RigidBodyCinfo fixed;
    fixed.shape = floor;
    fixed.position = {0, 0, -0.5f};
    fixed.motionType = MOTION_FIXED;
    AddEntity(w, CreateRigidBody(fixed));
    RemoveShapeReference(floor);
    std::vector<ObjectId> boxes;
    const ShapeId cube = CreateBoxShape({0.5f, 0.5f, 0.5f}, 0.0f);
    for (int i = 0; i < 20; ++i) {
      RigidBodyCinfo cinfo;
      cinfo.shape = cube;
      // The cubes are 1 high and 1.05 apart, so they start 0.05 clear of each other. The sideways
      // offsets repeat every 3 and every 2 cubes (cube 5 is at 0.6, 0.2, 6.25), so they land off
      // centre and the pile gives the solver many uneven contacts.
      cinfo.position = {0.3f * static_cast<float>(i % 3), 0.2f * static_cast<float>(i % 2), 1.0f + 1.05f * static_cast<float>(i)};
      SetShapeVolumeMassProperties(cube, 10.0f, cinfo);
      boxes.push_back(CreateRigidBody(cinfo));
      AddEntity(w, boxes.back());
    }
    RemoveShapeReference(cube);
    for (int frame = 0; frame < 200; ++frame) StepDeltaTime(w, 1.0f / 60.0f);
    for (ObjectId box : boxes) {
      // The positions are read while the world still exists; it is destroyed right after.
      const Vec3 p = PositionOf(box);
      out.insert(out.end(), {p.x, p.y, p.z});
    }
    DestroyWorld(w);
  };
  std::vector<float> first, second;
  run(first);
  run(second);
  ASSERT_EQ(first.size(), second.size());
  // Comparing bytes is stricter than comparing floats: 0 and -0 would count as different, and no
  // rounding difference is let through.
  EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
}

ObjectId AddCapsule(WorldId world, const Vec3& position, float mass) {
  // The segment reaches 0.25 from the centre and the radius adds 0.1, so the capsule extends 0.35
  // up and down. The penetration test depends on that reach.
  const ShapeId shape = CreateCapsuleShape({0, 0, -0.25f}, {0, 0, 0.25f}, 0.1f);
  RigidBodyCinfo cinfo;
  cinfo.shape = shape;
  cinfo.position = position;
  cinfo.motionType = MOTION_BOX_INERTIA;
  SetShapeVolumeMassProperties(shape, mass, cinfo);
  const ObjectId body = CreateRigidBody(cinfo);
  RemoveShapeReference(shape);
  // A world of 0 leaves the body outside every world, for tests that look at it before it is
  // added.
  if (world != 0) AddEntity(world, body);
  return body;
}

float Distance(const Vec3& a, const Vec3& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

TEST_F(PhysicsTest, JointsHoldTheirPivotsTogetherUnderGravity) {
  // A capsule hangs from a fixed one by a ragdoll joint, another by a hinge; both
  // swing but their pivots stay together.
  struct Case {
    const char* name;
    bool hinge;
  };
  for (const Case& test : {Case{"ragdoll", false}, Case{"hinge", true}}) {
    SCOPED_TRACE(test.name);
    const ObjectId anchor = AddBox({0.1f, 0.1f, 0.1f}, {0, 0, 3}, MOTION_FIXED);
    // The capsule starts 0.3 to the side of the anchor, and its pivot at -0.3 along x lands on the
    // anchor's centre. The joint is therefore satisfied at the start and gravity alone moves the
    // body.
    const ObjectId hanging = AddCapsule(world, {0.3f, 0, 3}, 2.0f);
    ConstraintId joint = 0;
    if (test.hinge) {
      LimitedHingeConstraintCinfo cinfo;
      cinfo.bodyA = anchor;
      cinfo.bodyB = hanging;
      cinfo.axisInA = cinfo.axisInB = {0, 1, 0};
      cinfo.perpAxisInA = cinfo.perpAxisInB = {1, 0, 0};
      cinfo.pivotInB = {-0.3f, 0, 0};
      // The limits are in radians and allow nearly half a turn each way, so they do not stop the
      // swing that is checked below.
      cinfo.minAngle = -3.0f;
      cinfo.maxAngle = 3.0f;
      joint = CreateLimitedHingeConstraint(cinfo);
    } else {
      RagdollConstraintCinfo cinfo;
      cinfo.bodyA = anchor;
      cinfo.bodyB = hanging;
      cinfo.pivotInB = {-0.3f, 0, 0};
      cinfo.coneMaxAngle = 2.5f;
      cinfo.planeMinAngle = -2.0f;
      cinfo.planeMaxAngle = 2.0f;
      joint = CreateRagdollConstraint(cinfo);
    }
    ASSERT_NE(joint, 0u);
    // Creating a joint does not put it into a world; that takes AddConstraint.
    EXPECT_EQ(GetConstraintWorld(joint), 0u);
    AddConstraint(world, joint);
    EXPECT_EQ(GetConstraintWorld(joint), world);
    Step(90);
    Vec3 position;
    Quat rotation;
    GetTransform(hanging, position, rotation);
    EXPECT_LT(position.z, 2.95f);  // it swung down
    // The centre sits 0.3 from its pivot, so while the pivots coincide it stays 0.3 from (0, 0,
    // 3). The bound of 0.35 leaves 0.05 for drift of the joint.
    EXPECT_LT(Distance(position, {0, 0, 3}), 0.35f);
    RemoveConstraint(joint);
    EXPECT_EQ(GetConstraintWorld(joint), 0u);
    RemoveEntity(hanging);
    RemoveEntity(anchor);
  }
}

TEST_F(PhysicsTest, ConstraintsNeedTwoBodiesAndLeaveTheWorldWithTheirBodies) {
  const ObjectId a = AddCapsule(world, {0, 0, 1}, 1.0f);
  const ObjectId b = AddCapsule(world, {0, 0, 2}, 1.0f);
  RagdollConstraintCinfo cinfo;
  cinfo.bodyA = a;
  // The first attempt leaves the second body unset and the next one names the same body twice.
  // Both are refused with the null handle.
  EXPECT_EQ(CreateRagdollConstraint(cinfo), 0u);
  cinfo.bodyB = a;
  EXPECT_EQ(CreateRagdollConstraint(cinfo), 0u);
  cinfo.bodyB = b;
  const ConstraintId joint = CreateRagdollConstraint(cinfo);
  AddConstraint(world, joint);
  ASSERT_EQ(GetConstraintWorld(joint), world);
  RemoveEntity(b);  // the joint leaves the world with its body; stepping stays safe
  EXPECT_EQ(GetConstraintWorld(joint), 0u);
  Step(2);
  // The joint's handle outlives its stay in the world, so it is still released here after its body
  // has taken it out.
  RemoveConstraint(joint);
  // A destroyed world leaves its constraints outside every world.
  const WorldId other = CreateWorld(WorldCinfo{});
  const ObjectId c = AddCapsule(other, {0, 0, 1}, 1.0f);
  const ObjectId d = AddCapsule(other, {0, 0, 2}, 1.0f);
  LimitedHingeConstraintCinfo hinge;
  hinge.bodyA = c;
  hinge.bodyB = d;
  const ConstraintId second = CreateLimitedHingeConstraint(hinge);
  AddConstraint(other, second);
  DestroyWorld(other);
  // The constraint can still be asked about after its world is gone, and it reports no world
  // instead of the destroyed one's handle.
  EXPECT_EQ(GetConstraintWorld(second), 0u);
  RemoveConstraint(second);
  RemoveEntity(a);
}

TEST_F(PhysicsTest, PenetrationIsFoundOnlyForBodiesThatOverlapWhatTheyCollideWith) {
  AddBox({5, 5, 0.5f}, {0, 0, -0.5f}, MOTION_FIXED);
  struct Case {
    float z;
    uint32_t info;
    bool penetrating;
  };
  // The capsule reaches 0.35 below its centre and the floor's top is at 0. At z = 1 its end is
  // 0.65 clear; at z = 0.2 it is 0.15 deep. The third case is just as deep, but the filter rules
  // the pair out.
  for (const Case& test : {Case{1.0f, 0, false}, Case{0.2f, 0, true}, Case{0.2f, 0xDEAD, false}}) {
    SCOPED_TRACE(test.z);
    const ObjectId body = AddCapsule(0, {0, 0, test.z}, 1.0f);
    EXPECT_FALSE(HasPenetrations(body));  // outside every world
    SetCollisionFilterInfo(body, test.info);
    AddEntity(world, body);
    // The answer must be right as soon as the body is in the world, since no step has run.
    EXPECT_EQ(HasPenetrations(body), test.penetrating);
    EXPECT_GT(GetInverseMass(body), 0.0f);
    // A fixed body counts as infinitely heavy, so its inverse mass has to drop to exactly 0,
    // although it was made with a mass.
    SetMotionType(body, MOTION_FIXED);
    EXPECT_EQ(GetInverseMass(body), 0.0f);
    RemoveEntity(body);
  }
}

// A handle names one object for the object's life: once it is gone the handle is
// refused with a message, and the objects made after it, in the slots it frees, never
// answer to it.
TEST_F(PhysicsTest, AStaleHandleIsRefusedAndReachesNoLaterObject) {
  const ObjectId gone = AddBox({1, 1, 1}, {0, 0, 5}, MOTION_DYNAMIC);
  const ShapeId goneShape = CreateSphereShape(1.0f);
  RemoveEntity(gone);
  RemoveShapeReference(goneShape);
  // Each round frees what it made, so the slots that `gone` and `goneShape` left are offered again
  // and again. Repeats must differ from the old handles even then.
  for (int i = 0; i < 5000; ++i) {
    const ObjectId body = AddBox({1, 1, 1}, {0, 0, 5}, MOTION_DYNAMIC);
    const ShapeId shape = CreateSphereShape(1.0f);
    ASSERT_NE(body, gone);
    ASSERT_NE(shape, goneShape);
    RemoveEntity(body);
    RemoveShapeReference(shape);
  }
  const ObjectId live = AddBox({1, 1, 1}, {0, 0, 5}, MOTION_DYNAMIC);
  testing::internal::CaptureStdout();
  // The stale handle must not reach `live`, the body made last. No step runs afterwards, so its z
  // must still be exactly 5.
  SetPosition(gone, {7, 7, 7});
  EXPECT_EQ(GetObjectWorld(gone), 0u);
  EXPECT_EQ(GetShapeKind(goneShape), ShapeKind::None);
  const std::string said = testing::internal::GetCapturedStdout();
  // Two tables are tested at once: the object calls must name the world object handle in their
  // message, and GetShapeKind the shape handle.
  EXPECT_NE(said.find("world object handle"), std::string::npos) << said;
  EXPECT_NE(said.find("shape handle"), std::string::npos) << said;
  EXPECT_EQ(PositionOf(live).z, 5.0f);
  EXPECT_EQ(GetObjectWorld(live), world);
}

// A slot freed and taken again as often as its generations go round is retired: no
// handle value is handed out twice, whatever the tests before left in the tables.
TEST(PhysicsHandles, ASlotWhoseGenerationsAreUsedUpIsRetired) {
  detail::HandleTable<int> table("test");
  std::set<uint32_t> given;
  // The loop makes one pass more than there are generation values: a mask of 3 would mean values 0
  // to 3 and five passes. The extra pass would repeat the first handle if the slot were used again
  // instead of retired.
  for (uint32_t i = 0; i <= detail::HandleTable<int>::kGenerationMask + 1u; ++i) {
    const uint32_t handle = table.Add(std::make_unique<int>(0));
    ASSERT_NE(handle, 0u);
    EXPECT_TRUE(given.insert(handle).second) << i;
    // The table is emptied on every pass, so the same slot is free for the next one and its
    // generations are used up.
    table.Remove(handle);
  }
}

}  // namespace
