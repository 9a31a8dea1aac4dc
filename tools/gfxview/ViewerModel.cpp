/*
 * Reads a model file, and a shape file when one is named, whole into console memory, has the
 * graphics loader link the model with the shape data, and looks the model up by name. The buffers
 * and the loader reference stay in members, so they live as long as the object and the destructor
 * releases them.
 */
#include "tools/gfxview/ViewerModel.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "gfxlib/DynamicLoader.h"
#include "gfxlib/Model.h"
#include "gfxlib/Shape.h"
#include "gfxlib/ZQGLLoader.h"
#include "gfxlib/ZQGLMemory.h"

namespace gfxview {

namespace {

// The whole file in console memory (the loader links it in place); null with a
// message when it cannot be read.
uint8_t* ReadIntoConsoleMemory(const std::string& path, uint32_t* bytes, std::string* error) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    *error = "cannot open " + path;
    return nullptr;
  }
  std::vector<uint8_t> content;
  uint8_t chunk[65536];
  size_t got = 0;
  // Reading stops once 64 MiB is reached and the test after the loop refuses the file, so one of
  // exactly that size is refused too.
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0 && content.size() < (64u << 20)) {
    content.insert(content.end(), chunk, chunk + got);
  }
  std::fclose(file);
  if (content.empty() || content.size() >= (64u << 20)) {
    *error = path + (content.empty() ? " is empty" : " is too large");
    return nullptr;
  }
  auto* data = static_cast<uint8_t*>(ZQGLInternal::ZQGLMalloc(content.size(), "gfxview file"));
  if (data == nullptr) {
    *error = "no console memory for " + path;
    return nullptr;
  }
  std::memcpy(data, content.data(), content.size());
  *bytes = static_cast<uint32_t>(content.size());
  return data;
}

}  // namespace

// The loader's reference is dropped before the two buffers are freed, because the loader links the
// file inside them. Each step tests for null, since Load can stop early and leave later members
// unset.
ViewerModel::~ViewerModel() {
  if (m_loader != nullptr) m_loader->RemoveReference();
  if (m_modelData != nullptr) ZQGLInternal::ZQGLFree(m_modelData, m_modelBytes);
  if (m_shapeData != nullptr) ZQGLInternal::ZQGLFree(m_shapeData, m_shapeBytes);
}

bool ViewerModel::Load(const std::string& modelFile, const std::string& shapeFile, const std::string& name,
                       std::string* error) {
  if (!shapeFile.empty()) {
    m_shapeData = ReadIntoConsoleMemory(shapeFile, &m_shapeBytes, error);
    if (m_shapeData == nullptr) return false;
    if (!SHAPE_checkfile(m_shapeData, m_shapeBytes, shapeFile.c_str())) {
      *error = shapeFile + " is not a usable shape file";
      return false;
    }
  }
  m_modelData = ReadIntoConsoleMemory(modelFile, &m_modelBytes, error);
  if (m_modelData == nullptr) return false;
  // m_shapeData is still null here when no shape file was named.
  m_loader = ORVO::ZQGLLoader::LoadFromMemory(m_modelData, m_modelBytes, m_shapeData, modelFile.c_str());
  if (m_loader == nullptr || m_loader->GetDynamicLoader() == nullptr) {
    *error = modelFile + " was refused";
    return false;
  }
  void* address = nullptr;
  if (!m_loader->GetDynamicLoader()->GetAddr("Model", name.c_str(), address) || address == nullptr) {
    *error = modelFile + " has no model named " + name;
    return false;
  }
  m_model = static_cast<ZQGL::Model*>(address);
  return true;
}

}  // namespace gfxview
