/*
 * Keeps the console's one storage device and runs its card-information request. IssueCache starts
 * the request, then CheckCache is polled: it takes at most one library message a call and turns it
 * into a status, statistics or a question to the player. The library comes from Init and the back
 * end from SetBackEnd; either may be null, and the steps that need it are then skipped.
 */
#include "savedata/CMCDevice.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>

#include "core/StringTable.h"

namespace {

constinit CMCDevice gs_cards[1]{};
constinit CMCDeviceBackEnd* g_backEnd = nullptr;
constinit char g_statusText[CMCDevice::kStatusTextBytes] = {};

// The string-table keys of the status texts, by status.
constexpr uint32_t kStatusTextKeys[] = {0xED8FFB09, 0x9B8244F0, 0x0D5B75B6, 0x674A5304, 0xBAA26FEE, 0x00E938AE};

// The library's texts the cache request reacts to.
constexpr uint32_t kText15 = 15;
constexpr uint32_t kText17 = 17;
constexpr uint32_t kText24 = 24;
constexpr uint32_t kText36 = 36;
constexpr uint32_t kText48 = 48;
// The card-information result that asks for the request again.
constexpr int32_t kResultRetry = 24;

constexpr uint16_t kNoBreakSpace = 0x00A0;

}  // namespace

// Leaves g_backEnd alone, so SetBackEnd may be called before or after.
void CMCDevice::Init(Veskmc::Interface* library) {
  CMCDevice& device = gs_cards[0];
  device.mLibrary = library;
  device.mCardID = Veskmc::CardID{};
  device.mStatus = kStatusInitial;
  std::memset(device.mName, 0, sizeof device.mName);
  device.mStats[0] = 0;
  device.mStats[1] = 0;
  device.mJustInserted = false;
  device.mJustRemoved = false;
}

int CMCDevice::GetCount() { return static_cast<int>(std::size(gs_cards)); }

CMCDevice* CMCDevice::GetDevice(int index) {
  return index >= 0 && index < GetCount() ? &gs_cards[index] : nullptr;
}

void CMCDevice::SetBackEnd(CMCDeviceBackEnd* backEnd) { g_backEnd = backEnd; }

// Holds only for an element of gs_cards: the index is the distance from the table's start.
int CMCDevice::GetIndex() { return static_cast<int>(this - gs_cards); }

// Drops an insertion nobody has read yet; `removed` false also drops an unread removal.
void CMCDevice::Invalidate(bool removed) {
  mJustInserted = false;
  mJustRemoved = removed;
  mStatus = kStatusInitial;
}

bool CMCDevice::WasJustInserted() { return std::exchange(mJustInserted, false); }

bool CMCDevice::WasJustRemoved() { return std::exchange(mJustRemoved, false); }

void CMCDevice::GetStats(uint32_t* first, uint32_t* second) {
  if (first != nullptr) *first = mStats[0];
  if (second != nullptr) *second = mStats[1];
}

// The text lives in one shared buffer, which the next call overwrites. The blank stays when the
// string table gives no text.
const char* CMCDevice::GetStatusText() {
  std::strcpy(g_statusText, " ");
  if (mStatus >= std::size(kStatusTextKeys)) return g_statusText;
  // Twelve bytes hold the largest value, 4294967295: ten digits and the terminator.
  char second[12];
  char first[12];
  std::snprintf(second, sizeof second, "%u", mStats[1]);
  std::snprintf(first, sizeof first, "%u", mStats[0]);
  if (const char* text = System::StringTable::FormatLocalizedString(kStatusTextKeys[mStatus], second, first)) {
    std::snprintf(g_statusText, sizeof g_statusText, "%s", text);
  }
  return g_statusText;
}

void CMCDevice::IssueCache() {
  std::memset(mName, 0, sizeof mName);
  const uint16_t* name = mLibrary != nullptr ? mLibrary->GetCardName(mCardID) : nullptr;
  int length = 0;
  // Stops at 63 characters, so the last element keeps the 0 from the memset as terminator.
  for (; name != nullptr && length < kNameCharacters - 1 && name[length] != 0; ++length) {
    mName[length] = name[length] == kNoBreakSpace ? u' ' : name[length];
  }
  if (length == 0) mName[0] = u' ';
  mStatus = kStatusCaching;
  if (mLibrary != nullptr) mLibrary->TrcGetCardInfo(mCardID);
  // The reading is thrown away: it restarts the interval, so the first CheckCache counts from here
  // and not from some earlier reading.
  if (g_backEnd != nullptr) g_backEnd->ElapsedMilliseconds();
}

int CMCDevice::CheckCache() {
  const uint32_t elapsed = g_backEnd != nullptr ? g_backEnd->ElapsedMilliseconds() : 0;
  const Veskmc::Message* message = mLibrary != nullptr ? mLibrary->GetMessage(static_cast<int>(elapsed)) : nullptr;
  bool finished = false;
  bool retried = false;
  if (message != nullptr && message->type == Veskmc::MSG_TRC_GET_CARD_INFO) {
    mStats[0] = message->detail.cardInfo[0];
    // The second statistic is capped at the first: 100 and 120 are kept as 100 and 100.
    mStats[1] = std::min(message->detail.cardInfo[1], message->detail.cardInfo[0]);
    finished = true;
    // The request starts over and the status returns to caching, so the call reports 4 instead of
    // 2.
    if (message->result == kResultRetry) {
      IssueCache();
      retried = true;
    }
    // AwaitingReply is tested before the results below, so a question left open would hide the 2
    // or 4.
    if (g_backEnd != nullptr) g_backEnd->CancelReplyRequest();
  } else if (message != nullptr && message->type == Veskmc::MSG_TRC_USER_MESSAGE) {
    // True only with a back end, so the uses of g_backEnd under it need no null test.
    const bool verbose = g_backEnd != nullptr && g_backEnd->IsVerbose();
    if (verbose) g_backEnd->Show(message->detail.trc);
    const uint32_t text = message->detail.trc.textId;
    // Text 36 has no status of its own: it invalidates the device, and flags a removal only if the
    // status was not already kStatusInitial.
    if (text == kText17 || text == kText15 || text == kText48 || text == kText36) {
      if (text == kText17) mStatus = kStatusText17;
      else if (text == kText15) mStatus = kStatusText15;
      else if (text == kText48) mStatus = kStatusText48;
      else Invalidate(mStatus != kStatusInitial);
      // Without verbose messages the library is answered at once, with option 3 for text 15 and
      // option 2 for the others. mLibrary cannot be null here, since the message came from it.
      if (verbose) g_backEnd->AskReply(text == kText15 ? 2 : 1);
      else mLibrary->SendMessage(text == kText15 ? Veskmc::UMSG_OPTION_3 : Veskmc::UMSG_OPTION_2, 0);
    } else if (text == kText24 && g_backEnd != nullptr) {
      g_backEnd->AskReply(1);
    }
  }
  if (g_backEnd != nullptr && g_backEnd->AwaitingReply()) return 1;
  if (retried) return 4;
  return finished ? 2 : 0;
}
