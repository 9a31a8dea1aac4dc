/*
 * Builds a message's list of target groups and sends it. The constructor fixes the room, inline
 * for up to 8 groups and allocated beyond that; AddTargetBroadcastGroup fills it but never grows
 * it, so all targets have to be added before Send.
 */
#include "game/IEvent.h"

#include "core/Print.h"
#include "core/VOP.h"
#include "game/EventReceivers.h"

MessageEvent::MessageEvent(uint32_t id, int groupCount) : SimpleEvent(id) {
  if (groupCount == 0) {
    m_capacity = 1;
    m_numTargets = 1;
    m_inlineTargets[0] = 0;
    return;
  }
  if (groupCount < 0) {
    PRINT_string(PRINT_CHANNEL_ALERT, "MessageEvent %08X: negative group count %d\n", id,
                 groupCount);
    return;
  }
  if (groupCount > kInlineTargets) {
    if (static_cast<uint64_t>(groupCount) * sizeof(uint32_t) > INT32_MAX) {
      PRINT_string(PRINT_CHANNEL_ALERT, "MessageEvent %08X: group count %d too large\n", id,
                   groupCount);
      return;
    }
    auto* targets = static_cast<uint32_t*>(VOP_alloc(
        "MessageEvent targets", static_cast<int32_t>(groupCount * sizeof(uint32_t)),
        MEMFLAG_CLASS_ALIGN));
    if (targets == nullptr) return;  // VOP_alloc has reported it; no room
    m_targets = targets;
  }
  // Set last, so the failure returns above leave the capacity at 0 and AddTargetBroadcastGroup
  // refuses every group.
  m_capacity = static_cast<uint32_t>(groupCount);
}

MessageEvent::~MessageEvent() {
  if (m_targets != m_inlineTargets) VOP_free(m_targets);
}

uint32_t MessageEvent::GetTargetBroadcastGroup(int index) const {
  if (index < 0 || static_cast<uint32_t>(index) >= m_numTargets) return 0;
  return m_targets[index];
}

bool MessageEvent::AddTargetBroadcastGroup(uint32_t group) {
  // Duplicates are looked for before the room check, so adding a group already present succeeds
  // even in a full message.
  for (uint32_t i = 0; i < m_numTargets; ++i) {
    if (m_targets[i] == group) return true;
  }
  if (m_numTargets >= m_capacity) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "MessageEvent %08X: no room for group %08X (room for %u groups)\n", GetUID(),
                 group, m_capacity);
    return false;
  }
  m_targets[m_numTargets++] = group;
  return true;
}

void MessageEvent::Send() { EventReceivers::PostMessage(*this); }
