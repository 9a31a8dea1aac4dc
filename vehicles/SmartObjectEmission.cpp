/*
 * Turns a set of emission settings into thrown physics objects. EmitMeshes checks the type,
 * normalises the frame once, then takes each object from the factory, adds it to the scene, places
 * it, gives it a body and pushes it. PlanEmittedPiece touches no object: it draws random numbers
 * and returns a placement and two impulses, so the order of its draws decides what a seeded run
 * throws.
 */
#include "vehicles/SmartObjectEmission.h"

#include <cmath>
#include <cstdlib>

#include "core/MathFun.h"
#include "core/MathRandom.h"
#include "core/Print.h"
#include "objects/CThrownObject.h"
#include "objects/StaticObjectFactory.h"
#include "scene/CScene.h"

namespace SmartObject {
namespace {

using kestrel::core::kDegreesToRadians;
using kestrel::core::kTwoPi;

// The static-object factory's purpose code for thrown debris.
constexpr int kThrownPurpose = 2;

// A unit vector along v; zero when v's length is zero, not a number, infinite or
// subnormal (no direction can be trusted from it).
CVector3 UnitOrZero(const CVector3& v) {
  const float length = v.Length();
  // A length of 1e-39 would have a reciprocal of 1e39, beyond the largest float, so such lengths
  // are refused before the division.
  return std::isnormal(length) ? v * (1.0f / length) : CVector3(0.0f, 0.0f, 0.0f);
}

// Uniform within plus or minus half the size's absolute value.
float WithinHalf(float size) {
  // The absolute value keeps the lower bound below the upper one: a size of -4 gives -2 to 2, as 4
  // does.
  const float half = std::fabs(size) * 0.5f;
  return MathFunRandomReal(-half, half);
}

}  // namespace

CMatrix NormalisedEmissionFrame(const CMatrix& frame) {
  CMatrix normalised = frame;
  normalised.SetFront(UnitOrZero(frame.GetFront()));
  normalised.SetUp(UnitOrZero(frame.GetUp()));
  return normalised;
}

EmittedPiece PlanEmittedPiece(const EmissionSettings& s, const CMatrix& frame) {
  EmittedPiece piece;
  CVector3 position = frame.GetPos();
  if (s.inVolume) {
    // One draw to a statement fixes their order. The second takes box.z because y here runs
    // forward: a box of 2, 4, 6 reaches 1 to the right, 3 forward and 2 up.
    const float x = WithinHalf(s.box.x);
    const float y = WithinHalf(s.box.z);
    const float z = WithinHalf(s.box.y);
    position = position + frame.GetRight() * x + frame.GetFront() * y + frame.GetUp() * z;
  }
  // The spin turns the piece about its own axes when it is turned at random, about the
  // world's otherwise.
  CMatrix spinFrame(true);
  if (s.randomOrientation) {
    const float a = MathFunRandomReal(-kTwoPi, kTwoPi);
    const float b = MathFunRandomReal(-kTwoPi, kTwoPi);
    CMatrix about;
    about.BuildRotX(-a);
    spinFrame.Multiply(spinFrame, about);
    about.BuildRotZ(-b);
    spinFrame.Multiply(spinFrame, about);
  }
  piece.placement = spinFrame;
  piece.placement.SetPos(position);

  const CVector3 forward = frame.GetFront();
  CMatrix turn;
  turn.BuildRot(frame.GetUp(), MathFunRandomReal(-s.coneDegrees, s.coneDegrees) * kDegreesToRadians);
  CMatrix roll;
  roll.BuildRot(forward, MathFunRandomReal(0.0f, kTwoPi));
  // A roll about forward leaves forward itself where it is, so the order of the factors decides
  // whether the roll carries the tilt round the cone.
  turn.Multiply(turn, roll);
  const float speed = s.speed + MathFunRandomReal(-s.speedVariation, s.speedVariation);
  piece.linearImpulse = turn.TransformVector(forward) * speed;

  // A spin of exactly 0 skips both draws, so the variation alone turns nothing.
  if (s.spinDegrees != 0.0f) {
    const CVector3 axis = MathFunRandomI64(0, 99) < 50 ? spinFrame.GetUp() : spinFrame.GetRight();
    piece.angularImpulse =
        axis * ((s.spinDegrees + MathFunRandomReal(-s.spinVariation, s.spinVariation)) * kDegreesToRadians);
  }
  return piece;
}

int32_t EmitMeshes(const EmissionSettings& settings, const CMatrix& frame, const char* owner) {
  if (settings.count <= 0) return 0;
  StaticObjectFactory::StaticObjectHandler* types = StaticObjectFactory::StaticObjectHandler::GetSingleton();
  const StaticObjectFactory::StaticObjectDef* type =
      types != nullptr ? types->GetStaticObjectDef(settings.objectType) : nullptr;
  if (type == nullptr || (static_cast<uint32_t>(type->flags) & StaticObjectFactory::kThrownObjectFlag) == 0) {
    PRINT_string(PRINT_CHANNEL_ALERT, "SmartObject %s: emitted type %08X is not a thrown static-object type\n",
                 owner != nullptr ? owner : "n/a", settings.objectType);
    return 0;
  }
  const CMatrix normalised = NormalisedEmissionFrame(frame);
  int32_t emitted = 0;
  for (int32_t i = 0; i < settings.count; ++i) {
    CStaticObject* object =
        StaticObjectFactory::AllocateStaticObject(settings.objectType, kThrownPurpose, 0, nullptr, nullptr, -1);
    if (object == nullptr) break;
    CThrownObject* thrown = object->AsThrownObject();
    if (thrown == nullptr) {
      StaticObjectFactory::DeallocateStaticObject(object);
      break;
    }
    thrown->Init();
    CScene::g_scene.Add(*thrown, nullptr);
    const EmittedPiece piece = PlanEmittedPiece(settings, normalised);
    // The placement comes before the body, and the impulses after it, since they need a body to
    // act on.
    thrown->SetTMLocalToWorld(piece.placement);
    thrown->SetupHavokBody();
    thrown->AddHavokImpulse(piece.linearImpulse, piece.angularImpulse);
    // Emitted pieces fade out when their life is over.
    thrown->m_flags = static_cast<uint8_t>(thrown->m_flags | CThrownObject::kFadeOut);
    ++emitted;
  }
  return emitted;
}

}  // namespace SmartObject
