// A soldier coming down on a parachute: the parachute is a smart object hung at the
// soldier's aim joint, shown when deployed; the soldier sinks at a speed drawn from
// his archetype's descent speeds, steered toward his squad's micro objective, until
// the way down meets the ground, then lets the parachute go, and it fades and goes.

#include <cmath>

#include "core/CRC32.h"
#include "core/GameTicks.h"
#include "core/MathFun.h"
#include "core/MathRandom.h"
#include "core/Print.h"
#include "game/CGameSettings.h"
#include "game/IEvent.h"
#include "objects/CSoldierObject.h"
#include "objects/ISoldierParachute.h"
#include "objects/ObjectSteps.h"
#include "scene/CScene.h"
#include "scene/CollisionGroups.h"
#include "scriptobjects/ScriptMessages.h"
#include "world/HavokBase.h"

namespace {

// The joint the parachute hangs from.
const uint32_t kAimJoint = ZQ::CRC32::CalcString("JO_aim");
// Sent to the parachute as it opens.
constexpr uint32_t kParachuteOpenEvent = ScriptMessage::kCrewGunsOn;
// Where above the soldier the landing ray starts.
constexpr float kLandingRayRise = 1.0f;
constexpr float kStillSpeedSquared = 0.000001f;

bool IsHanging(uint32_t word) {
  return word == CSoldierObject::kHangingRequest1 || word == CSoldierObject::kHangingRequest2;
}

}  // namespace

float CSoldierObject::ParachuteFadeTime() const {
  return m_agent->GetParachuteFadeTime();
}

void CSoldierObject::DeployParachute() {
  const kestrel::objects::Steps& steps = kestrel::objects::g_steps;
  if (m_parachute.Get() == nullptr && m_parachuteType != 0) {
    if (steps.parachuteTypeDefined == nullptr || !steps.parachuteTypeDefined(m_parachuteType)) {
      // A type the level does not define makes no parachute.
      PRINT_string(PRINT_CHANNEL_ALERT,
                   "CSoldierObject: no smart-object type %08X for the parachute\n", m_parachuteType);
      return;
    }
    SceneNode* node = steps.createParachute != nullptr ? steps.createParachute(m_parachuteType) : nullptr;
    if (ISoldierParachute* parachute = SceneNodeCast<ISoldierParachute>(node)) {
      m_parachute.Set(node);
      CScene::g_scene.Add(*node, nullptr);
      parachute->InitializeParachute(m_parachuteType);
      AttachParachute();
      parachute->LeaveCheckpoints();
    }
  }
  ISoldierParachute* parachute = Parachute();
  if (parachute == nullptr) return;
  SimpleEvent open(kParachuteOpenEvent);
  parachute->HandleEventOrMessage(open);
  parachute->FadeIn(0.0f, 0.0f);
  UpdateParachute(0.0f);
}

void CSoldierObject::AttachParachute() {
  SceneNode* node = m_parachute.Get();
  ISoldierParachute* parachute = Parachute();
  if (parachute == nullptr || node->GetParent() == this) return;
  // The parachute itself hangs from the joint (the level's parachute plays no recorded
  // motion).
  node->Attach(*this, InheritFromParent::All, kAimJoint);
  if (parachute->IsControlledByPhysics()) node->SetPosition(SceneNode::GetPosition());
  // Unseen until deployed.
  parachute->FadeOut(0.0f, 0.0f);
}

void CSoldierObject::DetachParachute() {
  SceneNode* node = m_parachute.Get();
  ISoldierParachute* parachute = Parachute();
  if (parachute == nullptr || node->GetParent() != this) return;
  node->Detach();
  parachute->FadeOut(ParachuteFadeTime(), 0.0f);
  m_parachuteReleased = true;
}

void CSoldierObject::DestroyParachuteSOB() {
  SceneNode* parachute = m_parachute.Get();
  if (parachute == nullptr) return;
  parachute->MarkForDestruction(1);
  m_parachute.Set(nullptr);
  m_parachuteReleased = false;
}

void CSoldierObject::UpdateParachute(float dt) {
  SceneNode* parachute = m_parachute.Get();
  if (parachute == nullptr) return;
  if (m_parachuteReleased) {
    m_parachuteReleaseTimer += dt * kSecondsPerTick;
    if (m_parachuteReleaseTimer > ParachuteFadeTime()) {
      DestroyParachuteSOB();
      m_parachuteReleaseTimer = 0.0f;
    }
    return;
  }
  if (m_parachuteLanded && !IsHanging(m_agent->GetRequestWord(0)) && parachute->GetParent() == this) {
    DetachParachute();
    return;
  }
  if (parachute->GetParent() != this) return;
  // Upright at the aim joint.
  CMatrix aim(true);
  GetAttachPointMatrix(kAimJoint, aim);
  CMatrix local(true);
  local.SetPos(aim.GetPos());
  parachute->SetTMLocalToParent(local);
}

void CSoldierObject::ProcessChuteDynamics(float dt, CVector3& target) {
  const float seconds = dt * kSecondsPerTick;
  const CVector3& v = m_parachuteVelocity;
  if (v.x * v.x + v.y * v.y + v.z * v.z < kStillSpeedSquared) {
    m_parachuteVelocity = CVector3(0.0f, 0.0f, -MathFunRandomReal(m_agent->GetParachuteMinDescentSpeed(),
                                                                   m_agent->GetParachuteMaxDescentSpeed()));
  }
  const CVector3 start = SceneNode::GetPosition();
  CVector3 p = start + m_parachuteVelocity * seconds;
  SteerParachute(seconds, p);

  // Landing: the way down from just above the soldier.
  const CVector3 from = start + CVector3(0.0f, 0.0f, kLandingRayRise);
  float fraction = 1.0f;
  if (Physics::CastRay(from, p, fraction, CLSN_RAY_SOLDIER_WORLD)) {
    m_parachuteLanded = true;
    m_parachuting = false;
    m_agent->InterruptAI(m_agent->GetRequestWord(0));
    m_agent->SetRequestByte(0);
    m_agent->SetRequestWord(1, kLandedRequest);
    target = from + (p - from) * fraction;
    return;
  }
  target = p;
}

void CSoldierObject::SteerParachute(float seconds, CVector3& p) {
  // A soldier in no squad has no objective: he comes straight down.
  CVector3 goal;
  float threshold = 0.0f;
  if (!m_agent->GetSquadMicroObjective(goal, threshold)) return;
  const CVector3 d(goal.x - p.x, goal.y - p.y, 0.0f);
  const float distance = std::sqrt(d.x * d.x + d.y * d.y);
  const float h = m_agent->GetParachuteHorizontalSpeed();
  if (distance > threshold && h > 0.0f) {
    // Slower on the last half second of the way.
    const float remaining = distance / h;
    const float speed = remaining < 0.5f ? h * remaining * remaining / 0.25f : h;
    if (distance < speed * seconds) {
      p.x = goal.x;
      p.y = goal.y;
    } else {
      p += d * (speed * seconds / distance);
    }
  }
  const uint32_t second = m_agent->GetRequestWord(1);
  if (distance > 0.0f && second != kKeepHeadingRequest1 && second != kKeepHeadingRequest2) {
    SetOrientation(MathFunAtan2F(d.x / distance, d.y / distance));
  }
}

void CSoldierObject::SerializeParachute(bool restoring) {
  CGameSettings& settings = g_GameSettings;
  ISoldierParachute* parachute = Parachute();
  bool hasParachute = parachute != nullptr;
  settings.SerializeValue(hasParachute);
  // A parachute made after the checkpoint goes with it.
  if (restoring && !hasParachute) DestroyParachuteSOB();
  if (hasParachute) {
    if (restoring) {
      // The landing and release flags are the checkpoint's, read below: until then the
      // parachute is put back hanging, a live one let go since hung again.
      m_parachuteLanded = false;
      m_parachuteReleased = false;
      AttachParachute();
      DeployParachute();
      parachute = Parachute();
    }
    if (parachute != nullptr) {
      if (restoring) {
        parachute->Deserialize();
      } else {
        parachute->Serialize();
      }
    } else {
      // The parachute cannot be made again: its values are read and let go, so the
      // rest of the record stays in step.
      if (kestrel::objects::g_steps.skipParachuteRecord != nullptr) kestrel::objects::g_steps.skipParachuteRecord();
    }
    if (restoring) m_hideParachutePack = false;
    unsigned int words[2] = {m_agent->GetRequestWord(0), m_agent->GetRequestWord(1)};
    settings.SerializeValue(words[0], 32);
    settings.SerializeValue(words[1], 32);
    if (restoring) {
      m_agent->SetRequestWord(0, words[0]);
      m_agent->SetRequestWord(1, words[1]);
      m_agent->SetRequestByte(0);
    }
  }
  settings.SerializeValue(m_parachuteReleased);
  settings.SerializeValue(m_parachuteReleaseTimer);
  settings.SerializeValue(m_parachuteLanded);
  if (restoring && m_parachuteLanded && m_parachute.Get() != nullptr) {
    if (IsHanging(m_agent->GetRequestWord(0))) {
      m_parachuting = false;
      m_agent->SetRequestWord(1, kLandedRequest);
      m_agent->SetRequestByte(0);
    } else {
      DetachParachute();
    }
  }
}
