#include "ai/squads/GpsManager.h"
#include "ai/squads/PlayerSquad.h"
#include "core/CRC32.h"
#include "player/Player/Player.h"
#include "player/Player/PlayerSP.h"
#include "scriptobjects/TriggerObject.h"

PlayerSP::~PlayerSP() { m_squadCommandMarker.Set(nullptr); }

void PlayerSP::Init_GameStart() {
  if (const TriggerObject* start = GetSpawnTrigger()) {
    const char* squadName = start->GetProperty().GetString(kSquadField);
    if (squadName != nullptr && squadName[0] != '\0') {
      if (Gps* squad = GpsManager::Instance().GetSquad(ZQ::CRC32::CalcString(squadName))) {
        PlayerSquad::Instance()->AttachPlayerToSquad(squad);
      }
    }
  }
  Player::Init_GameStart();
}

void PlayerSP::PostUpdate(float frames) {
  Player::PostUpdate(frames);
  UpdateCSC(frames);
}
