#pragma once
// A small menu framework: a tree of items, each either a node with a fixed number of
// named transitions to other items or a leaf that carries a datum of type T. The
// d-pad communication menu is one such tree (ui/hud/CommIntent.h). Items are static
// objects that live for the whole program. Main thread.

namespace MenuSys {

template <typename T>
class MenuItem {
 public:
  virtual ~MenuItem() = default;
  // Stores transition `index` (item and name); an item without transitions ignores it.
  virtual void AddMenuItem(int, MenuItem<T>*, const char*) {}
  // The item and the name of transition `index`; null when there is none.
  virtual MenuItem<T>* GetMenuItem(int) const { return nullptr; }
  virtual const char* GetTransitionName(int) const { return nullptr; }
  // The leaf's datum; null for an item that is not a leaf.
  virtual T* GetData() { return nullptr; }
};

template <typename T, int N>
class TransitionMenuItem : public MenuItem<T> {
 public:
  void AddMenuItem(int index, MenuItem<T>* item, const char* name) override {
    if (index < 0 || index >= N) return;
    m_transitions[index] = {item, name};
  }
  MenuItem<T>* GetMenuItem(int index) const override {
    return index >= 0 && index < N ? m_transitions[index].item : nullptr;
  }
  const char* GetTransitionName(int index) const override {
    return index >= 0 && index < N ? m_transitions[index].name : nullptr;
  }

 private:
  struct Transition {
    MenuItem<T>* item = nullptr;
    const char* name = nullptr;
  };
  Transition m_transitions[N] = {};
};

template <typename T>
class DataMenuItem : public MenuItem<T> {
 public:
  explicit DataMenuItem(T* data) : m_data(data) {}
  T* GetData() override { return m_data; }

 private:
  T* m_data;
};

}  // namespace MenuSys
