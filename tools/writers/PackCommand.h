#pragma once
// Subcommands of the kestrel-pack tool. Each format's writer defines one with
// KESTREL_PACK_COMMAND; the static object only links itself into the list.
//
//   kestrel-pack FORMAT INPUT OUTPUT

namespace kestrel::tools {

struct PackCommand {
  const char* name;   // the FORMAT word
  const char* usage;  // one line: what INPUT is and what OUTPUT becomes
  // Returns 0 on success; prints its own message naming the file on failure.
  int (*run)(const char* input, const char* output);
  PackCommand* next;
};

PackCommand*& PackCommandList();

struct PackCommandLink {
  explicit PackCommandLink(PackCommand* command) {
    command->next = PackCommandList();
    PackCommandList() = command;
  }
};

}  // namespace kestrel::tools

#define KESTREL_PACK_COMMAND(variable, name, usage, run)                        \
  static ::kestrel::tools::PackCommand variable{name, usage, run, nullptr};     \
  static ::kestrel::tools::PackCommandLink variable##Link{&variable}
