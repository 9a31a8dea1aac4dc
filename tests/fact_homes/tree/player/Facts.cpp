// Written a second time: the same name and value, and the same hash under another name.
constexpr uint32_t kRestoreEvent = 96;
constexpr uint32_t kHandGrip = 0x4C83C769u;
// Allowed: a mask and a small count.
constexpr uint32_t kMask = 0x7FFFFFFF;
constexpr uint32_t kCount = 96;
