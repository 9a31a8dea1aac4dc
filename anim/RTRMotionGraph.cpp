/*
 * Keeps one table of bridging clips as a vector sorted by (from, to), so that adding and looking
 * up are both binary searches. The static calls that add or look up rows reach it through Table,
 * which creates graph and table on first use. Shutdown deletes both and clears the pointers, so a
 * reference from Instance must not be kept across it.
 */
#include "anim/RTRMotionGraph.h"

#include <algorithm>

namespace {

ORVO::Anim::Pose::TransitionTableImpl* g_table = nullptr;
RTRMotionGraph* g_graph = nullptr;

// Orders by from, then by to: (1, 9) comes before (2, 0). Insertion and lookup must share this
// order, or lower_bound would miss rows.
bool KeyLess(const ORVO::Anim::Pose::TransitionTableImpl::Row& row, uint32_t from, uint32_t to) {
  return row.from < from || (row.from == from && row.to < to);
}

ORVO::Anim::Pose::TransitionTableImpl& Table() {
  RTRMotionGraph::Instance();
  return *g_table;
}

}  // namespace

namespace ORVO::Anim::Pose {

void TransitionTableImpl::RegisterTransitions(const Row& row) {
  auto at = std::lower_bound(m_rows.begin(), m_rows.end(), row,
                             [](const Row& a, const Row& b) { return KeyLess(a, b.from, b.to); });
  // The search stops at the first row not less than the key, so inserting there keeps the order;
  // an equal key leaves the earlier row standing.
  if (at != m_rows.end() && at->from == row.from && at->to == row.to) return;
  m_rows.insert(at, row);
}

bool TransitionTableImpl::LookUpTransitionToDest(uint32_t from, uint32_t to,
                                                 RTRMotionGraph::TransitionData& data) const {
  auto at = std::lower_bound(m_rows.begin(), m_rows.end(), Row{from, to, 0, 0},
                             [](const Row& a, const Row& b) { return KeyLess(a, b.from, b.to); });
  if (at == m_rows.end() || at->from != from || at->to != to) return false;
  data.substateId = at->substateId;
  data.stateId = at->stateId;
  return true;
}

}  // namespace ORVO::Anim::Pose

void RTRMotionGraph::InitClass() { Instance(); }
void RTRMotionGraph::Init() { Instance(); }

RTRMotionGraph& RTRMotionGraph::Instance() {
  if (g_graph == nullptr) g_graph = new RTRMotionGraph;
  if (g_table == nullptr) g_table = new ORVO::Anim::Pose::TransitionTableImpl;
  return *g_graph;
}

void RTRMotionGraph::Shutdown() {
  if (g_table != nullptr) g_table->UnloadTransitions();
  delete g_table;
  g_table = nullptr;
  delete g_graph;
  g_graph = nullptr;
}

void RTRMotionGraph::AddTransition(uint32_t to, uint32_t from, uint32_t stateId, uint32_t substateId) {
  // The arguments are reordered to the row's layout: from first, substate before state.
  Table().RegisterTransitions({from, to, substateId, stateId});
}

bool RTRMotionGraph::LookUpTransitionToDest(uint32_t from, uint32_t to, TransitionData& data) {
  return Table().LookUpTransitionToDest(from, to, data);
}

size_t RTRMotionGraph::RowCount() { return g_table != nullptr ? g_table->Size() : 0; }
