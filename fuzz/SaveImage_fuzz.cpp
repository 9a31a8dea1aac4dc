// Arbitrary bytes as the data part of a save file, the save image: the bytes after the
// first fill the image from its start (the rest stays zero). When the first byte is
// odd the image is sealed with its CRC and the version the check expects, as a save
// of this game would be, so the profile's own checks are reached; else it is checked
// as it came. An image the check passes must read into a profile whose names end
// inside their fields and whose finished levels lie inside the campaign tables.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "save/SaveImage.h"

namespace {

constexpr int32_t kVersion = 1002;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

template <size_t N>
bool Ends(const char (&name)[N]) {
  return std::memchr(name, 0, N) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<uint8_t> image(kSaveImageBytes, 0);
  std::memcpy(image.data(), data + 1, std::min<size_t>(size - 1, image.size()));
  if ((data[0] & 1) != 0) {
    SPlayerProfile raw;
    ReadSaveImage(image.data(), raw);
    BuildSaveImage(image.data(), raw, kVersion);
  }
  if (!SaveImageFault(image.data(), kVersion).empty()) return 0;
  SPlayerProfile profile;
  ReadSaveImage(image.data(), profile);
  Check(Ends(profile.saveName));
  for (const SMiniProfile& mini : profile.miniProfiles) Check(Ends(mini.name));
  for (const SFinishedLevelData& entry : profile.finishedLevels) {
    const int32_t campaign = entry.campaign;
    const int32_t mission = entry.mission;
    Check((campaign == -1 && mission == -1) || (campaign >= 0 && campaign < SPlayerProfile::kCampaigns &&
                                                 mission >= 0 && mission < SPlayerProfile::kMissionsPerCampaign));
  }
  return 0;
}
