/*
 * Throws a batch of physics objects whenever an Activate message arrives. The transition tables
 * route the message to Action_Activate, which calls Emit; Emit reads the trigger's properties
 * afresh, then allocates, places and launches the objects one after another, with ChooseEmitPoint
 * giving the start and LaunchImpulse the push. The state does not gate throwing, since Activate is
 * accepted in both states. The class callback creates and deletes the emitter, which is listed as
 * an event receiver from its constructor to its destructor.
 */
#include "script/presentation/MeshEmitter.h"

#include <cmath>

#include "core/MathFun.h"
#include "core/MathRandom.h"
#include "core/Print.h"
#include "game/EventReceivers.h"
#include "objects/CThrownObject.h"
#include "objects/StaticObjectFactory.h"
#include "scene/CScene.h"
#include "script/triggers/LogicTriggerFields.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"

// The table is handed to its state without a length, so the empty entry must stay last and new
// rows go above it.
const LeanStateMachine::Transition MeshEmitter::s_inActiveTransitions[] = {
    {ScriptMessage::kActivate, nullptr, &s_state_Active, &Action_Activate},
    {},
};

// Activate leads from Active back to Active and runs the action again, so repeated messages throw
// further batches with no Deactivate between them. Deactivate has no action: it changes the state
// and leaves objects already thrown alone.
const LeanStateMachine::Transition MeshEmitter::s_activeTransitions[] = {
    {ScriptMessage::kActivate, nullptr, &s_state_Active, &Action_Activate},
    {ScriptMessage::kDeactivate, nullptr, &s_state_InActive, nullptr},
    {},
};

const LeanStateMachine::State MeshEmitter::s_state_InActive{"InActive", nullptr, nullptr, s_inActiveTransitions};
const LeanStateMachine::State MeshEmitter::s_state_Active{"Active", nullptr, nullptr, s_activeTransitions};

using kestrel::core::kDegreesToRadians;
using kestrel::core::kTwoPi;

namespace {

// The emission's creation purpose (not used by creation) and the factory's "no flag
// override".
constexpr int kEmittedPurpose = 2;
constexpr int kNoFlagOverride = -1;

// A unit vector along v; a zero vector stays zero.
CVector3 Unit(const CVector3& v) {
  const float length = v.Length();
  return length > 0.0f ? v * (1.0f / length) : v;
}

// The placed rotation turned by two random angles about x and z.
CMatrix RandomOrientation(const CVector3& position) {
  const float a = MathFunRandomReal(-kTwoPi, kTwoPi);
  const float b = MathFunRandomReal(-kTwoPi, kTwoPi);
  // Only the position comes from the caller; the rotation is built up from CMatrix(true).
  CMatrix matrix(true);
  matrix.RotateAroundAxis(CVector3(1.0f, 0.0f, 0.0f), -a);
  matrix.RotateAroundAxis(CVector3(0.0f, 0.0f, 1.0f), -b);
  matrix.SetPos(position);
  return matrix;
}

}  // namespace

void MeshEmitter::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &MeshEmitterLifeManager, BSObject::kScriptObject);
}

bool MeshEmitter::MeshEmitterLifeManager(BSObject* object, uint32_t, BSObjectCallbackMsg message, void*) {
  if (object == nullptr) return true;
  if (message == BSOBJECT_CALLBACK_CREATE) {
    MeshEmitter* emitter = new MeshEmitter(object);
    if (emitter == nullptr) return false;
    object->AddStateMachine(emitter);
    return true;
  }
  if (message == BSOBJECT_CALLBACK_DESTROY) {
    MeshEmitter* emitter = Of(object);
    if (emitter == nullptr) return true;
    object->RemoveStateMachine(emitter);
    delete emitter;
  }
  return true;
}

MeshEmitter* MeshEmitter::Of(BSObject* object) { return LSMContextBase::Of<MeshEmitter>(object, kClassId); }

MeshEmitter::MeshEmitter(BSObject* object) : LSMContextBase(object) {
  // The state is set before the emitter joins the receivers, so the first event already finds a
  // transition table.
  SetState(&s_state_InActive);
  EventReceivers::Add(*this);
}

MeshEmitter::~MeshEmitter() { EventReceivers::Remove(*this); }

CVector3 MeshEmitter::ChooseEmitPoint(uint32_t volumeType, const CVector3& halfExtents) {
  if (volumeType != kBoxVolume) return CVector3(0.0f, 0.0f, 0.0f);
  // The absolute value keeps the lower bound of each draw from passing the upper one: a half
  // extent of -3 gives the range -3 to 3, and 0 pins that axis to the centre.
  const float x = std::fabs(halfExtents.x);
  const float y = std::fabs(halfExtents.y);
  const float z = std::fabs(halfExtents.z);
  return CVector3(MathFunRandomReal(-x, x), MathFunRandomReal(-y, y), MathFunRandomReal(-z, z));
}

CVector3 MeshEmitter::LaunchImpulse(const CVector3& front, const CVector3& up, float coneDegrees, float speed,
                                    float speedVariation) {
  CMatrix turn;
  // The first turn tilts the front axis about up, and the second swings the tilted axis around
  // front, which spreads a flat fan into a cone. With a cone of 30 degrees the tilt lies between
  // -30 and 30 degrees; with 0 the direction stays on the front axis.
  turn.BuildRot(up, MathFunRandomReal(-coneDegrees, coneDegrees) * kDegreesToRadians);
  turn.Rotate(front, MathFunRandomReal(0.0f, kTwoPi));
  const CVector3 direction = turn.TransformVector(front);
  // A speed of 10 with a variation of 2 gives 8 to 12. A variation larger than the speed can make
  // the factor negative, which reverses the direction.
  return direction * (speed + MathFunRandomReal(-speedVariation, speedVariation));
}

int MeshEmitter::Emit() {
  const FlexProp& property = GetProperty();
  const TriggerObject* trigger = GetTrigger();
  if (trigger == nullptr) return 0;
  const uint32_t definition = trigger->GetEnum(LogicTriggerField::kEmitterObject);
  // A count of zero or less skips the loop, so nothing is thrown and the result is 0.
  const int32_t count = property.GetInt(LogicTriggerField::kEmitterCount);
  const float cone = property.GetFloat(LogicTriggerField::kEmitterConeDegrees);
  const float speed = property.GetFloat(LogicTriggerField::kEmitterSpeed);
  const float speedVariation = property.GetFloat(LogicTriggerField::kEmitterSpeedVariation);
  const bool randomOrientation = property.GetBool(LogicTriggerField::kEmitterRandomOrientation);
  const float spin = property.GetFloat(LogicTriggerField::kEmitterSpinDegrees);
  const float spinVariation = property.GetFloat(LogicTriggerField::kEmitterSpinVariation);
  const uint32_t volumeType = property.GetEnum(LogicTriggerField::kEmitterVolumeType);
  const CVector3 halfExtents(property.GetFloat(LogicTriggerField::kEmitterBoxRight),
                             property.GetFloat(LogicTriggerField::kEmitterBoxFront),
                             property.GetFloat(LogicTriggerField::kEmitterBoxUp));
  CMatrix placed(true);
  trigger->GetMatrix(placed);
  const CVector3 front = Unit(placed.GetFront());
  const CVector3 up = Unit(placed.GetUp());
  CMatrix spinBasis(true);

  int thrown = 0;
  for (int32_t i = 0; i < count; ++i) {
    CStaticObject* object =
        StaticObjectFactory::AllocateStaticObject(definition, kEmittedPurpose, 0, nullptr, nullptr, kNoFlagOverride);
    // A failed allocation ends the batch; the objects thrown before it stay, and the result counts
    // just those.
    if (object == nullptr) break;
    CThrownObject* thrownObject = object->AsThrownObject();
    if (thrownObject == nullptr) {
      PRINT_string(PRINT_CHANNEL_ALERT, "SoliderObject: Somehow I got a helmet that wasn't defined as a thrown object\n");
      // The object is not in the scene yet and nothing else here holds it, so it is given back
      // before the batch ends.
      StaticObjectFactory::DeallocateStaticObject(object);
      break;
    }
    thrownObject->Init();
    CScene::g_scene.Add(*thrownObject, nullptr);
    CMatrix matrix = placed;
    if (randomOrientation) {
      // Each object gets a fresh orientation, and spinBasis follows it so that the spin axis below
      // belongs to this object. With the option off, spinBasis stays at CMatrix(true).
      matrix = RandomOrientation(placed.GetPos());
      spinBasis = matrix;
    }
    const CVector3 point = ChooseEmitPoint(volumeType, halfExtents);
    // The local point is laid along the placed axes, not the random ones, so the box keeps its
    // orientation whichever way the objects face.
    matrix.SetPos(placed.GetRight() * point.x + placed.GetFront() * point.y + placed.GetUp() * point.z +
                  placed.GetPos());
    thrownObject->SetTMLocalToWorld(matrix);
    thrownObject->SetupHavokBody();
    const CVector3 linear = LaunchImpulse(front, up, cone, speed, speedVariation);
    CVector3 angular(0.0f, 0.0f, 0.0f);
    // A spin of 0 means no spin at all, whatever the variation. Otherwise a spin of 90 with a
    // variation of 30 gives 60 to 120 degrees, turned into radians, about the up or right axis as
    // the draw falls.
    if (spin != 0.0f) {
      const CVector3 axis = MathFunRandomI64(0, 99) < 50 ? spinBasis.GetUp() : spinBasis.GetRight();
      angular = axis * ((spin + MathFunRandomReal(-spinVariation, spinVariation)) * kDegreesToRadians);
    }
    thrownObject->AddHavokImpulse(linear, angular);
    thrownObject->m_flags = static_cast<uint8_t>(thrownObject->m_flags | CThrownObject::kFadeOut);
    ++thrown;
  }
  return thrown;
}

void MeshEmitter::Action_Activate(IContext& context, const IEvent&, const Transition&) { Self(context).Emit(); }
