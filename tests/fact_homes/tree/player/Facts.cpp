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
// Ids written again in any form: an array, an enum, a case label, an argument, a
// comparison, in decimal.
constexpr uint32_t kPair[2] = {0x2F6A1B3C, 0};
enum Field : uint32_t { kField = 0x5E11D0A7u };
void g(uint32_t id) { switch (id) { case 0x6B3C9D21: break; } }
void h() { Find(0x71a4e58f); }
bool k(uint32_t id) { return id == 0x1C2D3E4F; }
constexpr uint32_t kDecimal = 2309219125u;
// Left alone: ids in comments and texts, an id written twice in one file, a round count
// and a 64-bit value: /* 0x2F6A1B3C */ 0x5E11D0A7
/* 0x6B3C9D21
   0x71A4E58F */
const char* kText = "field @0x1C2D3E4F";
constexpr uint32_t kOwn[2] = {0x0BADF00D, 0x0BADF00D};
constexpr uint32_t kOwnAgain = 0x0BADF00D;
constexpr int kRound = 100000;
constexpr uint64_t kWide = 0x123456789ABCDEF0;
