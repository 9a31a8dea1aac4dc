#pragma once
// Physics debris thrown out of a smart object: a number of thrown objects of one
// static-object type placed at a frame (or at random points of a box in it), upright
// or turned at random, each pushed inside a cone about the frame's forward axis and,
// with a spin, turned about one of its own axes. The random numbers are drawn in one
// fixed order per object, so a seeded run throws the same pieces every time. Used by
// the EmitMesh and EmitMeshesInVolume statements and by breaking, exploding objects.
// Main thread only.

#include <cstdint>

#include "core/CMatrix.h"
#include "core/CVector3.h"

namespace SmartObject {

struct EmissionSettings {
  uint32_t objectType = 0;  // static-object type id (the mesh name's base-name CRC)
  bool randomOrientation = false;
  int32_t count = 0;
  float coneDegrees = 0.0f;  // half-angle about the frame's up axis
  float speed = 0.0f;
  float speedVariation = 0.0f;
  float spinDegrees = 0.0f;
  float spinVariation = 0.0f;
  // Objects stand at random points of a box about the frame's position, whose sizes
  // along the frame's right, up and forward axes are the box's x, y and z; sizes of 0
  // place every object at the position.
  bool inVolume = false;
  CVector3 box{0.0f, 0.0f, 0.0f};
};

// One object's placement (orientation and position) and its pushes.
struct EmittedPiece {
  CMatrix placement{true};
  CVector3 linearImpulse{0.0f, 0.0f, 0.0f};
  CVector3 angularImpulse{0.0f, 0.0f, 0.0f};
};

// The frame's forward and up axes as unit vectors; an axis of zero, not-a-number or
// subnormal length becomes zero.
CMatrix NormalisedEmissionFrame(const CMatrix& frame);

// Draws one object's placement and pushes in the frame (already normalised): the
// box offset (right, forward, up), the two orientation angles, the cone, the turn
// about the forward axis and the speed, then, with a spin, the axis pick and the spin.
EmittedPiece PlanEmittedPiece(const EmissionSettings& settings, const CMatrix& frame);

// Throws the settings' count of objects from the frame: each a thrown object from the
// static-object factory, added to the scene, given its physics body and its pushes,
// and flagged as emitted. Stops at the first object the factory cannot give (its pool
// is full) or at a type that names no static-object type or one that is not thrown;
// such a type is reported with the owner's name. Returns how many were thrown.
int32_t EmitMeshes(const EmissionSettings& settings, const CMatrix& frame, const char* owner);

}  // namespace SmartObject
