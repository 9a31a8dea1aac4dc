/*
 * Checks the items of a movie command against inclusive limits and prints a debug line when it
 * refuses them. The checks return a verdict and leave the items untouched, so the caller must stop
 * on false.
 */
#include "ui/UIManagerArguments.h"

#include <string>

#include "ui/frontend/URLDecoder.h"
#include "ui/frontend/VyxAuxZQGLVESK.h"
#include "vui/Vyx.h"

namespace kestrel::ui {

const char* UiSendingMovie() {
  const char* movie = VyxFSCommandMovieName();
  // The result goes straight into a %s, so it must not be null.
  return movie != nullptr ? movie : "(none)";
}

int32_t UiItemCount(const URLDecoder& items) { return items.HasItem(0) ? items.GetCount() : 0; }

bool UiCommandItems(const URLDecoder& items, const char* command, int32_t least, int32_t most) {
  const int32_t count = UiItemCount(items);
  if (count >= least && count <= most) return true;
  // The decoder has split the text: its items are joined again for the report.
  std::string text;
  // Rebuilds the argument text: items a, b and c become "a,b,c", and with limits 1 to 2 the report
  // reads 3 items where it takes 1 to 2.
  for (int32_t i = 0; i < count; ++i) {
    if (i > 0) text += ',';
    text += items.Text(i);
  }
  if (least == most) {
    VyxAuxZQGLVESK_DebugPrint("UIManager: movie %s: %s refuses \"%s\": %d items where it takes %d\n",
                              UiSendingMovie(), command, text.c_str(), count, least);
  } else {
    VyxAuxZQGLVESK_DebugPrint("UIManager: movie %s: %s refuses \"%s\": %d items where it takes %d to %d\n",
                              UiSendingMovie(), command, text.c_str(), count, least, most);
  }
  return false;
}

bool UiCommandRange(const char* command, int32_t item, int32_t value, int32_t least, int32_t most) {
  if (value >= least && value <= most) return true;
  VyxAuxZQGLVESK_DebugPrint("UIManager: movie %s: %s refuses item %d = %d (outside %d to %d)\n", UiSendingMovie(),
                            command, item, value, least, most);
  return false;
}

}  // namespace kestrel::ui
