#pragma once
// Actions that keep a tracked vehicle on its treads: the tread contact controller,
// extra gravity and reorientation. Each is an action of its body's world (ActionId)
// and runs at the start of every step, before the engine's step, so the forces it
// applies act in that step. Main thread only.

#include "platform/physics/Physics.h"

namespace kestrel::physics {

// ---- Tread contact controller ---------------------------------------------------------
// The chassis' shape is a list; two of its children (each directly or as the child
// of a transform child) are the treads. Each step, for every body the chassis
// touches, one contact point of each tread is taken at random among that tread's
// points with the pair, and the chassis and the other body are pushed against the
// tread's sliding there: the chassis along the velocity the tread asks for, with an
// acceleration of 5 scaled by how upright it is; the other body the other way, by
// its own mass (ground that does not move receives nothing). Nothing happens while
// the chassis lies past its side, while it rests with its treads stopped (its speed
// averaged over its last four steps), or where the sliding is at most 0.02.

// The push's acceleration at an upright chassis.
constexpr float kTreadAcceleration = 5.0f;
// Slower sliding than this is left to the contact solver.
constexpr float kTreadSlideThreshold = 0.02f;

// Makes the controller on a dynamic body in a world whose shape is a list. A tread
// shape that is no child of the list (or 0) leaves that tread without contacts.
// 0 with a message when the body is refused.
ActionId CreateTreadController(ObjectId chassis, ShapeId leftTread, ShapeId rightTread);
// The velocities the treads ask for, in chassis space (the vehicle sets them every
// frame: (0, tread speed, 0)).
void SetTreadVelocities(ActionId controller, const Vec3& left, const Vec3& right);
// The chassis' linear and angular velocity averaged over its last four steps,
// weighted by their lengths (zero before the first).
void GetTreadControllerAverageVelocity(ActionId controller, Vec3& linear, Vec3& angular);

// ---- Extra gravity ----------------------------------------------------------------
// A constant force (world space) applied at the body's centre of mass every step; a
// sleeping body is woken for it.
ActionId CreateExtraGravityAction(ObjectId body, const Vec3& force);

// ---- Reorientation ----------------------------------------------------------------
// Turns the body about its own rotation axis (body space) so that its up axis (body
// space) comes back to the world's up, like a spring of that strength per unit of
// inertia, damped by that much of its angular speed about the axis.
ActionId CreateReorientAction(ObjectId body, const Vec3& rotationAxis, const Vec3& upAxis, float strength,
                              float damping);

// Takes an action of this header out of its world and destroys it.
void DestroyAction(ActionId action);
// Whether the action is in a world (its body's removal takes it out).
bool IsActionInWorld(ActionId action);

}  // namespace kestrel::physics
