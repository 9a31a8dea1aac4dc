/*
 * Turns a named list of tactics into one level stream record with a single field, the array of
 * their CRCs in the given order. The list is checked and its words converted first; id, type and
 * field are filled in last, so a refused list leaves the record empty.
 */
#include "tools/writers/TacticsListWriter.h"

#include "ai/agent/TacticsListFields.h"
#include "core/ResourceManager.h"
#include "tools/writers/SourceText.h"

namespace kestrel::tools {

bool MakeTacticsListResource(const std::string& name, const std::vector<std::string>& tactics,
                             LevelStreamResource& resource, std::string& error) {
  resource = LevelStreamResource{};
  if (tactics.size() > static_cast<size_t>(TacticsListField::kMaxTactics)) {
    error = "tactics list " + name + " names " + std::to_string(tactics.size()) + " tactics; a list holds at most " +
            std::to_string(TacticsListField::kMaxTactics);
    return false;
  }
  std::vector<uint32_t> crcs;
  for (const std::string& tactic : tactics) {
    uint32_t crc = 0;
    // An @ word bypasses the hashing: the text after the sign has to parse as a number.
    if (tactic[0] == '@') {
      if (!ParseWord(tactic.substr(1), crc)) {
        error = "tactics list " + name + ": tactic " + tactic + " is not @NUMBER";
        return false;
      }
    } else {
      crc = LevelStreamId(tactic);
    }
    crcs.push_back(crc);
  }
  resource.id = LevelStreamId(name);
  resource.type = LevelStreamId(TacticsListField::kTypeName);
  resource.fields.push_back(LevelStreamWords(TacticsListField::kTactic, Vantor::ResourceManager::kFieldKindIntArray, crcs));
  return true;
}

}  // namespace kestrel::tools
