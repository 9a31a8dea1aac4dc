/*
 * Keeps 64 variables in one array and hands them out through a stack of free pointers; a variable
 * in use is linked into the id-sorted list of its namespace. The pool, the registry of namespaces
 * and the initialised flag are static state that the namespaces share. InitModule has to run
 * before a new variable can be stored, since the pool is empty until then. Variables go back to
 * the pool only all together, in ResetModule. The record callbacks at the end find the global
 * namespace and an id first, then store through SetInt or SetFloat.
 */
#include "objects/CGameVarNamespace.h"

#include <cstring>
#include <new>

#include "core/CRC32.h"
#include "core/Print.h"
#include "core/VOP.h"
#include "scriptobjects/PropertyCreationCallbackObject.h"
#include "scriptobjects/TriggerObject.h"

CGameVar* CGameVarNamespace::s_pGameVarHeap = nullptr;
CGameVar** CGameVarNamespace::s_pGameVarPool = nullptr;
// Both the count of free variables and the stack top: a push writes at s_numFree, a pop reads at
// s_numFree - 1.
int CGameVarNamespace::s_numFree = 0;
CGameVarNamespace* CGameVarNamespace::s_Namespaces = nullptr;
CGameVarNamespace* CGameVarNamespace::s_pGlobalNamespace = nullptr;
bool CGameVarNamespace::s_initialized = false;

// Copies the bits, since reading an integer through a float pointer would break the aliasing
// rules. The type is not consulted: 0x3F800000 reads as 1.0 even in a variable marked kInt.
float CGameVar::GetFloat() const {
  float result;
  std::memcpy(&result, &value, sizeof result);
  return result;
}

// Can be called again without a shutdown: the arrays and the global namespace are created only
// when absent, and the rest is reset.
bool CGameVarNamespace::InitModule() {
  s_initialized = false;
  if (s_pGameVarHeap == nullptr) {
    void* heap = VOP_alloc("gamevar:98", static_cast<int32_t>(kNumVariables * sizeof(CGameVar)), 0);
    if (heap != nullptr) {
      s_pGameVarHeap = static_cast<CGameVar*>(heap);
      // The block is raw memory, so each element is constructed in place before ResetModule
      // assigns to it.
      for (int i = 0; i < kNumVariables; ++i) new (&s_pGameVarHeap[i]) CGameVar;
    }
  }
  if (s_pGameVarPool == nullptr) {
    s_pGameVarPool = static_cast<CGameVar**>(VOP_alloc("gamevar:101", kNumVariables * sizeof(CGameVar*), 0));
  }
  // Must come before the global namespace's Init: with the registry emptied, a second start does
  // not find the global name registered already and refuse it.
  ResetModule();
  if (s_pGlobalNamespace == nullptr) s_pGlobalNamespace = new CGameVarNamespace(false);
  if (s_pGlobalNamespace != nullptr) s_pGlobalNamespace->Init(kGlobalName);
  s_initialized = true;
  return true;
}

bool CGameVarNamespace::ResetModule() {
  s_numFree = 0;
  if (s_pGameVarHeap != nullptr && s_pGameVarPool != nullptr) {
    // Taken from the end of the pool: refilled so that variables go out in array order.
    for (int i = kNumVariables - 1; i >= 0; --i) {
      s_pGameVarHeap[i] = CGameVar{};
      // Element 63 is pushed first and element 0 last, so the first new variable pops pool slot
      // 63, which points to element 0.
      s_pGameVarPool[s_numFree++] = &s_pGameVarHeap[i];
    }
  }
  for (CGameVarNamespace* space = s_Namespaces; space != nullptr;) {
    CGameVarNamespace* next = space->m_nextNamespace;
    // The list is dropped without being walked, because its variables are back in the pool
    // already. A head left in place would reach variables that another namespace may be given
    // next.
    space->ClearVariables();
    space->m_nextNamespace = nullptr;
    space = next;
  }
  s_Namespaces = nullptr;
  return true;
}

void CGameVarNamespace::ShutdownModule() {
  // Resets first so that no registered namespace keeps a list into the array about to be freed.
  ResetModule();
  if (s_pGameVarHeap != nullptr) VOP_free(s_pGameVarHeap);
  if (s_pGameVarPool != nullptr) VOP_free(s_pGameVarPool);
  s_pGameVarHeap = nullptr;
  s_pGameVarPool = nullptr;
  s_numFree = 0;
  // The registry is empty by now, so the destructor finds nothing to unlink and just frees the
  // name.
  delete s_pGlobalNamespace;
  s_pGlobalNamespace = nullptr;
  s_initialized = false;
}

CGameVarNamespace* CGameVarNamespace::FindNamespace(uint32_t id) {
  for (CGameVarNamespace* space = s_Namespaces; space != nullptr; space = space->m_nextNamespace) {
    if (space->m_id == id) return space;
  }
  return nullptr;
}

CGameVarNamespace::~CGameVarNamespace() {
  // Walks the links rather than the nodes, so the head and a later entry are unlinked the same
  // way. A namespace that was never registered is simply not met.
  for (CGameVarNamespace** link = &s_Namespaces; *link != nullptr; link = &(*link)->m_nextNamespace) {
    if (*link == this) {
      *link = m_nextNamespace;
      break;
    }
  }
  if (m_name != nullptr) VOP_free(m_name);
}

bool CGameVarNamespace::Init(const char* name) {
  if (name == nullptr) return false;
  const uint32_t id = ZQ::CRC32::CalcString(name);
  // Names are compared by CRC alone, so two different names with the same CRC count as duplicates.
  if (FindNamespace(id) != nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "Error: Game var %s is already in the namespace.\n", name);
    return false;
  }
  const size_t length = std::strlen(name);
  auto* copy = static_cast<char*>(VOP_alloc("gamevar:name", static_cast<int32_t>(length + 1), 0));
  if (copy == nullptr) return false;
  std::memcpy(copy, name, length + 1);
  // The old name is released only once the copy is made, so a failed allocation leaves the name
  // and id as they were.
  if (m_name != nullptr) VOP_free(m_name);
  m_name = copy;
  m_id = id;
  // Registered in ascending id order (compared as signed, as the registry's key is).
  CGameVarNamespace** link = &s_Namespaces;
  // As signed numbers, an id of 0xFFFFFFFF is -1 and sorts before 1.
  while (*link != nullptr && static_cast<int32_t>((*link)->m_id) < static_cast<int32_t>(id)) {
    link = &(*link)->m_nextNamespace;
  }
  m_nextNamespace = *link;
  *link = this;
  return true;
}

const CGameVar* CGameVarNamespace::Find(uint32_t id) const {
  for (const CGameVar* variable = m_variables; variable != nullptr; variable = variable->next) {
    if (variable->id == id) return variable;
  }
  return nullptr;
}

// One pass finds either the variable or the link where it belongs, which keeps the list ascending;
// ids are compared unsigned here, unlike in the registry.
bool CGameVarNamespace::Set(uint32_t bits, int32_t type, uint32_t id) {
  CGameVar** link = &m_variables;
  while (*link != nullptr && (*link)->id < id) link = &(*link)->next;
  CGameVar* variable = *link != nullptr && (*link)->id == id ? *link : nullptr;
  if (variable == nullptr) {
    // Reached for new ids only, so existing variables can still be updated when the pool is empty.
    if (s_numFree == 0) return false;
    variable = s_pGameVarPool[--s_numFree];
    variable->id = id;
    variable->type = type;
    variable->next = *link;
    *link = variable;
  }
  variable->value = bits;
  return true;
}

bool CGameVarNamespace::SetInt(int32_t value, uint32_t id) { return Set(static_cast<uint32_t>(value), CGameVar::kInt, id); }

bool CGameVarNamespace::SetFloat(float value, uint32_t id) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return Set(bits, CGameVar::kFloat, id);
}

namespace {

// Fields of the variable property records.
constexpr uint32_t kVariableNameField = 0xca6cd6f0u;
constexpr uint32_t kVariableValueField = 0x9915028du;

// The global namespace and the variable's id, or null (with a message) when the
// record cannot be stored: id 0 marks a free variable, so a nameless record has none.
CGameVarNamespace* VariableTarget(const TriggerObject& trigger, const char* className, uint32_t& id) {
  const char* name = trigger.GetProperty().GetString(kVariableNameField);
  CGameVarNamespace* global = CGameVarNamespace::GetGlobalNamespace();
  // The id is computed inside the condition, after the null and empty tests, so the CRC is taken
  // of a real name only.
  if (name == nullptr || name[0] == '\0' || (id = trigger.GetCRCString(kVariableNameField)) == 0) {
    PRINT_string(PRINT_CHANNEL_ALERT, "%s \"%s\" has no variable name; not stored.\n", className, trigger.GetName());
    return nullptr;
  }
  if (global == nullptr || !CGameVarNamespace::IsModuleInitialized()) {
    PRINT_string(PRINT_CHANNEL_ALERT, "%s %s: no game variables; not stored.\n", className, name);
    return nullptr;
  }
  return global;
}

// A null target has already been reported by VariableTarget. A failed SetInt means that the pool
// ran out, hence the different message.
void StoreInt(TriggerObject* trigger, const char* className, int32_t value) {
  uint32_t id = 0;
  CGameVarNamespace* global = VariableTarget(*trigger, className, id);
  if (global != nullptr && !global->SetInt(value, id)) {
    PRINT_string(PRINT_CHANNEL_ALERT, "%s: no free game variable; not stored.\n", className);
  }
}

PropertyCreationCallbackObject s_intVariableProperty("IntVariable", CreateIntVariable);
PropertyCreationCallbackObject s_floatVariableProperty("FloatVariable", CreateFloatVariable);
PropertyCreationCallbackObject s_boolVariableProperty("BoolVariable", CreateBoolVariable);

}  // namespace

void CreateIntVariable(TriggerObject* trigger) {
  StoreInt(trigger, "IntVariable", trigger->GetProperty().GetInt(kVariableValueField));
}

void CreateBoolVariable(TriggerObject* trigger) {
  StoreInt(trigger, "BoolVariable", trigger->GetProperty().GetBool(kVariableValueField) ? 1 : 0);
}

// Same steps as StoreInt, but through SetFloat so that a new variable gets the type kFloat. The
// value field is read only when there is a target.
void CreateFloatVariable(TriggerObject* trigger) {
  uint32_t id = 0;
  CGameVarNamespace* global = VariableTarget(*trigger, "FloatVariable", id);
  if (global != nullptr && !global->SetFloat(trigger->GetProperty().GetFloat(kVariableValueField), id)) {
    PRINT_string(PRINT_CHANNEL_ALERT, "FloatVariable: no free game variable; not stored.\n");
  }
}
