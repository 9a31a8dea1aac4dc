/*
 * Keeps the marks left on surfaces. DecalType records become decal sets, each with a texture and a
 * linked list of decals; AddDecal picks the set by identifier, takes a slot from one fixed pool
 * shared by all sets and works out the quad's world corners once. Draw only queues a command, and
 * DrawSets later walks the lists and batches the quads. GetSingleton creates the manager on
 * demand, while AddDecal, ClearDecals and Reset do nothing to a manager that does not exist.
 */
#include "render/CDecalManager.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/CMatrix.h"
#include "core/MathFun.h"
#include "core/MathRandom.h"
#include "core/Print.h"
#include "core/ResourceManager.h"
#include "core/ResourceTypeHandlers.h"
#include "gfxlib/DrawTexturedShared.h"
#include "gfxlib/TAR.h"
#include "platform/arena/ConsoleAddress.h"
#include "render/CDecalManagerPrivate.h"
#include "scene/CCollision.h"
#include "scene/CDestructorQueue.h"
#include "render/CDrawContext.h"
#include "scene/CScene.h"
#include "render/DecalTypeFields.h"
#include "render/RenderSteps.h"
#include "render/TextureAsset.h"

namespace RM = Vantor::ResourceManager;

CDecalManagerPrivate* CDecalManagerPrivate::g_pSingletonDecal = nullptr;
// Index of the next pool slot not used since the last clear. It only advances while the pool
// fills; after that, slots are recycled from the sets' lists.
int CDecalManagerPrivate::m_DecalAllocator = 0;

namespace {

using kestrel::core::kDegreesToRadians;
// Offset along the surface normal that keeps a quad from being coplanar with the surface it marks,
// where the two would flicker through each other.
constexpr float kLift = 0.017f;

// Static storage for all decals. Sets only link these slots, so nothing here is allocated or freed
// for each decal.
Decal_t g_DecalPool[CDecalManager::kPoolSize];

enum : uint32_t {
  kFieldIdentifier = DecalTypeField::kIdentifier,
  kFieldAsset = DecalTypeField::kAsset,
  kFieldWidth = DecalTypeField::kWidth,
  kFieldHeight = DecalTypeField::kHeight,
  kFieldMinSize = DecalTypeField::kMinSize,
  kFieldMaxSize = DecalTypeField::kMaxSize,
  kFieldRotation = DecalTypeField::kRotation,
  kFieldColumns = DecalTypeField::kColumns,
  kFieldRows = DecalTypeField::kRows,
};

float PositiveOrOne(float value) { return value > 0.0f ? value : 1.0f; }

// A size or scale: a finite number, 1 when it is 0 or below; a value that is no
// finite number is refused on the alert channel and the set keeps what it had.
void ReadScale(const RM::Field& field, float& scale) {
  float read = scale;
  if (RM::ReadFiniteFloat(field, "DecalType", read)) scale = PositiveOrOne(read);
}

// The "DecalType" handler: one decal set per record.
class DecalHandlerPrivate : public RM::Handler {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  bool BeginResource(const RM::Id&, int) override {
    // GetSingleton lets a record that loads before Init create the manager. With the set table
    // full m_set is null, and the later callbacks ignore the record.
    m_set = CDecalManager::GetSingleton() != nullptr ? CDecalManager::GetSingleton()->CreateDecalSet() : nullptr;
    return true;
  }
  void ProcessField(const RM::Id&, int, const RM::Field& field) override {
    if (m_set == nullptr) return;
    switch (field.GetID()) {
      case kFieldIdentifier: m_set->identifier = field.GetCRC(0); break;
      case kFieldAsset:
        // Only the asset and its size are remembered here; the texture is made in EndResource,
        // once all fields have been read.
        m_set->asset = Loading::ResourceManager::DefaultType::FindAsset(field, &m_set->assetSize);
        break;
      case kFieldWidth: ReadScale(field, m_set->widthScale); break;
      case kFieldHeight: ReadScale(field, m_set->heightScale); break;
      case kFieldMinSize: ReadScale(field, m_set->minSize); break;
      case kFieldMaxSize: ReadScale(field, m_set->maxSize); break;
      case kFieldRotation: RM::ReadFiniteFloat(field, "DecalType", m_set->rotationRange); break;
      // At least 1, because InitDecalFromContact divides by the columns and rows.
      case kFieldColumns: m_set->columns = float(std::max(field.GetInt32(0), 1)); break;
      case kFieldRows: m_set->rows = float(std::max(field.GetInt32(0), 1)); break;
      default:
        PRINT_string(PRINT_CHANNEL_ALERT, "WARNING: Unknown field in Decal field id is 0x%08X\n", field.GetID());
        break;
    }
  }
  // The rotation stays in degrees until this single conversion, so it must run once per record. A
  // set whose texture is missing is kept and still takes decals, but DrawSets skips it.
  void EndResource(const RM::Id&, int) override {
    if (m_set == nullptr) return;
    m_set->rotationRange *= kDegreesToRadians;
    m_set->texture = NewTextureFromAsset(m_set->asset, m_set->assetSize, "DecalType");
    if (m_set->texture == nullptr) PRINT_string(PRINT_CHANNEL_ALERT, "WARNING: Cannot find decal texture!\n");
    m_set = nullptr;
  }
  // A decal record has no bulk data.
  bool ProcessData(const RM::Id&, int, const RM::ProcessParams&) override { return false; }
  int GetAlignment() const override { return 0; }

 private:
  DecalSet* m_set = nullptr;
};

DecalHandlerPrivate* g_pDecalHandler = nullptr;

}  // namespace

// ---- the public face

void CDecalManager::InitClass() {
  // Repeated calls keep the first handler, so the type is registered once.
  if (g_pDecalHandler != nullptr) return;
  g_pDecalHandler = new DecalHandlerPrivate;
  if (g_pDecalHandler != nullptr) RM::Register(g_pDecalHandler, RM::Id("DecalType"));
}

CDecalManagerPrivate* CDecalManager::GetSingleton() {
  if (CDecalManagerPrivate::g_pSingletonDecal == nullptr) {
    CDecalManagerPrivate::g_pSingletonDecal = new CDecalManagerPrivate;
    // OnInit runs after the pointer is stored and puts the new manager in the scene.
    if (CDecalManagerPrivate::g_pSingletonDecal != nullptr) CDecalManagerPrivate::g_pSingletonDecal->OnInit();
  }
  return CDecalManagerPrivate::g_pSingletonDecal;
}

void CDecalManager::Init() { GetSingleton(); }

void CDecalManager::ClearDecals() {
  if (CDecalManagerPrivate::g_pSingletonDecal != nullptr) CDecalManagerPrivate::g_pSingletonDecal->ClearAll();
}

// Removes the decals but keeps the sets and their textures, then adds the manager to the scene
// again.
void CDecalManager::Reset() {
  ClearDecals();
  if (CDecalManagerPrivate::g_pSingletonDecal != nullptr)
    CScene::g_scene.Add(*CDecalManagerPrivate::g_pSingletonDecal, nullptr);
}

void CDecalManager::Shutdown() {
  CDecalManagerPrivate* manager = CDecalManagerPrivate::g_pSingletonDecal;
  if (manager == nullptr) return;
  // Cleared before the destruction starts, so AddDecal and ClearDecals no longer reach the old
  // manager. A later GetSingleton would build a new one with no sets.
  CDecalManagerPrivate::g_pSingletonDecal = nullptr;
  manager->MarkForDestruction(0);
  CDestructorQueue::Reset();
}

void CDecalManager::AddDecal(uint32_t decalType, const CVector3& point, const CVector3& normal, bool flip) {
  CDecalManagerPrivate* manager = CDecalManagerPrivate::g_pSingletonDecal;
  if (manager == nullptr) return;
  DecalSet* set = nullptr;
  Decal_t* decal = manager->AcquireDecal(decalType, &set);
  if (decal != nullptr) manager->InitDecalFromContact(*decal, set, point, normal, flip);
}

// Only the first contact leaves a mark. Without a surface lookup the type is 0, which draws
// nothing unless a set has that identifier.
void CDecalManager::AddBulletDecal(const CCollision& collision, bool flip) {
  const SClsnContact* contact = collision.GetContact(0);
  if (contact == nullptr) return;
  const auto decalTypeOfSurface = kestrel::render::g_steps.decalTypeOfSurface;
  const uint32_t type = decalTypeOfSurface != nullptr ? decalTypeOfSurface(contact->surfaceKey) : 0;
  AddDecal(type, contact->point, contact->normal, flip);
}

void CDecalManager::BeginUpdate(float dt) { SceneNode::BeginUpdate(dt); }

// ---- the manager

CDecalManagerPrivate::CDecalManagerPrivate() { m_DecalAllocator = 0; }

// The sets own the textures made in EndResource; the decals themselves are static and need no
// release.
CDecalManagerPrivate::~CDecalManagerPrivate() {
  for (int i = 0; i < m_setCount; ++i) delete m_sets[i].texture;
}

void CDecalManagerPrivate::Destroy() {
  // Must come before the delete, or the scene would keep a reference to a dead node.
  CScene::g_scene.Remove(*this);
  delete this;
}

void CDecalManagerPrivate::OnInit() { CScene::g_scene.Add(*this, nullptr); }

const Decal_t* CDecalManagerPrivate::GetPool() { return g_DecalPool; }

// Emptying the lists is enough: the slots keep stale next pointers, but AcquireDecal resets them
// when a slot is handed out again. The allocator can restart at 0 because no list refers to a slot
// any more.
void CDecalManagerPrivate::ClearAll() {
  for (int i = 0; i < m_setCount; ++i) {
    m_sets[i].first = m_sets[i].last = nullptr;
    m_sets[i].count = 0;
  }
  m_total = 0;
  m_DecalAllocator = 0;
}

DecalSet* CDecalManagerPrivate::CreateDecalSet() {
  if (m_setCount == kMaxSets) {
    PRINT_string(PRINT_CHANNEL_ALERT, "DecalType: more than %d decal sets; the record is skipped\n", kMaxSets);
    return nullptr;
  }
  m_sets[m_setCount] = DecalSet{};
  return &m_sets[m_setCount++];
}

// Returns a slot already linked at the tail of its set, with its geometry still to be filled in by
// InitDecalFromContact. An unknown type returns null and leaves setOut untouched. If two sets
// share an identifier, the earlier one gets all the decals.
Decal_t* CDecalManagerPrivate::AcquireDecal(uint32_t decalType, DecalSet** setOut) {
  DecalSet* set = nullptr;
  for (int i = 0; i < m_setCount && set == nullptr; ++i)
    if (m_sets[i].identifier == decalType) set = &m_sets[i];
  if (set == nullptr) return nullptr;
  Decal_t* decal = nullptr;
  if (m_total >= kPoolSize) {
    // With the pool full, the largest set gives up its oldest decal, so rare types are not pushed
    // out by common ones. On a tie the earlier set loses: counts 3, 5, 5 take from the second. The
    // donor may be the requesting set itself.
    DecalSet* fullest = &m_sets[0];
    for (int i = 1; i < m_setCount; ++i)
      if (m_sets[i].count > fullest->count) fullest = &m_sets[i];
    decal = fullest->first;
    fullest->first = decal->next;
    // An emptied donor must drop its tail too, or the next append would link onto a decal that has
    // moved to another list.
    if (fullest->first == nullptr) fullest->last = nullptr;
    --fullest->count;
    --m_total;
  } else {
    // In range because until the pool is full no slot is recycled, so the allocator equals
    // m_total, which is below kPoolSize.
    decal = &g_DecalPool[m_DecalAllocator++];
  }
  // A recycled slot still points into its old list; without this the new set's walk would run on
  // into those decals.
  decal->next = nullptr;
  if (set->last != nullptr) set->last->next = decal;
  else set->first = decal;
  set->last = decal;
  ++set->count;
  ++m_total;
  *setOut = set;
  return decal;
}

void CDecalManagerPrivate::InitDecalFromContact(Decal_t& decal, const DecalSet* set, const CVector3& point,
                                                const CVector3& contactNormal, bool flip) const {
  // Picks one cell of the texture's grid at random. With 4 columns a draw of 2.7 gives column 2,
  // so u runs from 0.5 to 0.75.
  const float column = std::floor(MathFunRandomReal(0.0f, set->columns));
  const float row = std::floor(MathFunRandomReal(0.0f, set->rows));
  decal.umin = column / set->columns;
  decal.vmin = row / set->rows;
  decal.umax = decal.umin + 1.0f / set->columns;
  decal.vmax = decal.vmin + 1.0f / set->rows;
  const CVector3 n = flip ? -contactNormal : contactNormal;
  // Both choices are perpendicular to n, and testing the larger of x and z avoids a zero vector
  // for any non-zero normal. For n = (0, 0, 1) front is (0, -1, 0) and right, the cross product of
  // n and front, is (1, 0, 0).
  const CVector3 front = std::fabs(n.x) > std::fabs(n.z) ? CVector3{-n.y, n.x, 0.0f} : CVector3{0.0f, -n.z, n.y};
  const CVector3 right{n.y * front.z - n.z * front.y, n.z * front.x - n.x * front.z, n.x * front.y - n.y * front.x};
  CMatrix basis{true};
  basis.SetRight(right);
  basis.SetFront(front);
  basis.SetUp(n);
  basis.SetPos(point);
  CMatrix turn{true};
  turn.BuildRotZ(MathFunRandomRealSigned(-set->rotationRange, set->rotationRange));
  // The turn goes first, in the decal's own frame, so the quad spins about the surface normal and
  // not about the world's z axis.
  basis.Multiply(turn, basis);
  // One random size scales both sides, so the set's width to height ratio is kept. w and h are
  // half extents, since the corners lie at plus and minus each.
  const float size = MathFunRandomReal(set->minSize, set->maxSize);
  const float w = size * set->widthScale;
  const float h = size * set->heightScale;
  decal.corners[0] = basis.TransformPoint(CVector3{w, h, kLift});
  decal.corners[1] = basis.TransformPoint(CVector3{w, -h, kLift});
  decal.corners[2] = basis.TransformPoint(CVector3{-w, h, kLift});
  decal.corners[3] = basis.TransformPoint(CVector3{-w, -h, kLift});
}

void CDecalManagerPrivate::Draw(CDrawContext& context) {
  CDrawContext::DrawCommandElement* command = context.AllocateEmptyDrawCommand();
  if (command == nullptr) return;
  command->execute = ExecuteDraw;
  // Command arguments are 32-bit words, so the pointer travels as a console address and
  // ExecuteDraw converts it back. The manager must still exist when the command runs.
  command->args[0] = kestrel::ToConsole(this);
  context.AddPreAllocatedCommand(static_cast<ERenderBins>(kRenderBin), command);
}

void CDecalManagerPrivate::ExecuteDraw(CDrawContext*, uint32_t* arguments) {
  kestrel::ToHost<CDecalManagerPrivate>(arguments[0])->DrawSets();
}

void CDecalManagerPrivate::DrawSets() {
  ZQGL::DrawTexturedShared batch;
  batch.SetPrimitiveType(0x80);  // quads
  // Drawn from both sides, so a flipped normal or the winding of the corners cannot hide a decal.
  batch.GetState().SetCullEnable(false);
  SetTranslucentSurfaceState(batch.GetState());
  // Four vertices per quad, so a batch ends on a whole decal.
  constexpr int kDecalsPerBatch = ZQGL::DrawTexturedShared::kMaxVertices / 4;
  constexpr uint32_t kWhite = 0xFFFFFFFF;
  for (int i = 0; i < m_setCount; ++i) {
    const DecalSet& set = m_sets[i];
    // A set without a texture has nothing to show.
    if (set.count == 0 || set.texture == nullptr) continue;
    batch.SetTexture(set.texture);
    int inBatch = 0;
    for (const Decal_t* d = set.first; d != nullptr; d = d->next) {
      // Flushes before the next quad would exceed the vertex limit. The texture is set once per
      // set and serves all of its batches.
      if (inBatch == kDecalsPerBatch) {
        batch.End();
        inBatch = 0;
      }
      const CVector3* c = d->corners;
      // Corners are stored in rows (0 and 1 at +w, 2 and 3 at -w), so the order 0, 2, 3, 1 walks
      // round the edge; 0, 1, 2, 3 would give a crossed quad.
      batch.AddVertex(c[0].x, c[0].y, c[0].z, d->umin, d->vmin, kWhite);
      batch.AddVertex(c[2].x, c[2].y, c[2].z, d->umax, d->vmin, kWhite);
      batch.AddVertex(c[3].x, c[3].y, c[3].z, d->umax, d->vmax, kWhite);
      batch.AddVertex(c[1].x, c[1].y, c[1].z, d->umin, d->vmax, kWhite);
      ++inBatch;
    }
    // Sends the last, possibly partial, batch before the next set changes the texture.
    batch.End();
  }
}
