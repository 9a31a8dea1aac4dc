/*
 * Hands out one shared instance, constant-initialized, so no call constructs it.
 */
#include "ai/GpsManager.h"

GpsManager* GpsManager::Instance() {
  static constinit GpsManager s_instance;
  return &s_instance;
}
