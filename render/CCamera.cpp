#include "render/CCamera.h"

void CCamera::InitClass() {}

void CCamera::SetOptions(uint8_t first, uint8_t second, uint8_t third) {
  m_options[0] = first;
  m_options[1] = second;
  m_options[2] = third;
}
