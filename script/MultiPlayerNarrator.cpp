/*
 * Records general messages in one shared list and ignores team and player messages; no sound is
 * played here.
 */
#include "script/MultiPlayerNarrator.h"

#include <cstddef>

namespace {

constexpr std::size_t kAnnouncedKept = 64;

std::vector<int32_t>& Announced() {
  static std::vector<int32_t> announced;
  return announced;
}

}  // namespace

void MultiPlayerNarrator::BroadcastGeneralMessage(int32_t message) {
  std::vector<int32_t>& announced = Announced();
  // Dropping the oldest first holds the list at 64: the 65th message pushes out the first.
  if (announced.size() == kAnnouncedKept) announced.erase(announced.begin());
  announced.push_back(message);
}

void MultiPlayerNarrator::BroadcastTeamSpecificMessage(int32_t, int) {}
void MultiPlayerNarrator::BroadcastPlayerSpecificMessage(int32_t, int) {}

const std::vector<int32_t>& MultiPlayerNarrator::GetAnnouncedGeneralMessages() { return Announced(); }

void MultiPlayerNarrator::ClearAnnounced() { Announced().clear(); }
