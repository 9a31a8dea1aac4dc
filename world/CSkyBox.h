#pragma once
// The level's sky box: one or two static meshes named by the level data, drawn around
// the camera behind everything else. It follows the camera's position (not its
// rotation), is drawn without fog or lighting, and the depth buffer is cleared after
// it so that the world draws over it. A level without a sky mesh, or whose sky mesh
// was refused, lets the screen clear itself instead. One instance at a time, built in
// static storage (never on the heap) by the level load's "Skybox" phase and kept
// across restarts. Main thread, except CreateInstance, which the load worker runs
// while the main thread leaves it alone.

#include <cstdint>
#include <optional>

#include "core/CMatrix.h"
#include "core/CVector3.h"
#include "render/CStaticMesh.h"
#include "scene/SceneNode.h"

class CDrawContext;
class CScreen;

class CSkyBox : public SceneNode {
 public:
  static constexpr SceneNodeKind kSceneNodeKind{"CSkyBox"};
  void* AsKind(const SceneNodeKind& kind) override {
    return &kind == &kSceneNodeKind ? this : SceneNode::AsKind(kind);
  }

  // What the level data gives: the sky meshes' images (null: none) with the sizes of
  // the blocks they were loaded into, and the sky's position.
  struct LevelSky {
    StaticMesh* meshes[2] = {nullptr, nullptr};
    uint32_t meshBytes[2] = {0, 0};
    CVector3 position{0.0f, 0.0f, 0.0f};
  };

  // Render bins of the sky: opaque, translucent and glowing models (refractive ones
  // go to the static meshes' refraction bin), and the two depth clears after it.
  static constexpr int kOpaqueBin = 0;
  static constexpr int kTranslucentBin = 1;
  static constexpr int kGlowBin = 28;
  static constexpr int kDepthClearBins[2] = {2, 33};

  static void InitClass();
  // Builds the sky box in the static storage (ending any previous one) and returns it.
  static CSkyBox* CreateInstance(CScreen* screen, const LevelSky& sky);
  // The sky box, or null.
  static CSkyBox* GetInstance();
  // Game shutdown: destroys the instance, then empties the destructor queue.
  static void DestroyInstance();
  static bool IsInitialized() { return mspInitialized; }

  ~CSkyBox() override;
  // Ends the instance in its static storage, which becomes free again.
  void Destroy() override;
  void BeginUpdate(float dt) override;
  bool IsVisible(CDrawContext&) const { return true; }
  // Files the meshes, placed at the sky position moved by the camera's position, and
  // the two depth clears.
  void Draw(CDrawContext& drawContext);
  bool IsDrawEnabled() const { return m_drawingEnabled != 0; }
  bool HasSecondMesh() const { return m_secondMeshPresent != 0; }
  CStaticMesh* GetMesh(int index);

  // A restart clears the sky box's four state words.
  void ClearStateWords() {
    for (unsigned& word : m_stateWords) word = 0;
  }

 private:
  CSkyBox(CScreen* screen, const LevelSky& sky);
  static void ClearZBufferCommand(CDrawContext* drawContext, uint32_t* arguments);
  // True when the mesh is there and has a model to draw.
  bool HasModel(int meshIndex) const;

  CScreen* m_screen = nullptr;
  uint8_t m_drawingEnabled = 1;
  uint8_t m_secondMeshPresent = 0;
  std::optional<CStaticMesh> m_meshes[2];
  CMatrix m_skyMatrix{true};
  unsigned m_stateWords[4] = {};

  static CSkyBox* mspSingleton;
  static bool mspInitialized;
  static bool msbAllocated;
};
