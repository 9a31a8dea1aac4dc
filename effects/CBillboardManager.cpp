/*
 * Keeps a pool of billboard slots, each owning one frozen particle system built from a level
 * definition. Placed objects reach CreateBillboard through the property callback registered at the
 * end, which looks the definition up by name CRC. Shutdown sets the pool size to zero, so creation
 * is refused until Init runs again. The count must match the slots marked used, since it alone
 * decides whether the pool is full.
 */
#include "effects/CBillboardManager.h"

#include "core/AllocInfo.h"
#include "core/Print.h"
#include "core/ResourceManager.h"
#include "effects/CBillboardDef.h"
#include "effects/CBillboardTypeHandler.h"
#include "effects/CParticleSystem.h"
#include "scene/CScene.h"
#include "scriptobjects/FlexPropDatabase.h"
#include "scriptobjects/PropertyCreationCallbackObject.h"
#include "scriptobjects/TriggerObject.h"

namespace {

namespace RM = Vantor::ResourceManager;

// The placed object's text field naming its billboard definition.
constexpr uint32_t kBillboardNameField = 0xCFB731D7;

CBillboardManager s_billboards;
CBillboardTypeHandler* s_handler = nullptr;

}  // namespace

void CBillboardManager::InitClass() {
  if (s_handler != nullptr) return;
  AllocInfo label("BillboardManager");
  s_handler = new CBillboardTypeHandler;
  if (s_handler != nullptr) RM::Register(s_handler, RM::Id("BillboardType"));
}

void CBillboardManager::Init() {
  s_billboards.m_poolSize = kLevelPoolSize;
  s_billboards.m_seedState = kFirstSeedState;
}

void CBillboardManager::Reset() {
  s_billboards.DestroyAll();
  // Restarting the sequence gives the same order of creations the same seeds after each reset.
  s_billboards.m_seedState = kFirstSeedState;
}

void CBillboardManager::Shutdown() {
  s_billboards.DestroyAll();
  s_billboards.m_poolSize = 0;
  if (s_handler != nullptr) s_handler->FreeDefinitions();
}

CBillboardManager* CBillboardManager::GetSingleton() { return &s_billboards; }

CBillboardTypeHandler* CBillboardManager::GetHandler() { return s_handler; }

CBillboard* CBillboardManager::CreateBillboard(uint32_t id, const CMatrix& matrix) {
  CBillboardDef* def = s_handler != nullptr ? s_handler->Find(id) : nullptr;
  if (def == nullptr) return nullptr;
  if (m_count >= m_poolSize) {
    PRINT_string(PRINT_CHANNEL_ALERT, "Billboard 0x%08X refused: the level's %d billboards are all in use\n", id,
                 m_poolSize);
    return nullptr;
  }
  CParticleSystem* system = CParticleSystem::Create(*def, NextSeed());
  // No slot is claimed until the system exists, so a failure here leaves the count unchanged.
  if (system == nullptr) return nullptr;
  CBillboard* billboard = nullptr;
  // The search relies on the count check above: the pool size must not exceed the array's length.
  for (CBillboard& slot : m_billboards) {
    if (!slot.m_used) {
      billboard = &slot;
      break;
    }
  }
  billboard->m_used = true;
  ++m_count;
  CScene::g_scene.Add(*system, nullptr);
  billboard->m_system = system;
  system->SetFrozen(true);
  system->SetTMLocalToWorld(matrix);
  return billboard;
}

// A seed from 1 to 2^23, held exactly by the float whose bits start the particle's
// generator; never 0, which would send the system to the game's generator.
int CBillboardManager::NextSeed() {
  // From a state of 0 this gives 1013904223; dropping the weak low nine bits leaves 1980281, so
  // the seed is 1980282.
  m_seedState = m_seedState * 1664525u + 1013904223u;
  return static_cast<int>(m_seedState >> 9) + 1;
}

// The slot must be in use, or the count would drop twice; both callers check. It is freed even
// when the handle yields no system.
void CBillboardManager::Release(CBillboard& billboard) {
  if (IParticleSystem* system = billboard.m_system.Get()) system->MarkForDestruction(1);
  billboard.m_system = nullptr;
  billboard.m_used = false;
  --m_count;
}

void CBillboardManager::DestroyBillboard(CBillboard* billboard) {
  if (billboard == nullptr || !billboard->m_used) return;
  Release(*billboard);
}

void CBillboardManager::DestroyAll() {
  for (CBillboard& billboard : m_billboards)
    if (billboard.m_used) Release(billboard);
}

void _HandleBillboardObjectProperty(TriggerObject* trigger) {
  if (trigger == nullptr) return;
  const uint32_t id = propertydata::GetBaseNameCRC(trigger->GetProperty().GetString(kBillboardNameField));
  CMatrix matrix;
  trigger->GetMatrix(matrix);
  // The pointer is not kept, so a placed billboard stays until DestroyAll.
  CBillboardManager::GetSingleton()->CreateBillboard(id, matrix);
}

namespace {
PropertyCreationCallbackObject s_billboardObjectProperties("BillboardObject", _HandleBillboardObjectProperty);
}
