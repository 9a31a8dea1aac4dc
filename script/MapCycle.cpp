#include "script/MapCycle.h"

namespace GameSettings {

void MapCycle::LoadCycleWithCurrentSettings() {
  m_currentEntry = 0;
  m_levelsPlayed = 0;
  m_finished = false;
  m_restartPending = false;
}

uint32_t MapCycle::CallNextLevel() {
  if (m_replayPending) {
    m_replayPending = false;
    return 0;
  }
  if (m_restartPending) {
    m_restartPending = false;
    return 0;
  }
  // No rotation file was read: there is no next level to go to.
  m_finished = true;
  ++m_levelsPlayed;
  return 0;
}

}  // namespace GameSettings

namespace Xml {

MapCycleHandler* MapCycleHandler::GetInstance() {
  static constinit MapCycleHandler s_handler;
  return &s_handler;
}

}  // namespace Xml
