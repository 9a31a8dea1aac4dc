/*
 * Reads a big-endian music map in place and decides whether it may be played from. MusicMapCheck
 * builds a local view from the header, walks the records through the same bounded accessors that
 * playback uses, and copies the view out once the checks have passed. Record lookups turn an index
 * table entry into a byte offset, with 0 meaning no record, which works because offset 0 belongs
 * to the header. Variable writes change the caller's image itself.
 */
#include "sound/MusicMap.h"

#include <cstdio>

#include "platform/arena/ByteSwap.h"

namespace Koru {

uint32_t MusicMapView::U32(uint32_t offset) const {
  // Holds compares the byte count with size - offset, so an offset near the 32-bit limit cannot
  // wrap round and pass.
  return Holds(offset, 4) ? kestrel::LoadBE32(image + offset) : 0u;
}

uint16_t MusicMapView::U16(uint32_t offset) const {
  return Holds(offset, 2) ? kestrel::LoadBE16(image + offset) : 0u;
}

void MusicMapView::SetU32(uint32_t offset, uint32_t value) const {
  if (Holds(offset, 4)) kestrel::StoreBE32(image + offset, value);
}

// The index holds 16-bit entries in 4-byte units: an entry of 25 puts the node at byte 100. An
// entry outside the image reads as 0 and so ends up as no record.
uint32_t MusicMapView::NodeOffset(int node) const {
  if (node < 0 || node >= nodeCount) return 0;
  const uint32_t at = U16(section[kSectionNodes] + 2u * static_cast<uint32_t>(node)) * 4u;
  return Holds(at, kNodeRecordBytes) ? at : 0u;
}

uint32_t MusicMapView::EventOffset(int index) const {
  if (index < 0 || index >= eventCount) return 0;
  const uint32_t at = U16(section[kSectionEvents] + 2u * static_cast<uint32_t>(index)) * 4u;
  return Holds(at, kEventRecordBytes) ? at : 0u;
}

uint32_t MusicMapView::TrackInfoOffset(int track) const {
  if (track < 0 || track >= trackCount) return 0;
  // Entries are 32 bits here, so the product is taken in 64 bits; 0x40000001 times 4 would
  // otherwise wrap to 4. The comparison with size must come before the narrowing cast.
  const uint64_t at = static_cast<uint64_t>(U32(section[kSectionTrackInfo] + 4u * static_cast<uint32_t>(track))) * 4u;
  return at <= size && Holds(static_cast<uint32_t>(at), kTrackInfoBytes) ? static_cast<uint32_t>(at) : 0u;
}

bool MusicMapView::Node(int node, MapNode* out) const {
  const uint32_t at = NodeOffset(node);
  if (at == 0) return false;
  // Fields are unpacked by bit position: a first word of 0x00031822 gives kind 3, track 3, section
  // id 1 and repeat count 2.
  const uint32_t w0 = U32(at), w1 = U32(at + 4), w2 = U32(at + 8), w3 = U32(at + 12);
  MapNode& n = *out;
  n.kind = MapSignedBits(w0, 16, 16);
  n.track = static_cast<int>(MapBits(w0, 11, 5));
  n.sectionId = static_cast<int>(MapBits(w0, 5, 6));
  n.repeatCount = MapSignedBits(w0, 0, 5);
  n.routeTable = static_cast<int>(MapBits(w1, 20, 12));
  n.branchCount = static_cast<int>(MapBits(w1, 15, 5));
  n.onEnterMode = static_cast<int>(MapBits(w1, 12, 3));
  n.beatsPerBar = static_cast<int>(MapBits(w1, 8, 4));
  n.bars = static_cast<int>(MapBits(w1, 0, 8));
  n.sectionIndex = MapSignedBits(w2, 16, 16);
  n.beatUnit = static_cast<int>(MapBits(w2, 4, 4));
  n.synchMode = static_cast<int>(MapBits(w2, 2, 2));
  n.followMaster = (w3 >> 31) != 0;
  n.beatByBeat = ((w3 >> 30) & 1u) != 0;
  n.eventId = MapBits(w3, 8, 24);
  n.branchesOffset = at + kNodeRecordBytes;
  // Branches past the image are not there.
  const uint32_t room = (size - n.branchesOffset) / kBranchBytes;
  // NodeOffset has shown that the 16-byte record fits, so the subtraction for room does not go
  // below zero. With 12 bytes left room is 3, and a stored count of 5 becomes 3.
  if (static_cast<uint32_t>(n.branchCount) > room) n.branchCount = static_cast<int>(room);
  return true;
}

// Callers keep i below node.branchCount. The word 0x00400005 decodes to the range 0 to 64 and
// destination 5.
MapBranch MusicMapView::Branch(const MapNode& node, int i) const {
  const uint32_t w = U32(node.branchesOffset + kBranchBytes * static_cast<uint32_t>(i));
  MapBranch b;
  b.lowest = MapSignedBits(w, 24, 8);
  b.highest = MapSignedBits(w, 16, 8);
  b.destination = MapSignedBits(w, 0, 16);
  return b;
}

int MusicMapView::SegmentCount() const {
  // The subtraction relies on MusicMapCheck having refused a table end before its start. A
  // trailing partial entry is dropped: 20 bytes make 2 segments.
  return static_cast<int>((segmentTableEnd - section[kSectionSegments]) / kSegmentEntryBytes);
}

uint32_t MusicMapView::SegmentLocation(int index) const {
  if (index < 0 || index >= SegmentCount()) return 0;
  return U32(section[kSectionSegments] + kSegmentEntryBytes * static_cast<uint32_t>(index));
}

uint32_t MusicMapView::SegmentLength(int index) const {
  if (index < 0 || index >= SegmentCount()) return 0;
  return U32(section[kSectionSegments] + kSegmentEntryBytes * static_cast<uint32_t>(index) + 4);
}

bool MusicMapView::RouteTable(int table, uint32_t* first, int* count) const {
  if (table <= 0) return false;
  // Tables have no stored length: table r ends where the next word says table r + 1 begins, hence
  // the 8 bytes needed here. Words 100 and 103 give bytes 400 to 412, or 3 entries; two equal
  // words give an empty table and still succeed.
  const uint64_t entry = section[kSectionRoutes] + 4ull * static_cast<uint64_t>(table - 1);
  if (entry + 8 > size) return false;
  const uint64_t begin = 4ull * U32(static_cast<uint32_t>(entry));
  const uint64_t end = 4ull * U32(static_cast<uint32_t>(entry + 4));
  if (begin > end || end > size) return false;
  *first = static_cast<uint32_t>(begin);
  *count = static_cast<int>((end - begin) / kRouteEntryBytes);
  return true;
}

bool MusicMapView::Variable(int number, int32_t* value) const {
  if (number < 0) return false;
  // The value is the last word of the 20-byte record, so variable 2 has its value 56 bytes into
  // the section. SetVariable must compute the same address, or stored values would not be read
  // back.
  const uint64_t at = section[kSectionVariables] + static_cast<uint64_t>(kVariableBytes) * static_cast<uint64_t>(number) + 16;
  if (at + 4 > size) return false;
  *value = static_cast<int32_t>(U32(static_cast<uint32_t>(at)));
  return true;
}

bool MusicMapView::SetVariable(int number, int32_t value) const {
  if (number < 0) return false;
  const uint64_t at = section[kSectionVariables] + static_cast<uint64_t>(kVariableBytes) * static_cast<uint64_t>(number) + 16;
  if (at + 4 > size) return false;
  SetU32(static_cast<uint32_t>(at), static_cast<uint32_t>(value));
  return true;
}

uint32_t MusicMapView::FindEvent(uint32_t id, bool lowBitsOnly) const {
  const uint32_t mask = lowBitsOnly ? 0xFFFFu : 0xFFFFFFu;
  // When two events share an id the higher index wins. The id fills the upper 24 bits of its word,
  // above the action count, hence the shift; with lowBitsOnly 0x120034 and 0x340034 count as
  // equal.
  for (int i = eventCount - 1; i >= 0; --i) {
    const uint32_t at = EventOffset(i);
    if (at != 0 && ((U32(at + 12) >> 8) & mask) == (id & mask)) return at;
  }
  return 0;
}

namespace {

bool MusicMapFail(std::string* error, const char* format, long a = 0, long b = 0) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b);
  *error = text;
  return false;
}

// Index tables are checked before the records they lead to, since an entry past the image would
// read as 0 and be reported as a bad record instead.
bool MusicMapCheckRecords(const MusicMapView& v, std::string* error) {
  if (!v.Holds(v.section[kSectionNodes], 2u * static_cast<uint32_t>(v.nodeCount))) {
    return MusicMapFail(error, "node index of %ld entries passes the end of the file", v.nodeCount);
  }
  if (!v.Holds(v.section[kSectionEvents], 2u * static_cast<uint32_t>(v.eventCount))) {
    return MusicMapFail(error, "event index of %ld entries passes the end of the file", v.eventCount);
  }
  if (!v.Holds(v.section[kSectionTrackInfo], 4u * static_cast<uint32_t>(v.trackCount))) {
    return MusicMapFail(error, "track-info index of %ld entries passes the end of the file", v.trackCount);
  }
  for (int n = 0; n < v.nodeCount; ++n) {
    MapNode node;
    const uint32_t at = 4u * v.U16(v.section[kSectionNodes] + 2u * static_cast<uint32_t>(n));
    if (!v.Node(n, &node)) return MusicMapFail(error, "node %ld lies past the end of the file", n);
    // The stored count is taken from the raw word because Node has already cut branchCount to what
    // fits, which would hide the overrun.
    if (!v.Holds(at + kNodeRecordBytes, kBranchBytes * MapBits(v.U32(at + 4), 15, 5))) {
      return MusicMapFail(error, "the branches of node %ld pass the end of the file", n);
    }
    // Kinds are 1-based, so a kind equal to the segment count is the last segment; 0 and negative
    // kinds pass.
    if (node.kind > v.SegmentCount()) {
      return MusicMapFail(error, "node %ld plays segment %ld, past the segment table", n, node.kind);
    }
    uint32_t first = 0;
    int count = 0;
    if (node.routeTable != 0 && !v.RouteTable(node.routeTable, &first, &count)) {
      return MusicMapFail(error, "node %ld names route table %ld, which the file does not hold", n, node.routeTable);
    }
  }
  for (int e = 0; e < v.eventCount; ++e) {
    const uint32_t at = v.EventOffset(e);
    if (at == 0) return MusicMapFail(error, "event %ld lies past the end of the file", e);
    std::string why;
    if (!MusicActionsCheck(v, at, &why)) {
      *error = "event " + std::to_string(e) + ": " + why;
      return false;
    }
  }
  for (int t = 0; t < v.trackCount; ++t) {
    const uint32_t at = v.TrackInfoOffset(t);
    if (at == 0) return MusicMapFail(error, "track info %ld lies past the end of the file", t);
    // The 16-bit word at byte 4 counts the descriptors behind the record: a count of 3 needs 48
    // more bytes.
    if (!v.Holds(at + kTrackInfoBytes, kSubBankDescriptorBytes * v.U16(at + 4))) {
      return MusicMapFail(error, "the sub-banks of track %ld pass the end of the file", t);
    }
  }
  return true;
}

}  // namespace

bool MusicActionsCheck(const MusicMapView& v, uint32_t eventOffset, std::string* error) {
  const uint32_t count = v.U32(eventOffset + 12) & 0xFFu;
  if (!v.Holds(eventOffset + kEventRecordBytes, kActionBytes * count)) {
    return MusicMapFail(error, "%ld actions pass the end of the file", static_cast<long>(count));
  }
  // The open blocks, innermost last: true for an if (which may hold else-if and else).
  bool isIf[8] = {};
  int depth = 0;
  // One pass tracks the open blocks. For if, while, end, else, end the depth goes 1, 2, 1, stays 1
  // at the else, then 0, which passes.
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t w1 = v.U32(eventOffset + kEventRecordBytes + kActionBytes * i + 4);
    if (MapBits(w1, 17, 7) != kActionFlow) continue;
    const int subtype = static_cast<int>(MapBits(w1, 9, 3));
    if (subtype == kFlowWhile || subtype == kFlowIf) {
      // The limit also keeps depth within isIf.
      if (depth == 7) return MusicMapFail(error, "action %ld nests deeper than 7 blocks", static_cast<long>(i));
      isIf[depth++] = subtype == kFlowIf;
    } else if (subtype == kFlowElseIf || subtype == kFlowElse) {
      // The innermost block decides, so an else directly inside a while is refused even if that
      // while sits in an if.
      if (depth == 0 || !isIf[depth - 1]) {
        return MusicMapFail(error, "action %ld: an else outside an if block", static_cast<long>(i));
      }
    } else if (subtype == kFlowEnd) {
      if (depth == 0) return MusicMapFail(error, "action %ld ends a block that was never opened", static_cast<long>(i));
      --depth;
    } else {
      return MusicMapFail(error, "action %ld has flow kind %ld", static_cast<long>(i), subtype);
    }
  }
  if (depth != 0) return MusicMapFail(error, "%ld flow blocks are never ended", depth);
  return true;
}

int MusicMapCheck(uint8_t* image, uint32_t size, MusicMapView* view, std::string* error) {
  MusicMapView v;
  v.image = image;
  v.size = size;
  // This comes first because the tests below index image directly.
  if (image == nullptr || size < kMapHeaderBytes) {
    MusicMapFail(error, "%ld bytes, shorter than the %ld-byte header", static_cast<long>(size), kMapHeaderBytes);
    return -1;
  }
  if (image[0] != 'K' || image[1] != 'W' || image[2] != 'D' || image[3] != 'x') {
    MusicMapFail(error, "not a music map (magic)");
    return -1;
  }
  if (image[kMapVersion] != 5 || (image[kMapSubVersion] != 1 && image[kMapSubVersion] != 2)) {
    MusicMapFail(error, "version %ld.%ld, expected 5.1 or 5.2", image[kMapVersion], image[kMapSubVersion]);
    return -1;
  }
  v.identity = v.U16(kMapIdentity);
  v.projectNumber = image[kMapProjectNumber];
  v.trackCount = image[kMapTrackCount];
  v.eventCount = image[kMapEventCount];
  v.nodeCount = v.U16(kMapNodeCount);
  if (v.projectNumber > 3) {
    MusicMapFail(error, "project number %ld, expected 0 to 3", v.projectNumber);
    return -1;
  }
  if (v.trackCount > kMapMostTracks) {
    MusicMapFail(error, "%ld tracks, at most %ld", v.trackCount, kMapMostTracks);
    return -1;
  }
  for (int s = 0; s < kMapSections; ++s) {
    v.section[s] = v.U32(kMapSectionOffsets + 4u * static_cast<uint32_t>(s));
    if (v.section[s] > size) {
      MusicMapFail(error, "section %ld starts past the end of the file", s);
      return -1;
    }
  }
  v.segmentTableEnd = v.U32(kMapSegmentTableEnd);
  if (v.segmentTableEnd > size || v.segmentTableEnd < v.section[kSectionSegments]) {
    MusicMapFail(error, "segment table ends outside the file");
    return -1;
  }
  // The record checks need the counts, sections and segment end already set in v; *view stays
  // untouched when they fail.
  if (!MusicMapCheckRecords(v, error)) return -1;
  *view = v;
  return 0;
}

}  // namespace Koru
