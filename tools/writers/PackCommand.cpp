/*
 * Holds the list head; constant initialisation makes it ready before any command links itself.
 */
#include "tools/writers/PackCommand.h"

namespace kestrel::tools {

PackCommand*& PackCommandList() {
  static constinit PackCommand* head = nullptr;
  return head;
}

}  // namespace kestrel::tools
