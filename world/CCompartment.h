#pragma once
// Compartments: the pieces of the level's static world streamed in and out around the
// player. A compartment binds one compartment image (world/CompartmentImage.h): it
// restores the image in place, links its model modules (against the compartment's
// relocation archive), prepares its partition tree for culling and keeps the fixed
// collision body built from its collision file. The shared compartment (GetShared)
// lives for the whole level; the world object (world/CWorldObject.h) owns the others.
// Main thread.

#include <cstdint>
#include <vector>

#include "core/ClassAllocation.h"
#include "gfxlib/Model.h"
#include "platform/physics/Physics.h"
#include "render/SceneNode.h"
#include "world/CompartmentCollision.h"
#include "world/CompartmentImage.h"

class CRtcFile;
class CScreen;
class IRenderNode;
class IVolume;
namespace ORVO {
class ZQGLLoader;
}

class CCompartment : public SceneNode {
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
  // True when the compartment has a render node that reports itself visible.
  bool IsVisible(CDrawContext& drawContext) const override;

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
  // Releases everything the image bound (the body, the render node, the models' ties
  // to the image); the destructor runs it.
  void DeInit();

  int GetCellX() const { return m_cellX; }
  int GetCellY() const { return m_cellY; }
  int GetId() const { return m_id; }
  CPTHeader* GetImage() const { return m_image; }
  int GetNumModels() const { return static_cast<int>(m_models.size()); }
  ZQGL::Model* GetModel(int index) const;
  IRenderNode* GetRenderNode() const { return m_renderNode; }
  kestrel::physics::ObjectId GetCollisionBody() const { return m_collision.body; }
  float GetFadeStart() const { return m_fadeStart; }
  float GetFadeEnd() const { return m_fadeEnd; }
  // The graphics frame number of the last draw (the render node writes it).
  uint32_t GetLastDrawnFrame() const { return m_lastDrawnFrame; }
  void SetLastDrawnFrame(uint32_t frame) { m_lastDrawnFrame = frame; }

  // The texture-projector passes over the compartment's geometry for this view,
  // chosen and queued by its world render node.
  void DrawProjectors(CDrawContext& drawContext);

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
  // Binds the shared compartment for the level (once per level).
  static void LoadShared();
  static void UnLoadShared();
  static void ReInitSharedRenderNode();
  static void ReleaseSharedRenderNode();
  // Builds the view's occluder anti-frustums before its compartments are culled.
  static void SetCullingAntiFrustum(CDrawContext& drawContext);

 private:
  struct SymbolLookup;

  bool InitRtc(CRtcFile* rtc, const char* name);
  void LinkModels(CRtcFile* rtc, const char* name);
  void InitGeomExt(PartitionNode* root);
  void InitGeomExt(PartitionNode* node, int model, int32_t geometryCount, std::vector<CptGeometryRecord*>& map);
  void ReleaseModels();

  SymbolLookup* m_symbolLookup = nullptr;
  int m_cellX = -1;
  int m_cellY = -1;
  int m_id = 0;
  CPTHeader* m_image = nullptr;
  CompartmentCollision::Body m_collision;
  uint8_t m_drawingEnabled = 0;
  std::vector<ZQGL::Model*> m_models;
  std::vector<ORVO::ZQGLLoader*> m_loaders;
  float m_fadeStart = kDefaultFadeStart;
  float m_fadeEnd = kDefaultFadeEnd;
  float m_fadeOffset = 0.0f;
  IRenderNode* m_renderNode = nullptr;
  uint32_t m_lastDrawnFrame = 0;
  bool m_shapesRegistered = false;
};
