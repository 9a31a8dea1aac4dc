/*
 * Turns the text form of a level's navigation areas into binary records in two stages.
 * ParseAreaNetworkSource fills an AreaNetworkSource, and AppendAreaNetworkRecords then merges
 * equal corners into shared vertices, lets FindLinks match edges by vertex index, and takes the
 * partition from the source or from PartitionBuilder. Every offset is worked out before the block
 * is resized once and filled through Put, so the layout arithmetic and the writing loops must
 * agree. WriteAreaNetworkBlock wraps the same append with a header at the front. Partition
 * children share one encoding throughout: positive for a branch, negative for an area, 0 for none.
 */
#include "tools/writers/AreaNetworkWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>

#include "ai/nav/AreaPathNodeRecords.h"
#include "tools/writers/SourceText.h"

namespace kestrel::tools {

namespace {

using AI::Pathfinding::BPDHeader;
using AI::Pathfinding::BPDLinkEdge;
using AI::Pathfinding::BPDPathFindingArea;
using AI::Pathfinding::BPDPathFindingBSP;
using AI::Pathfinding::BPDPathFindingBSPBranch;
using AI::Pathfinding::PropVec3;

using Point = std::array<float, 3>;

// Corners this near a line lie on it.
constexpr float kOnLine = 0.001f;
// Partition splits examined at each branch, and the deepest branch built.
constexpr size_t kCandidateSplits = 48;
constexpr int kMaxDepth = 480;

// One area's link across one of its edges. `first` and `second` are positions in that area's own
// corner list, not indexes into the shared vertices.
struct Link {
  int neighbour;
  int first;
  int second;
};

// A vertical plane a·x + b·y + d = 0 with (a, b) of unit length.
struct Line {
  // The defaults describe no line at all: Value is then 0 for every point.
  float a = 0.0f, b = 0.0f, d = 0.0f;
  float Value(const Point& p) const { return a * p[0] + b * p[1] + d; }
};

// The line of an area's edge, with the area on its front.
Line EdgeLine(const std::vector<Point>& corners, size_t edge, bool clockwise) {
  const Point& p = corners[edge];
  const Point& q = corners[(edge + 1) % corners.size()];
  // The normal is the edge turned a quarter to the left, which points inwards when the corners run
  // counter-clockwise. For the edge (4,0) to (4,2) it is (-2,0), giving a = -1, b = 0, d = 4, so
  // the inner point (1,1) has the value 3. Clockwise corners need the opposite sign.
  float a = -(q[1] - p[1]), b = q[0] - p[0];
  if (clockwise) {
    a = -a;
    b = -b;
  }
  const float length = std::sqrt(a * a + b * b);
  Line line;
  // Avoids dividing by zero when both ends have the same x and y, as on an edge that only rises in
  // z.
  if (length > 0.0f) {
    line.a = a / length;
    line.b = b / length;
  }
  line.d = -(line.a * p[0] + line.b * p[1]);
  return line;
}

// Sums the cross products of successive corners, which gives twice the signed area seen from
// above. The rectangle (0,0) (4,0) (4,2) (0,2) gives 0 + 8 + 8 + 0 = 16, so it is
// counter-clockwise. Doubles keep more precision when large coordinates nearly cancel.
bool IsClockwise(const std::vector<Point>& corners) {
  double twiceArea = 0.0;
  for (size_t i = 0; i < corners.size(); ++i) {
    const Point& p = corners[i];
    const Point& q = corners[(i + 1) % corners.size()];
    twiceArea += static_cast<double>(p[0]) * q[1] - static_cast<double>(q[0]) * p[1];
  }
  return twiceArea < 0.0;
}

enum class Side { kFront, kBack, kBoth };

// A corner within kOnLine of the line rules out neither side, so an area that only touches the
// line still counts as wholly front or back. Front is tested first, so an area lying entirely on
// the line is kFront. kBoth needs corners clearly on each side.
Side Classify(const std::vector<Point>& corners, const Line& line) {
  bool front = true, back = true;
  for (const Point& corner : corners) {
    const float value = line.Value(corner);
    if (value < -kOnLine) front = false;
    if (value > kOnLine) back = false;
  }
  if (front) return Side::kFront;
  if (back) return Side::kBack;
  return Side::kBoth;
}

// An area in a partition region: which of its edge lines bound the region.
struct RegionArea {
  // `applied` has one flag for each edge of the area. A flag is set once a split above has
  // confined the region to the area's side of that edge.
  int area;
  std::vector<bool> applied;
};

// Builds the partition by recursion: Split picks an edge line and divides the region's areas, and
// Child turns each half into a leaf or another branch that Split fills. A half becomes a leaf as
// soon as it lies within all edges of some area. It holds references to the source and the branch
// list, so both must outlive it, and the source must not change meanwhile.
class PartitionBuilder {
 public:
  PartitionBuilder(const AreaNetworkSource& source, std::vector<BPDPathFindingBSPBranch>& branches)
      : m_source(source), m_branches(branches) {
    // Winding is worked out once for each area, since EdgeLine needs it for every candidate and
    // every bounded edge.
    for (const AreaNetworkArea& area : source.areas) m_clockwise.push_back(IsClockwise(area.corners));
  }

  void Build() {
    std::vector<RegionArea> all;
    for (size_t i = 0; i < m_source.areas.size(); ++i)
      all.push_back({static_cast<int>(i), std::vector<bool>(m_source.areas[i].corners.size(), false)});
    // The root is always a branch.
    m_branches.emplace_back();
    if (!Split(0, all, 0)) {
      // Nothing to split: the root's plane sends every point to its front.
      BPDPathFindingBSPBranch& root = m_branches[0];
      root.a = 0.0f;
      root.b = 0.0f;
      root.c = 0.0f;
      root.d = 1.0f;
      root.front = Leaf(all);
      root.back = 0;
    }
  }

 private:
  // Area 0 becomes -1 and area 4 becomes -5. The shift by one keeps area 0 apart from the child
  // value 0, which means no area.
  static int32_t LeafOf(int area) { return -(area + 1); }

  // The leaf child of a region that needs no further split; none: keep splitting.
  static bool IsInside(const RegionArea& entry) {
    // With every edge applied, the region is on the inner side of all of them, which for a convex
    // area means within it.
    return std::all_of(entry.applied.begin(), entry.applied.end(), [](bool applied) { return applied; });
  }
  int32_t Leaf(const std::vector<RegionArea>& region) const {
    for (const RegionArea& entry : region) {
      if (IsInside(entry)) return LeafOf(entry.area);
    }
    return region.empty() ? 0 : LeafOf(region.front().area);
  }

  // The child for a region: a leaf when it is empty or inside an area, else a new
  // branch.
  int32_t Child(std::vector<RegionArea>& region, int depth) {
    // The order of the tests matters: an empty region has no first entry for the depth fallback to
    // read. Entries keep source order through every split, so where several areas enclose the
    // region the one listed first wins.
    if (region.empty()) return 0;
    for (const RegionArea& entry : region) {
      if (IsInside(entry)) return LeafOf(entry.area);
    }
    // Bounds the recursion. The region is still undecided here, so its first area stands for all
    // of it, even where a point might belong to another.
    if (depth >= kMaxDepth) return LeafOf(region.front().area);
    // The slot is taken before its subtree is built, so a branch comes ahead of its descendants in
    // the list. The index is at least 1 because Build has already placed the root, which leaves 0
    // free to mean none.
    const int index = static_cast<int>(m_branches.size());
    m_branches.emplace_back();
    if (!Split(index, region, depth)) return (m_branches.pop_back(), Leaf(region));
    return index;
  }

  // Chooses a split of the region, fills branch `index` and builds its children.
  // False when no edge line is left to split on.
  bool Split(int index, std::vector<RegionArea>& region, int depth) {
    std::vector<std::pair<int, size_t>> candidates;  // region entry, edge
    for (size_t i = 0; i < region.size(); ++i) {
      for (size_t edge = 0; edge < region[i].applied.size(); ++edge) {
        if (!region[i].applied[edge]) candidates.emplace_back(static_cast<int>(i), edge);
      }
    }
    if (candidates.empty()) return false;
    // Samples evenly over long candidate lists. Integer division makes kCandidateSplits a scale
    // rather than a strict limit: 95 candidates give a stride of 1 and all 95 are tried, while 96
    // give a stride of 2 and 48 are tried.
    const size_t stride = std::max<size_t>(1, candidates.size() / kCandidateSplits);
    Line best;
    long bestScore = -1;
    for (size_t c = 0; c < candidates.size(); c += stride) {
      const RegionArea& owner = region[static_cast<size_t>(candidates[c].first)];
      const Line line = EdgeLine(m_source.areas[static_cast<size_t>(owner.area)].corners, candidates[c].second,
                                 m_clockwise[static_cast<size_t>(owner.area)]);
      long front = 0, back = 0, both = 0;
      for (const RegionArea& entry : region) {
        switch (Classify(m_source.areas[static_cast<size_t>(entry.area)].corners, line)) {
          case Side::kFront: ++front; break;
          case Side::kBack: ++back; break;
          case Side::kBoth: ++both; break;
        }
      }
      // Lower is better. A straddling area is copied into both children, so it weighs four times
      // as much as one area of imbalance: 4 front, 2 back and 0 both score 2, while 2, 2 and 2
      // score 8. On a tie the earlier candidate stays.
      const long score = both * 4 + std::labs(front - back);
      if (bestScore < 0 || score < bestScore) {
        bestScore = score;
        best = line;
      }
    }
    std::vector<RegionArea> front, back;
    for (const RegionArea& entry : region) {
      const std::vector<Point>& corners = m_source.areas[static_cast<size_t>(entry.area)].corners;
      const Side side = Classify(corners, best);
      // The two tests are not exclusive: a kBoth area passes both and goes on into each child.
      if (side != Side::kBack) front.push_back(Bounded(entry, best, true));
      if (side != Side::kFront) back.push_back(Bounded(entry, best, false));
    }
    {
      // This reference must end before Child runs. Child appends to m_branches, which can move its
      // storage, so the children are stored below by indexing again.
      BPDPathFindingBSPBranch& branch = m_branches[static_cast<size_t>(index)];
      branch.a = best.a;
      branch.b = best.b;
      branch.c = 0.0f;
      branch.d = best.d;
    }
    const int32_t frontChild = Child(front, depth + 1);
    const int32_t backChild = Child(back, depth + 1);
    m_branches[static_cast<size_t>(index)].front = frontChild;
    m_branches[static_cast<size_t>(index)].back = backChild;
    return true;
  }

  // The area's entry on one side of the line: its edges on the line whose area lies on
  // that side now bound the region.
  RegionArea Bounded(const RegionArea& entry, const Line& line, bool front) const {
    RegionArea bounded = entry;
    const std::vector<Point>& corners = m_source.areas[static_cast<size_t>(entry.area)].corners;
    const bool clockwise = m_clockwise[static_cast<size_t>(entry.area)];
    for (size_t edge = 0; edge < corners.size(); ++edge) {
      const Point& p = corners[edge];
      const Point& q = corners[(edge + 1) % corners.size()];
      // Both ends must be on the line. An edge that merely touches or crosses it does not bound
      // the region.
      if (std::fabs(line.Value(p)) > kOnLine || std::fabs(line.Value(q)) > kOnLine) continue;
      const Line own = EdgeLine(corners, edge, clockwise);
      // Compares the edge's inward normal with the split line's. When two areas share the split
      // edge, the one in front faces the same way and is flagged in the front region, while its
      // neighbour faces the opposite way and is flagged in the back region.
      const bool sameFacing = own.a * line.a + own.b * line.b > 0.0f;
      if (sameFacing == front) bounded.applied[edge] = true;
    }
    return bounded;
  }

  const AreaNetworkSource& m_source;
  std::vector<BPDPathFindingBSPBranch>& m_branches;
  std::vector<bool> m_clockwise;
};

// Returns -1 for an unknown name, which the parser uses both to refuse duplicate areas and to
// check references.
int AreaIndex(const AreaNetworkSource& source, const std::string& name) {
  for (size_t i = 0; i < source.areas.size(); ++i) {
    if (source.areas[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// Needs three numbers: "1,2" fails when the third part is missing, and "1,2,3,4" fails because a
// fourth can be read.
bool ParsePoint(const std::string& word, Point& point) {
  std::istringstream in(word);
  std::string part;
  for (int axis = 0; axis < 3; ++axis) {
    if (!std::getline(in, part, ',') || !ParseFloat(part, point[static_cast<size_t>(axis)])) return false;
  }
  return !std::getline(in, part, ',');
}

// Every edge two areas share (the same two vertices) links them both ways, unless the
// source says otherwise.
std::vector<std::vector<Link>> FindLinks(const AreaNetworkSource& source, const std::vector<std::vector<int>>& indexes) {
  std::vector<std::vector<Link>> links(source.areas.size());
  auto listed = [](const std::vector<std::pair<int, int>>& pairs, int a, int b) {
    return std::find(pairs.begin(), pairs.end(), std::make_pair(a, b)) != pairs.end();
  };
  // Keyed with the smaller vertex index first, because neighbours with the same winding run along
  // a shared edge in opposite directions: 3 to 7 and 7 to 3 both land under (3, 7). Edges that
  // only overlap in part have different keys and give no link.
  std::map<std::pair<int, int>, std::vector<std::pair<int, int>>> edges;  // vertex pair -> (area, edge)
  for (size_t area = 0; area < indexes.size(); ++area) {
    const std::vector<int>& corners = indexes[area];
    for (size_t edge = 0; edge < corners.size(); ++edge) {
      const int p = corners[edge], q = corners[(edge + 1) % corners.size()];
      edges[{std::min(p, q), std::max(p, q)}].emplace_back(static_cast<int>(area), static_cast<int>(edge));
    }
  }
  for (size_t area = 0; area < indexes.size(); ++area) {
    const std::vector<int>& corners = indexes[area];
    const int n = static_cast<int>(corners.size());
    for (int edge = 0; edge < n; ++edge) {
      const int p = corners[static_cast<size_t>(edge)], q = corners[static_cast<size_t>((edge + 1) % n)];
      for (const auto& [other, otherEdge] : edges[{std::min(p, q), std::max(p, q)}]) {
        const int self = static_cast<int>(area);
        // `unlinked` is checked in both orders because it applies to both areas. `oneWay` is
        // checked only as (other, self): after "oneway A B", B finds the pair and drops its link
        // to A, while A looks for (B, A) and keeps its own.
        if (other == self || listed(source.unlinked, self, other) || listed(source.unlinked, other, self) ||
            listed(source.oneWay, other, self))
          continue;
        links[area].push_back({other, edge, (edge + 1) % n});
      }
    }
  }
  return links;
}

// Copies the record's bytes as they are, without a bounds check, so the block must already reach
// offset + sizeof(T).
template <typename T>
void Put(std::vector<uint8_t>& block, size_t offset, const T& record) {
  std::memcpy(block.data() + offset, &record, sizeof(T));
}

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
size_t Align4(size_t offset) { return (offset + 3) & ~static_cast<size_t>(3); }

// Must give the same encoding as PartitionBuilder::LeafOf and Child, since both kinds of partition
// are written to the same records.
int32_t ChildWord(const AreaNetworkChild& child) {
  switch (child.kind) {
    case AreaNetworkChild::kBranch: return child.index;
    case AreaNetworkChild::kArea: return -(child.index + 1);
    default: return 0;
  }
}

}  // namespace

std::vector<std::array<float, 3>> AreaRectangle(float x0, float y0, float x1, float y1, float z) {
  return {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
}

bool ParseAreaNetworkSource(const std::string& text, AreaNetworkSource& source, std::string& error) {
  // Clears whatever the caller passed in. After a failure the source holds the directives read so
  // far, so its contents count only when the result is true.
  source = AreaNetworkSource{};
  SourceLines lines(text);
  std::string word;
  std::istringstream in;
  // Branch children name areas that may come later: resolved at the end.
  struct PendingChild {
    size_t branch;
    bool front;
    std::string word;
    int line;
  };
  std::vector<PendingChild> pending;
  while (lines.Next(word, in)) {
    // Sets `error` with the current line and yields false, so each check can report and leave in
    // one statement.
    auto fail = [&](const std::string& what) { return error = lines.Error(what), false; };
    if (word == "area") {
      AreaNetworkArea area;
      if (!(in >> area.name)) return fail("area needs NAME and corners");
      if (AreaIndex(source, area.name) >= 0) return fail("a second area " + area.name);
      std::string item;
      while (in >> item) {
        Point point;
        // Options are tried before corners and may stand anywhere after the name. The number of
        // corners is not checked here but in AppendAreaNetworkRecords.
        if (item.rfind("cost=", 0) == 0) {
          if (!ParseFloat(item.substr(5), area.costMultiplier)) return fail("bad cost " + item);
        } else if (item == "disabled") {
          area.enabled = false;
        } else if (ParsePoint(item, point)) {
          area.corners.push_back(point);
        } else {
          return fail("bad corner " + item + " (X,Y,Z)");
        }
      }
      source.areas.push_back(area);
    } else if (word == "oneway" || word == "unlink") {
      std::string a, b;
      if (!(in >> a >> b)) return fail(word + " needs two areas");
      // These names are resolved at once, unlike branch children, so both areas must be defined
      // above this line.
      const int first = AreaIndex(source, a), second = AreaIndex(source, b);
      if (first < 0 || second < 0) return fail("no area " + (first < 0 ? a : b));
      (word == "oneway" ? source.oneWay : source.unlinked).emplace_back(first, second);
    } else if (word == "branch") {
      AreaNetworkBranch branch;
      std::string front, back;
      for (float& value : branch.plane) {
        std::string number;
        if (!(in >> number) || !ParseFloat(number, value)) return fail("branch needs A B C D FRONT BACK");
      }
      if (!(in >> front >> back)) return fail("branch needs A B C D FRONT BACK");
      // The line number is kept with each child because the reader has moved past it by the time
      // the child is resolved.
      pending.push_back({source.branches.size(), true, front, lines.Number()});
      pending.push_back({source.branches.size(), false, back, lines.Number()});
      source.branches.push_back(branch);
    } else {
      return fail("unknown directive " + word);
    }
  }
  // All areas and branches are known now. A branch number must be above 0, since 0 is the root and
  // is also the stored value for none: with three branch lines, branch:1 and branch:2 are
  // accepted. Only the range is checked, so a child may point back to an earlier branch.
  for (const PendingChild& child : pending) {
    AreaNetworkChild value;
    long long number = 0;
    if (child.word == "none") {
      value.kind = AreaNetworkChild::kNone;
    } else if (child.word.rfind("branch:", 0) == 0 && ParseNumber(child.word.substr(7), number) && number > 0 &&
               number < static_cast<long long>(source.branches.size())) {
      value = {AreaNetworkChild::kBranch, static_cast<int>(number)};
    } else if (child.word.rfind("area:", 0) == 0 && AreaIndex(source, child.word.substr(5)) >= 0) {
      value = {AreaNetworkChild::kArea, AreaIndex(source, child.word.substr(5))};
    } else {
      error = "line " + std::to_string(child.line) + ": bad branch child " + child.word +
              " (branch:N after the root, area:NAME or none)";
      return false;
    }
    (child.front ? source.branches[child.branch].front : source.branches[child.branch].back) = value;
  }
  return true;
}

bool AppendAreaNetworkRecords(const AreaNetworkSource& source, std::vector<uint8_t>& block,
                              kestrel::scriptobjects::AreaNetworkTables& tables, std::string& error) {
  if (source.areas.size() > static_cast<size_t>(AI::Pathfinding::kMaxPathFindingAreas)) {
    error = "more than " + std::to_string(AI::Pathfinding::kMaxPathFindingAreas) + " areas";
    return false;
  }
  // Shared vertices, and each area's corners as vertex indexes.
  std::map<Point, int> vertexIndex;
  std::vector<Point> vertices;
  std::vector<std::vector<int>> indexes;
  for (const AreaNetworkArea& area : source.areas) {
    if (area.corners.size() < 3 || area.corners.size() > 255) {
      error = "area " + area.name + " has " + std::to_string(area.corners.size()) + " corners (3 to 255)";
      return false;
    }
    std::vector<int>& corners = indexes.emplace_back();
    for (const Point& corner : area.corners) {
      // `emplace` leaves an existing entry alone, so a repeated corner gets its first index back.
      // Corners merge only when all three coordinates are equal; a small difference in z alone
      // makes two vertices, and the areas then share no edge there.
      auto [it, added] = vertexIndex.emplace(corner, static_cast<int>(vertices.size()));
      if (added) vertices.push_back(corner);
      corners.push_back(it->second);
    }
  }
  // Corner lists store 16-bit indexes, so 65536 vertices, numbered 0 to 65535, is the most they
  // can address.
  if (vertices.size() > 0x10000) {
    error = "more than 65536 vertices";
    return false;
  }
  const std::vector<std::vector<Link>> links = FindLinks(source, indexes);

  std::vector<BPDPathFindingBSPBranch> branches;
  if (!source.branches.empty()) {
    for (const AreaNetworkBranch& given : source.branches) {
      BPDPathFindingBSPBranch& branch = branches.emplace_back();
      branch.a = given.plane[0];
      branch.b = given.plane[1];
      branch.c = given.plane[2];
      branch.d = given.plane[3];
      branch.front = ChildWord(given.front);
      branch.back = ChildWord(given.back);
    }
  } else if (!source.areas.empty()) {
    PartitionBuilder(source, branches).Build();
  }

  // Layout after what the block holds: areas, vertices, the partition record and its
  // branches, then each area's corner list and link list.
  const size_t areasAt = Align4(block.size());
  const size_t verticesAt = areasAt + source.areas.size() * sizeof(BPDPathFindingArea);
  const size_t bspAt = verticesAt + vertices.size() * sizeof(PropVec3);
  // Without branches the partition record takes no space, matching the zero offset and count
  // stored in `tables` below.
  const size_t branchesAt = bspAt + (branches.empty() ? 0 : sizeof(BPDPathFindingBSP));
  size_t end = branchesAt + branches.size() * sizeof(BPDPathFindingBSPBranch);
  std::vector<size_t> indexesAt, linksAt;
  for (size_t i = 0; i < source.areas.size(); ++i) {
    indexesAt.push_back(end);
    // An odd number of 16-bit indexes would leave the next list off a 4-byte boundary: three take
    // 6 bytes and are padded to 8.
    end = Align4(end + indexes[i].size() * sizeof(kestrel::be_u16));
  }
  for (size_t i = 0; i < source.areas.size(); ++i) {
    linksAt.push_back(end);
    end += links[i].size() * sizeof(BPDLinkEdge);
  }
  // Offsets are stored in 32 bits, so this must come before the casts below, and before the resize
  // allocates the space.
  if (end > UINT32_MAX) {
    error = "the network's records end past 4 GiB";
    return false;
  }
  // Existing bytes stay in place and padding is zero. The block has already grown if the link
  // check below returns false, so a caller should not use it after a failure.
  block.resize(end, 0);

  tables = {};
  // An absent table is given offset 0 instead of the place where it would have started;
  // `firstRecord` is set either way.
  tables.areas = source.areas.empty() ? 0 : static_cast<uint32_t>(areasAt);
  tables.numAreas = static_cast<int32_t>(source.areas.size());
  tables.vertices = vertices.empty() ? 0 : static_cast<uint32_t>(verticesAt);
  tables.numVertices = static_cast<int32_t>(vertices.size());
  tables.bsps = branches.empty() ? 0 : static_cast<uint32_t>(bspAt);
  tables.numBSPs = branches.empty() ? 0 : 1;
  tables.firstRecord = static_cast<uint32_t>(areasAt);
  for (size_t i = 0; i < source.areas.size(); ++i) {
    const AreaNetworkArea& area = source.areas[i];
    // Possible when three or more areas share an edge, since each links to all the others across
    // it. Without this check the subtraction for numPlainEdges would go below zero and wrap in its
    // byte.
    if (links[i].size() > indexes[i].size()) {
      error = "area " + area.name + " has more links than edges";
      return false;
    }
    BPDPathFindingArea record{};
    // The two counts add up to the number of corners: a four-cornered area with one link stores 3
    // and 1. The limit of 255 corners lets both fit in a byte.
    record.numPlainEdges = static_cast<uint8_t>(indexes[i].size() - links[i].size());
    record.numLinkEdges = static_cast<uint8_t>(links[i].size());
    record.enabled = area.enabled ? 1 : 0;
    record.vertexIndices.setAddress(static_cast<uint32_t>(indexesAt[i]));
    record.linkEdges.setAddress(links[i].empty() ? 0 : static_cast<uint32_t>(linksAt[i]));
    record.costMultiplier = area.costMultiplier;
    Put(block, areasAt + i * sizeof(BPDPathFindingArea), record);
    for (size_t c = 0; c < indexes[i].size(); ++c) {
      Put(block, indexesAt[i] + c * sizeof(kestrel::be_u16), kestrel::be_u16(static_cast<uint16_t>(indexes[i][c])));
    }
    for (size_t l = 0; l < links[i].size(); ++l) {
      BPDLinkEdge edge{};
      edge.neighbour = static_cast<uint16_t>(links[i][l].neighbour);
      edge.first = static_cast<uint8_t>(links[i][l].first);
      edge.second = static_cast<uint8_t>(links[i][l].second);
      Put(block, linksAt[i] + l * sizeof(BPDLinkEdge), edge);
    }
  }
  for (size_t v = 0; v < vertices.size(); ++v) {
    PropVec3 vertex{};
    vertex.x = vertices[v][0];
    vertex.y = vertices[v][1];
    vertex.z = vertices[v][2];
    Put(block, verticesAt + v * sizeof(PropVec3), vertex);
  }
  if (!branches.empty()) {
    BPDPathFindingBSP bsp{};
    bsp.branches.setAddress(static_cast<uint32_t>(branchesAt));
    Put(block, bspAt, bsp);
    for (size_t b = 0; b < branches.size(); ++b) Put(block, branchesAt + b * sizeof(BPDPathFindingBSPBranch), branches[b]);
  }
  return true;
}

// Reserves a zeroed header first, so the records land behind it and their offsets, counted from
// the block's start, already allow for it. The header is filled last because the offsets are known
// only after the append.
bool WriteAreaNetworkBlock(const AreaNetworkSource& source, std::vector<uint8_t>& block, std::string& error) {
  block.assign(sizeof(BPDHeader), 0);
  kestrel::scriptobjects::AreaNetworkTables tables;
  if (!AppendAreaNetworkRecords(source, block, tables, error)) return false;
  BPDHeader header{};
  header.areas.setAddress(tables.areas);
  header.numAreas = tables.numAreas;
  header.vertices.setAddress(tables.vertices);
  header.numVertices = tables.numVertices;
  header.bsps.setAddress(tables.bsps);
  header.numBSPs = tables.numBSPs;
  Put(block, 0, header);
  return true;
}

}  // namespace kestrel::tools
