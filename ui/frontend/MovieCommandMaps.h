#pragma once
// How a movie's outgoing calls reach the game: commands (a name and an argument text
// split at ","), queries (one text split at ":" whose item 0 is the query name, the
// reply built by the handler) and extern variables (read and written by name). Command
// and query handlers are kept by the CRC-32 of the exact name (case-sensitive); the
// first registration of a key stays. The extern-variable reader and writer are one
// handler each; a later registration replaces it. Install puts the four hookups into
// the player's callback table (slots 12, 13, 15 and 16) once the movie manager has
// filled it. Main thread only.

#include <cstdint>

#include "ui/frontend/URLDecoder.h"
#include "ui/frontend/URLEncoder.h"

class MovieCommandMaps {
 public:
  using CommandHandler = void (*)(URLDecoder& arguments);
  using QueryHandler = URLEncoder (*)(URLDecoder& query);
  using ExternReader = URLEncoder (*)(const char* name);
  using ExternWriter = void (*)(const char* name, const char* value);

  static void RegisterFSCommandHandler(uint32_t key, CommandHandler handler);
  static void UnregisterFSCommandHandler(uint32_t key);
  static void RegisterLoadVariablesHandler(uint32_t key, QueryHandler handler);
  static void UnregisterLoadVariablesHandler(uint32_t key);
  static void RegisterGetExternVariableHandler(ExternReader reader);
  static void RegisterSetExternVariableHandler(ExternWriter writer);
  static bool HasFSCommandHandler(uint32_t key);
  static bool HasLoadVariablesHandler(uint32_t key);

  // Slot 12: runs the command's handler with its arguments split at ","; an unknown
  // command goes to what slot 12 held before Install, else is reported and ignored.
  static void FSCommandHookup(const char* command, const char* arguments);
  // Slot 13: the reply text (movie heap, the player frees it), or null for an unknown
  // query.
  static char* LoadVariablesHookup(const char* url);
  // Slot 15: the writer, when there is one, then what slot 15 held before Install.
  static void SetExternalVariableHookup(const char* name, const char* value);
  // Slot 16: "gPlatform" and "in_vyx" answer for themselves; else the reader's text,
  // or the empty text without a reader.
  static char* GetExternalVariableHookup(const char* name);

  // Points slots 12, 13, 15 and 16 of the callback table at the hookups above.
  static void Install();
};
