#pragma once
// The front end's multiplayer screens: what the statistics screen a match round ends
// on is to show. Main thread.

class CMPUIHandler {
 public:
  // The statistics screen shows only the final statistics (a match of one round).
  static bool m_bShowFinalStatsOnly;
};
