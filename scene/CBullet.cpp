/*
 * Destroys a bullet: one with a slot is reset and handed to IGO_Destroy, any other deletes itself.
 */
#include "scene/CBullet.h"

void CBullet::Destroy() {
  if (m_slot != nullptr) {
    Shutdown();
    IGO_Destroy();
  } else {
    delete this;
  }
}
