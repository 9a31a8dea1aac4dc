#pragma once
// The player's in-context-scene controller as far as the player holds one: what its
// point handed it (the animation, the scene properties and the point) and the
// messages it has heard. It moves nothing: the player stays where he is. Main thread
// only.

#include <cstdint>

#include "game/EventReceivers.h"

namespace CinematicTools {
class PlayerICSPoint;
struct PICSFlexProperties;
}  // namespace CinematicTools

class PlayerICSController : public IEventReceiver {
 public:
  // The message that starts the scene's playback.
  static constexpr uint32_t kActivateMessage = 0x4F1066FB;

  PlayerICSController(uint32_t animation, const CinematicTools::PICSFlexProperties& properties,
                      CinematicTools::PlayerICSPoint* point)
      : m_animation(animation), m_properties(&properties), m_point(point) {}

  // Counts the messages; the activate message starts playback.
  bool HandleEventOrMessage(IEvent& event) override;

  uint32_t GetAnimation() const { return m_animation; }
  const CinematicTools::PICSFlexProperties& GetProperties() const { return *m_properties; }
  CinematicTools::PlayerICSPoint* GetPoint() const { return m_point; }
  bool IsPlaying() const { return m_playing; }
  int GetMessagesHeard() const { return m_messages; }

 private:
  uint32_t m_animation = 0;
  const CinematicTools::PICSFlexProperties* m_properties = nullptr;
  CinematicTools::PlayerICSPoint* m_point = nullptr;
  bool m_playing = false;
  int m_messages = 0;
};
