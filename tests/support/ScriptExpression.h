#pragma once
// Evaluates an animation-script expression for a choreographer client through the
// script host (anim/LUA.h), the way a blend reads its weight: the text is copied into
// console memory as loaded script records are. The host must be started (LUAInit).

#include <cstdint>
#include <string>
#include <vector>

#include "anim/LUA.h"
#include "anim/StateFileRecords.h"
#include "tests/support/ConsoleImage.h"

namespace testsupport {

inline float EvaluateScriptExpression(ORVO::Anim::Pose::ChoreographerClient& client, const std::string& text) {
  ConsoleImage chunk(std::vector<uint8_t>(text.begin(), text.end()));
  LuaScript record{};
  record.chunk = reinterpret_cast<const char*>(chunk.data());
  record.chunkSize = static_cast<uint32_t>(text.size());
  return client.EvaluateExpr(record, "test");
}

}  // namespace testsupport
