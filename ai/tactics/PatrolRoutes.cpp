/*
 * Reads route records into a fixed table and answers lookups by id. A record passes through
 * BeginResource, ProcessField and EndResource in that order: the first clears the slot after the
 * last kept route, the second fills it, and the third keeps it by raising the count. A rejected
 * record leaves the count alone, so the next one reuses its slot. InitClass must run before
 * records can arrive; until then the lookups give null and 0. Shutdown empties the table but keeps
 * the registered handler for the next level.
 */
#include "ai/tactics/PatrolRoutes.h"

#include <cmath>

#include "ai/tactics/PatrolRouteFields.h"
#include "core/Print.h"
#include "core/ResourceManager.h"

namespace PatrolRoutes {
namespace {

namespace RM = Vantor::ResourceManager;

// While m_reading is true, slot m_count is the record being filled and m_count is below
// kMaxRoutes. Lookups stop before that slot, so a half-read route is not found.
class PatrolRouteHandler : public RM::Handler {
 public:
  bool BeginResource(const RM::Id&, int resource) override {
    m_reading = false;
    if (m_count >= kMaxRoutes) {
      PRINT_string(PRINT_CHANNEL_ALERT, "PatrolRoute %08x: the level has more than %d routes; it is left out\n",
                   static_cast<uint32_t>(resource), kMaxRoutes);
      return false;
    }
    m_routes[m_count] = Route{};
    m_routes[m_count].id = static_cast<uint32_t>(resource);
    m_valid = true;
    m_reading = true;
    return true;
  }

  void ProcessField(const RM::Id&, int, const RM::Field& field) override {
    if (!m_reading || field.GetID() != PatrolRouteField::kPoints) return;
    Route& route = m_routes[m_count];
    const uint32_t words = field.GetSize() / 4;
    // 7 numbers give 2 points: the seventh is reported and left unread, and the route can still be
    // kept.
    if (words % 3 != 0) {
      PRINT_string(PRINT_CHANNEL_ALERT, "PatrolRoute %08x: its points hold %u numbers, not three a point\n", route.id,
                   words);
    }
    uint32_t points = words / 3;
    if (points > static_cast<uint32_t>(kMaxPoints)) {
      PRINT_string(PRINT_CHANNEL_ALERT, "PatrolRoute %08x: %u points; the first %d are kept\n", route.id, points,
                   kMaxPoints);
      points = kMaxPoints;
    }
    // A second points field in the same record replaces the points of the first, but m_valid stays
    // false if the first held a bad value.
    route.numPoints = 0;
    for (uint32_t i = 0; i < points; ++i) {
      const int first = static_cast<int>(3 * i);
      const CVector3 point(field.GetFloat32(first), field.GetFloat32(first + 1), field.GetFloat32(first + 2));
      if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) m_valid = false;
      route.points[route.numPoints++] = point;
    }
  }

  void EndResource(const RM::Id&, int) override {
    if (!m_reading) return;
    m_reading = false;
    const Route& route = m_routes[m_count];
    if (!m_valid || route.numPoints == 0) {
      PRINT_string(PRINT_CHANNEL_ALERT,
                   "PatrolRoute %08x: no way point, or a value that is no finite number; the route is left out\n",
                   route.id);
      return;
    }
    ++m_count;
  }

  const Route* Find(uint32_t id) const {
    // Ids are not compared on reading, so of two routes with the same id the one read first is
    // found.
    for (int i = 0; i < m_count; ++i) {
      if (m_routes[i].id == id) return &m_routes[i];
    }
    return nullptr;
  }
  int GetCount() const { return m_count; }
  void Clear() {
    m_count = 0;
    m_reading = false;
  }

 private:
  Route m_routes[kMaxRoutes];
  int m_count = 0;
  bool m_reading = false;
  bool m_valid = true;
};

PatrolRouteHandler* g_handler = nullptr;

}  // namespace

void InitClass() {
  if (g_handler != nullptr) return;
  g_handler = new PatrolRouteHandler;
  RM::Register(g_handler, RM::Id(PatrolRouteField::kType));
}

void Shutdown() {
  // The slots are reused by later records, so a pointer from Find must not be kept beyond this
  // call.
  if (g_handler != nullptr) g_handler->Clear();
}

const Route* Find(uint32_t id) { return g_handler != nullptr ? g_handler->Find(id) : nullptr; }

int GetNumRoutes() { return g_handler != nullptr ? g_handler->GetCount() : 0; }

}  // namespace PatrolRoutes
