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
// The homes of the ids player/Facts.cpp writes again in other forms.
constexpr uint32_t kIds[] = {0x2F6A1B3C, 0x5E11D0A7, 0x6B3C9D21, 0x71A4E58F, 0x1C2D3E4F, 0x89A3E335};
// Numbers that look like ids but are none: a round count, a 64-bit value.
constexpr int kRound = 100000;
constexpr uint64_t kWide = 0x123456789ABCDEF0;
