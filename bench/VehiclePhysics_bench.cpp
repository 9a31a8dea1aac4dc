// The physics step of a level at the vehicles' capacities: 8 tracked vehicles (a
// list-shaped chassis on two treads, with the tread contact controller, extra
// gravity and two reorientations), 3 raycast-wheeled vehicles, and 500 smart objects
// as rigid bodies of assorted sizes, most of them at rest (asleep, or kept awake in
// the second run). Every vehicle drives in a
// circle the whole time. One iteration is one frame: the tanks' tread forces, then
// one step of a tick; the frame's budget is 16.68 ms.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/support/FixedBox.h"
#include "core/GameTicks.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RaycastVehicle.h"
#include "platform/physics/VehicleActions.h"
#include "scene/CollisionGroups.h"

namespace {

namespace kit = kestrel::physics;

struct Tank {
  kit::ObjectId chassis = 0;
  kit::ActionId treads = 0;
  float left = 0.0f, right = 0.0f;  // tread speeds
};

class VehicleLevel {
 public:
  explicit VehicleLevel(bool objectsSleep) {
    kit::WorldCinfo cinfo;
    cinfo.enableDeactivation = objectsSleep;
    world = kit::CreateWorld(cinfo);
    AddFixedBox({300, 300, 1}, {0, 0, -1});
    AddSmartObjects();
    for (int i = 0; i < 8; ++i) AddTank({-150.0f + 40.0f * static_cast<float>(i), 60.0f, 1.2f}, i);
    for (int i = 0; i < 3; ++i) AddCar({-60.0f + 60.0f * static_cast<float>(i), -80.0f, 0.9f});
  }
  ~VehicleLevel() {
    for (kit::ActionId action : actions) kit::DestroyAction(action);
    for (kit::ActionId car : cars) kit::DestroyRaycastVehicle(car);
    kit::DestroyWorld(world);
  }

  void Frame() {
    // The tanks push their chassis with one force per tread, as the tracked vehicle
    // does every frame (an impulse of a tick).
    for (const Tank& tank : tanks) {
      kit::Vec3 position;
      kit::Quat rotation;
      kit::GetTransform(tank.chassis, position, rotation);
      const float mass = kit::GetMass(tank.chassis);
      PushAlongForward(tank.chassis, position, rotation, -tank.left * mass * kSecondsPerTick, -1.0f);
      PushAlongForward(tank.chassis, position, rotation, -tank.right * mass * kSecondsPerTick, 1.0f);
    }
    kit::StepDeltaTime(world, kSecondsPerTick);
  }

  // The vehicles' average speed, to show they were driving all along.
  float AverageSpeed(bool ofTanks) const {
    float sum = 0.0f;
    int count = 0;
    for (const Tank& tank : tanks) {
      if (!ofTanks) break;
      sum += Length(kit::GetLinearVelocity(tank.chassis));
      ++count;
    }
    for (kit::ActionId car : cars) {
      if (ofTanks) break;
      sum += std::fabs(kit::GetRaycastVehicleDrivetrain(car).forwardSpeed);
      ++count;
    }
    return count > 0 ? sum / static_cast<float>(count) : 0.0f;
  }

 private:
  kit::ObjectId AddFixedBox(const kit::Vec3& half, const kit::Vec3& position) {
    return benchsupport::AddFixedBox(world, half, position);
  }

  kit::ObjectId AddDynamic(kit::ShapeId shape, const kit::Vec3& position, float mass) {
    kit::RigidBodyCinfo cinfo;
    cinfo.shape = shape;
    cinfo.position = position;
    kit::SetShapeVolumeMassProperties(shape, mass, cinfo);
    const kit::ObjectId body = kit::CreateRigidBody(cinfo);
    kit::AddEntity(world, body);
    return body;
  }

  // Crates, barrels and sacks on a 25 x 20 grid, a fifth of them stacked in pairs.
  void AddSmartObjects() {
    const kit::ShapeId crate = kit::CreateBoxShape({0.5f, 0.5f, 0.5f}, 0.0f);
    const kit::ShapeId barrel = kit::CreateCapsuleShape({0, 0, -0.3f}, {0, 0, 0.3f}, 0.35f);
    const kit::ShapeId sack = kit::CreateSphereShape(0.3f);
    for (int i = 0; i < 500; ++i) {
      const float x = -120.0f + 10.0f * static_cast<float>(i % 25);
      const float y = -40.0f + 4.0f * static_cast<float>((i / 25) % 20);
      const bool stacked = i % 5 == 4;
      const kit::ShapeId shape = i % 3 == 0 ? crate : i % 3 == 1 ? barrel : sack;
      AddDynamic(shape, {x + (stacked ? 0.0f : 1.5f), y, stacked ? 1.6f : 0.7f}, 20.0f);
    }
    kit::RemoveShapeReference(crate);
    kit::RemoveShapeReference(barrel);
    kit::RemoveShapeReference(sack);
  }

  void AddTank(const kit::Vec3& position, int index) {
    const kit::ShapeId hull = kit::CreateBoxShape({1.6f, 3.0f, 0.6f}, 0.0f);
    // Each transform takes the reference of its child.
    const kit::ShapeId leftTread = kit::CreateBoxShape({0.35f, 3.2f, 0.45f}, 0.0f);
    const kit::ShapeId rightTread = kit::CreateBoxShape({0.35f, 3.2f, 0.45f}, 0.0f);
    const kit::ShapeId children[3] = {kit::CreateTransformShape(hull, {}, {0, 0, 0.5f}),
                                      kit::CreateTransformShape(leftTread, {}, {-1.8f, 0, -0.45f}),
                                      kit::CreateTransformShape(rightTread, {}, {1.8f, 0, -0.45f})};
    // The hull never touches the ground: its children get the keyframed objects' id.
    const uint32_t filters[3] = {CLSN_ID_KEYFRAMED_SMART_OBJECT, CLSN_ID_ANY, CLSN_ID_ANY};
    const kit::ShapeId list = kit::CreateListShape(children, filters, 3);
    Tank tank;
    tank.chassis = AddDynamic(list, position, 30000.0f);
    tank.treads = kit::CreateTreadController(tank.chassis, leftTread, rightTread);
    // Half the tanks turn left, half right, at 4 m/s.
    tank.left = index % 2 == 0 ? -4.0f : -3.0f;
    tank.right = index % 2 == 0 ? -3.0f : -4.0f;
    kit::SetTreadVelocities(tank.treads, {0, -tank.left, 0}, {0, -tank.right, 0});
    actions.push_back(tank.treads);
    actions.push_back(kit::CreateExtraGravityAction(tank.chassis, {0, 0, -10.0f * 30000.0f}));
    actions.push_back(kit::CreateReorientAction(tank.chassis, {1, 0, 0}, {0, 0, 1}, 10.0f, 4.0f));
    actions.push_back(kit::CreateReorientAction(tank.chassis, {0, 1, 0}, {0, 0, 1}, 10.0f, 4.0f));
    for (kit::ShapeId child : children) kit::RemoveShapeReference(child);
    kit::RemoveShapeReference(list);
    tanks.push_back(tank);
  }

  void AddCar(const kit::Vec3& position) {
    const kit::ShapeId body = kit::CreateBoxShape({0.9f, 2.0f, 0.4f}, 0.0f);
    const kit::ObjectId chassis = AddDynamic(body, position, 1200.0f);
    kit::RemoveShapeReference(body);
    kit::RaycastVehicleDescription car;
    car.chassisMass = 1200.0f;
    car.maxSteeringAngle = 0.5f;
    car.maxSpeedFullSteeringAngle = 10.0f;
    car.engine = {600.0f, 1000.0f, 3500.0f, 6000.0f, 0.6f, 0.7f, 0.05f, 0.1f, 0.3f, 2000.0f};
    car.transmission.upshiftRPM = 4000.0f;
    car.transmission.downshiftRPM = 2000.0f;
    car.transmission.primaryTransmissionRatio = 4.0f;
    car.transmission.clutchDelayTime = 0.2f;
    car.transmission.reverseGearRatio = 3.0f;
    car.transmission.gearCount = 4;
    const float ratios[4] = {3.0f, 2.0f, 1.4f, 1.0f};
    for (int g = 0; g < 4; ++g) car.transmission.gearsRatio[g] = ratios[g];
    car.aerodynamics = {1.2f, 2.0f, 0.5f, -0.1f, {0, 0, -5.0f}};
    car.spinDamper = {0.5f, 2.0f, 1.0f};
    car.torqueRollFactor = 0.3f;
    car.driverInput = {0.5f, 0.7f, 0.05f, true};
    car.wheelCollisionFilterInfo = CLSN_ID_ENVIRONMENT_ONLY;
    car.wheelCount = 4;
    for (int i = 0; i < 4; ++i) {
      kit::VehicleWheelDescription& wheel = car.wheels[i];
      wheel.axle = i / 2;
      wheel.radius = 0.4f;
      wheel.width = 0.25f;
      wheel.friction = 1.5f;
      wheel.doesSteer = i < 2;
      wheel.torqueRatio = 0.25f;
      wheel.maxBrakingTorque = 1500.0f;
      wheel.isConnectedToHandbrake = i >= 2;
      wheel.suspensionLength = 0.35f;
      wheel.suspensionStrength = 40.0f;
      wheel.dampingCompression = 4.0f;
      wheel.dampingRelaxation = 3.0f;
      wheel.hardpoint = {i % 2 == 0 ? -0.8f : 0.8f, i < 2 ? 1.4f : -1.4f, -0.1f};
    }
    const kit::ActionId vehicle = kit::CreateRaycastVehicle(chassis, car);
    kit::SetRaycastVehicleInput(vehicle, {0.6f, -0.4f, false});
    cars.push_back(vehicle);
  }

  static float Length(const kit::Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

  // An impulse along the chassis' forward axis at a point `side` to its right.
  static void PushAlongForward(kit::ObjectId body, const kit::Vec3& position, const kit::Quat& q, float impulse,
                               float side) {
    // The chassis' forward (y) and right (x) axes from its rotation.
    const kit::Vec3 forward{2.0f * (q.x * q.y - q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z),
                            2.0f * (q.y * q.z + q.w * q.x)};
    const kit::Vec3 right{1.0f - 2.0f * (q.y * q.y + q.z * q.z), 2.0f * (q.x * q.y + q.w * q.z),
                          2.0f * (q.x * q.z - q.w * q.y)};
    const kit::Vec3 at{position.x + right.x * side, position.y + right.y * side, position.z + right.z * side};
    kit::ApplyPointImpulse(body, {forward.x * impulse, forward.y * impulse, forward.z * impulse}, at);
  }

  kit::WorldId world = 0;
  std::vector<Tank> tanks;
  std::vector<kit::ActionId> cars;
  std::vector<kit::ActionId> actions;
};

void BM_PhysicsStep8Tanks3Cars500SmartObjects(benchmark::State& state) {
  // Argument 1: resting objects go to sleep, as in a level; 0: every body stays awake.
  VehicleLevel level(state.range(0) != 0);
  // Two seconds for the objects to settle and the vehicles to get going.
  for (int i = 0; i < 120; ++i) level.Frame();
  for (auto _ : state) level.Frame();
  state.SetItemsProcessed(state.iterations());
  state.counters["tank_speed"] = level.AverageSpeed(true);
  state.counters["car_speed"] = level.AverageSpeed(false);
}

}  // namespace

BENCHMARK(BM_PhysicsStep8Tanks3Cars500SmartObjects)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(600);
