/*
 * Reads projector definitions from the level stream, builds scene nodes from them and publishes
 * the projector being drawn to the render methods. InitClass registers the handler that fills the
 * definition array; Create then looks a definition up, and the projector keeps a pointer into that
 * array. Records therefore have to be read before projectors are created, and projectors must not
 * be drawn after Shutdown. FixupData publishes neutral values under the shared names, and each
 * successful StateSetup overwrites the same globals, so they hold only until the next one.
 * BeginUpdate runs the ease that scales the strength.
 */
#include "render/CProjector.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/GameTicks.h"
#include "core/Print.h"
#include "core/ResourceManager.h"
#include "core/ResourceTypeHandlers.h"
#include "render/ProjectorTypeFields.h"
#include "core/StringTable.h"
#include "core/VOP.h"
#include "gfxlib/DynamicLoader.h"
#include "gfxlib/TAR.h"
#include "render/PublishedMatrix.h"
#include "scene/CScene.h"
#include "render/TextureAsset.h"

// Floats of the level's records are finite numbers, or refused where they are read.
using Vantor::ResourceManager::ReadFiniteFloat;

namespace RM = Vantor::ResourceManager;

PublishedProjectionInfo g_ProjInfo;
PublishedMatrix g_texture_projection_matrix;
bool g_bProjectorReady = false;
// Points to the same object as g_QOR3DefaultProjectionTexture, which is the owner; the object is
// deleted only through that one.
ZQGL::TAR* CProjector::g_QOR3ProjectionTexture = nullptr;

namespace {

ZQGL::TAR* g_QOR3DefaultProjectionTexture = nullptr;

// The "ProjectorType" handler: one definition per record. The record counts of every
// type entry the stream announces are summed, and the definition array grows when
// records outnumber them.
class ProjectorTypeHandler : public RM::Handler {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  void Notify(const RM::Id&, const RM::NotifyParams& params) override {
    if (params.count > 0) m_announced += params.count;
  }
  bool BeginResource(const RM::Id&, int) override {
    m_filling = nullptr;
    // Grows to the announced total at once, or by a single place when records outnumber it. With 3
    // announced the first record makes room for 3; if 2 more are announced later, the fourth makes
    // room for 5. Without memory m_filling stays null and the record's fields are passed over.
    if (m_begun == m_capacity && !Grow(std::max(m_announced, m_begun + 1))) return true;
    // The array is raw memory beyond m_begun, so each definition is constructed in place, with its
    // defaults for fields the record leaves out.
    m_filling = new (&m_definitions[m_begun++]) CProjectorSystemDef;
    return true;
  }
  void ProcessField(const RM::Id&, int, const RM::Field& field) override {
    CProjectorSystemDef* d = m_filling;
    if (d == nullptr) return;
    switch (field.GetID()) {
      case ProjectorTypeField::kIdentifier: d->identifier = uint32_t(field.GetInt32(0)); break;
      case ProjectorTypeField::kAsset: d->asset = Loading::ResourceManager::DefaultType::FindAsset(field, &d->assetSize); break;
      case ProjectorTypeField::kType: d->type = field.GetInt32(0); break;
      case ProjectorTypeField::kWidth: ReadFiniteFloat(field, "ProjectorType", d->width); break;
      case ProjectorTypeField::kHeight: ReadFiniteFloat(field, "ProjectorType", d->height); break;
      case ProjectorTypeField::kNear: ReadFiniteFloat(field, "ProjectorType", d->nearDistance); break;
      case ProjectorTypeField::kFar: ReadFiniteFloat(field, "ProjectorType", d->farDistance); break;
      case ProjectorTypeField::kIntensity: ReadFiniteFloat(field, "ProjectorType", d->intensity); break;
      case ProjectorTypeField::kFurther1: ReadFiniteFloat(field, "ProjectorType", d->further1); break;
      case ProjectorTypeField::kFurther2: ReadFiniteFloat(field, "ProjectorType", d->further2); break;
      case ProjectorTypeField::kEaseIn: ReadFiniteFloat(field, "ProjectorType", d->easeIn); break;
      case ProjectorTypeField::kEaseOut: ReadFiniteFloat(field, "ProjectorType", d->easeOut); break;
      default: {
        const char* text = System::StringTable::Find(field.GetID());
        PRINT_string(PRINT_CHANNEL_ALERT, "ProjectorTypeHandler::ProcessField() - Unexpected field 0x%08x (%s)\n",
                     field.GetID(), text != nullptr ? text : "");
        break;
      }
    }
  }
  void EndResource(const RM::Id&, int) override {
    // The texture is made once the record's fields are in. A record without an asset keeps a null
    // texture, and StateSetup then refuses to draw its projectors.
    if (m_filling != nullptr && m_filling->asset != nullptr)
      m_filling->texture = NewTextureFromAsset(m_filling->asset, m_filling->assetSize, "ProjectorType");
    m_filling = nullptr;
  }
  void* Allocate(const RM::Id&, int, int) override { return nullptr; }
  bool ProcessData(const RM::Id&, int, const RM::ProcessParams&) override { return false; }
  int GetAlignment() const override { return 4; }

  // The definitions have no destructor that frees their textures, so these are deleted by hand.
  // Zeroing the counters, the announced total included, lets the same handler serve the next level
  // from an empty array.
  void DestroyDefinitions() {
    for (int i = 0; i < m_begun; ++i) {
      delete m_definitions[i].texture;
      m_definitions[i].~CProjectorSystemDef();
    }
    VOP_free(m_definitions);
    m_definitions = nullptr;
    m_filling = nullptr;
    m_begun = m_capacity = m_announced = 0;
  }
  int Count() const { return m_begun; }
  CProjectorSystemDef* Definition(int index) { return &m_definitions[index]; }

 private:
  // Moves the definitions to a larger block, so pointers obtained from Definition before are no
  // longer valid. On failure the old block stays as it was.
  bool Grow(int capacity) {
    void* memory = VOP_alloc("ProjectorTypeHandler", capacity * int32_t(sizeof(CProjectorSystemDef)), 0x400);
    if (memory == nullptr) {
      PRINT_string(PRINT_CHANNEL_ALERT, "ProjectorType: no memory for %d definitions\n", capacity);
      return false;
    }
    auto* grown = static_cast<CProjectorSystemDef*>(memory);
    // The copies take the texture pointers over, so the old block is freed without deleting the
    // textures.
    for (int i = 0; i < m_begun; ++i) new (&grown[i]) CProjectorSystemDef(m_definitions[i]);
    VOP_free(m_definitions);
    m_definitions = grown;
    m_capacity = capacity;
    return true;
  }

  // Null between records, and during a record that found no memory.
  CProjectorSystemDef* m_filling = nullptr;
  CProjectorSystemDef* m_definitions = nullptr;
  int m_announced = 0;
  // Never above m_capacity; only the entries below it are constructed.
  int m_begun = 0;
  int m_capacity = 0;
};

ProjectorTypeHandler* g_pProjectorHandler = nullptr;

// Writes the shared block whose address is registered, so render methods see the new alpha under
// the same name.
void SetInfo(float alpha) {
  g_ProjInfo.values[0] = 1.0f;
  g_ProjInfo.values[1] = 1.0f;
  g_ProjInfo.values[2] = 1.0f;
  g_ProjInfo.values[3] = alpha;
}

}  // namespace

void CProjector::InitClass() {
  // Makes a repeated call harmless: the handler is created and registered only once.
  if (g_pProjectorHandler != nullptr) return;
  g_pProjectorHandler = new ProjectorTypeHandler;
  if (g_pProjectorHandler != nullptr) RM::Register(g_pProjectorHandler, RM::Id("ProjectorType"));
}

void CProjector::FixupData() {
  // Identity matrix and zero alpha stand in until the first StateSetup, so that the names never
  // refer to unset values.
  Publish(CMatrix{true}, g_texture_projection_matrix);
  SetInfo(0.0f);
  // The texture object is registered once and stays the same for the level; StateSetup changes the
  // shape inside it, not the object.
  if (g_QOR3DefaultProjectionTexture == nullptr) g_QOR3DefaultProjectionTexture = new ZQGL::TAR(nullptr);
  g_QOR3ProjectionTexture = g_QOR3DefaultProjectionTexture;
  ZQGL::DynamicLoader::RegisterVar("CProjector::ProjectionInfo", &g_ProjInfo);
  if (g_QOR3ProjectionTexture != nullptr)
    ZQGL::DynamicLoader::RegisterVar("gQOR3ProjectorTexture", g_QOR3ProjectionTexture);
  ZQGL::DynamicLoader::RegisterVar("gQORProjectorMatrix", &g_texture_projection_matrix);
  g_bProjectorReady = true;
}

void CProjector::Shutdown() {
  // The handler itself stays registered. Its count is now 0, so Create finds nothing until new
  // records are read.
  if (g_pProjectorHandler != nullptr) g_pProjectorHandler->DestroyDefinitions();
  delete g_QOR3DefaultProjectionTexture;
  g_QOR3DefaultProjectionTexture = g_QOR3ProjectionTexture = nullptr;
  ZQGL::DynamicLoader::UnRegisterVar("CProjector::ProjectionInfo");
  ZQGL::DynamicLoader::UnRegisterVar("gQOR3ProjectorTexture");
  ZQGL::DynamicLoader::UnRegisterVar("gQORProjectorMatrix");
  g_bProjectorReady = false;
}

int CProjector::GetDefinitionCount() { return g_pProjectorHandler != nullptr ? g_pProjectorHandler->Count() : 0; }

// Needs InitClass to have run and an index from 0 to GetDefinitionCount() - 1; neither is checked
// here.
CProjectorSystemDef* CProjector::GetDefinition(int index) { return g_pProjectorHandler->Definition(index); }

// Searches in record order, so of several definitions with one identifier the first wins. The new
// projector starts disabled, and the caller has to enable it.
CProjector* CProjector::Create(unsigned int identifier, bool addToScene) {
  for (int i = 0; i < GetDefinitionCount(); ++i) {
    CProjectorSystemDef* definition = GetDefinition(i);
    if (definition->identifier != identifier) continue;
    CProjector* projector = new CProjector(*definition);
    if (projector != nullptr && addToScene) CScene::g_scene.Add(*projector, nullptr);
    return projector;
  }
  return nullptr;
}

// Ease times turn from seconds into ticks, the unit BeginUpdate counts in: 0.5 s is about 30
// ticks. The base class setter is enough for the matrix, because UpdateProjection builds the
// frustum right after it.
CProjector::CProjector(CProjectorSystemDef& definition)
    : m_width(definition.width),
      m_height(definition.height),
      m_near(definition.nearDistance),
      m_far(definition.farDistance),
      m_type(definition.type),
      m_easeInDuration(definition.easeIn * kTicksPerSecond),
      m_easeOutDuration(definition.easeOut * kTicksPerSecond),
      m_def(&definition) {
  SceneNode::SetTMLocalToWorld(CMatrix{true});
  UpdateProjection();
}

CProjector::~CProjector() = default;

void CProjector::SetFrustum(float w, float h) {
  // Set builds the volume in the projector's own space and Transform carries it into the world, so
  // it has to be rebuilt whenever the node moves.
  m_frustum.Set(w, h, m_near, m_far);
  m_frustum.Transform(GetTMLocalToWorld());
}

void CProjector::UpdateProjection() {
  const float w = m_width * 0.5f;
  const float h = m_height * 0.5f;
  // A perspective needs a width, a height and a near distance above 0 and a far
  // distance beyond the near one; a volume without them (a record that leaves them
  // out) casts nothing until it gets them, rather than dividing by zero.
  m_hasProjection = std::isfinite(w) && std::isfinite(h) && std::isfinite(m_near) && std::isfinite(m_far) &&
                    w > 0.0f && h > 0.0f && m_near > 0.0f && m_far > m_near;
  // For a refused volume m_projection keeps its former contents; m_hasProjection is what stops
  // StateSetup from using them.
  if (m_hasProjection) m_projection.Perspective(w, h, m_near, m_far);
  SetFrustum(w, h);
}

// Only stores the sizes. The projection follows when UpdateProjection is called.
void CProjector::SetVolume(float width, float height, float nearDistance, float farDistance) {
  m_width = width;
  m_height = height;
  m_near = nearDistance;
  m_far = farDistance;
}

void CProjector::SetTMLocalToWorld(const CMatrix& matrix) {
  SceneNode::SetTMLocalToWorld(matrix);
  SetFrustum(m_width, m_height);
}

void CProjector::BeginUpdate(float frames) {
  SceneNode::BeginUpdate(frames);
  UpdateEaseInOutAlpha(frames);
}

// Steps the strength from kIdle through easing in and easing out to kDone. Easing out is reached
// only through easing in, so a projector without an ease-in time stays idle at alpha 1.
void CProjector::UpdateEaseInOutAlpha(float frames) {
  if (m_easeInDuration != 0.0f && m_easeState == kIdle) {
    m_easeInRemaining = m_easeInDuration;
    m_easeState = kEasingIn;
  }
  if (m_easeState == kEasingIn) {
    m_easeInRemaining -= frames;
    // Rises evenly with time: of 30 ticks, 15 remaining give 0.5.
    m_easeAlpha = 1.0f - m_easeInRemaining / m_easeInDuration;
    if (m_easeInRemaining <= 0.0f) {
      m_easeInRemaining = 0.0f;
      // Easing out follows on the next update without a hold in between.
      m_easeOutRemaining = m_easeOutDuration;
      m_easeState = kEasingOut;
    }
    return;
  }
  // Without an ease-out time the strength stays where easing in left it; this also avoids a
  // division by zero below.
  if (m_easeOutDuration == 0.0f || m_easeState != kEasingOut) return;
  if (m_easeOutRemaining == 0.0f) m_easeOutRemaining = m_easeOutDuration;
  m_easeOutRemaining -= frames;
  // Falls evenly with time: of 60 ticks, 45 remaining give 0.75.
  m_easeAlpha = m_easeOutRemaining / m_easeOutDuration;
  if (m_easeOutRemaining <= 0.0f) {
    m_easeOutRemaining = 0.0f;
    m_easeState = kDone;
  }
}

void CProjector::HandleEvent(ISubject* subject, ESubjectEvent event) {
  if (subject == nullptr || subject != GetObservedSubject()) return;
  // The scene graph's own handling keeps the tree sound (a destroyed parent is left);
  // a projector still under another node is then taken to the root.
  SceneNode::HandleEvent(subject, event);
  if (event != SUBJECT_EVENT_MARKED_FOR_DESTRUCTION && event != SUBJECT_EVENT_DESTROYED) return;
  if (GetParent() != nullptr && !GetParent()->IsTheRootNode()) Detach();
  MarkForDestruction(3);
}

// Leaves the scene before the memory goes, so that the scene keeps no pointer to it. The object
// must come from new, and the caller may not touch it afterwards.
void CProjector::Destroy() {
  CScene::g_scene.Remove(*this);
  delete this;
}

bool CProjector::StateSetup() {
  // Leaves before anything is published, so the globals still describe the projector set up
  // before; on false the caller has to skip drawing.
  if (m_def->texture == nullptr || !m_hasProjection) return false;
  const CMatrix& world = GetTMLocalToWorld();
  const CVector3 r = world.GetRight(), f = world.GetFront(), u = world.GetUp(), p = world.GetPos();
  // The view gives (right, up, front) distances from the projector: the perspective
  // divides by its third coordinate, so the texture is cast along the front axis, the
  // axis the culling frustum reaches along.
  CMatrix view{true};
  // The inverse of the world matrix: the axes are transposed and the position is turned into
  // negated dot products. This holds only for perpendicular axes of unit length. For a projector
  // at (10,0,0) facing along x, the point (15,0,0) gets the third coordinate 15 - 10 = 5.
  view.SetRight(CVector3{r.x, u.x, f.x});
  view.SetFront(CVector3{r.y, u.y, f.y});
  view.SetUp(CVector3{r.z, u.z, f.z});
  view.SetPos(CVector3{-p.Dot(r), -p.Dot(u), -p.Dot(f)});
  CMatrix centre{true};
  centre.BuildTrans(CVector3{0.5f, 0.5f, 0.0f});
  CMatrix matrix;
  // The left factor applies first: world to projector, then perspective, then the half shift that
  // brings the projector's axis from 0 to the middle of the texture at 0.5, 0.5.
  matrix.Multiply(view, m_projection);
  matrix.Multiply(matrix, centre);
  Publish(matrix, g_texture_projection_matrix);
  const void* shape = m_def->texture->GetShape();
  // Projectors in a row that share a texture skip the swap. Clamping is set again with each new
  // shape, so that the image does not repeat outside its borders.
  if (g_QOR3ProjectionTexture != nullptr && g_QOR3ProjectionTexture->GetShape() != shape) {
    g_QOR3ProjectionTexture->SwapShape(shape);
    g_QOR3ProjectionTexture->SetClampMode(ZQGL::CM_CLAMP);
  }
  const float intensity = m_def->intensity != 0.0f ? m_def->intensity : 1.0f;
  // The factors multiply, so any of them at zero hides the projector: half eased in, with scale
  // and intensity 1, gives 127.5.
  SetInfo(255.0f * m_alphaScale * m_easeAlpha * intensity);
  return true;
}
