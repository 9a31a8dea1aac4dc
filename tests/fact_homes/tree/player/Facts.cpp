// Written a second time: the same name and value, and the same hash under another name.
constexpr uint32_t kRestoreEvent = 96;
constexpr uint32_t kHandGrip = 0x4C83C769u;
constexpr uint32_t kHeading = NameCrc("Heading");
// Allowed: a mask, a small count, a name's id under another name and a constant that
// reads a vocabulary's.
constexpr uint32_t kMask = 0x7FFFFFFF;
constexpr uint32_t kCount = 96;
constexpr uint32_t kFacing = NameCrc("Heading");
constexpr uint32_t kTurn = Vocabulary::kHeading;
