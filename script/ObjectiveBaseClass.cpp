/*
 * Constructing a mode makes it current; destroying one leaves none.
 */
#include "script/ObjectiveBaseClass.h"

ObjectiveBaseClass::ObjectiveBaseClass(BSObject* owner) : m_scriptObject(owner) { m_pBaseInstance = this; }

ObjectiveBaseClass::~ObjectiveBaseClass() { m_pBaseInstance = nullptr; }
