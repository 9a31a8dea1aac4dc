/*
 * Routes the movie player's four outgoing callbacks to handlers the game registers. Commands and
 * queries are copied, split by a URLDecoder and looked up by the CRC-32 of their name, while
 * extern variables go to a single reader and writer. The maps and pointers are shared static
 * state, so handlers can be registered before or after Install, which just redirects the callback
 * table and remembers two of its earlier entries for forwarding.
 */
#include "ui/frontend/MovieCommandMaps.h"

#include <cstring>
#include <map>
#include <string>

#include "core/CRC32.h"
#include "ui/frontend/CVyxManager.h"
#include "ui/frontend/VyxAuxZQGLVESK.h"
#include "vui/VyxHost.h"

namespace {

// Keys compare as signed 32-bit integers, as the movies' tables were built.
std::map<int32_t, MovieCommandMaps::CommandHandler>& CommandMap() {
  // Built on the first call, so a registration made during another file's static initialization
  // still finds a constructed map.
  static std::map<int32_t, MovieCommandMaps::CommandHandler> map;
  return map;
}

std::map<int32_t, MovieCommandMaps::QueryHandler>& QueryMap() {
  static std::map<int32_t, MovieCommandMaps::QueryHandler> map;
  return map;
}

MovieCommandMaps::ExternReader s_externReader = nullptr;
MovieCommandMaps::ExternWriter s_externWriter = nullptr;
// What the callback table held in slots 12 and 15 before Install: the movie manager's
// own record of commands and variables, still told what the game does not handle.
void (*s_priorFSCommand)(const char*, const char*) = nullptr;
void (*s_priorSetExtern)(const char*, const char*) = nullptr;

int32_t MovieMapKey(const char* name) { return static_cast<int32_t>(ZQ::CRC32::CalcString(name)); }

// The player frees the texts it is given, so even a literal has to be copied into the movie heap
// first. Null when the allocation fails.
char* MovieMapCopy(const char* text) {
  const size_t length = std::strlen(text) + 1;
  char* copy = static_cast<char*>(CVyxManager::VyxMemAlloc(length));
  if (copy != nullptr) std::memcpy(copy, text, length);
  return copy;
}

}  // namespace

// emplace leaves an existing entry alone, so changing a handler takes an unregister first.
void MovieCommandMaps::RegisterFSCommandHandler(uint32_t key, CommandHandler handler) {
  CommandMap().emplace(static_cast<int32_t>(key), handler);
}

void MovieCommandMaps::UnregisterFSCommandHandler(uint32_t key) { CommandMap().erase(static_cast<int32_t>(key)); }

void MovieCommandMaps::RegisterLoadVariablesHandler(uint32_t key, QueryHandler handler) {
  QueryMap().emplace(static_cast<int32_t>(key), handler);
}

void MovieCommandMaps::UnregisterLoadVariablesHandler(uint32_t key) { QueryMap().erase(static_cast<int32_t>(key)); }

void MovieCommandMaps::RegisterGetExternVariableHandler(ExternReader reader) { s_externReader = reader; }

void MovieCommandMaps::RegisterSetExternVariableHandler(ExternWriter writer) { s_externWriter = writer; }

bool MovieCommandMaps::HasFSCommandHandler(uint32_t key) {
  return CommandMap().count(static_cast<int32_t>(key)) != 0;
}

bool MovieCommandMaps::HasLoadVariablesHandler(uint32_t key) {
  return QueryMap().count(static_cast<int32_t>(key)) != 0;
}

void MovieCommandMaps::FSCommandHookup(const char* command, const char* arguments) {
  if (command == nullptr) return;
  if (arguments == nullptr) arguments = "";
  const auto found = CommandMap().find(MovieMapKey(command));
  if (found == CommandMap().end()) {
    if (s_priorFSCommand != nullptr) {
      s_priorFSCommand(command, arguments);
    } else {
      VyxAuxZQGLVESK_DebugPrint("Warning: Vyx- Unrecognized Flash FScommand: %s (%s)\n", command, arguments);
    }
    return;
  }
  // The decoder splits in place: the player's text stays as it gave it.
  std::string text(arguments);
  // Declared after `text` so that it is destroyed first: its destructor writes delimiters back
  // into that buffer. The item pointers a handler reads end with this call too.
  URLDecoder decoder(text.data());
  decoder.Decode(",");
  found->second(decoder);
}

char* MovieCommandMaps::LoadVariablesHookup(const char* url) {
  if (url == nullptr) return nullptr;
  std::string text(url);
  URLDecoder decoder(text.data());
  decoder.Decode(":");
  // For "memcardMsgInfo:1" the name is "memcardMsgInfo"; the handler gets the same decoder, so its
  // own arguments begin at item 1.
  const char* name = decoder.Text(0);
  const auto found = QueryMap().find(MovieMapKey(name));
  if (found == QueryMap().end()) {
    VyxAuxZQGLVESK_DebugPrint("Warning: Vyx- Unrecognized Flash LoadVariables command: %s \n", name);
    return nullptr;
  }
  URLEncoder reply = found->second(decoder);
  return reply.GetURL();
}

void MovieCommandMaps::SetExternalVariableHookup(const char* name, const char* value) {
  if (s_externWriter != nullptr) s_externWriter(name, value);
  if (s_priorSetExtern != nullptr) s_priorSetExtern(name, value);
}

char* MovieCommandMaps::GetExternalVariableHookup(const char* name) {
  if (name == nullptr) return MovieMapCopy("");
  // These two names are answered before the reader is asked, so a registered reader cannot
  // override them.
  if (std::strcmp(name, "gPlatform") == 0) return MovieMapCopy("NGC");
  if (std::strcmp(name, "in_vyx") == 0) return MovieMapCopy("1");
  if (s_externReader != nullptr) {
    URLEncoder answer = s_externReader(name);
    if (char* text = answer.GetURL()) return text;
  }
  return MovieMapCopy("");
}

void MovieCommandMaps::Install() {
  // Without this test a second Install would save the hookup as its own predecessor, and an
  // unhandled command would call itself without end.
  if (gVyxFuncs.fsCommand != FSCommandHookup) s_priorFSCommand = gVyxFuncs.fsCommand;
  if (gVyxFuncs.setExternalVariable != SetExternalVariableHookup) s_priorSetExtern = gVyxFuncs.setExternalVariable;
  gVyxFuncs.fsCommand = FSCommandHookup;
  gVyxFuncs.loadVariables = LoadVariablesHookup;
  gVyxFuncs.setExternalVariable = SetExternalVariableHookup;
  gVyxFuncs.getExternalVariable = GetExternalVariableHookup;
}
