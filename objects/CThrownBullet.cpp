#include "objects/CThrownBullet.h"

#include "render/CCollision.h"

void CThrownBullet::InitClass() {}

void CThrownBullet::OnCollision(const CCollision& collision) {
  ++m_numHits;
  m_lastStruck = collision.m_first;
}
