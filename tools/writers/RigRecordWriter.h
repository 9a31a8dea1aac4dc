#pragma once
// Builds the level-stream records of rigs and mounted-gun definitions (record types and
// field ids in ai/rigs/RigFields.h) from a level source line's words. A NAME is hashed; @N
// (decimal or 0x hex) gives the id directly. Positions are X Y Z words or X,Y,Z;
// headings degrees about the world Z axis (0 faces +y, counter-clockwise).
//   rigdefinition NAME [type=NAME] [radius=R] [package0=NAME] [package1=NAME]
//       [package2=NAME] [entries=N] [exits=N] [player-collision] [protocols=P,P,...]
//       [skeleton=ASSET]
//                        a rig definition; its entries and exits default to the
//                        aliases given for it. The skeleton (the level's skeleton
//                        asset of that name) is the one the aliases' animations are
//                        played on to place them. Protocols: cover, fixed-fire,
//                        hit-reaction, death-reaction, melee, ics, mounted-gun, path,
//                        player-ics or @N
//   rigentry DEFINITION X,Y,Z [heading=H] [pose=N] [animation=NAME] [flag]
//   rigexit DEFINITION X,Y,Z [heading=H] [pose=N] [animation=NAME]
//                        an entry (exit) alias of the definition, relative to its rig
//   rigcollection NAME [radius=R] [flag] [count=N]
//                        a collection template
//   rig NAME DEFINITION X Y Z HEADING [collection=NAME] [left=NAME] [right=NAME]
//       [visibility=V,V,...]
//                        a placed rig, in the level collection unless another is
//                        named. Visibility: high-left, middle-left, low-left,
//                        high-centre, middle-centre, low-centre, high-right,
//                        middle-right, low-right, left, right, back
//   rigtemplate NAME DEFINITION COLLECTION X Y Z HEADING [left=NAME] [right=NAME]
//       [visibility=V,V,...]
//                        a rig of a collection template
//   mmgdefinition NAME [rig=NAME] [player-gun=NAME] [enemy-gun=NAME]
//       [weapon-object=NAME] [mount-object=NAME]
//                        a mounted-gun definition

#include <string>
#include <vector>

#include "tools/writers/LevelStreamWriter.h"

namespace kestrel::tools {

// Whether the directive is one of the seven above.
bool IsRigDirective(const std::string& directive);

// Collects the records of a source's rig lines, then gives them in stream order
// (definitions, their aliases, collections, rigs, mounted-gun definitions).
class RigRecordWriter {
 public:
  // The records of one line: the directive and its words after it. False with
  // `error` naming what it cannot use.
  bool AddLine(const std::string& directive, const std::vector<std::string>& words, std::string& error);
  // Fills in the counts definitions leave out and adds the level collection when a
  // placed rig needs it; false with `error` when an alias names no definition.
  bool Finish(std::vector<LevelStreamResource>& resources, std::string& error);
  bool IsEmpty() const;
  // The skeleton assets the definitions name, in line order (the level checks them).
  const std::vector<std::string>& SkeletonAssets() const { return m_skeletonAssets; }

 private:
  struct Definition {
    LevelStreamResource record;
    std::string name;
    bool entriesGiven = false;
    bool exitsGiven = false;
    int entries = 0;
    int exits = 0;
  };
  bool AddDefinition(const std::vector<std::string>& words, std::string& error);
  bool AddAlias(bool entry, const std::vector<std::string>& words, std::string& error);
  bool AddCollection(const std::vector<std::string>& words, std::string& error);
  bool AddRig(bool placed, const std::vector<std::string>& words, std::string& error);
  bool AddMountedGun(const std::vector<std::string>& words, std::string& error);

  std::vector<Definition> m_definitions;
  std::vector<LevelStreamResource> m_aliases;
  std::vector<std::string> m_aliasDefinitions;
  std::vector<LevelStreamResource> m_collections;
  std::vector<LevelStreamResource> m_rigs;
  std::vector<LevelStreamResource> m_mountedGuns;
  std::vector<std::string> m_skeletonAssets;
  bool m_needsLevelCollection = false;
};

}  // namespace kestrel::tools
