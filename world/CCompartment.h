#pragma once
// Compartments: the pieces of the level's static world streamed in and out around the
// player. A compartment binds one compartment image (world/CompartmentImage.h): it
// restores the image in place, links its model modules (against the compartment's
// relocation archive), plays the image's flip-book textures and material animations
// (every frame, from its BeginUpdate), prepares its partition tree for culling and
// keeps the fixed collision body built from its collision file. The shared compartment
// (GetShared) lives for the whole level, and every other compartment's textures follow
// its flip-books too; the world object (world/CWorldObject.h) owns the others.
// Main thread.

#include <cstdint>
#include <vector>

#include "core/BigEndian.h"
#include "core/CPlane.h"
#include "core/ClassAllocation.h"
#include "gfxlib/Model.h"
#include "gfxlib/RenderMethod.h"
#include "platform/physics/PhysicsIds.h"
#include "render/AnimShape.h"
#include "render/GCRenderUtil.h"
#include "render/IDrawnCompartment.h"
#include "render/MaterialAnim.h"
#include "scene/SceneNode.h"
#include "world/CompartmentCollision.h"
#include "world/CompartmentImage.h"

class CDrawContext;
class CVolFrustum;
struct CDBMaterial;
class CLight;
class CRtcFile;
class CScreen;
class IRenderNode;
class IVolume;
namespace ORVO {
class ZQGLLoader;
}

class CCompartment : public SceneNode, public IDrawnCompartment {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  static constexpr int kSymbolLookupEntries = 8192;
  static constexpr float kDefaultFadeStart = 10000.0f;
  static constexpr float kDefaultFadeEnd = 10001.0f;

  CCompartment() = default;
  ~CCompartment() override;
  CCompartment(const CCompartment&) = delete;
  CCompartment& operator=(const CCompartment&) = delete;

  virtual const IVolume* GetLocalBoundingVolume() const { return nullptr; }
  virtual const IVolume* GetWorldBoundingVolume() const { return GetLocalBoundingVolume(); }
  void Destroy() override {}
  void BeginUpdate(float dt) override;
  // A bullet striking the compartment's collision: its surface's decal, sound and
  // shoot-through.
  void HandleBulletCollision(CBullet& bullet, const CCollision& collision) override;
  // True when the compartment has a render node that reports itself visible.
  bool IsVisible(CDrawContext& drawContext) const;

  // The detail cell (-1, -1 for the shared and base compartments) and the id.
  void Init(int x, int y, int id);
  // Takes a world render node and binds the image: restores it within `loadedBytes`
  // (the block it was loaded into; `name` names it in messages) and links its models
  // against `rtc` (may be null). False when the image is refused: the compartment
  // then has no image and no models.
  bool InitVisual(CPTHeader* image, uint32_t loadedBytes, CRtcFile* rtc, const char* name);
  // Builds the fixed collision body from the loaded collision file; false (no body)
  // when the file is refused.
  bool InitCollision(void* bytes, uint32_t size, const char* name);
  void EnableDrawing(bool on);
  bool IsDrawingEnabled() const { return m_drawingEnabled != 0; }
  void SetFadeParameters(float start, float end) {
    m_fadeStart = start;
    m_fadeEnd = end;
  }
  // Added to the fade start and end (the render node sets it from the camera's zoom).
  void SetFadeOffset(float offset) override { m_fadeOffset = offset; }
  float GetFadeOffset() const { return m_fadeOffset; }
  // Releases everything the image bound (the body, the render node, the models' ties
  // to the image); the destructor runs it.
  void DeInit();

  int GetCellX() const { return m_cellX; }
  int GetCellY() const { return m_cellY; }
  int GetId() const { return m_id; }
  CPTHeader* GetImage() const { return m_image; }
  int GetNumModels() const override { return static_cast<int>(m_models.size()); }
  ZQGL::Model* GetModel(int index) const override;
  IRenderNode* GetRenderNode() const { return m_renderNode; }
  kestrel::physics::ObjectId GetCollisionBody() const { return m_collision.body; }
  float GetFadeStart() const { return m_fadeStart; }
  float GetFadeEnd() const override { return m_fadeEnd; }
  // The flip-book textures the image holds, in its shape table's order (files the
  // shape library refused are left out).
  int GetNumAnimShapes() const { return static_cast<int>(m_animShapes.size()); }
  AnimShape& GetAnimShape(int index) { return m_animShapes[static_cast<size_t>(index)]; }
  // The material animations the image drives, each with its record and the state this
  // compartment plays it in (present records only, in table order).
  struct MaterialAnimInstance {
    MaterialAnim* record;
    MaterialAnimState state;
  };
  int GetNumMaterialAnims() const { return static_cast<int>(m_materialAnims.size()); }
  const MaterialAnimInstance& GetMaterialAnim(int index) const { return m_materialAnims[static_cast<size_t>(index)]; }
  // The graphics frame number of the last draw (the render node writes it).
  uint32_t GetLastDrawnFrame() const { return m_lastDrawnFrame; }
  void SetLastDrawnFrame(uint32_t frame) override { m_lastDrawnFrame = frame; }

  void AcquireRenderNode();
  void ReleaseRenderNode();

  // The "QORM" variables of every model, by the hash of the model index in decimal
  // followed by the name. Holds at most kSymbolLookupEntries; the rest are found
  // through each model's own table. False when the lookup's memory is not there.
  bool BuildSymbolLookup();
  void FreeSymbolLookup();
  // The modifiable variable `name` of model m: from the lookup, else from the model's
  // own table; null when there is none or it is not modifiable.
  const ZQGL::Model::Variable* GetVariableFromSymbolLookup(const char* name, int model) const;

  // A geometry binding variable's geometry number and slot kind: names beginning 'I'
  // carry the number from their 8th character (kind 0, the light index), names
  // beginning 'C' from their 20th (kind 1, the render selector). False for other
  // names, names too short, no digits, or a number beyond `geometryCount`.
  static bool ParseGeometryBinding(const char* name, int32_t geometryCount, int32_t& number, int& kind);
  // The number of geometries a leaf may name for model m: the end index of the
  // model's primer table (models 0 and 1); 0 without one.
  int32_t GetGeometryCount(int model) const;

  static void InitClass(CScreen* screen);
  static void Shutdown();
  static void GlobalReset();
  static CCompartment& GetShared();
  // The shared compartment's files as the level data gives them, each with the size
  // of the block it was loaded into; null when the level has none.
  struct SharedFiles {
    CPTHeader* image = nullptr;
    uint32_t imageBytes = 0;
    void* collision = nullptr;
    uint32_t collisionBytes = 0;
  };
  // Binds the shared compartment for the level (once per level): a render node, the
  // image (its flip-books are published, and every compartment's textures follow
  // them) and the collision file, whose surface materials the level's triangles name.
  // A refused file is reported and left out; the rest still binds.
  static void LoadShared(const SharedFiles& files);
  static void UnLoadShared();
  static void ReInitSharedRenderNode();
  static void ReleaseSharedRenderNode();
  // Builds the view's occluder anti-frustums before its compartments are culled.
  static void SetCullingAntiFrustum(CDrawContext& drawContext);

  // ---- Culling, lights and fades: each view, driven by the world render node ----
  // Partition-node flags: geometry visible in the last main-view cull; projector k
  // (1 to 5) reaches visible projection-receiving geometry (kProjectorNodeFlag << k).
  static constexpr uint32_t kNodeVisible = 0x800;
  static constexpr uint32_t kProjectorNodeFlag = 0x8000;
  // Geometry-record flags: receives projections (model 0), lit geometry takes the lit
  // selector, bounds grown by kGrownBounds before the main-view test.
  static constexpr uint32_t kRecordReceivesProjection = 0x1;
  static constexpr uint32_t kRecordLitSelector = 0x2;
  static constexpr uint32_t kRecordGrowBounds = 0x10;
  static constexpr float kGrownBounds = 1.0f;
  // The render selectors written for each drawn geometry.
  static constexpr uint16_t kSelectorPreLit = 3;
  static constexpr uint16_t kSelectorLit = 4;
  static constexpr uint16_t kSelectorProjection = 5;
  // The view planes (kAllPlanes) and a projector's six (kProjectorPlanes) are
  // render/IDrawnCompartment.h's.
  static constexpr int kFrustumPlanes = 10;
  // The light cache: slots of compartments drawn in one graphics frame, lights per
  // slot, candidates per compartment.
  static constexpr int kLightCacheSlots = 28;
  static constexpr int kLightsPerSlot = 16;
  static constexpr int kCandidateLights = 4;
  // The fade ramp texture.
  static constexpr int kFadeTextureWidth = 16;
  static constexpr int kFadeTextureHeight = 4;
  static constexpr int kFadeTextureFormat = 32;  // 32-bit RGBA, tiled
  static constexpr float kMinFadeRange = 0.001f;

  // A light as the compartment methods read it: red, green, blue (0 to 255), radius,
  // world x, y, z and 1.
  struct LightEntry {
    kestrel::be_f32 values[8];
  };
  static_assert(sizeof(LightEntry) == ZQGLInternal::kCompartmentLightRecordBytes);
  // "Compartment::Lights": the lights of the compartment drawn, from record 0; its
  // count word stays 0 (the methods find lights through each geometry's indices).
  struct PublishedLights {
    LightEntry entries[ZQGLInternal::kCompartmentLightRecords];
    kestrel::be_i32 count;
  };
  static_assert(ZQGLInternal::kCompartmentLightRecords >= kLightsPerSlot);
  struct LightCacheSlot {
    LightEntry entries[kLightsPerSlot];
    int32_t count;
    const CCompartment* owner;
  };
  struct ChosenLight {
    const CLight* light;
    int32_t candidate;
  };

  // Loads the view planes from the camera, the far plane at the fade end (plus
  // offset) when that is nearer than the camera's far distance.
  void SetCullingFrustum(CDrawContext& drawContext) override;
  // Chooses the lights that reach the compartment (a slot of the light cache) and
  // runs the main-view cull. Past the cache's slots the compartment is drawn unlit.
  void CacheLights(CDrawContext& drawContext) override;
  void CullTreeNodes(PartitionNode* node, uint32_t planeMask, uint32_t lightMask);
  void HideNodes(PartitionNode* node);
  // True when the box lies outside one of the masked planes of `planes` (ten planes);
  // `straddled` gains the bits of the planes it straddles.
  static bool CullBox(const CPlane* planes, const CptBox& box, uint32_t planeMask, uint32_t& straddled);
  static bool CullBox(const CptBox& box, uint32_t planeMask, uint32_t& straddled);
  static bool CullMinMaxBox(const CPlane* planes, const CVector3& min, const CVector3& max, uint32_t planeMask,
                            uint32_t& straddled);
  static bool IntersectNode(const PartitionNode& node, const CLight& light);
  // Copies the lights cached for `compartment` to the published block.
  static void AddToLightCache(const CCompartment* compartment);
  // Writes the distance-fade parameters of this compartment for its methods.
  void CommitFadeParameters() const override;
  // Every flip-book of the compartment shows its current frame in the textures that
  // follow it.
  void RebindTextures(CDrawContext& drawContext) override;
  void SelectProjectionComputation(PartitionNode* node, int projectorMask);
  void ForceDisablePrimers(int) {}
  void ProjectionsCullTreeNodes(PartitionNode* node, const CVolFrustum& volume, int k, uint32_t planeMask);
  void EnableProjectionGeometries(PartitionNode* node, const CVolFrustum& volume, int k, uint32_t planeMask);
  void DisableProjectionGeometries(PartitionNode* node, int k);
  // Hands the compartment to its render node's projector passes.
  void DrawProjectors(CDrawContext& drawContext);

  // The rest of the world render node's calls (render/IDrawnCompartment.h).
  bool HasPartitionTree() const override;
  bool CullsRoot(uint32_t planeMask, uint32_t& straddled) const override;
  void SetViewAntiFrustum(CDrawContext& drawContext) override { SetCullingAntiFrustum(drawContext); }
  void PublishCachedLights() const override { AddToLightCache(this); }
  int CullProjection(const CVolFrustum& volume, int pass, uint32_t planeMask) override;
  void PrepareProjectorPasses(int projectorMask) override;
  // Alpha of texel column i of the fade texture.
  static uint8_t FadeAlpha(int column);

  static CPlane g_Frustum[kFrustumPlanes];
  static bool g_bUseAntiFrustumCulling;
  static kestrel::be_f32 g_FadeParams[4];
  // The fade ramp: column i has alpha FadeAlpha(i) in every row, white colour. Never
  // destroyed: the program may end after the memory library that holds it.
  static GCRenderUtil::CTextureBuffer& GetFadeTexture();
  static PublishedLights ms_CompartmentLights;
  static LightCacheSlot ms_slots[kLightCacheSlots];
  static int32_t ms_iCurrFrame;
  static int32_t ms_iCurrSlot;
  static int32_t ms_iLastSlot;
  static ChosenLight ms_pLights[kLightsPerSlot];
  static int32_t ms_numChosenLights;
  static int32_t ms_numActiveNodes;
  // The slot of the light cache holding `compartment`'s lights; null when none does.
  static const LightCacheSlot* FindLightCacheSlot(const CCompartment* compartment);

 private:
  struct SymbolLookup;

  bool InitRtc(CRtcFile* rtc, const char* name);
  // The shape table's flip-books, each file's first image published under its name
  // while the models link (so their textures start on frame 0).
  void InitAnimatedShapes(const char* name);
  void LinkModels(CRtcFile* rtc, const char* name);
  // The models' textures named like a flip-book (this compartment's and the shared
  // compartment's) follow it; UnfollowSharedTextures lets go of the shared ones.
  void FollowAnimatedTextures();
  void UnfollowSharedTextures();
  // Each material-animation record drives the texture matrices its geometry range
  // names ("QORMatrix::GEOMETRY::MatAnimN"), found through the symbol lookup.
  void InitMaterialAnimations(const char* name);
  void FreeMaterialAnimations();
  // The geometry index range [first, end) a material animation of model m covers.
  void MaterialAnimRange(int model, int32_t first, int32_t& end) const;
  // The value of a model variable as a texture matrix the file holds whole; 0 when it
  // is none.
  uint32_t TextureMatrixAddress(int model, const ZQGL::Model::Variable* variable) const;
  // Every geometry of every model starts hidden; the culling shows what is in view.
  void HideAllGeometry();
  void InitGeomExt(PartitionNode* root);
  void InitGeomExt(PartitionNode* node, int model, int32_t geometryCount, std::vector<CptGeometryRecord*>& map);
  void ReleaseModels();
  // Main-view test of one leaf's geometries, with the occluders; counts those drawn.
  int CullLeafGeometries(LeafNode* leaf, uint32_t planeMask, uint32_t lightMask, const int32_t (&indices)[4]);

  SymbolLookup* m_symbolLookup = nullptr;
  int m_cellX = -1;
  int m_cellY = -1;
  int m_id = 0;
  CPTHeader* m_image = nullptr;
  CompartmentCollision::Body m_collision;
  // The surface table this compartment's collision file gave the level, or null.
  const CDBMaterial* m_surfaceTable = nullptr;
  uint8_t m_drawingEnabled = 0;
  std::vector<ZQGL::Model*> m_models;
  std::vector<ORVO::ZQGLLoader*> m_loaders;
  // While the models are bound: per model, the bytes its file holds from each
  // variable's value on.
  std::vector<std::vector<uint32_t>> m_valueBytes;
  float m_fadeStart = kDefaultFadeStart;
  float m_fadeEnd = kDefaultFadeEnd;
  float m_fadeOffset = 0.0f;
  IRenderNode* m_renderNode = nullptr;
  uint32_t m_lastDrawnFrame = 0;
  bool m_shapesRegistered = false;
  // Reserved for the shape table's count before the first is made: an AnimShape keeps
  // its place in the global list of animations, so the vector never grows after.
  std::vector<AnimShape> m_animShapes;
  std::vector<MaterialAnimInstance> m_materialAnims;
};
