#include "ui/OverheadMap.h"

OverheadMap* OverheadMap::GetSingleton() {
  static constinit OverheadMap s_map;
  return &s_map;
}

void OverheadMap::Startup() {}
void OverheadMap::Shutdown() {}
