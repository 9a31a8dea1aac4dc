#include "objects/CProjectileBullet.h"

#include "render/CCollision.h"

void CProjectileBullet::InitClass(CScreen*) {}
void CProjectileBullet::DeInitTracerTexture() {}

void CProjectileBullet::OnCollision(const CCollision& collision) {
  m_inCollision = true;
  if (collision.m_first != nullptr) collision.m_first->HandleBulletCollision(*this, collision);
  if (m_inCollision) m_stopped = true;
}
