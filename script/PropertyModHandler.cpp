/*
 * Gives the property modification handler a shutdown step that does nothing.
 */
#include "script/PropertyModHandler.h"

namespace ResourceManager {

void PropertyModHandler::Shutdown() {}

}  // namespace ResourceManager
