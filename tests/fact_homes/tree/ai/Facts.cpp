// Each line below writes one fact away from its home; comments may: 59.94, 3.14159.
float a = 59.94f;
float b = 0.01668335f * dt;
float c = 6.2831853f;
float d = x * 180.0f / kPi;
float e = 0.017453292f * y;
constexpr uint32_t kSeatedCollisionId = 5;
void f() { node->SetCollisionId(13); }
constexpr uint32_t kOpenMessage = 0x12345678;
Transition t = {0x806FA3E2, nullptr};
constexpr uint32_t kSwitchEvent = NameCrc("Activate");
#include "platform/physics/Physics.h"
constexpr uint32_t kRestoreEvent = 96;
constexpr uint32_t kGrip = 0x4C83C769;
constexpr uint32_t kHeading = NameCrc("Heading");
