#include "effects/WeatherManager.h"

void WeatherManager::InitClass() {}
void WeatherManager::Startup() {}
void WeatherManager::Reset() {}
void WeatherManager::Shutdown() {}
