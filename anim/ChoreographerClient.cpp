// The evaluations a choreographer's client leaves to the animation graphs' script host:
// the host runs them with the client as the character whose named values the scripts
// read.

#include "anim/Choreographer.h"
#include "anim/LUA.h"

namespace ORVO::Anim::Pose {

int ChoreographerClient::EvaluateScript(const char* chunk, unsigned int size, const char* name) {
  return LUAEvaluateState(this, chunk, static_cast<int>(size), name);
}

float ChoreographerClient::EvaluateExpr(LuaScript& script, const char* label) {
  return LUAEvaluateExpr(this, script, label);
}

}  // namespace ORVO::Anim::Pose
