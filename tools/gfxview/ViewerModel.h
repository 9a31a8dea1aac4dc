#pragma once
// The model gfxview draws: a model file (and the shape file its textures name) read
// into console memory and linked by the game-side graphics loader.

#include <cstdint>
#include <string>

namespace ORVO {
class ZQGLLoader;
}
namespace ZQGL {
class Model;
}

namespace gfxview {

class ViewerModel {
 public:
  ViewerModel() = default;
  ~ViewerModel();
  ViewerModel(const ViewerModel&) = delete;
  ViewerModel& operator=(const ViewerModel&) = delete;

  // Reads and links the files and finds the model `name`; false with a message in
  // *error. `shapeFile` may be empty.
  bool Load(const std::string& modelFile, const std::string& shapeFile, const std::string& name, std::string* error);
  ZQGL::Model* Get() const { return m_model; }

 private:
  uint8_t* m_modelData = nullptr;
  uint32_t m_modelBytes = 0;
  uint8_t* m_shapeData = nullptr;
  uint32_t m_shapeBytes = 0;
  ORVO::ZQGLLoader* m_loader = nullptr;
  ZQGL::Model* m_model = nullptr;
};

}  // namespace gfxview
