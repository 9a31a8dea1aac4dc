// The message home of this small tree: one message by name, one by value.
namespace ScriptMessage {
inline constexpr uint32_t kActivate = NameCrc("Activate");
inline constexpr uint32_t kItemGone = 0x806FA3E2;
}
