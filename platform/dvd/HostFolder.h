#pragma once
// Looking up a game path inside a host folder, the way the disc (and the development
// host device) is looked up: without regard to ASCII case, with both '\' and '/' as
// separators, and never outside the folder.
//
// Refused: an empty path, an absolute path (one that starts with a separator), a ".."
// component, a component holding ':' (a drive or a device prefix), and any path that
// leads outside the folder through a symbolic link (its target, or the part of it
// that exists, lies outside once links are resolved). Where several names differ only
// by case, an exact match wins, then the first in byte order.

#include <string>

namespace kestrel::dvd {

// The folder itself with symbolic links resolved, or empty when it does not exist or
// cannot be used (its full path longer than the system allows, a file, ...); then
// *error, when given, says why (empty when nothing of that name exists).
std::string CanonicalFolder(const std::string& folder, std::string* error = nullptr);

// What looking a path up in a folder found.
enum class PathLookup {
  kFound,    // the target exists inside the folder
  kAbsent,   // a path the folder may hold, but nothing of that name is there
  kRefused,  // a path that can name nothing of the folder (the rules above)
};

// Looks `path` up inside `canonicalFolder` (from CanonicalFolder). When found, stores
// the target's canonical host path in *resolved; when refused, says why in *refusal
// (each when given): "is an absolute path", "leads out through \"..\"", ...
PathLookup LookUpInFolder(const std::string& canonicalFolder, const char* path, std::string* resolved,
                          std::string* refusal = nullptr);

// LookUpInFolder's found: on success stores the target's canonical host path and
// returns true.
bool ResolveInFolder(const std::string& canonicalFolder, const char* path, std::string* resolved);

// Opens a resolved path read-only (never creating it, never waiting: a FIFO or a
// device is refused without being waited on), checking again that it is a regular
// file inside the folder. Returns a file descriptor, or -1 with the reason in *error
// (when given).
int OpenResolvedReadOnly(const std::string& canonicalFolder, const std::string& resolved,
                         std::string* error = nullptr);

}  // namespace kestrel::dvd
