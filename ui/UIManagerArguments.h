#pragma once
// The checks every UI manager command makes of the items a movie sent it: how many
// there are, and whether a number lies in the range the command accepts. A command
// refused is reported with the movie that sent it, its name and its argument text,
// and changes nothing.

#include <cstdint>

class URLDecoder;

namespace kestrel::ui {

// The name of the movie sending the command handled now; "(none)" outside one.
const char* UiSendingMovie();
// The number of items the movie sent (0 for an empty argument text).
int32_t UiItemCount(const URLDecoder& items);
// Whether the count lies in [least, most]; otherwise reports the command and refuses.
bool UiCommandItems(const URLDecoder& items, const char* command, int32_t least, int32_t most);
// Whether value lies in [least, most]; otherwise reports the command, the item and the
// value, and refuses.
bool UiCommandRange(const char* command, int32_t item, int32_t value, int32_t least, int32_t most);

}  // namespace kestrel::ui
