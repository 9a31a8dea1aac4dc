/*
 * Seals a player profile into an image and checks one that was read back. BuildSaveImage writes
 * the record first and then the CRC and version; on the way back SaveImageFault has to return
 * empty before ReadSaveImage is called, since ReadSaveImage copies without any check. Nothing is
 * kept between calls.
 */
#include "save/SaveImage.h"

#include <cstring>

#include "core/BigEndian.h"
#include "core/CRC32.h"

namespace {

uint32_t SaveImageWord(const uint8_t* image, uint32_t offset) {
  kestrel::be_u32 word;
  std::memcpy(&word, image + offset, sizeof word);
  return word;
}

void PutSaveImageWord(uint8_t* image, uint32_t offset, uint32_t value) {
  const kestrel::be_u32 word = value;
  std::memcpy(image + offset, &word, sizeof word);
}

template <size_t N>
bool SaveImageNameEnds(const char (&name)[N]) {
  // A name filling all N bytes has no terminator, and a string function would run on past the
  // field.
  return std::memchr(name, 0, N) != nullptr;
}

// A finished-level record is unused (-1) or names a campaign and mission of the
// game's tables.
bool SaveImageLevelFits(const SFinishedLevelData& entry) {
  const int32_t campaign = entry.campaign;
  const int32_t mission = entry.mission;
  // Both fields must be -1: a record with just one of them -1 fails the range test below.
  if (campaign == -1 && mission == -1) return true;
  return campaign >= 0 && campaign < SPlayerProfile::kCampaigns && mission >= 0 && mission < SPlayerProfile::kMissionsPerCampaign;
}

}  // namespace

void BuildSaveImage(uint8_t* image, const SPlayerProfile& profile, int32_t version) {
  std::memcpy(image, &profile, sizeof profile);
  // The CRC also covers the bytes between the profile and 0x49F8, so they must not change
  // afterwards. The version lies behind the CRC and is not covered by it.
  PutSaveImageWord(image, kSaveImageCrcOffset, ZQ::CRC32::CalcMem(image, kSaveImageCrcOffset, 0));
  PutSaveImageWord(image, kSaveImageVersionOffset, static_cast<uint32_t>(version));
}

std::string SaveImageFault(const uint8_t* image, int32_t version) {
  if (ZQ::CRC32::CalcMem(image, kSaveImageCrcOffset, 0) != SaveImageWord(image, kSaveImageCrcOffset))
    return "its CRC does not match its data";
  const int32_t stored = static_cast<int32_t>(SaveImageWord(image, kSaveImageVersionOffset));
  if (stored != version)
    return "it was written by game version " + std::to_string(stored) + ", this is " + std::to_string(version);
  // Checks a copy, so `image` needs no particular alignment.
  SPlayerProfile profile;
  std::memcpy(&profile, image, sizeof profile);
  if (!SaveImageNameEnds(profile.saveName)) return "the profile's name has no end";
  for (const SMiniProfile& mini : profile.miniProfiles) {
    if (!SaveImageNameEnds(mini.name)) return "a multiplayer name has no end";
  }
  for (const SFinishedLevelData& entry : profile.finishedLevels) {
    if (!SaveImageLevelFits(entry)) return "a finished level lies outside the campaigns";
  }
  return {};
}

void ReadSaveImage(const uint8_t* image, SPlayerProfile& profile) { std::memcpy(&profile, image, sizeof profile); }
