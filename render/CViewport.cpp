#include "render/CViewport.h"

CViewport::CViewport(float left, float top, float right, float bottom, int index)
    : m_index(index) {
  SetRect(left, top, right, bottom);
}

void CViewport::SetRect(float left, float top, float right, float bottom) {
  m_left = left;
  m_top = top;
  m_right = right;
  m_bottom = bottom;
  m_width = right - left;
  m_height = bottom - top;
  m_changed = true;
}
