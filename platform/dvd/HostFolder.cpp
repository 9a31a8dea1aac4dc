/*
 * Turns a game path into a real path inside one host folder and opens it. SplitPath refuses paths
 * by their text alone, FindEntry matches each component in the directory reached so far, and
 * Inside compares the resolved result with the folder. That comparison works on text, so the
 * folder passed in must come from CanonicalFolder. OpenResolvedReadOnly resolves the path again,
 * because the host's files can change between lookup and open.
 */
#include "platform/dvd/HostFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <vector>

#include "platform/host/HostFile.h"

namespace kestrel::dvd {
namespace {

// Only A to Z are folded, whatever the locale; other bytes, such as those of UTF-8 letters, must
// match exactly.
char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  // Both names must end together, so "data" does not match "data.bin".
  return i == a.size() && b[i] == '\0';
}

// Returns empty on failure and leaves errno as realpath set it, which CanonicalFolder relies on
// for its reason.
std::string RealPath(const std::string& path) {
  char buffer[PATH_MAX];
  if (realpath(path.c_str(), buffer) == nullptr) return {};
  return buffer;
}

void SetError(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
}

// Both paths must already be resolved. The separator after the prefix is what keeps "/a/disc2"
// from counting as inside "/a/disc"; the root is exempt because it ends in its separator.
bool Inside(const std::string& canonicalFolder, const std::string& canonicalPath) {
  if (canonicalPath == canonicalFolder) return true;
  if (canonicalPath.size() <= canonicalFolder.size()) return false;
  if (canonicalPath.compare(0, canonicalFolder.size(), canonicalFolder) != 0) return false;
  return canonicalFolder == "/" || canonicalPath[canonicalFolder.size()] == '/';
}

// Splits on both separators; empty and "." components vanish. Empty when the path
// is usable, else why it is refused: no component, an absolute path, "..", or a
// component holding ':'.
std::string SplitPath(const char* path, std::vector<std::string>* components) {
  if (*path == '/' || *path == '\\') return "is an absolute path";
  std::string current;
  std::string refusal;
  // Judges the component collected so far and starts the next; false stops the split. "a//./b"
  // yields "a" and "b".
  auto flush = [&]() {
    if (current == "..") refusal = "leads out through \"..\"";
    else if (current.find(':') != std::string::npos) refusal = "names a drive or a device";
    else if (!current.empty() && current != ".") components->push_back(current);
    current.clear();
    return refusal.empty();
  };
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') {
      if (!flush()) return refusal;
    } else {
      current.push_back(*p);
    }
  }
  // The last component has no separator after it, so it is judged here.
  if (!flush()) return refusal;
  return components->empty() ? "names no file" : "";
}

// The entry of `directory` named `name`: exactly, else without regard to case (the
// first such name in byte order). Empty when there is none.
std::string FindEntry(const std::string& directory, const std::string& name) {
  struct stat info;
  const std::string exact = directory + "/" + name;
  // lstat also finds a link whose target is missing; LookUpInFolder deals with that when it
  // resolves the whole path.
  if (lstat(exact.c_str(), &info) == 0) return name;
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return {};
  std::string best;
  while (const dirent* entry = readdir(dir)) {
    if (!EqualIgnoringCase(name, entry->d_name)) continue;
    // Taking the smallest name makes the choice independent of the order readdir gives: for
    // "data", "DATA" wins over "Data".
    if (best.empty() || best > entry->d_name) best = entry->d_name;
  }
  closedir(dir);
  return best;
}

}  // namespace

std::string CanonicalFolder(const std::string& folder, std::string* error) {
  if (folder.empty()) {
    SetError(error, "");
    return {};
  }
  std::string canonical = RealPath(folder);
  if (canonical.empty()) {
    SetError(error, errno == ENOENT         ? ""
                    : errno == ENAMETOOLONG ? "its full path is longer than the system allows"
                                            : std::strerror(errno));
    return {};
  }
  struct stat info;
  if (stat(canonical.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    SetError(error, "not a folder");
    return {};
  }
  return canonical;
}

PathLookup LookUpInFolder(const std::string& canonicalFolder, const char* path, std::string* resolved,
                          std::string* refusal) {
  // Null is treated as an empty path, which SplitPath refuses because it names no file.
  if (path == nullptr) path = "";
  std::vector<std::string> components;
  const std::string why = SplitPath(path, &components);
  if (!why.empty()) {
    SetError(refusal, why);
    return PathLookup::kRefused;
  }
  // Comes after the text checks, so a malformed path is refused rather than absent even without a
  // folder.
  if (canonicalFolder.empty()) return PathLookup::kAbsent;
  constexpr char kLinkOut[] = "leads out of the folder through a symbolic link";
  std::string current = canonicalFolder;
  for (const std::string& component : components) {
    const std::string found = FindEntry(current, component);
    if (found.empty()) {
      // Nothing of that name: absent, unless what was walked so far already left.
      const std::string walked = RealPath(current);
      // A missing name beyond a link out is refused just as an existing one would be, so the
      // answer does not depend on what lies outside the folder.
      if (!walked.empty() && !Inside(canonicalFolder, walked)) {
        SetError(refusal, kLinkOut);
        return PathLookup::kRefused;
      }
      return PathLookup::kAbsent;
    }
    current += "/" + found;
  }
  // Links are followed for the path as a whole, so one that leaves the folder is accepted if the
  // final target is back inside.
  std::string canonical = RealPath(current);
  if (canonical.empty()) return PathLookup::kAbsent;  // a link to nothing
  if (!Inside(canonicalFolder, canonical)) {
    SetError(refusal, kLinkOut);
    return PathLookup::kRefused;
  }
  if (resolved != nullptr) *resolved = std::move(canonical);
  return PathLookup::kFound;
}

bool ResolveInFolder(const std::string& canonicalFolder, const char* path, std::string* resolved) {
  return LookUpInFolder(canonicalFolder, path, resolved) == PathLookup::kFound;
}

int OpenResolvedReadOnly(const std::string& canonicalFolder, const std::string& resolved, std::string* error) {
  // The target may have been replaced since it was looked up: check it again.
  const std::string canonical = RealPath(resolved);
  // A resolved path resolves to itself, so any difference means that part of it has since become a
  // link or moved.
  if (canonical.empty() || canonical != resolved || !Inside(canonicalFolder, canonical)) {
    if (error != nullptr) *error = "was replaced since it was looked up";
    return -1;
  }
  uint64_t size = 0;
  std::string reason;
  // On success the descriptor belongs to the caller, who must close it.
  const int fd = host::OpenRegularFile(resolved.c_str(), true, &size, &reason);
  if (fd < 0 && error != nullptr) *error = reason;
  return fd;
}

}  // namespace kestrel::dvd
