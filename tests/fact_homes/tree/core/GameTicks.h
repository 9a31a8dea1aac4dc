// The homes may write their own facts.
constexpr float kTicksPerSecond = 59.94f;
