#include "render/CShadowManager.h"

CShadowManager* CShadowManager::GetSingleton() {
  static constinit CShadowManager* s_instance = nullptr;
  static constinit CShadowManager s_storage;
  if (s_instance == nullptr) {
    s_instance = &s_storage;
    s_instance->Init();
  }
  return s_instance;
}
