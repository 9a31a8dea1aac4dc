// kestrel-pack FORMAT INPUT OUTPUT: builds a binary file of one of the game's formats
// from its readable source.

#include <cstdio>
#include <cstring>

#include "platform/startup/PlatformStartup.h"
#include "tools/writers/PackCommand.h"

using kestrel::tools::PackCommand;
using kestrel::tools::PackCommandList;

namespace {

int Usage() {
  std::fprintf(stderr, "usage: kestrel-pack FORMAT INPUT OUTPUT\nformats:\n");
  for (PackCommand* c = PackCommandList(); c; c = c->next) {
    std::fprintf(stderr, "  %-12s %s\n", c->name, c->usage);
  }
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return Usage();
  for (PackCommand* c = PackCommandList(); c; c = c->next) {
    if (std::strcmp(c->name, argv[1]) == 0) {
      kestrel::StartPlatform(kestrel::host::HostOptions{});
      const int status = c->run(argv[2], argv[3]);
      kestrel::StopPlatform();
      return status;
    }
  }
  std::fprintf(stderr, "kestrel-pack: unknown format %s\n", argv[1]);
  return Usage();
}
