#pragma once
// The music map (`mus_ctrl.mpf`): one project's interactive score. The engine keeps
// using the loaded image in place; every field is big-endian. The header locates nine
// sections by byte offset; node, event and track-info records are reached through
// word-offset index tables (4-byte units from the file's start).
//
// The image is outside input. `MusicMapCheck` refuses a map whose header, counts or
// record offsets pass its bytes, and an event whose action program would leave itself
// (flow blocks that do not nest); the accessors bound every later read as well, since
// variable writes and filter bits change the image while it plays.

#include <cstdint>
#include <string>

namespace Koru {

inline constexpr uint32_t kMapHeaderBytes = 60;
inline constexpr int kMapSections = 9;
inline constexpr int kMapMostTracks = 24;
inline constexpr uint32_t kNodeRecordBytes = 16;
inline constexpr uint32_t kBranchBytes = 4;
inline constexpr uint32_t kEventRecordBytes = 20;
inline constexpr uint32_t kActionBytes = 12;
inline constexpr uint32_t kVariableBytes = 20;
inline constexpr uint32_t kTrackInfoBytes = 20;
inline constexpr uint32_t kSubBankDescriptorBytes = 16;
inline constexpr uint32_t kSegmentEntryBytes = 8;
inline constexpr uint32_t kRouteEntryBytes = 4;

// Header fields by byte offset.
enum MapHeaderField : uint32_t {
  kMapMagic = 0,
  kMapVersion = 4,
  kMapSubVersion = 5,
  kMapIdentity = 10,
  kMapProjectNumber = 12,
  kMapTrackCount = 13,
  kMapEventCount = 15,
  kMapNodeCount = 18,
  kMapSectionOffsets = 20,
  kMapSegmentTableEnd = 56,
};

// Section numbers.
enum MapSection : int {
  kSectionNodes = 0,
  kSectionEvents = 2,
  kSectionVariables = 4,
  kSectionRoutes = 5,
  kSectionTrackInfo = 6,
  kSectionSegments = 8,
};

// Node kinds (signed 16 bits of the first word); positive kinds are 1-based segments.
enum NodeKind : int {
  kNodeSection = 0,
  kNodeRepeatSetter = -1,
  kNodeRandomValue = -2,
  kNodeEventTrigger = -3,
};

// Action types (bits 23..17 of an action's second word).
enum ActionType : int {
  kActionNothing = 0,
  kActionFlow = 1,
  kActionWaitTime = 2,
  kActionWaitBeat = 3,
  kActionBranchTo = 4,
  kActionVolumeFade = 5,
  kActionDryLevelFade = 6,
  kActionSendFade = 7,
  kActionSetValue = 8,
  kActionQueueEvent = 9,
  kActionFilterEvent = 10,
  kActionFilterEventB = 11,
  kActionFilterEventC = 12,
  kActionHostCall = 13,
  kActionArithmetic = 14,
  kActionPauseResume = 15,
  kActionSubBank = 16,
  kActionPitchFade = 17,
  kActionStretchFade = 18,
};

// Flow subtypes (bits 11..9 of a flow action).
enum FlowSubtype : int { kFlowWhile = 0, kFlowIf = 1, kFlowElseIf = 2, kFlowElse = 3, kFlowEnd = 4 };

// A node record's fields, decoded.
struct MapNode {
  int kind = 0;            // NodeKind or a 1-based segment index
  int track = 0;           // 0..23
  int sectionId = 0;       // 0..63
  int repeatCount = 0;     // signed 5-bit
  int routeTable = 0;      // 0 none, else 1-based
  int branchCount = 0;
  int onEnterMode = 0;     // 1: draw a random control value on entering a section node
  int beatsPerBar = 0;
  int bars = 0;
  int sectionIndex = 0;    // the section node of this segment (signed 16-bit)
  int beatUnit = 0;
  int synchMode = 0;       // of a section node: 0 none, 1 next beat, 2 from the end, 3 restart
  bool followMaster = false;
  bool beatByBeat = false;
  uint32_t eventId = 0;    // of an event-trigger node
  uint32_t branchesOffset = 0;  // byte offset of the first branch
};

struct MapBranch {
  int lowest = 0;
  int highest = 0;
  int destination = -1;
};

// A located map image. `image` stays owned by the caller.
struct MusicMapView {
  uint8_t* image = nullptr;
  uint32_t size = 0;
  uint32_t section[kMapSections] = {};
  uint32_t segmentTableEnd = 0;
  int projectNumber = 0;
  int trackCount = 0;
  int eventCount = 0;
  int nodeCount = 0;
  uint16_t identity = 0;

  // Bounded reads and writes: out of the image reads 0, writes nothing.
  uint32_t U32(uint32_t offset) const;
  uint16_t U16(uint32_t offset) const;
  void SetU32(uint32_t offset, uint32_t value) const;
  bool Holds(uint32_t offset, uint32_t bytes) const { return offset <= size && bytes <= size - offset; }

  // Byte offset of the record at index i, 0 when there is none.
  uint32_t NodeOffset(int node) const;
  uint32_t EventOffset(int index) const;
  uint32_t TrackInfoOffset(int track) const;
  // The node's fields; false for an index outside 0..count-1.
  bool Node(int node, MapNode* out) const;
  MapBranch Branch(const MapNode& node, int i) const;
  // Segment table: entries and their count.
  int SegmentCount() const;
  uint32_t SegmentLocation(int index) const;  // 0-based
  uint32_t SegmentLength(int index) const;
  // Route table r (1-based): byte offset of its first entry and its entry count.
  bool RouteTable(int table, uint32_t* first, int* count) const;
  // Variables (section 4): false when the variable is outside the image.
  bool Variable(int number, int32_t* value) const;
  bool SetVariable(int number, int32_t value) const;
  // The event record (byte offset) with this 24-bit id, searched from the last index
  // entry; with lowBitsOnly only bits 15..0 of the id compare. 0 when none.
  uint32_t FindEvent(uint32_t id, bool lowBitsOnly) const;
};

// Locates and checks a map image; 0 and the view on success, -1 with `error` saying
// what is wrong (the caller names the file).
int MusicMapCheck(uint8_t* image, uint32_t size, MusicMapView* view, std::string* error);

// Checks an event's action program: the action count within the image, and flow
// blocks that nest (an end closes an open while or if, else-if and else stand inside
// an if, no block left open, no deeper than 7). False with `error`.
bool MusicActionsCheck(const MusicMapView& view, uint32_t eventOffset, std::string* error);

// Bits of a field, lowest `low`, `count` wide; signed variants extend the top bit.
inline uint32_t MapBits(uint32_t word, int low, int count) {
  return (word >> low) & ((count >= 32) ? 0xFFFFFFFFu : ((1u << count) - 1u));
}
inline int32_t MapSignedBits(uint32_t word, int low, int count) {
  const uint32_t v = MapBits(word, low, count);
  const uint32_t sign = 1u << (count - 1);
  return static_cast<int32_t>((v ^ sign) - sign);
}

}  // namespace Koru
