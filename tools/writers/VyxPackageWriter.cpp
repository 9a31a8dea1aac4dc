/*
 * Lists a movie's parts as named archive members and hands that list to WriteBigArchive, which
 * builds the archive or reports the error.
 */
#include "tools/writers/VyxPackageWriter.h"

#include "core/BigEndian.h"

namespace kestrel::tools {

namespace {

// The package's members start on 32-byte boundaries, as the shapes' models and the
// sound bank are read in place.
constexpr uint32_t kVyxPackageAlignment = 32;

std::vector<uint8_t> SoundTable(const std::vector<VyxPackageSound>& sounds) {
  // The table starts zeroed, so the first word and the first word of each entry need no store. Two
  // sounds take 8 + 24 = 32 bytes, with entries at 8 and 20.
  std::vector<uint8_t> table(8 + 12 * sounds.size(), 0);
  StoreBE32(table.data() + 4, static_cast<uint32_t>(sounds.size()));
  for (size_t i = 0; i < sounds.size(); ++i) {
    uint8_t* entry = table.data() + 8 + 12 * i;
    StoreBE32(entry + 4, static_cast<uint32_t>(sounds[i].soundId));
    StoreBE32(entry + 8, static_cast<uint32_t>(sounds[i].patch));
  }
  return table;
}

}  // namespace

std::vector<BigMember> VyxPackageMembers(const VyxPackage& package) {
  std::vector<BigMember> members;
  // The movie and its constants are added even when empty; the members below only when they hold
  // bytes.
  members.push_back({package.baseName + ".vyx", package.data});
  members.push_back({package.baseName + ".const", package.constants});
  if (!package.models.empty()) members.push_back({package.baseName + ".o", package.models});
  if (!package.bitmaps.empty()) members.push_back({package.baseName + ".gsh", package.bitmaps});
  // The bank alone decides on both members: without it the sounds are left out, and a bank with no
  // sounds still gets an 8-byte table.
  if (!package.soundBank.empty()) {
    members.push_back({package.baseName + ".asf", package.soundBank});
    members.push_back({package.baseName + ".asf_lut", SoundTable(package.sounds)});
  }
  return members;
}

bool WriteVyxPackage(const VyxPackage& package, std::vector<uint8_t>& archive, std::string& error) {
  BigLayout layout;
  layout.alignment = kVyxPackageAlignment;
  return WriteBigArchive(VyxPackageMembers(package), layout, archive, error);
}

}  // namespace kestrel::tools
