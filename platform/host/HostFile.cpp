/*
 * Opens a file, proves on the open descriptor that it is a regular one, and reads it whole into
 * memory. ReadRegularFile builds on OpenRegularFile and owns the descriptor it gets, closing it on
 * every path.
 */
#include "platform/host/HostFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kestrel::host {

int OpenRegularFile(const char* path, bool noFollow, uint64_t* size, std::string* error) {
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (noFollow ? O_NOFOLLOW : 0);
  const int fd = open(path, flags);
  if (fd < 0) {
    *error = errno == ELOOP && noFollow ? "is a symbolic link" : std::strerror(errno);
    return -1;
  }
  // Asks the descriptor, not the path, so the answer holds for the very file that will be read.
  struct stat info;
  if (fstat(fd, &info) != 0) {
    *error = std::strerror(errno);
  } else if (S_ISDIR(info.st_mode)) {
    *error = "is a folder, not a file";
  } else if (!S_ISREG(info.st_mode)) {
    *error = "is not a regular file (a pipe, a device or a socket)";
  } else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    *error = std::strerror(errno);
  } else {
    *size = static_cast<uint64_t>(info.st_size);
    return fd;
  }
  // Reached by each refusal above; success has already returned with the descriptor open for the
  // caller to close.
  close(fd);
  return -1;
}

bool ReadRegularFile(const char* path, bool noFollow, size_t maxSize, std::vector<uint8_t>* bytes,
                     std::string* error) {
  uint64_t size = 0;
  const int fd = OpenRegularFile(path, noFollow, &size, error);
  if (fd < 0) return false;
  if (size > maxSize) {
    *error = "larger than " + std::to_string(maxSize) + " bytes";
    close(fd);
    return false;
  }
  // One byte more than the size found: a file that grew meanwhile is seen, not cut.
  bytes->resize(static_cast<size_t>(size) + 1);
  size_t got = 0;
  while (got < bytes->size()) {
    const ssize_t n = read(fd, bytes->data() + got, bytes->size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = std::string("read failed: ") + std::strerror(errno);
      close(fd);
      return false;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  // For a size of 100 the buffer holds 101: a grown file gives 101 and a file cut to 60 gives 60,
  // and both are refused.
  if (got != size) {
    *error = "changed while it was read";
    return false;
  }
  bytes->resize(got);
  return true;
}

}  // namespace kestrel::host
