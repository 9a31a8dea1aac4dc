#pragma once
// Whether a walking character's movement this frame is clear of moving obstacles
// (the player, vehicles) and other objects the path does not know: a strategy probes
// ahead with rays and sphere sweeps, with the player's motion over the next half second
// standing in the physics world as a phantom for the length of the test, and either
// accepts the obstacle (the path ends right there) or picks a redirected move. The
// high-resolution locomotion planner asks it every frame. Main thread, between physics
// steps.

#include <cstdint>

#include "core/CMatrix.h"
#include "core/CVector3.h"
#include "scene/ISubject.h"
#include "world/HavokBase.h"

class SceneNode;
class ILocomotionAgent;

namespace AI::ObjectAvoidance {

// What the planner hands over each frame (positions in world space).
struct ObjectAvoidanceUpdateDesc {
  float dt = 0.0f;  // seconds
  ILocomotionAgent* agent = nullptr;
  CVector3 currentPosition{0.0f, 0.0f, 0.0f};
  CVector3 goalPosition{0.0f, 0.0f, 0.0f};  // where this frame's motion would put the character
  CVector3 endPosition{0.0f, 0.0f, 0.0f};   // the planned path's end
  CVector3 outputPosition{0.0f, 0.0f, 0.0f};
  CVector3 outputDirection{0.0f, 0.0f, 0.0f};
};

// A vehicle's box and motion as avoidance reads them.
struct VehicleMotion {
  CMatrix localToWorld{true};
  CVector3 halfExtents{0.0f, 0.0f, 0.0f};
  CVector3 centreOffset{0.0f, 0.0f, 0.0f};  // added without rotation
  CVector3 linearVelocity{0.0f, 0.0f, 0.0f};
};

// One object of the registry: it watches its subject and leaves the registry when the
// subject is destroyed; a vehicle's motion phantom lives only during one test. A
// vehicle's place and velocity are read from its node whenever avoidance reads it.
class ObjectToAvoid : public IBasicObserver {
 public:
  ObjectToAvoid(ISubject* subject, const VehicleMotion* vehicle);
  // A vehicle's node with its box.
  ObjectToAvoid(SceneNode& vehicleNode, const VehicleMotion& box);
  // The vehicle's motion now (its box, where it stands and how fast it goes).
  const VehicleMotion& ReadVehicle();
  // Stops observing and releases the phantom.
  ~ObjectToAvoid() override;
  void HandleEvent(ISubject* subject, ESubjectEvent event) override;

  Physics::ObjectId phantom = 0;
  bool hasVehicle = false;
  VehicleMotion vehicle;
  SceneNode* node = nullptr;
};

class ObjectAvoidanceMovementStrategy {
 public:
  // Start-up and level restart: the registry is emptied.
  static void InitClass();
  static void ResetClass();
  // A vehicle joins the registry with its box (half extents, and the centre's offset
  // from its origin, added without rotation) until its node is destroyed; once only.
  // Nothing is added without a node or a registry.
  static void RegisterVehicle(SceneNode* vehicle, const CVector3& halfExtents, const CVector3& centreOffset);
  static void Deregister(ObjectToAvoid* entry);
  static void KillAllRegistered();
  static int GetNumRegistered();

  virtual ~ObjectAvoidanceMovementStrategy() = default;
  // Whether this frame's move may go on; false for a blocked move, whose output
  // position is the basis of a new path.
  virtual bool ValidateAndMove(ObjectAvoidanceUpdateDesc* desc) = 0;
  virtual bool ForceValidateAndMove(ObjectAvoidanceUpdateDesc* desc) = 0;
  // Whether the last full test accepted an obstacle at the path's end.
  virtual bool EndGoalCloseEnough() const = 0;

 protected:
  // The phantoms of the player's and every registered vehicle's motion; they stand in
  // the world until RemoveMotionShapes.
  static void CreatePlayerMotionShape();
  static void CreateVehicleMotionShapes();
  static void RemoveMotionShapes();
};

// The full test runs every `interval` seconds while the way is clear, every frame
// while it is blocked.
class WeightEdgeTracingStrategy : public ObjectAvoidanceMovementStrategy {
 public:
  explicit WeightEdgeTracingStrategy(float interval) : m_interval(interval) {}

  bool ValidateAndMove(ObjectAvoidanceUpdateDesc* desc) override;
  bool ForceValidateAndMove(ObjectAvoidanceUpdateDesc* desc) override;
  bool EndGoalCloseEnough() const override { return m_endGoalCloseEnough; }

  // The straight probe and two turned ones (turns about the vertical, positive
  // counter-clockwise), each from `from` as far as `length` toward the goal: the output
  // is the farthest free point (ties: straight, then a2, then a1); true when the
  // straight probe is wholly clear.
  static bool RedirectionPass(float length, const CVector3& from, const CVector3& goal, float a1, float a2,
                              CVector3& outPosition, CVector3& outDirection);
  // The turns round a vehicle's box: at least 45.5 degrees, wider when a box corner
  // lies farther off the line of travel; +-45 degrees without a vehicle.
  static void FindTurnAngles(const CVector3& position, const CVector3& goal, const VehicleMotion* vehicle, float& a1,
                             float& a2);
  float GetTimer() const { return m_timer; }

 private:
  float m_timer = 0.0f;
  float m_interval;
  bool m_endGoalCloseEnough = false;
};

// Probes through the level's physics world: a closest-hit ray, and a sphere of radius
// 0.3 swept. On a hit the fraction and the point (and the node met, for the ray); on a
// miss fraction 1 and the end.
bool RayCast(const CVector3& from, const CVector3& to, uint32_t filterInfo, CVector3& hitPoint, float& fraction,
             SceneNode** node);
bool LinearCast(const CVector3& from, const CVector3& to, uint32_t filterInfo, CVector3& hitPoint, float& fraction);

}  // namespace AI::ObjectAvoidance
