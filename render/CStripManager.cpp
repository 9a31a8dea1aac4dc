/*
 * Strips live in one shared pool and are named by index: free ones form a list linked through
 * nextFree, taken ones stand oldest first in their set's m_indices. Level records fill the type
 * table, sets are then allocated by type identifier and join the scene, and callers append, move
 * or cut the newest strip. Updates age strips and return expired ones; drawing files a command
 * that joins neighbouring strips into quads. Sets point into the type table and hold pool indices,
 * so they must be gone before Shutdown or another Init.
 */
#include "render/CStripManager.h"

#include <algorithm>
#include <new>

#include "core/Print.h"
#include "core/ResourceFields.h"
#include "core/ResourceManager.h"
#include "core/ResourceTypeHandlers.h"
#include "core/VOP.h"
#include "gfxlib/DrawTexturedShared.h"
#include "gfxlib/TAR.h"
#include "platform/arena/ConsoleAddress.h"
#include "render/CDrawContext.h"
#include "scene/CScene.h"
#include "render/CScreen.h"
#include "render/StripTypeFields.h"
#include "render/TextureAsset.h"

// Floats of the level's records are finite numbers, or refused where they are read.
using Vantor::ResourceManager::ReadFiniteFloat;

namespace RM = Vantor::ResourceManager;

namespace {

CStripManager* g_pStripManager = nullptr;

// The "StripType" handler: one strip type per record.
class StripHandlerPrivate : public RM::Handler {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  bool BeginResource(const RM::Id&, int) override {
    // Null when there is no manager or the type table is full; the other callbacks then ignore the
    // record.
    m_type = CStripManager::GetSingleton() != nullptr ? CStripManager::GetSingleton()->AddType() : nullptr;
    return true;
  }
  void ProcessField(const RM::Id&, int, const RM::Field& field) override {
    if (m_type == nullptr) return;
    switch (field.GetID()) {
      case StripTypeField::kIdentifier: m_type->identifier = field.GetCRC(0); break;
      case StripTypeField::kAsset:
        m_type->asset = Loading::ResourceManager::DefaultType::FindAsset(field, &m_type->assetSize);
        break;
      case StripTypeField::kWidth: ReadFiniteFloat(field, "StripType", m_type->width); break;
      case StripTypeField::kHeight: ReadFiniteFloat(field, "StripType", m_type->height); break;
      case StripTypeField::kMaxStrips: m_type->maxStrips = field.GetInt32(0); break;
      case StripTypeField::kLifetime: {
        float seconds = 0.0f;
        // Seconds become screen ticks, the unit BeginUpdate counts down in: at 60 ticks a second,
        // 2 seconds would be 120. A refused value leaves the field as it was.
        if (ReadFiniteFloat(field, "StripType", seconds)) m_type->lifetime = seconds * CScreen::m_sTickPerSecond;
        break;
      }
      default:
        PRINT_string(PRINT_CHANNEL_ALERT, "WARNING: Unknown field in Strip field id is %d\n", int32_t(field.GetID()));
        break;
    }
  }
  void EndResource(const RM::Id&, int) override {
    if (m_type == nullptr) return;
    // The texture is built only here, once the fields have supplied both the asset and its size. A
    // type whose texture is null stays in the table.
    m_type->texture = NewTextureFromAsset(m_type->asset, m_type->assetSize, "StripType");
    if (m_type->texture == nullptr) PRINT_string(PRINT_CHANNEL_ALERT, "WARNING: Cannot find strip texture!\n");
    m_type = nullptr;
  }
  // A strip record has no bulk data.
  bool ProcessData(const RM::Id&, int, const RM::ProcessParams&) override { return false; }
  int GetAlignment() const override { return 0; }

 private:
  StripType* m_type = nullptr;
};

StripHandlerPrivate* g_pStripHandler = nullptr;

}  // namespace

// ---- the manager

CStripManager* CStripManager::GetSingleton() {
  if (g_pStripManager == nullptr) {
    void* memory = VOP_alloc("strip:415", int32_t(sizeof(CStripManager)), 0x400);
    if (memory != nullptr) g_pStripManager = new (memory) CStripManager;
  }
  return g_pStripManager;
}

void CStripManager::InitClass() {
  GetSingleton();
  if (g_pStripHandler != nullptr) return;
  g_pStripHandler = new StripHandlerPrivate;
  if (g_pStripHandler != nullptr) RM::Register(g_pStripHandler, RM::Id("StripType"));
}

void CStripManager::Init(int32_t poolSize) {
  CStripManager* m = GetSingleton();
  if (m == nullptr) return;
  // The old pool goes and the fields are reset before any early return, so a zero size or a failed
  // allocation leaves an empty pool, from which AcquireFree gives -1.
  VOP_free(m->m_pool);
  m->m_pool = nullptr;
  m->m_poolSize = 0;
  m->m_freeHead = -1;
  // At the limit of 65535 the highest index is 65534, which keeps 0xFFFF free to mark the end of
  // the list.
  poolSize = std::clamp(poolSize, 0, kMaxPoolSize);
  if (poolSize == 0) return;
  void* memory = VOP_alloc("CStripManager::Pool", poolSize * int32_t(sizeof(Strip)), 0);
  if (memory == nullptr) return;
  m->m_pool = new (memory) Strip[size_t(poolSize)];
  m->m_poolSize = poolSize;
  // Released from last to first so that low indices are handed out first: a pool of 3 ends as 0,
  // 1, 2, with 2 holding 0xFFFF.
  for (int i = poolSize - 1; i >= 0; --i) m->ReleaseToPool(i);
}

void CStripManager::Shutdown() {
  // Reads the pointer directly, since GetSingleton would create a manager just to shut it down.
  CStripManager* m = g_pStripManager;
  if (m == nullptr) return;
  VOP_free(m->m_pool);
  m->m_pool = nullptr;
  m->m_poolSize = 0;
  m->m_freeHead = -1;
  for (int i = 0; i < m->m_typeCount; ++i) delete m->m_types[i].texture;
  m->m_typeCount = 0;
}

StripType* CStripManager::AddType() {
  if (m_typeCount == kMaxTypes) {
    PRINT_string(PRINT_CHANNEL_ALERT, "StripType: more than %d strip types; the record is skipped\n", kMaxTypes);
    return nullptr;
  }
  // Slots are used again after Shutdown, so the old values, the deleted texture's pointer among
  // them, must be wiped.
  m_types[m_typeCount] = StripType{};
  return &m_types[m_typeCount++];
}

int CStripManager::AcquireFree() {
  if (m_freeHead < 0) return -1;
  const int index = m_freeHead;
  m_freeHead = m_pool[index].nextFree == 0xFFFF ? -1 : m_pool[index].nextFree;
  return index;
}

void CStripManager::ReleaseToPool(int index) {
  m_pool[index].nextFree = m_freeHead < 0 ? 0xFFFF : uint16_t(m_freeHead);
  m_freeHead = index;
}

int CStripManager::GetFreeCount() const {
  int count = 0;
  for (int i = m_freeHead; i >= 0; i = m_pool[i].nextFree == 0xFFFF ? -1 : m_pool[i].nextFree) ++count;
  return count;
}

CStripSet* CStripManager::AllocateStripSet(uint32_t identifier) {
  const StripType* type = nullptr;
  // With duplicate identifiers the type added first wins.
  for (int i = 0; i < m_typeCount && type == nullptr; ++i)
    if (m_types[i].identifier == identifier) type = &m_types[i];
  if (type == nullptr) return nullptr;
  CStripSet* set = new CStripSet(*this, *type);
  if (set != nullptr) CScene::g_scene.Add(*set, nullptr);
  return set;
}

void CStripManager::FreeStripSet(CStripSet* set) {
  if (set != nullptr) set->MarkForDestruction(1);
}

// ---- strip sets

CStripSet::CStripSet(CStripManager& manager, const StripType& type)
    : m_manager(&manager), m_type(&type), m_lifetime(type.lifetime) {
  // Capacity 0, from the type or from a failed allocation below, makes AcquireStrip return -1, so
  // the set simply stays empty.
  m_capacity = std::clamp(type.maxStrips, 0, CStripManager::kMaxPoolSize);
  if (m_capacity > 0) {
    m_indices = static_cast<uint16_t*>(VOP_alloc("CStripSet::Strips", m_capacity * int32_t(sizeof(uint16_t)), 0));
    if (m_indices == nullptr) m_capacity = 0;
  }
}

CStripSet::~CStripSet() {
  // The strips go back first, because their indices are read from the array freed next.
  ClearStrips();
  VOP_free(m_indices);
}

void CStripSet::Destroy() {
  CScene::g_scene.Remove(*this);
  delete this;
}

void CStripSet::ClearStrips() {
  for (int i = 0; i < m_count; ++i) m_manager->ReleaseToPool(m_indices[i]);
  m_count = 0;
}

int CStripSet::AcquireStrip() {
  // Turns the set's oldest strip into its newest: indices 7, 3, 9 become 3, 9, 7 and 7 is
  // returned. The strip keeps its old contents, so the caller must overwrite them.
  const auto reuseOldest = [this]() {
    if (m_count == 0) return -1;
    const int oldest = m_indices[0];
    for (int i = 1; i < m_count; ++i) m_indices[i - 1] = m_indices[i];
    m_indices[m_count - 1] = uint16_t(oldest);
    return oldest;
  };
  if (m_count >= m_capacity) return reuseOldest();
  const int index = m_manager->AcquireFree();
  // With the shared pool empty a set gives up its own oldest strip, not another set's; a set with
  // none gets -1.
  if (index < 0) return reuseOldest();
  m_indices[m_count++] = uint16_t(index);
  return index;
}

void CStripSet::AddStrip(const CVector3& first, const CVector3& second, const CVector3&, bool) {
  const int index = AcquireStrip();
  if (index < 0) return;
  Strip& strip = m_manager->GetStrip(index);
  strip.first = first;
  strip.second = second;
  // Needed because the strip may last have served as a cut marker.
  strip.cut = false;
  strip.life = m_lifetime;
}

void CStripSet::MoveLastStrip(const CVector3& first, const CVector3& second, const CVector3& third, bool flag) {
  if (m_count == 0) {
    AddStrip(first, second, third, flag);
    return;
  }
  Strip& strip = m_manager->GetStrip(m_indices[m_count - 1]);
  if (strip.cut) return;
  strip.first = first;
  strip.second = second;
}

void CStripSet::CutStrip() {
  // An empty set has nothing to end, and a second marker in a row would only waste a strip.
  if (m_count == 0 || m_manager->GetStrip(m_indices[m_count - 1]).cut) return;
  const int index = AcquireStrip();
  if (index < 0) return;
  Strip& strip = m_manager->GetStrip(index);
  // A marker uses a pool strip and ages like any other; its edge points stay stale, as ExecuteDraw
  // skips every pair that includes it.
  strip.cut = true;
  strip.life = m_lifetime;
}

void CStripSet::BeginUpdate(float frames) {
  SceneNode::BeginUpdate(frames);
  if (!(m_lifetime > 0.0f)) return;
  // Survivors are packed forward in place, keeping their order. With a step of 2, lives 1 and 5
  // become -1 and 3: the first is released and the second moves to slot 0.
  int kept = 0;
  for (int i = 0; i < m_count; ++i) {
    Strip& strip = m_manager->GetStrip(m_indices[i]);
    strip.life -= frames;
    if (strip.life <= 0.0f) m_manager->ReleaseToPool(m_indices[i]);
    else m_indices[kept++] = m_indices[i];
  }
  m_count = kept;
}

void CStripSet::Draw(CDrawContext& context) {
  CDrawContext::DrawCommandElement* command = context.AllocateEmptyDrawCommand();
  if (command == nullptr) return;
  command->execute = ExecuteDrawStatic;
  // The command holds only this set's address, so the set must outlive the command's execution.
  command->args[0] = kestrel::ToConsole(this);
  context.AddPreAllocatedCommand(static_cast<ERenderBins>(kRenderBin), command);
}

void CStripSet::ExecuteDrawStatic(CDrawContext*, uint32_t* arguments) {
  kestrel::ToHost<CStripSet>(arguments[0])->ExecuteDraw();
}

uint32_t CStripSet::Colour(const Strip& strip) const {
  uint32_t alpha = 0;
  if (m_lifetime != 0.0f) {
    // Alpha falls in line with remaining life: 128 when fresh, 64 at half life. Clamping comes
    // before the cast, since converting a negative float to unsigned is undefined.
    const float value = 128.0f * strip.life / m_lifetime;
    alpha = value <= 0.0f ? 0u : value >= 255.0f ? 255u : uint32_t(value);
  }
  return 0x80808000u | alpha;
}

void CStripSet::ExecuteDraw() {
  if (m_count < 2) return;
  ZQGL::DrawTexturedShared batch;
  batch.SetPrimitiveType(0x98);  // triangle strip
  batch.GetState().SetCullEnable(false);
  SetTranslucentSurfaceState(batch.GetState());
  batch.SetTexture(m_type->texture);
  int quads = 0;
  for (int i = 0; i + 1 < m_count; ++i) {
    const Strip& a = m_manager->GetStrip(m_indices[i]);
    const Strip& b = m_manager->GetStrip(m_indices[i + 1]);
    // Ending the batch keeps the triangle strip from bridging the break.
    if (a.cut || b.cut) {
      batch.End();
      quads = 0;
      continue;
    }
    // The quad that triggers the flush opens the next batch uncounted, so a first batch holds 15
    // quads and one after a flush up to 16.
    if (++quads > kQuadsPerBatch - 1) {
      batch.End();
      quads = 0;
    }
    const uint32_t ca = Colour(a), cb = Colour(b);
    // Each quad sends all four corners, so an inner strip is sent twice: V can run from 1 to 0 on
    // every quad, and the triangles between quads have no area.
    batch.AddVertex(a.first.x, a.first.y, a.first.z, 1.0f, 1.0f, ca);
    batch.AddVertex(a.second.x, a.second.y, a.second.z, 0.0f, 1.0f, ca);
    batch.AddVertex(b.first.x, b.first.y, b.first.z, 1.0f, 0.0f, cb);
    batch.AddVertex(b.second.x, b.second.y, b.second.z, 0.0f, 0.0f, cb);
  }
  batch.End();
}
