#pragma once
// Game variables: a fixed store of 64 id-keyed values (integer or float) grouped in
// namespaces; the level's variable properties are kept in the global namespace
// ("<global>"). The module comes up with the AI at level start, is emptied at an AI
// reset and taken down with it. Main thread only.

#include <cstdint>

#include "core/ClassAllocation.h"

class TriggerObject;

struct CGameVar {
  enum Type : int32_t { kNone = -1, kInt = 0, kFloat = 2 };

  uint32_t id = 0;  // 0 while free
  int32_t type = kNone;
  uint32_t value = 0;  // the integer, or the float's bits
  CGameVar* next = nullptr;  // the owning namespace's map, ascending id

  int32_t GetInt() const { return static_cast<int32_t>(value); }
  float GetFloat() const;
};

class CGameVarNamespace {
  CORE_CLASS_ALLOCATION(0)

 public:
  static constexpr int kNumVariables = 64;
  static constexpr const char* kGlobalName = "<global>";

  // The variables and the global namespace; true.
  static bool InitModule();
  // Every variable free again, every namespace's map cleared, no namespace
  // registered (the namespaces themselves stay). True.
  static bool ResetModule();
  static void ShutdownModule();
  // No namespace registered: the registry's state at start-up.
  static void InitNamespaceRegistry() { s_Namespaces = nullptr; }
  static bool IsModuleInitialized() { return s_initialized; }
  static CGameVarNamespace* GetGlobalNamespace() { return s_pGlobalNamespace; }
  // The registered namespace with that name CRC, or null.
  static CGameVarNamespace* FindNamespace(uint32_t id);
  static int GetNumFreeVariables() { return s_numFree; }

  explicit CGameVarNamespace(bool flag = false) : m_flag(flag) {}
  ~CGameVarNamespace();
  CGameVarNamespace(const CGameVarNamespace&) = delete;
  CGameVarNamespace& operator=(const CGameVarNamespace&) = delete;

  // Names and registers the namespace; false, with a message, when a namespace of
  // that name is registered already (or the name cannot be copied).
  bool Init(const char* name);
  // Stores the value under the id: an existing variable keeps its type and takes
  // the value's bits; a new one takes a free variable of the value's type. False
  // when no variable is free.
  bool SetInt(int32_t value, uint32_t id);
  bool SetFloat(float value, uint32_t id);
  // The variable with that id in this namespace, or null.
  const CGameVar* Find(uint32_t id) const;

  uint32_t GetId() const { return m_id; }
  const char* GetName() const { return m_name; }
  // The flag given at construction (false for the global namespace).
  bool GetFlag() const { return m_flag; }

 private:
  bool Set(uint32_t bits, int32_t type, uint32_t id);
  void ClearVariables() { m_variables = nullptr; }

  uint32_t m_id = 0;
  char* m_name = nullptr;
  CGameVar* m_variables = nullptr;
  bool m_flag;
  CGameVarNamespace* m_nextNamespace = nullptr;  // the registry, ascending id

  static CGameVar* s_pGameVarHeap;
  static CGameVar** s_pGameVarPool;
  static int s_numFree;
  static CGameVarNamespace* s_Namespaces;
  static CGameVarNamespace* s_pGlobalNamespace;
  static bool s_initialized;
};

// The level's variable properties ("IntVariable", "FloatVariable", "BoolVariable"),
// each handed its placed record when the level's triggers are created: the value
// field is stored in the global namespace under the CRC-32 of the name field (a
// boolean as the integer 1 or 0; an absent value as 0). A record without a name, or
// one arriving while the module is down, stores nothing and says so.
void CreateIntVariable(TriggerObject* trigger);
void CreateFloatVariable(TriggerObject* trigger);
void CreateBoolVariable(TriggerObject* trigger);
