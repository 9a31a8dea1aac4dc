/*
 * Holds a view's rectangle and builds its clip-to-view matrix lazily: SetRect only marks the
 * matrix stale, and the next GetTMClipToView rebuilds it.
 */
#include "render/CViewport.h"

CViewport g_viewport;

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
  m_clipToViewValid = false;
  m_changed = true;
}

const CMatrix& CViewport::GetTMClipToView() const {
  if (!m_clipToViewValid) BuildClipToView();
  return m_clipToView;
}

void CViewport::BuildClipToView() const {
  m_clipToView = CMatrix(true);
  m_clipToView.m[0][0] = m_width;
  m_clipToView.m[1][1] = m_height;
  // Left 0 and right 640 give 639; top 0 and bottom 448 give -447.
  m_clipToView.m[3][0] = m_left + m_right - 1.0f;
  m_clipToView.m[3][1] = -(m_top + m_bottom - 1.0f);
  m_clipToViewValid = true;
}
