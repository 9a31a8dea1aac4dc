/* Defines pi and, derived from it, the factor turning degrees into radians. */
inline constexpr float kPi = 3.14159265f;
inline constexpr float kDegreesToRadians = kPi / 180.0f;
