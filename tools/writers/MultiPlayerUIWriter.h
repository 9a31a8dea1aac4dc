#pragma once
// The multiplayer menus' data file (data/shared/ui/fe/mp_fe.xml) from its readable
// source, one entry a line ('#' starts a comment), texts separated by '|':
//
//   tow                    NAME | TEXT | SHORT TEXT
//   axisallies-cycle       NAME | TEXT | SHORT TEXT
//   lightencounters-cycle  NAME | TEXT | SHORT TEXT
//   axisallies-type        NAME | TEXT | MAP VARIATION | LEVEL LEVEL ...
//   lightencounters-type   NAME | TEXT | MAP VARIATION | LEVEL LEVEL ...
//
// Each family's entries go into its container in source order, the container's count
// being their number. The writer refuses, with the line, what the game's reader would
// refuse: texts past their fields, more entries than a table holds, more than sixteen
// levels or a level name longer than four characters, a variation that is not 0 to 15.

#include <string>

namespace kestrel::tools {

// The file's text from the source's. False with "line N: what" in `error`.
bool WriteMultiPlayerUIXml(const std::string& source, std::string& xml, std::string& error);

}  // namespace kestrel::tools
