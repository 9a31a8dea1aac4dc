#pragma once
// Static meshes: a rigid model exported as an in-place image (StaticMesh) of up to two
// model modules, an opaque and a translucent one, with a flag word, attach points and
// material animations. CStaticMesh is one instance over such an image: it counts the
// image's instances, keeps the models' bounds and answers view tests, plays its own
// states of the image's material animations, and draws the models through the render
// bins. Main thread only.
//
// The level stream's "FileTypeRelocationTable" resource supplies the relocation
// archive that the meshes' model modules link against; it is freed once the level is
// fixed up.

#include <cstdint>
#include <vector>

#include "core/BigEndian.h"
#include "core/CMatrix.h"
#include "core/CVector3.h"
#include "platform/arena/ConsoleAddress.h"
#include "core/CRtcFile.h"
#include "core/ResourceManager.h"
#include "core/Serialize.h"
#include "render/CDrawContext.h"
#include "render/MaterialAnim.h"

class AnimShape;
class CScreen;
namespace ZQGL {
class DynamicLoader;
class Model;
}
namespace System::Registry {
class Section;
}

namespace ResourceManager {

// Takes the level's relocation archive: its bulk data goes into a virtual-memory
// block, kept in a registry section under the resource id until the resource ends,
// when the static meshes' archive takes it.
class FileTypeRelocationTable : public Vantor::ResourceManager::Handler {
 public:
  static constexpr uint32_t kSectionKey = 0x64490BC0;
  static constexpr uint32_t kSectionCapacity = 17;

  bool BeginResource(const Vantor::ResourceManager::Id&, int) override { return true; }
  void* Allocate(const Vantor::ResourceManager::Id& type, int resource, int size) override;
  bool ProcessData(const Vantor::ResourceManager::Id& type, int resource,
                   const Vantor::ResourceManager::ProcessParams& params) override;
  void ProcessField(const Vantor::ResourceManager::Id&, int, const Vantor::ResourceManager::Field&) override {}
  void EndResource(const Vantor::ResourceManager::Id& type, int resource) override;
  bool DoesAllocate() const override { return true; }
  static void Deallocate(void* block);
  // Frees the blocks of resources whose end never came (a stream that failed part-way)
  // and empties the section.
  void Clear();

 private:
  System::Registry::Section* GetSection();

  System::Registry::Section* m_section = nullptr;
};

}  // namespace ResourceManager

// The image header, big-endian, pointer slots as console addresses once restored.
struct StaticMesh {
  // Bits of the flag word: where the models are filed.
  static constexpr uint32_t kRefractive = 1u << 0;
  static constexpr uint32_t kGlow = 1u << 1;
  static constexpr uint32_t kPrimaryBin = 1u << 2;
  static constexpr uint32_t kWeaponCard = 1u << 3;

  struct BlobSlot {
    kestrel::ConsolePtr<uint8_t> data;
    kestrel::be_u32 size;
  };

  kestrel::be_u32 unused0;
  kestrel::be_u32 size;           // image size in bytes
  kestrel::be_i32 instanceCount;  // 0 until fixed up; -1 once the last instance went
  BlobSlot shape;
  BlobSlot modelBlobs[2];
  kestrel::ConsolePtr<ZQGL::Model> models[2];
  kestrel::ConsolePtr<uint8_t> loaders[2];  // the model modules' loaders
  kestrel::be_u32 attachPointCount;
  kestrel::be_u32 relocationIds[2];
  kestrel::be_u32 unused40;
  kestrel::ConsolePtr<uint8_t> materialAnimTable;
  kestrel::be_u32 flags;
  kestrel::be_u32 unused4C;
};
static_assert(sizeof(StaticMesh) == 0x50, "static-mesh header is 0x50 bytes");

// The near-plane distance of the camera of the last static-mesh draw.
extern float g_NearClip;

class CStaticMesh {
 public:
  static constexpr int kNumModels = 2;
  // The computation index a draw passes: unlit or lit.
  static constexpr int kUnlitComputation = 3;
  static constexpr int kLitComputation = 4;

  // An instance over an image. The first instance of a loaded image (count 0) fixes
  // it up: restores its pointers within `loadedBytes` (the size of the block the image
  // was loaded into; `name` names it in messages) and links its model modules. An
  // image that is refused, or whose last instance went (count -1), gives an instance
  // without models, which is neither tested nor drawn.
  explicit CStaticMesh(StaticMesh* image, uint32_t loadedBytes = 0, const char* name = "static mesh");
  virtual ~CStaticMesh();
  CStaticMesh(const CStaticMesh&) = delete;
  CStaticMesh& operator=(const CStaticMesh&) = delete;

  // Advances the image's animated shapes (once per game frame, however many instances
  // share them) and this instance's material animations by dt game frames.
  virtual void Update(float dt);
  virtual void SetFrame(int) {}

  virtual void EnableLighting(bool on) { m_lightingEnabled = on ? 1 : 0; }
  virtual void EnableIrradianceLighting(bool on) { m_irradianceLightingEnabled = on ? 1 : 0; }
  virtual void EnableFogging(bool on) { m_foggingEnabled = on ? 1 : 0; }
  virtual bool IsLightingEnabled() { return m_lightingEnabled != 0; }
  virtual bool IsIrradianceLightingEnabled() { return m_irradianceLightingEnabled != 0; }
  virtual bool IsFoggingEnabled() { return m_foggingEnabled != 0; }
  virtual int GetNumMeshes() const { return 1; }

  // Half extents of the models' bounds along x (right), y (front) and z (up); the
  // bounds of a model are the box around its bounding sphere.
  void GetBasis(CVector3& right, CVector3& front, CVector3& up) const;

  // Model 0 (opaque) or 1 (translucent), or null.
  ZQGL::Model* GetModel(int index) const;
  uint32_t GetFlags() const { return m_image != nullptr ? static_cast<uint32_t>(m_image->flags) : 0u; }
  // Raises bits of the image's flag word (StaticMesh::kPrimaryBin and the rest), for
  // every instance of the image.
  void RaiseFlags(uint32_t bits) {
    if (m_image != nullptr) m_image->flags = static_cast<uint32_t>(m_image->flags) | bits;
  }
  StaticMesh* GetImage() const { return m_image; }
  // The matrix of the first attach point with the id, in stored order; false (matrix
  // untouched) without an image or such a point.
  bool GetAttachPointMatrix(uint32_t id, CMatrix& matrix) const;
  // Set by the rigid render node before it draws: model 0 goes to the translucent bin.
  void SetTranslucent(bool on) { m_translucent = on ? 1 : 0; }
  bool IsTranslucent() const { return m_translucent != 0; }
  float GetModelRadius(int index) const { return m_modelRadii[index]; }
  const CVector3& GetModelCenter(int index) const { return m_modelCenters[index]; }
  // The centre of the first present model; unchanged when there is none.
  void GetCenter(CVector3& center) const;

  // True when a present model's bounding sphere, placed by the matrix, is in view.
  bool _IsVisible(CDrawContext& drawContext, const CMatrix& matrix) const;
  // Queues the models, placed by the matrix, when one is in view: model 0 into the
  // opaque bin (the translucent bin while the translucent flag is set), model 1 into
  // the translucent bin, nearest to the camera last. A refractive mesh's models go to
  // the refraction bin, a glowing mesh's to the glow bin. The image's flip-books
  // show their current frames, and the camera's near distance is published
  // (g_NearClip). Each command runs DrawMesh.
  virtual void Draw(const CMatrix& matrix, CDrawContext& drawContext, ERenderBins opaqueBin,
                    ERenderBins translucentBin, ERenderBins glowBin);
  // A command of Draw: arguments (instance, computation index, unused, model index).
  static void DrawMesh(CDrawContext* drawContext, uint32_t* arguments);
  // The bin of refractive models, whoever draws them.
  static constexpr ERenderBins kRefractionBin = static_cast<ERenderBins>(23);
  // Draws one model with the current command's matrix. Arguments: the computation
  // index (3 unlit, 4 lit) and the model index; `model` overrides the image's model.
  // The index is written into the model's "ComputationIndex::ComputationIndex"
  // variables when it changed, the material animations' matrices are written, and a
  // glow mesh draws its colour from alpha without depth writes.
  void DrawMeshEx(CDrawContext& drawContext, int computationIndex, int modelIndex, ZQGL::Model* model);

  // Steps material animation `index` by one key (nothing for an index it lacks).
  void StepMaterialAnimation(unsigned int index);
  uint32_t GetMaterialAnimStateCount() const { return m_stateCount; }
  MaterialAnimState& GetMaterialAnimState(uint32_t index) { return m_states[index]; }
  // The material animation `index` of an image this program fixed up, or null (none
  // for any other image: its slots are the file's).
  static MaterialAnim* GetMaterialAnim(StaticMesh* image, uint32_t index);
  static uint32_t GetMaterialAnimCount(const StaticMesh* image);
  // The model drawn with computation index 0 whatever the draw asks.
  static constexpr char kHelmetModelName[] = "CMA001_netHelmet_Art_0";

  // Start-up: registers the relocation handler.
  static void InitClass(CScreen* screen);
  // Frees the meshes' relocation data once the level is fixed up.
  static void UnloadRelocationFile();
  static void DeallocateRelocationData(void* block);
  static CRtcFile sRTCFile;
  static void* sRelocationData;
  // Drops the texture registrations of the level's meshes at level shutdown: the
  // images' animated shapes (g_animShapesMap) are forgotten.
  static void UnRegisterAllTextures();
  static void RegisterAllTextures() {}
  // The animated shapes shared by every instance of an image, or null when the image
  // has none.
  struct AnimShapeEntry {
    AnimShape* shape;
    int32_t lastUpdatedFrame;
  };
  static std::vector<AnimShapeEntry>* GetAnimShapes(const StaticMesh* image);
  // Drops the model modules' loaders and the material-animation lists of an image
  // without live instances, and forgets the image: one its owner frees before the
  // level ends.
  static void ReleaseImage(StaticMesh* image);
  // The level's end, before the level frees its assets: every image fixed up since the
  // last call is released as ReleaseImage does, whoever made its instances (an image
  // that still has some is reported), the animated shapes are forgotten, and the
  // relocation handler's unfinished blocks and the relocation archive are freed.
  static void ReleaseAllImages();

  // The attach points that follow the header: a matrix (rows right, front, up,
  // position), an id and 12 bytes not read.
  struct AttachPoint {
    Serialize::Matrix matrix;
    kestrel::be_u32 id;
    uint8_t unused[12];
  };
  static_assert(sizeof(AttachPoint) == 80, "attach points are 80 bytes");
  static AttachPoint* AttachPoints(StaticMesh* image) {
    return reinterpret_cast<AttachPoint*>(reinterpret_cast<uint8_t*>(image) + sizeof(StaticMesh));
  }

 private:
  // Restores the image and links its models; false (with a message naming the
  // image) when the image is refused.
  static bool InitFixup(StaticMesh* image, uint32_t loadedBytes, const char* name);
  // The steps of InitFixup.
  static bool RestoreImage(StaticMesh* image, uint32_t loadedBytes, const char* name);
  static void ReportAnimatedShapes(StaticMesh* image);
  static void LinkModels(StaticMesh* image, const char* name);
  static void LinkModel(StaticMesh* image, int module, const char* name);
  static void OrthonormalizeAttachPoints(StaticMesh* image);
  static bool RestoreMaterialAnims(StaticMesh* image, Serialize::In& in);
  static void BindMaterialAnims(StaticMesh* image, int modelIndex, const ZQGL::DynamicLoader& loader,
                                const char* name);
  static void FreeMaterialAnimVariables(StaticMesh* image);
  static void ForgetImage(StaticMesh* image);
  static uint32_t MaterialAnimCountOf(const StaticMesh* image);
  static MaterialAnim* MaterialAnimOf(StaticMesh* image, uint32_t index);
  void InitMaterialAnimStates();
  void WriteComputationIndex(ZQGL::Model& model, int modelIndex, int computationIndex);

  StaticMesh* m_image = nullptr;
  uint8_t m_lightingEnabled = 1;
  uint8_t m_irradianceLightingEnabled = 0;
  uint8_t m_foggingEnabled = 1;
  uint8_t m_translucent = 0;
  int32_t m_lastComputationIndex[kNumModels] = {-1, -1};
  float m_modelRadii[kNumModels] = {};
  CVector3 m_modelCenters[kNumModels];
  MaterialAnimState* m_states = nullptr;  // one per material animation of the image
  uint32_t m_stateCount = 0;
};
