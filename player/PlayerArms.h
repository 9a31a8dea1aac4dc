#pragma once
// The player's first-person arms: the weapon models hang from them, and the player's
// state machine asks them for animation states by name (the spine on partition 2,
// the arms' own on partition 1), each with the script event to fire at the arms'
// script object when it ends (-1: none) and its blend time. The arms keep the last
// request of each kind, whether the weapons are lowered, and the script object they
// run (the held model's). Class lifecycle steps run by start-up and shutdown; the
// class keeps no class-wide state, so each step has nothing to create or free. Main
// thread.

class BSObject;
class PlayerWeaponObject;

class PlayerArms {
 public:
  struct Animation {
    const char* state = nullptr;
    const PlayerWeaponObject* model = nullptr;
    int partition = 0;
    int doneEvent = -1;
    float blendTime = 0.0f;
  };

  static void InitClass();
  static void ShutdownHandler();

  void PlaySpineAnimation(const char* state, int partition, int doneEvent, float blendTime);
  void PlayAnimation(const char* state, const PlayerWeaponObject* model, int partition, int doneEvent, float blendTime);
  const Animation& GetSpineAnimation() const { return m_spine; }
  const Animation& GetAnimation() const { return m_animation; }
  bool AreWeaponsLowered() const { return m_weaponsLowered; }
  void SetWeaponsLowered(bool lowered) { m_weaponsLowered = lowered; }
  void SetScript(BSObject* script) { m_script = script; }
  BSObject* GetScript() const { return m_script; }

 private:
  Animation m_spine;
  Animation m_animation;
  bool m_weaponsLowered = false;
  BSObject* m_script = nullptr;
};
