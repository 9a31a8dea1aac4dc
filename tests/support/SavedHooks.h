#pragma once
// Keeps a hook table (core/Services.h's or game/Services.h's g_services) as it was
// when the object was made and puts it back when it is destroyed, so a test that
// fills or empties hooks leaves the table as it found it. Make it a member of the
// fixture (or a local of the test) before the hooks are changed.

namespace kestrel::test {

template <class Table>
class SavedHooks {
 public:
  explicit SavedHooks(Table& table) : table_(table), saved_(table) {}
  ~SavedHooks() { table_ = saved_; }
  SavedHooks(const SavedHooks&) = delete;
  SavedHooks& operator=(const SavedHooks&) = delete;

 private:
  Table& table_;
  Table saved_;
};

}  // namespace kestrel::test
