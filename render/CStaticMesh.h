#pragma once
// Static meshes of the level. No static-mesh record type is registered, so the
// level stream skips their records as unknown; with no meshes loaded there is no
// relocation data to free and no texture registration to drop.

class CScreen;

class CStaticMesh {
 public:
  static void InitClass(CScreen* screen);
  // Frees the meshes' relocation data once the level is fixed up.
  static void UnloadRelocationFile();
  // Drops the texture registrations of the level's meshes at level shutdown.
  static void UnRegisterAllTextures();
};
