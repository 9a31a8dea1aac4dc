/*
 * Lights one object from the volumes it stands in. Adding and removing keep m_volumes sorted by
 * priority without gaps, and when one volume replaces another in slot 0, UpdateTransition starts a
 * cross-fade that Update counts down. GetVolume does the work on demand: Evaluate picks one to
 * three nodes of a volume with weights for the position, and Blend adds them to the member arrays.
 * GetShadowDir and GetShadowColor only read what is left in those arrays, so GetVolume has to come
 * first. The volumes are borrowed pointers, never freed here.
 */
#include "render/CLightVolumeManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/GameTicks.h"

namespace {

// Compared with a squared length, which saves the square root; 0.5 is a distance of about 0.707.
constexpr float kRememberedDistanceSquared = 0.5f;

float Dot(const PropVec2& a, const PropVec2& b) { return a.x * b.x + a.y * b.y; }
PropVec2 Sub(const PropVec2& a, const PropVec2& b) { return {a.x - b.x, a.y - b.y}; }
PropVec2 PositionOf(const BPDIrradianceNode& node) { return {node.x, node.y}; }

// A blend factor as a 16.16 fraction, truncated; factors outside 0 to 1 (far queries
// can round past the ends) and NaN are brought into that range first.
uint32_t Fixed16(float factor) {
  if (!(factor > 0.0f)) return 0;
  // 65536 stands for exactly 1, so a full weight gives a colour byte back unchanged: 255 * 65536
  // >> 16 is 255.
  if (factor >= 1.0f) return 65536;
  return uint32_t(factor * 65536.0f);
}

}  // namespace

// Drops the borrowed pointers, the fade's source among them, so it has to run before the object is
// lit again once those volumes are gone. With m_valid false the next GetVolume computes afresh.
void CLightVolumeManager::Reset() {
  for (const BPDIrradianceVolume*& slot : m_volumes) slot = nullptr;
  m_transitionSource = nullptr;
  m_transitionRemaining = 0.0f;
  m_transitionTotal = 0.0f;
  m_valid = false;
}

void CLightVolumeManager::AddVolume(unsigned int number) { AddVolume(g_LightVolumes.GetVolume(number)); }
void CLightVolumeManager::RemoveVolume(unsigned int number) { RemoveVolume(g_LightVolumes.GetVolume(number)); }

void CLightVolumeManager::AddVolume(const BPDIrradianceVolume* volume) {
  // Slots fill without gaps, so a used last slot means a full list. The newcomer is then refused
  // whatever its priority, and the shift below never pushes a volume out.
  if (volume == nullptr || m_volumes[kMaxVolumes - 1] != nullptr) return;
  const BPDIrradianceVolume* first = m_volumes[0];
  for (int slot = 0; slot < kMaxVolumes; ++slot) {
    const BPDIrradianceVolume* held = m_volumes[slot];
    if (held == nullptr) {
      m_volumes[slot] = volume;
      break;
    }
    if (held == volume) break;
    // Higher priorities stay in front, but an equal one gives way to the newcomer. With 8 and 5
    // held, a new 5 lands in slot 1 and the old 5 moves to slot 2.
    if (held->priority > volume->priority) continue;
    // Runs from the back, so that each entry is copied before it is overwritten.
    for (int i = kMaxVolumes - 1; i > slot; --i) m_volumes[i] = m_volumes[i - 1];
    m_volumes[slot] = volume;
    break;
  }
  // A fade starts only when one volume displaces another at the front; the first volume entered
  // from none starts none.
  if (m_volumes[0] != first && first != nullptr) UpdateTransition(first);
}

void CLightVolumeManager::RemoveVolume(const BPDIrradianceVolume* volume) {
  if (volume == nullptr) return;
  const BPDIrradianceVolume* first = m_volumes[0];
  int slot = 0;
  while (slot < kMaxVolumes && m_volumes[slot] != volume) ++slot;
  if (slot == kMaxVolumes) return;
  for (int i = slot; i < kMaxVolumes - 1; ++i) m_volumes[i] = m_volumes[i + 1];
  m_volumes[kMaxVolumes - 1] = nullptr;
  // Emptying the list starts no fade. GetVolume turns to the default lighting, at once or, if a
  // fade was already running, as the target of that fade.
  if (m_volumes[0] != first && m_volumes[0] != nullptr) UpdateTransition(first);
}

// Has to run after the slots have changed, because the new fade takes its length from the volume
// now in slot 0.
void CLightVolumeManager::UpdateTransition(const BPDIrradianceVolume* leaving) {
  m_transitionSource = leaving;
  const float total = m_volumes[0] != nullptr ? m_volumes[0]->transitionTime : 0.0f;
  if (m_transitionTotal > 0.0f && m_transitionRemaining > 0.0f) {
    // Holds the share of the old fade still to run, which is the weight its source had. The new
    // fade starts with the complement, the weight the leaving volume had as target, so turning
    // back midway makes no jump. With 0.5 s of 2 s left this is 0.25, and a new fade of 4 s starts
    // with 3 s left.
    const float done = std::min(1.0f, m_transitionRemaining / m_transitionTotal);
    m_transitionTotal = total;
    m_transitionRemaining = total * (1.0f - done);
  } else {
    m_transitionRemaining = m_transitionTotal = total;
  }
}

void CLightVolumeManager::Update(float frames) {
  if (m_transitionSource == nullptr) return;
  // Frames come in ticks while transition times are in seconds.
  m_transitionRemaining -= frames * kSecondsPerTick;
  // GetVolume takes a set source pointer as a running fade. The remaining time may end below zero,
  // which UpdateTransition treats as finished.
  if (m_transitionRemaining <= 0.0f) m_transitionSource = nullptr;
}

// Searches a tree whose levels split by x (axis 0) and y in turn, so the root has to be entered
// with axis 0. The best node so far travels through the recursion in data, and on equal distances
// the one found first stays.
void CLightVolumeManager::FindNearest(FindNearestData* data, const BPDIrradianceNode* node, unsigned int axis) {
  if (node == nullptr) return;
  const float d = axis == 0 ? data->x - node->x : data->y - node->y;
  const unsigned int next = axis ^ 1u;
  const BPDIrradianceNode* nearSide = d < 0.0f ? node->low : node->high;
  const BPDIrradianceNode* farSide = d < 0.0f ? node->high : node->low;
  FindNearest(data, nearSide, next);
  // The far side can hold a nearer node only if the splitting line itself is nearer than the best
  // so far. For x = 3 against a node at 5, d is -2: low is searched first, and high only if the
  // best squared distance is still above 4.
  if (d * d < data->bestDistanceSquared) FindNearest(data, farSide, next);
  const float dx = data->x - node->x;
  const float dy = data->y - node->y;
  const float distanceSquared = dx * dx + dy * dy;
  if (distanceSquared < data->bestDistanceSquared) {
    data->bestDistanceSquared = distanceSquared;
    data->best = node;
  }
}

// Finds the point of the triangle closest to q and gives its corner weights, which add up to 1
// apart from rounding. distanceSquared is not written when q is strictly inside, so the caller
// sets it beforehand. The winding of the corners does not matter.
bool CLightVolumeManager::isPointInTriangle(float& distanceSquared, float& w0, float& w1, float& w2,
                                            const PropVec2& p0, const PropVec2& p1, const PropVec2& p2,
                                            const PropVec2& q) {
  const PropVec2 ab = Sub(p1, p0);
  const PropVec2 ac = Sub(p2, p0);
  float s = 0.0f;
  float t = 0.0f;
  bool interior = false;
  const float d1 = Dot(ab, Sub(q, p0));
  const float d2 = Dot(ac, Sub(q, p0));
  const float d3 = Dot(ab, Sub(q, p1));
  const float d4 = Dot(ac, Sub(q, p1));
  const float d5 = Dot(ab, Sub(q, p2));
  const float d6 = Dot(ac, Sub(q, p2));
  // Each value belongs to one edge (P0P1, P0P2, P1P2) and is positive when q lies on the inner
  // side of it. For corners (0,0), (4,0), (0,4) and q (1,1) they are 64, 64 and 128, which gives
  // the weights 0.5, 0.25, 0.25.
  const float vc = d1 * d4 - d3 * d2;
  const float vb = d5 * d2 - d1 * d6;
  const float va = d3 * d6 - d5 * d4;
  if (d1 <= 0.0f && d2 <= 0.0f) {
    // corner P0
  } else if (d3 >= 0.0f && d4 <= d3) {
    s = 1.0f;
  } else if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) {
    // The difference is the squared length of the edge, zero when both corners coincide. In the
    // same triangle q (1,-1) has d1 = 4 and d3 = -12, so s is 0.25 and the squared distance 1.
    s = d1 - d3 != 0.0f ? d1 / (d1 - d3) : 0.0f;
  } else if (d6 >= 0.0f && d5 <= d6) {
    t = 1.0f;
  } else if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) {
    t = d2 - d6 != 0.0f ? d2 / (d2 - d6) : 0.0f;
  } else if (va <= 0.0f && d4 - d3 >= 0.0f && d5 - d6 >= 0.0f) {
    const float span = (d4 - d3) + (d5 - d6);
    const float w = span != 0.0f ? (d4 - d3) / span : 0.0f;
    s = 1.0f - w;
    t = w;
  } else if (va + vb + vc != 0.0f) {
    // A zero sum means a triangle without area; it skips this division and stays at corner P0.
    const float denominator = 1.0f / (va + vb + vc);
    s = vb * denominator;
    t = vc * denominator;
    interior = true;
  }
  w0 = 1.0f - s - t;
  w1 = s;
  w2 = t;
  if (interior) return true;
  const float cx = p0.x + s * ab.x + t * ac.x - q.x;
  const float cy = p0.y + s * ab.y + t * ac.y - q.y;
  distanceSquared = cx * cx + cy * cy;
  // A point exactly on an edge or corner has distance zero and counts as inside too.
  return distanceSquared == 0.0f;
}

bool CLightVolumeManager::GetTriangle(const BPDIrradianceNode** nodes, float* weights,
                                      const BPDIrradianceVolume* volume, const BPDIrradianceNode* nearest,
                                      const PropVec2& point) {
  float best = 3.4028234663852886e38f;
  bool found = false;
  for (uint32_t i = 0; i < nearest->triangleCount; ++i) {
    // Each triangle is three one-byte node indices, so a list can reach only the first 256 nodes
    // of the volume.
    const uint8_t* triangle = nearest->triangles + 3 * i;
    const BPDIrradianceNode* corners[3] = {&volume->nodes[triangle[0]], &volume->nodes[triangle[1]],
                                           &volume->nodes[triangle[2]]};
    float distanceSquared = 0.0f;
    float w[3];
    const bool inside = isPointInTriangle(distanceSquared, w[0], w[1], w[2], PositionOf(*corners[0]),
                                          PositionOf(*corners[1]), PositionOf(*corners[2]), point);
    // Outside every triangle the weights are those of the closest point, so lighting holds its
    // edge value instead of extrapolating. The first of equally near triangles stays.
    if (inside || distanceSquared < best) {
      best = inside ? 0.0f : distanceSquared;
      for (int c = 0; c < 3; ++c) {
        nodes[c] = corners[c];
        weights[c] = w[c];
      }
      found = true;
      if (inside) return true;
    }
  }
  return found;
}

void CLightVolumeManager::Blend(const BPDIrradianceNode* const* nodes, const float* weights, int count, float k) {
  for (int i = 0; i < 27; ++i) {
    float sum = 0.0f;
    for (int n = 0; n < count; ++n) sum += nodes[n]->coefficients[i] * weights[n] * k;
    m_coefficients[i] += sum;
  }
  for (int i = 0; i < 3; ++i) {
    float sum = 0.0f;
    for (int n = 0; n < count; ++n) sum += nodes[n]->shadowDir[i] * weights[n] * k;
    m_shadowDir[i] += sum;
  }
  for (int c = 0; c < 4; ++c) {
    uint32_t sum = 0;
    // The shares are summed before the shift, so that their fractions count: two nodes of 255 at
    // half weight give 255, where shifting each would give 127 + 127.
    for (int n = 0; n < count; ++n) sum += nodes[n]->shadowColor[c] * Fixed16(weights[n] * k);
    m_shadowColor[c] = uint8_t(m_shadowColor[c] + uint8_t(sum >> 16));
  }
}

// Adds volume's lighting at (x, y) × k to the result (cleared by the caller).
void CLightVolumeManager::Evaluate(const BPDIrradianceVolume* volume, float x, float y, float k, bool transition) {
  const BPDIrradianceNode* nodes[3] = {};
  float weights[3] = {};
  int count = 0;
  if (volume->nodeCount == 1) {
    if (!transition) {
      std::memcpy(m_coefficients, volume->nodes[0].coefficients, sizeof m_coefficients);
      return;
    }
    // In a fade even a single node goes through Blend, because it has to be scaled by k and added
    // to the other volume's share.
    nodes[0] = &volume->nodes[0];
    weights[0] = 1.0f;
    count = 1;
  } else if (volume->nodeCount == 2) {
    const BPDIrradianceNode& a = volume->nodes[0];
    const BPDIrradianceNode& b = volume->nodes[1];
    const PropVec2 ab = Sub(PositionOf(b), PositionOf(a));
    const float lengthSquared = Dot(ab, ab);
    // Two nodes on one spot light alike: the first stands for both.
    const float u = lengthSquared > 0.0f ? Dot(Sub(PropVec2{x, y}, PositionOf(a)), ab) / lengthSquared : 0.0f;
    nodes[0] = &a;
    nodes[1] = &b;
    // The clamps hold the end node's light beyond either end. With nodes at x 0 and 10, a point at
    // 2.5 gets 0.75 and 0.25, and one at 12 gets 0 and 1.
    weights[0] = std::clamp(1.0f - u, 0.0f, 1.0f);
    weights[1] = std::clamp(u, 0.0f, 1.0f);
    count = 2;
  } else {
    FindNearestData search;
    search.volume = volume;
    search.x = x;
    search.y = y;
    FindNearest(&search, &volume->nodes[volume->root], 0);
    // No node is found when no distance compares below the starting value, as with a NaN position.
    // This leaves before the clearing below, so outside a fade the last result stands.
    if (search.best == nullptr) return;
    if (GetTriangle(nodes, weights, volume, search.best, PropVec2{x, y})) {
      count = 3;
    } else {
      // A node without triangles lights alone.
      nodes[0] = search.best;
      weights[0] = 1.0f;
      count = 1;
    }
  }
  // Outside a fade this call makes the whole result and clears it itself. During a fade it must
  // not, or the second volume would wipe out the first.
  if (!transition) {
    std::memset(m_coefficients, 0, sizeof m_coefficients);
    std::memset(m_shadowDir, 0, sizeof m_shadowDir);
    std::memset(m_shadowColor, 0, sizeof m_shadowColor);
  }
  Blend(nodes, weights, count, k);
}

const float* CLightVolumeManager::GetVolume(const CVector3& position, bool allowRemembered) {
  if (allowRemembered && m_valid) {
    // Height counts in this distance, although the lighting is looked up by x and y alone.
    if ((m_position - position).LengthSquared() < kRememberedDistanceSquared) {
      m_position = position;
      return m_coefficients;
    }
    m_valid = false;
  }
  if (m_transitionSource == nullptr) {
    if (m_volumes[0] == nullptr) std::memcpy(m_coefficients, g_DefaultIrradianceNode.coefficients, sizeof m_coefficients);
    else Evaluate(m_volumes[0], position.x, position.y, 1.0f, false);
  } else {
    // The weight of the volume being left: with 0.5 s of 2 s remaining it is 0.25, and the current
    // volume gets 0.75. A fade without length gives 0, the current volume alone.
    const float f = m_transitionTotal > 0.0f ? std::clamp(m_transitionRemaining / m_transitionTotal, 0.0f, 1.0f) : 0.0f;
    std::memset(m_coefficients, 0, sizeof m_coefficients);
    std::memset(m_shadowDir, 0, sizeof m_shadowDir);
    std::memset(m_shadowColor, 0, sizeof m_shadowColor);
    Evaluate(m_volumes[0] != nullptr ? m_volumes[0] : &g_DefaultLightVolume, position.x, position.y, 1.0f - f, true);
    Evaluate(m_transitionSource, position.x, position.y, f, true);
  }
  m_valid = true;
  return m_coefficients;
}

void CLightVolumeManager::GetShadowDir(CVector3& direction) const {
  direction = CVector3{m_shadowDir[0], m_shadowDir[1], m_shadowDir[2]};
}
