#pragma once
// What gfxview draws each frame: the 3D pass files a model command and a shape
// command into the draw context's render bins, which run them in bin order; the 2D
// pass writes a line of text with the bitmap font driver.

#include <string>

class CCamera;
class CDrawContext;
class CScreenZQGL;

namespace gfxview {

class ViewerScene {
 public:
  // The screen must be current. `model` is a model object inside a loaded model
  // file, or null.
  ViewerScene(CScreenZQGL& screen, void* model, std::string text);
  ~ViewerScene();
  ViewerScene(const ViewerScene&) = delete;
  ViewerScene& operator=(const ViewerScene&) = delete;

  bool Ready() const { return m_drawContext != nullptr; }
  // Draws frame `frame` (0, 1, ...) into the open render frame.
  void Draw(int frame);

 private:
  void DrawText();

  CScreenZQGL& m_screen;
  CCamera* m_camera = nullptr;
  CDrawContext* m_drawContext = nullptr;
  void* m_model = nullptr;
  std::string m_text;
};

}  // namespace gfxview
