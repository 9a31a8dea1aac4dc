#include "vehicles/SmartObjectAction.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/CRC32.h"
#include "core/GameTicks.h"
#include "core/Print.h"
#include "objects/CExplosion.h"
#include "render/CAnimLightManager.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/FlexPropDatabase.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/TriggerObject.h"
#include "vehicles/SmartObjectEmission.h"
#include "vehicles/SmartObjectInstance.h"
#include "vehicles/SmartObjectRegistry.h"
#include "vehicles/SpawnSmartObject.h"

namespace SmartObject {
namespace {

bool IsField(const char* argument) { return argument != nullptr && argument[0] == '@'; }
uint32_t NameId(const char* argument) { return argument != nullptr ? ZQ::CRC32::CalcString(argument) : 0; }

// A '@' argument's field of the spawner's placed property, as a list; empty without
// a spawner trigger.
FlexPropList FieldList(const Instance& instance, const char* argument) {
  const TriggerObject* trigger = instance.GetTrigger();
  if (trigger == nullptr) return FlexPropList();
  return trigger->GetProperty().GetList(static_cast<int32_t>(NameId(argument + 1)));
}

float FloatArgument(const Instance& instance, const char* argument) {
  if (argument == nullptr) return 0.0f;
  if (!IsField(argument)) return std::strtof(argument, nullptr);
  const TriggerObject* trigger = instance.GetTrigger();
  return trigger != nullptr ? trigger->GetProperty().GetFloat(argument + 1) : 0.0f;
}

// The text of an argument: a '@' argument reads the field's text.
const char* TextArgument(const Instance& instance, const char* argument) {
  if (argument == nullptr) return "";
  if (!IsField(argument)) return argument;
  const TriggerObject* trigger = instance.GetTrigger();
  const char* text = trigger != nullptr ? trigger->GetProperty().GetString(argument + 1) : nullptr;
  return text != nullptr ? text : "";
}

int32_t IntArgument(const Instance& instance, const char* argument) {
  if (argument == nullptr) return 0;
  if (!IsField(argument)) return static_cast<int32_t>(std::strtol(argument, nullptr, 10));
  const TriggerObject* trigger = instance.GetTrigger();
  return trigger != nullptr ? trigger->GetProperty().GetInt(argument + 1) : 0;
}

// A literal is true when it reads "true" in any case; a '@' argument reads a bool field.
bool BoolArgument(const Instance& instance, const char* argument) {
  if (argument == nullptr) return false;
  if (!IsField(argument)) {
    const char* expected = "true";
    for (; *expected != '\0'; ++argument, ++expected) {
      if (std::tolower(static_cast<unsigned char>(*argument)) != *expected) return false;
    }
    return *argument == '\0';
  }
  const TriggerObject* trigger = instance.GetTrigger();
  return trigger != nullptr && trigger->GetProperty().GetBool(argument + 1);
}

BSObject* SpawnerObject(const Instance& instance) {
  const SpawnSmartObject* spawner = instance.GetSpawner();
  return spawner != nullptr ? spawner->GetBSObject() : nullptr;
}

void Nothing(Instance&, const Action::Arguments&) {}

void DestroySelf(Instance& instance, const Action::Arguments&) { instance.MarkForDestruction(1); }

void ResetHitpoints(Instance& instance, const Action::Arguments&) { instance.ResetHitPoints(); }

void ResetPosition(Instance& instance, const Action::Arguments&) {
  const TriggerObject* trigger = instance.GetTrigger();
  if (trigger == nullptr) return;
  CVector3 position;
  trigger->GetPosition(position);
  instance.SetPosition(position);
}

void ResetPositionAndOrientation(Instance& instance, const Action::Arguments&) {
  const TriggerObject* trigger = instance.GetTrigger();
  if (trigger == nullptr) return;
  CMatrix matrix(true);
  trigger->GetMatrix(matrix);
  instance.SetTMLocalToWorld(matrix);
}

void ResetOrientation(Instance& instance, const Action::Arguments&) {
  const TriggerObject* trigger = instance.GetTrigger();
  if (trigger == nullptr) return;
  CMatrix matrix(true);
  trigger->GetMatrix(matrix);
  matrix.SetPos(instance.GetPosition());
  instance.SetTMLocalToParent(matrix);
}

// Each message (the first argument's CRC-32, or the ids of a '@' list) goes to the
// group (the second argument's CRC-32) or to the groups of a '@' list field.
void SendMessages(Instance& instance, const Action::Arguments& arguments) {
  BSObject* sender = SpawnerObject(instance);
  std::array<uint32_t, 64> messages{};
  size_t count = 0;
  if (IsField(arguments[0])) {
    const FlexPropList list = FieldList(instance, arguments[0]);
    for (uint32_t i = 0; i < list.GetCount() && count < messages.size(); ++i) messages[count++] = list.Get(i);
  } else {
    messages[count++] = NameId(arguments[0]);
  }
  for (size_t i = 0; i < count; ++i) {
    if (IsField(arguments[1])) {
      if (sender != nullptr) BSSendMessageToList(messages[i], *sender, nullptr, nullptr, NameId(arguments[1] + 1));
    } else {
      BSSendMessageToGroup(NameId(arguments[1]), messages[i], sender, instance.GetTrigger(), nullptr, nullptr);
    }
  }
}

void MessageOnTimer(Instance& instance, const Action::Arguments& arguments) {
  const float delay = FloatArgument(instance, arguments[0]) * kTicksPerSecond;
  instance.ArmMessageTimer(delay, NameId(TextArgument(instance, arguments[1])));
}

// The emission's first eight arguments: mesh, random orientation, count, cone, speed
// and its variation, spin and its variation.
EmissionSettings EmissionArguments(const Instance& instance, const Action::Arguments& arguments) {
  EmissionSettings settings;
  settings.objectType = propertydata::GetBaseNameCRC(TextArgument(instance, arguments[0]));
  settings.randomOrientation = BoolArgument(instance, arguments[1]);
  settings.count = IntArgument(instance, arguments[2]);
  settings.coneDegrees = FloatArgument(instance, arguments[3]);
  settings.speed = FloatArgument(instance, arguments[4]);
  settings.speedVariation = FloatArgument(instance, arguments[5]);
  settings.spinDegrees = FloatArgument(instance, arguments[6]);
  settings.spinVariation = FloatArgument(instance, arguments[7]);
  return settings;
}

void EmitMesh(Instance& instance, const Action::Arguments& arguments) {
  EmitMeshes(EmissionArguments(instance, arguments), instance.GetTMLocalToParent(), instance.GetName());
}

// The box (right, up, forward sizes) stands at the attach point's frame in the world.
void EmitMeshesInVolume(Instance& instance, const Action::Arguments& arguments) {
  EmissionSettings settings = EmissionArguments(instance, arguments);
  settings.inVolume = true;
  settings.box = CVector3(FloatArgument(instance, arguments[8]), FloatArgument(instance, arguments[9]),
                          FloatArgument(instance, arguments[10]));
  CMatrix attach(true);
  if (!instance.GetAttachPointMatrix(NameId(TextArgument(instance, arguments[11])), attach)) attach = CMatrix(true);
  CMatrix frame;
  frame.Multiply(attach, instance.GetTMLocalToWorld());
  EmitMeshes(settings, frame, instance.GetName());
}

// The blast of the type at the attach point (the instance's origin without one), with
// the instance as its source.
void CreateExplosion(Instance& instance, const Action::Arguments& arguments) {
  CVector3 position = instance.GetTMLocalToWorld().GetPos();
  CMatrix attach(true);
  if (arguments[1] != nullptr && instance.GetAttachPointMatrix(NameId(TextArgument(instance, arguments[1])), attach)) {
    position = instance.GetTMLocalToWorld().TransformPoint(attach.GetPos());
  }
  CExplosion explosion(IntArgument(instance, arguments[0]), position);
  explosion.m_attacker = &instance;
  explosion.Activate();
}

// A light of the level's definition named by the first argument, attached to the
// instance at the attach point (its origin without one) and kept under the key; a key
// of 0 (empty) keeps nothing, a key already held starts nothing.
void CreateAnimLight(Instance& instance, const Action::Arguments& arguments) {
  const uint32_t key = NameId(TextArgument(instance, arguments[1]));
  if (key != 0 && Registry::AnimLightExists(key, instance)) {
    PRINT_string(PRINT_CHANNEL_ALERT, "Sobfuncs: ERROR - Attempting to add duplicate anim light!\n");
    return;
  }
  CAnimLight* light =
      CAnimLightManager::GetSingleton().CreateAnimLight(NameId(TextArgument(instance, arguments[0])), CMatrix(true));
  if (light == nullptr) return;
  const uint32_t attachPoint = arguments[2] != nullptr ? NameId(TextArgument(instance, arguments[2])) : 0;
  if (attachPoint != 0) {
    light->Attach(instance, InheritFromParent::All, attachPoint);
  } else {
    light->Attach(instance, InheritFromParent::All, CMatrix(true));
  }
  if (key != 0) Registry::AnimLight(key, instance) = light;
}

void DestroyAnimLight(Instance& instance, const Action::Arguments& arguments) {
  const uint32_t key = NameId(TextArgument(instance, arguments[0]));
  CAnimLight* light = key != 0 ? Registry::GetAnimLightAndRemove(key, instance) : nullptr;
  if (light == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "Sobfuncs: ERROR - Attempting to remove non-existent anim light!\n");
    return;
  }
  CAnimLightManager::GetSingleton().DestroyAnimLight(*light);
}

constexpr size_t kActionCount = 15;

// By keyword, sorted by the keyword's CRC-32 at first use.
std::array<Action, kActionCount> BuildActions() {
  std::array<Action, kActionCount> actions = {{
      {ZQ::CRC32::CalcString("SendMessages"), 2, 2, &SendMessages},
      {ZQ::CRC32::CalcString("DestroySelf"), 0, 0, &DestroySelf},
      {ZQ::CRC32::CalcString("AttachMMG"), 7, 11, &Nothing},
      {ZQ::CRC32::CalcString("DetachMMG"), 0, 0, &Nothing},
      {ZQ::CRC32::CalcString("ResetPosition"), 0, 0, &ResetPosition},
      {ZQ::CRC32::CalcString("ResetPositionAndOrientation"), 0, 0, &ResetPositionAndOrientation},
      {ZQ::CRC32::CalcString("ResetOrientation"), 0, 0, &ResetOrientation},
      {ZQ::CRC32::CalcString("ResetHitpoints"), 0, 0, &ResetHitpoints},
      {ZQ::CRC32::CalcString("MarkAsDestroyed"), 0, 0, &Nothing},
      {ZQ::CRC32::CalcString("MessageOnTimer"), 2, 2, &MessageOnTimer},
      {ZQ::CRC32::CalcString("CreateExplosion"), 1, 2, &CreateExplosion},
      {ZQ::CRC32::CalcString("EmitMesh"), 0, 8, &EmitMesh},
      {ZQ::CRC32::CalcString("EmitMeshesInVolume"), 0, 12, &EmitMeshesInVolume},
      {ZQ::CRC32::CalcString("CreateAnimLight"), 2, 3, &CreateAnimLight},
      {ZQ::CRC32::CalcString("DestroyAnimLight"), 1, 1, &DestroyAnimLight},
  }};
  std::sort(actions.begin(), actions.end(), [](const Action& a, const Action& b) { return a.keywordId < b.keywordId; });
  return actions;
}

const Action* FindAction(uint32_t keywordId) {
  static const std::array<Action, kActionCount> s_actions = BuildActions();
  const auto found = std::lower_bound(s_actions.begin(), s_actions.end(), keywordId,
                                      [](const Action& action, uint32_t id) { return action.keywordId < id; });
  return found != s_actions.end() && found->keywordId == keywordId ? &*found : nullptr;
}

bool IsSeparator(char c) { return c == ' ' || c == ','; }

}  // namespace

int Action::ExecuteStatement(Instance& instance, const char* text) {
  if (text == nullptr) return -1;
  char buffer[kStatementSize];
  std::strncpy(buffer, text, kStatementSize - 1);
  buffer[kStatementSize - 1] = '\0';
  // The keyword ends at the first space.
  char* cursor = buffer;
  while (*cursor == ' ') ++cursor;
  if (*cursor == '\0') return -1;
  char* keyword = cursor;
  while (*cursor != '\0' && *cursor != ' ') ++cursor;
  if (*cursor != '\0') *cursor++ = '\0';
  const Action* action = FindAction(ZQ::CRC32::CalcString(keyword));
  if (action == nullptr) return -1;
  const char* arguments[kMaxArguments] = {};
  int count = 0;
  while (count < kMaxArguments) {
    while (IsSeparator(*cursor)) ++cursor;
    if (*cursor == '\0') break;
    arguments[count++] = cursor;
    while (*cursor != '\0' && !IsSeparator(*cursor)) ++cursor;
    if (*cursor != '\0') *cursor++ = '\0';
  }
  if (count < action->minArguments || count > action->maxArguments) return -1;
  action->execute(instance, arguments);
  return 0;
}

}  // namespace SmartObject
