#pragma once
// The general handlers of the level resource stream: embedded files of any type
// without a handler of their own kept in the asset table under their resource id
// (DefaultType), animation-graph states (FileTypeAnimationGraph), embedded XML
// documents (FileTypeXML) and large banks placed in the VM heap (VMAssetType). Other
// subsystems find loaded files with DefaultType::FindAsset by the id one of their
// fields carries. Main thread; one instance each, made at start-up for the whole run.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "core/ResourceManager.h"

namespace Loading::ResourceManager {

namespace RM = Vantor::ResourceManager;

// The resource type of shared-texture files.
inline constexpr uint32_t kSharedTextureType = 0xEE14BFD7u;

// Counts what the stream announces and grows the asset table by it once, before the
// first asset of a level (or after Shutdown).
class CountingHandler : public RM::Handler {
 public:
  CORE_CLASS_ALLOCATION(0x400)
 public:
  void Notify(const RM::Id& type, const RM::NotifyParams& params) override;
  void Shutdown();

 protected:
  void GrowOnce();
  int32_t m_resourceCount = 0;
  bool m_growPending = true;
};

class DefaultType : public CountingHandler {
 public:
  // Makes and registers the four handlers (this one as the default), in that order.
  static bool InitClass();
  static int Startup() { return 1; }
  static int Reset() { return 1; }
  static DefaultType* GetSingleton();

  void Notify(const RM::Id& type, const RM::NotifyParams& params) override;
  bool BeginResource(const RM::Id& type, int resource) override;
  void ProcessField(const RM::Id& type, int resource, const RM::Field& field) override;
  bool ProcessData(const RM::Id& type, int resource, const RM::ProcessParams& params) override;
  bool DoesAllocate() const override;
  // A new asset of `size` bytes under the resource id; null when one exists already
  // or memory is short.
  void* Allocate(const RM::Id& type, int resource, int size) override;
  void EndResource(const RM::Id& type, int resource) override;

  // The data of the asset with the field's first id (or the id), its size in *size;
  // null when absent.
  static void* FindAsset(const RM::Field& field, uint32_t* size);
  static void* FindAsset(uint32_t id, uint32_t* size);
  // Removes the asset and frees its memory.
  static void DeleteAsset(const RM::Field& field);
  static void DeleteAsset(uint32_t id);
};

class FileTypeAnimationGraph : public CountingHandler {
 public:
  static constexpr int kFileNameSize = 256;  // 255 characters and the terminator
  static bool InitClass();

  bool BeginResource(const RM::Id& type, int resource) override;
  void ProcessField(const RM::Id& type, int resource, const RM::Field& field) override;
  void* Allocate(const RM::Id& type, int resource, int size) override;
  bool DoesAllocate() const override;
  bool ProcessData(const RM::Id& type, int resource, const RM::ProcessParams& params) override;
  void EndResource(const RM::Id& type, int resource) override;

 private:
  const uint8_t* m_data = nullptr;
  uint32_t m_size = 0;
  char m_fileName[kFileNameSize] = {};
};

class FileTypeXML : public RM::Handler {
 public:
  CORE_CLASS_ALLOCATION(0x400)
 public:
  static bool InitClass();

  void Notify(const RM::Id& type, const RM::NotifyParams& params) override;
  bool BeginResource(const RM::Id& type, int resource) override;
  void ProcessField(const RM::Id& type, int resource, const RM::Field& field) override;
  bool DoesAllocate() const override;
  bool ProcessData(const RM::Id& type, int resource, const RM::ProcessParams& params) override;
  // A buffer for the document ("xmldata"), kept until EndResource parses it.
  void* Allocate(const RM::Id& type, int resource, int size) override;
  void EndResource(const RM::Id& type, int resource) override;
};

class VMAssetType : public CountingHandler {
 public:
  static bool InitClass();

  bool BeginResource(const RM::Id& type, int resource) override;
  void ProcessField(const RM::Id& type, int resource, const RM::Field& field) override;
  void EndResource(const RM::Id& type, int resource) override;
  bool DoesAllocate() const override;
  void* Allocate(const RM::Id& type, int resource, int size) override;
  // Makes the asset in the VM heap, or reuses one of the same id that is large enough.
  bool BeginData(const RM::Id& type, int resource, int size) override;
  // Copies the chunk to its place in the asset; false (rest skipped) without one.
  bool ProcessData(const RM::Id& type, int resource, const RM::ProcessParams& params) override;
  void EndData(const RM::Id& type, int resource) override;
};

extern DefaultType* g_DefaultHandler;
extern FileTypeAnimationGraph* g_AnimationGraphHandler;
extern FileTypeXML* g_XMLHandler;
extern VMAssetType* g_VMAssetHandler;

}  // namespace Loading::ResourceManager
