#pragma once
// The names a level source gives the property fields of the level's logic objects and
// level-flow triggers (counter, basic timer, dispatcher, checkpoint trigger,
// level-switch and end-of-level triggers): within a `scriptobject` line of one of these
// classes, each name stands for the class's own field id (script/triggers/LogicTriggerFields.h),
// whose name the program does not keep. Fields named by the hash of their name are
// written as any other name is.

#include <cstdint>
#include <string_view>

namespace kestrel::tools {

// The id of the field `name` of the script class; false when the class has no field of
// that name here.
bool LogicTriggerFieldId(std::string_view scriptClass, std::string_view name, uint32_t& id);

}  // namespace kestrel::tools
