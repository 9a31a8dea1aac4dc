/*
 * Fills in a danger spot, gives it a rig on request through the installed object steps, and hands
 * it to the hot-spot manager, which then drives its countdown.
 */
#include "objects/HotSpotPoint.h"

#include "core/GameTicks.h"
#include "objects/HotSpotManager.h"
#include "objects/ObjectSteps.h"

HotSpotPoint::~HotSpotPoint() {
  if (m_rig != nullptr && kestrel::objects::g_steps.destroyHotSpotRig != nullptr) {
    kestrel::objects::g_steps.destroyHotSpotRig(m_rig);
  }
  m_rig = nullptr;
  if (m_registered) HotSpotManager::Instance()->UnRegister(this);
  m_source.Set(nullptr);
}

bool HotSpotPoint::Init(const CVector3& position, float radius, uint32_t type, float lifeTime, SceneNode* source,
                        uint32_t rigKind, bool reactionFlag) {
  m_position = position;
  m_radius = radius;
  m_type = type;
  m_lifeTime = lifeTime;
  m_source.Set(source);
  m_reactionFlag = reactionFlag;
  m_initialised = true;
  // The m_rig test keeps a second Init from making another rig over the one already owned.
  if (rigKind != 0 && m_rig == nullptr && kestrel::objects::g_steps.createHotSpotRig != nullptr) {
    m_rig = kestrel::objects::g_steps.createHotSpotRig(rigKind, position);
  }
  return m_registered || HotSpotManager::Instance()->Register(*this);
}

// dt counts ticks while the life is in seconds.
void HotSpotPoint::Update(float dt) { m_lifeTime -= dt * kSecondsPerTick; }
