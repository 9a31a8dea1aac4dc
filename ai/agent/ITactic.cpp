/*
 * Hashes a tactic's name once, at construction, for later integer comparisons.
 */
#include "ai/agent/ITactic.h"

#include "core/CRC32.h"

ITactic::ITactic(const char* name) : m_name(name), m_nameCrc(ZQ::CRC32::CalcString(name)) {}
