#pragma once
// Static-mesh images built by the writers and linked as the program links them: a
// graphics device (which registers the model type the loader builds), and images in
// console memory that are released with their modules.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/VOP.h"
#include "gfxlib/Device.h"
#include "gfxlib/DynamicLoader.h"
#include "gfxlib/ZQGLLoader.h"
#include "platform/gx/CommandProcessor.h"
#include "platform/vi/VI.h"
#include "render/CStaticMesh.h"
#include "tools/writers/ModelWriter.h"
#include "tools/writers/StaticMeshWriter.h"

namespace meshtest {

inline std::vector<uint8_t> ModelFile(const std::string& source) {
  kestrel::tools::ModelSource model;
  std::string error;
  EXPECT_TRUE(kestrel::tools::ParseModelSource(source, model, error)) << error;
  return kestrel::tools::WriteModelFile(model);
}

// The device and the loader's state for one test; images placed here are released
// (their modules first), then the level's relocation archive, when it goes.
class LinkedMeshes {
 public:
  LinkedMeshes() {
    VOP_startmemory();
    VIInit();
    kestrel::gx::CommandProcessorWaitIdle();
    m_device = new ZQGL::Device;
    EXPECT_TRUE(m_device->Init());
  }
  ~LinkedMeshes() {
    for (StaticMesh* image : m_images) {
      CStaticMesh::ReleaseImage(image);
      VOP_free(image);
    }
    CStaticMesh::UnloadRelocationFile();
    ORVO::ZQGLLoader::Shutdown();
    ZQGL::DynamicLoader::gSymbolPool.FreeMemory();
    ZQGL::DynamicLoader::gConsPool.FreeMemory();
    ZQGL::DynamicLoader::gRuntimeAllocConsPool.FreeMemory();
    kestrel::gx::CommandProcessorWaitIdle();
    delete m_device;
  }
  LinkedMeshes(const LinkedMeshes&) = delete;
  LinkedMeshes& operator=(const LinkedMeshes&) = delete;

  // The image as the level holds it: in console memory.
  StaticMesh* Place(const std::vector<uint8_t>& bytes) {
    void* block = VOP_alloc("test mesh image", static_cast<uint32_t>(bytes.size()), 0);
    std::memcpy(block, bytes.data(), bytes.size());
    m_images.push_back(static_cast<StaticMesh*>(block));
    return static_cast<StaticMesh*>(block);
  }
  // An image with unit-sphere models at the origin where asked.
  StaticMesh* Place(bool model0, bool model1, uint32_t flags) {
    kestrel::tools::StaticMeshSource mesh;
    mesh.flags = flags;
    for (int i = 0; i < 2; ++i)
      if (i == 0 ? model0 : model1) mesh.models[i] = ModelFile("section .data\nmodel m sphere=0,0,0,1\n");
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_TRUE(kestrel::tools::WriteStaticMeshImage(mesh, image, error)) << error;
    return Place(image);
  }

 private:
  ZQGL::Device* m_device = nullptr;
  std::vector<StaticMesh*> m_images;
};

}  // namespace meshtest
