/*
 * Collects the level's glare records and lends out a fixed pool of glares that show them. Notify
 * sizes the array, then BeginResource, ProcessField and EndResource build each record in m_current
 * and append it; Init afterwards prepares the records and attaches textures. Taken glares point
 * into the record array, so they are released before it is freed. The slot flags and the in-use
 * count change together.
 */
#include "effects/CGlareManager.h"

#include <cstdint>
#include <cstdio>
#include <new>

#include "core/AllocInfo.h"
#include "core/Print.h"
#include "core/ResourceTypeHandlers.h"
#include "core/VOP.h"
#include "effects/CGlare.h"
#include "effects/GlareTypeFields.h"
#include "gfxlib/Shape.h"
#include "gfxlib/TAR.h"
#include "scene/CScene.h"

namespace {

namespace RM = Vantor::ResourceManager;
using Loading::ResourceManager::DefaultType;

// The record's image: the first image of its shape file, clamped at the edges. A
// missing or unsound file leaves the record without a texture (nothing is drawn).
ZQGL::TAR* RecordTexture(const CGlareResource& record) {
  if (record.imageAsset == 0) return nullptr;
  uint32_t size = 0;
  void* asset = DefaultType::FindAsset(record.imageAsset, &size);
  if (asset == nullptr) return nullptr;
  char name[48];
  std::snprintf(name, sizeof name, "GlareType 0x%08X image", record.nameId);
  // The file is checked against its size before SHAPE_fileshape looks inside it.
  if (!SHAPE_checkfile(asset, size, name)) return nullptr;
  const void* image = SHAPE_fileshape(asset, 0);
  if (image == nullptr) return nullptr;
  AllocInfo label("glare:texture");
  auto* texture = new ZQGL::TAR(image);
  if (texture != nullptr) texture->SetClampMode(ZQGL::CM_CLAMP);
  return texture;
}

}  // namespace

void CGlareManager::InitClass() {
  if (s_instance != nullptr) return;
  AllocInfo label("glare:manager");
  s_instance = new CGlareManager;
  if (s_instance != nullptr) RM::Register(s_instance, RM::Id("GlareType"));
}

CGlareManager::~CGlareManager() {
  FreeGlares();
  FreeRecords();
}

void CGlareManager::Init() {
  m_initialised = true;
  for (int i = 0; i < m_count; ++i) {
    m_records[i].Init();
    // A texture already attached is kept; overwriting the pointer would leak it.
    if (m_records[i].texture == nullptr) m_records[i].texture = RecordTexture(m_records[i]);
  }
  Reset();
}

void CGlareManager::Reset() {
  for (int i = 0; i < kPoolSize; ++i) {
    // Release only detaches the glare; the object stays in its slot for TakeGlare to reuse.
    if (m_slotUsed[i] && m_glares[i] != nullptr) m_glares[i]->Release();
    m_slotUsed[i] = false;
  }
  m_slotsInUse = 0;
  // Queries of the glares just released answer for nothing the new run shows.
  m_visibility.Clear();
}

void CGlareManager::Shutdown() {
  FreeGlares();
  FreeRecords();
  m_initialised = false;
}

const CGlareResource* CGlareManager::FindRecord(uint32_t nameId) const {
  // The search runs in stream order, so the first of two records with the same id wins.
  for (int i = 0; i < m_count; ++i)
    if (m_records[i].nameId == nameId) return &m_records[i];
  return nullptr;
}

int CGlareManager::AcquireSlot() {
  // The lowest free index wins: with 0 and 2 in use, the next slot is 1.
  for (int i = 0; i < kPoolSize; ++i) {
    if (m_slotUsed[i]) continue;
    m_slotUsed[i] = true;
    ++m_slotsInUse;
    return i;
  }
  return -1;
}

CGlare* CGlareManager::TakeGlare(const CGlareResource& record) {
  const int slot = AcquireSlot();
  if (slot < 0) {
    PRINT_string(PRINT_CHANNEL_ALERT, "Glare of kind 0x%08X refused: all %d glares are in use\n", record.nameId,
                 kPoolSize);
    return nullptr;
  }
  if (m_glares[slot] == nullptr) {
    AllocInfo label("glare");
    m_glares[slot] = new CGlare(slot);
  }
  // The allocation failed, so the slot is given back; otherwise it would count as in use until the
  // next Reset.
  if (m_glares[slot] == nullptr) {
    m_slotUsed[slot] = false;
    --m_slotsInUse;
    return nullptr;
  }
  m_glares[slot]->Take(record);
  return m_glares[slot];
}

void CGlareManager::FreeGlares() {
  Reset();
  // A locked scene still holds the removals it queued: the glares stay for the next
  // level then.
  if (CScene::g_scene.IsLocked()) return;
  // Iterating by reference lets the null reach the array, so TakeGlare makes a new glare for the
  // slot.
  for (CGlare*& glare : m_glares) {
    delete glare;
    glare = nullptr;
  }
}

void CGlareManager::FreeRecords() {
  // A glare showing a record goes before the record.
  Reset();
  // The records lie in a raw block freed without destructors, so each texture is deleted by hand
  // first.
  for (int i = 0; i < m_count; ++i) delete m_records[i].texture;
  VOP_free(m_records);
  m_records = nullptr;
  m_capacity = 0;
  m_count = 0;
}

void CGlareManager::Notify(const Id&, const RM::NotifyParams& params) {
  FreeRecords();
  if (params.count <= 0) return;
  // Computed in 64 bits so that a large count cannot wrap before the limit check; the allocator
  // takes a 32-bit size.
  const int64_t bytes = int64_t{params.count} * int64_t{sizeof(CGlareResource)};
  if (bytes > INT32_MAX) return;
  void* block = VOP_alloc("glare:records", static_cast<int32_t>(bytes), 0);
  if (block == nullptr) return;
  m_records = static_cast<CGlareResource*>(block);
  for (int i = 0; i < params.count; ++i) new (&m_records[i]) CGlareResource;
  // Set only once the array exists. After an early return it stays 0, and EndResource skips every
  // record.
  m_capacity = params.count;
}

bool CGlareManager::BeginResource(const Id& type, int resource) {
  // Starts from the defaults, so a field absent from this record does not inherit the previous
  // record's value.
  m_current = CGlareResource{};
  m_current.nameId = static_cast<uint32_t>(resource);
  m_current.typeId = type.GetValue();
  return true;
}

void CGlareManager::ProcessField(const Id&, int, const Field& field) {
  switch (field.GetID()) {
    case GlareTypeField::kImageAsset: m_current.imageAsset = field.GetCRC(0); break;
    case GlareTypeField::kSize: m_current.size = field.GetFloat32(0); break;
    case GlareTypeField::kFadeStart: m_current.fadeStart = field.GetFloat32(0); break;
    case GlareTypeField::kFadeEnd: m_current.fadeEnd = field.GetFloat32(0); break;
    case GlareTypeField::kInnerAngle: m_current.innerAngle = field.GetFloat32(0); break;
    case GlareTypeField::kOuterAngle: m_current.outerAngle = field.GetFloat32(0); break;
    default: break;
  }
}

void CGlareManager::EndResource(const Id&, int) {
  // With 3 records announced, a fourth arrives at count 3 and is dropped rather than written past
  // the array.
  if (m_count >= m_capacity) {
    PRINT_string(PRINT_CHANNEL_ALERT, "GlareType 0x%08X: more records than the %d announced; skipped\n",
                 m_current.nameId, m_capacity);
    return;
  }
  m_records[m_count++] = m_current;
}
