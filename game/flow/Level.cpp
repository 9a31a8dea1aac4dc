/*
 * Fills one level record and resolves its stored text ids. SetName derives the name CRC, the two
 * level numbers and a default data folder; SetXmlField then sets single fields from the level's
 * XML. SetName has to run first, because it would replace a folder set by a DataPath field. The
 * getters look their text up on every call and give null when the string table has no such id.
 */
#include "game/flow/Level.h"

#include <cstdint>
#include <cstdio>

#include "core/CRC32.h"
#include "core/StringTable.h"
#include "core/XmlGameDataHandlers.h"

namespace {

const char* Text(uint32_t id) { return System::StringTable::Find(id); }

// Reads a number as "%d" does (blanks, a sign, digits), saturating at the int32
// range instead of overflowing; false when there are no digits.
bool ReadNumber(const char*& text, int32_t& number) {
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  const bool negative = *text == '-';
  if (*text == '+' || *text == '-') ++text;
  if (*text < '0' || *text > '9') return false;
  int64_t value = 0;
  // Once value passes INT32_MAX, further digits are consumed but not added, so the int64 cannot
  // overflow and the cursor still ends behind the number. "99999999999" stops growing at
  // 9999999999 and is then clamped to 2147483647.
  for (; *text >= '0' && *text <= '9'; ++text)
    if (value <= INT32_MAX) value = value * 10 + (*text - '0');
  if (negative) value = -value;
  number = static_cast<int32_t>(value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : value);
  return true;
}

}  // namespace

void Level::SetName(const char* name) {
  nameCrc = ZQ::CRC32::CalcIString(name);
  // As "%d_%d": a name that is not "A_B" keeps the numbers it could read (0 otherwise).
  int32_t first = 0;
  int32_t second = 0;
  const char* cursor = name;
  // "3_2" gives 3 and 2, "3_x" gives 3 and 0, and "shell" gives 0 and 0, hence the folder
  // "data\0\0_0".
  if (ReadNumber(cursor, first) && *cursor == '_') {
    ++cursor;
    ReadNumber(cursor, second);
  }
  nameNumbers[0] = first;
  nameNumbers[1] = second;
  // Large enough for the longest result: three numbers of 11 characters with their sign, 7 fixed
  // characters and the terminator make 41.
  char folder[48];
  std::snprintf(folder, sizeof folder, "data\\%d\\%d_%d", static_cast<int>(first),
                static_cast<int>(first), static_cast<int>(second));
  dataFolderId = ZQ::CRC32::CalcString(folder);
  if (System::StringTable::Find(dataFolderId) == nullptr)
    System::StringTable::AddCopy(dataFolderId, folder, kTextTable);
}

void Level::SetXmlField(Xml::LevelField field, const Xml::LevelFieldValue& value) {
  using Xml::LevelField;
  const uint32_t word = value.word;
  const int32_t number = static_cast<int32_t>(word);
  switch (field) {
    case LevelField::Type: type = number; break;
    case LevelField::MapSize: mapSize = number; break;
    // Flags accumulate over several elements; a plain assignment would keep only the last one.
    case LevelField::ObjectiveFlag: objectiveFlags |= word; break;
    case LevelField::DataPath: dataFolderId = word; break;
    case LevelField::DisplayName: displayNameId = word; break;
    case LevelField::MPAsyncFile: mpAsyncFileId = word; break;
    case LevelField::MPAudioPath: mpAudioPathId = word; break;
    case LevelField::CampaignName: campaignNameId = word; break;
    case LevelField::MissionName: missionNameId = word; break;
    case LevelField::PrimaryObjective: primaryObjectiveId = word; break;
    case LevelField::FurtherText0: furtherTextIds[0] = word; break;
    case LevelField::FurtherText1: furtherTextIds[1] = word; break;
    case LevelField::IntroMovie: movieSettings.introMovieId = word; break;
    case LevelField::OuttroMovie: movieSettings.outtroMovieId = word; break;
    case LevelField::NextLevel: nextLevel = word; break;
    case LevelField::PreviousLevel: previousLevel = word; break;
    case LevelField::CampaignIndex: campaignIndex = number; break;
    case LevelField::MissionIndex: missionIndex = number; break;
    case LevelField::SquadCount: squadCount = number; break;
    case LevelField::ObjectiveCount: objectiveCount = number; break;
    case LevelField::FloatPair0:
    case LevelField::FloatPair1:
    case LevelField::FloatPair2:
    case LevelField::FloatPair3: {
      // The index is the distance from FloatPair0, so the four enumerators must stay consecutive
      // and in order.
      float* pair = floatPairs[static_cast<int>(field) - static_cast<int>(LevelField::FloatPair0)];
      // A coordinate missing from the element keeps its earlier value.
      if (value.hasX) pair[0] = value.x;
      if (value.hasY) pair[1] = value.y;
      break;
    }
  }
}

const char* Level::GetDisplayName() const { return Text(displayNameId); }
const char* Level::GetDataPath() const { return Text(dataFolderId); }
const char* Level::GetMPAsyncFile() const { return Text(mpAsyncFileId); }
const char* Level::GetMPAudioPath() const { return Text(mpAudioPathId); }
const char* Level::GetCampaignName() const { return Text(campaignNameId); }
const char* Level::GetMissionName() const { return Text(missionNameId); }
const char* Level::GetPrimaryObjective() const { return Text(primaryObjectiveId); }
const char* Level::MovieSettings::GetIntroMovieName() const { return Text(introMovieId); }
const char* Level::MovieSettings::GetOuttroMovieName() const { return Text(outtroMovieId); }
