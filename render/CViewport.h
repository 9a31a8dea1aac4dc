#pragma once
// A view's rectangle on the screen, in screen units, with the index the game gives
// it (split-screen layouts number theirs 0 to 11), and the clip-to-view matrix that
// maps clip space onto the rectangle (row vectors). Main thread only.

#include <cstdint>

#include "core/CMatrix.h"

class CViewport {
 public:
  // Empty rectangle, index 0; the matrix is built on first use.
  CViewport() = default;
  CViewport(float left, float top, float right, float bottom, int index);

  // Width and height follow; the matrix is rebuilt on next use and draw contexts
  // apply the rectangle again.
  void SetRect(float left, float top, float right, float bottom);

  float Left() const { return m_left; }
  float Top() const { return m_top; }
  float Right() const { return m_right; }
  float Bottom() const { return m_bottom; }
  float Width() const { return m_width; }
  float Height() const { return m_height; }
  int Index() const { return m_index; }
  // Projection offsets as shares of the view's half extents (x right, y up); they
  // skew the projection and the frustum's top and bottom planes.
  void SetOffsets(float x, float y) {
    m_offsetX = x;
    m_offsetY = y;
  }
  float OffsetX() const { return m_offsetX; }
  float OffsetY() const { return m_offsetY; }
  // Set when the rectangle changed since a draw context last applied it.
  bool HasChanged() const { return m_changed; }
  void MarkApplied() { m_changed = false; }

  // Rows (width, 0, 0, 0), (0, height, 0, 0), (0, 0, 1, 0),
  // (left + right - 1, -(top + bottom - 1), 0, 1); rebuilt first when stale.
  const CMatrix& GetTMClipToView() const;
  bool IsClipToViewValid() const { return m_clipToViewValid; }

 private:
  void BuildClipToView() const;

  mutable CMatrix m_clipToView{true};
  float m_left = 0.0f;
  float m_top = 0.0f;
  float m_right = 0.0f;
  float m_bottom = 0.0f;
  float m_offsetX = 0.0f;  // projection offsets, zero unless a caller sets them
  float m_offsetY = 0.0f;
  float m_width = 0.0f;
  float m_height = 0.0f;
  int m_index = 0;
  mutable bool m_clipToViewValid = false;
  bool m_changed = true;
};

// The viewport being drawn: the frame loop sets it before each view's draw.
extern CViewport g_viewport;
