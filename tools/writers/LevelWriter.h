#pragma once
// Builds every file of a level from one readable source: the level resource stream
// (level_a.str), the streaming archive (asyncstr.rez) with the streaming table, the
// streamed clip banks (animbank.rez, when the source names any),
// one compartment image per room cell (textured floor, walls and the boxes of the
// props with collision standing in it, drawn by the compartment method), a base
// compartment, the streamed base compartments and the level's collision file. Each file
// is laid out by its own writer; this only turns rooms, props and the sky into their
// sources.
//
// The kestrel-pack "level" source: one directive a line, '#' starts a comment, numbers
// in decimal or 0x hex; files are relative to the source. Z is up.
//   level MAJOR MINOR          the level's numbers (its collision file is
//                              "MAJOR_MINOR_Coll_C0.cdb")
//   stream FILE                a level-stream text (kestrel-pack levelstream) whose
//                              records start the level stream; it must hold the
//                              "LevelSpecificDataType" record when there is a sky.
//                              Further stream lines add their files' records after
//                              the first's; type and total lines belong only in the
//                              first, and only when it is the one stream file
//   lightvolumes FILE          the level's irradiance light volumes, a light-volume
//                              source (tools/writers/LightVolumeWriter.h) whose
//                              volumes, numbered from 0 in its order, the property
//                              data carries; an IrradianceVolumeTrigger's LightVolume
//                              names one by number
//   shapes FILE                a shape source (kestrel-pack gsh): the textures rooms,
//                              props, the sky and decals name (four-character names)
//   grid CELLSIZE ACROSS DOWN MINX MINY
//                              the cell grid; cell (COL, ROW) spans
//                              MINX + COL * CELLSIZE ... and MINY + ROW * CELLSIZE ...
//   fade START END             distance fade of the cells' compartments
//   material FLAGS SOUND DECAL [EFFECT...]
//                              the next collision surface material, as in the
//                              collision source (DECAL: the decal type bullets leave,
//                              e.g. crc:BulletHole)
//   room COL ROW FLOOR WALL HEIGHT [walls=nesw] [floor-material=N] [wall-material=N]
//                              a room filling the cell: a floor at z 0 with texture
//                              FLOOR, walls of texture WALL and HEIGHT on the sides
//                              named (north +y, east +x, south -y, west -x; all four
//                              by default, "walls=-" none); floors and walls collide
//                              with the materials given (0 by default);
//                              method=texture|falloff draws it with the texture
//                              or the falloff method, shade=N (0 to 255) is the grey
//                              of its vertex colours (its baked light, 255 by
//                              default), falloff-start=R,G,B,A and falloff-end=R,G,B,A
//                              the falloff method's colours facing the eye and
//                              edge-on (0 to 1 each), floor-drift=U,V,S sways the
//                              floor's texture by (U, V) repeats and back, S keys
//                              each thirtieth of a second (a material animation)
//   flipbook FILE              a flip-book texture: a shape source whose shapes are
//                              its frames (two or more), named after its first shape;
//                              a room whose floor or wall names it plays it
//   shared                     the level has a shared compartment (the level data's
//                              image, without models, and collision file): the boxes
//                              of the props with collision are its collision
//   fog R G B START END [RAMPSTART RAMPEND]
//                              the level's fog (colour 0 to 255, distances, the ramp
//                              in percent, 0 and 100 by default): its level-data
//                              fields, and every room drawn through it
//   prop NAME TEXTURE SIZE X Y Z [collision] [KEY=VALUE...]
//                              a static-object type NAME drawing a textured box of
//                              side SIZE (its static mesh is the asset NAME_Mesh);
//                              with "collision" the box standing on (X, Y, Z) is part
//                              of the world: it is in the level's collision and is
//                              drawn by the compartment of the room whose cell holds
//                              (X, Y) (a prop with collision outside every room is an
//                              error); KEY=VALUE as the static-object source's object
//                              line takes them, and mesh=MESH (a mesh asset of a
//                              "mesh" line) adds a further mesh to the type
//   solid TEXTURE X0,Y0,Z0 X1,Y1,Z1 [ramp=n|e|s|w]
//                              a box or a ramp in the level's collision, drawn by the
//                              compartment of the room whose cell holds its centre
//                              (tools/writers/SolidGeometry.h)
//   streamed ID X0,Y0 X1,Y1    base compartment ID (1 to 19) draws the solids whose
//                              centre lies in the rectangle, instead of their rooms
//                              (their collision stays the level's); the world loads
//                              base compartments 1 and 2 with the level and the
//                              others when a compartment trigger asks. Ids up to the
//                              highest without a line are empty: asking for one
//                              drops what holds its slot (odd ids share one slot,
//                              even ids another)
//   sky TEXTURE HALFSIZE [X Y Z]
//                              the sky box: an inward-facing textured box (the
//                              static mesh "Skybox_Mesh") and its position
//   decal NAME TEXTURE SIZE [ROTATION]
//                              a decal type: the texture's shape as its asset, sizes
//                              between SIZE / 2 and SIZE, a rotation range in degrees
//   shadow TEXTURE [ALPHA]     the image character shadows project (the "npcshadow"
//                              projector definition) and their strength (the level
//                              data's shadow alpha, 0.6 by default); without it
//                              characters cast none
//   grain TEXTURE INTENSITY SIZE
//                              the film grain laid over every view: the texture's
//                              shape is the image the data shared by all levels
//                              names, INTENSITY (0 to 255) its alpha and SIZE (1 or
//                              more) the screen pixels per grain texel
//   blurmask TEXTURE           the image the radial blur's masked passes are
//                              multiplied by, stretched over the view (the level
//                              data's first field); without it they draw unmasked
//   image NAME TEXTURE         a texture asset NAME: the texture's shape, for records
//                              that name an image (a weapon's scope mask)
//   occluder NAME, centre, radius, near, far, trigger, eye, farplane, nearonly
//                              spherical card occluders, as in the occluder source
//   mesh NAME TEXTURE X0 Y0 Z0 X1 Y1 Z1 [attach=ID,X,Y,Z]... [drift=U,V,SPEED]
//                              a static-mesh asset NAME: a textured box from corner
//                              (X0, Y0, Z0) to corner (X1, Y1, Z1) of its own frame,
//                              with attach points (markers) at (X, Y, Z) of that
//                              frame, ID a name or @ and a number; with drift=, its
//                              texture drifts by (U, V) a loop, SPEED keys a thirtieth
//                              of a second (its one material animation, looping)
//   motion NAME FILE           a motion asset NAME: the block of a motion source
//                              (kestrel-pack motion)
//   skeleton NAME FILE         a skeleton asset NAME from a skeleton source
//                              (kestrel-pack skeleton)
//   hitboxes NAME FILE         a character collision asset NAME from a hit-box
//                              source (kestrel-pack hitboxes)
//   clipbank FILE              the level's resident clip bank from a clip-bank source
//                              (kestrel-pack clipbank): an animation-bank asset the
//                              level data record names (the stream must hold the
//                              "LevelSpecificDataType" record)
//   stategraph FILE [@ID]      an animation-graph state file from a state-graph
//                              source (kestrel-pack stategraph): the state's name is
//                              the source's file name without ".txt" and its id that
//                              name's CRC-32; with @ID (a number) the state is named so
//                              that its id is ID
//   animbank NAME FILE         a streamed clip bank of the level's "animbank.rez"
//                              (tools/writers/StreamedBankWriter.h): its member name
//                              ("animN.bnk", N from 1) and its clip-bank source; the
//                              archive's index lists the banks in the order given
//   animobject NAME MESH [lod1=MESH] [lod2=MESH] [skeleton=SKELETON]
//              [collision=HITBOXES] [scale=S] [always-visible]
//                              an animated-object type ("AnimObjectType") whose main
//                              body draws MESH at the full level of detail and the
//                              meshes given at levels 1 and 2, its hit boxes on the
//                              skeleton's joints
//   meshactor NAME MESH        a mesh-actor type ("MeshActorType") with that mesh
//   archetype NAME [KEY=VALUE...]
//                              an AI archetype ("ArchetypeType"), with the values of
//                              tools/writers/ArchetypeWriter.h (health, fov, range,
//                              min-descent, max-descent, horizontal-speed,
//                              parachute-fade, tactics)
//   vehicle NAME sob=DEFINITION [KEY=VALUE...]
//                              a vehicle type ("VehicleType") whose vehicles are
//                              instances of the smart-object definition, with the
//                              values of tools/writers/VehicleTypeWriter.h; a placed
//                              "TreadedVehicle" or "WheeledVehicle" script object names
//                              it in its field 0xD43DDD1A (text) and its side in Team
//   voicetuning NAME CODE=PERCENT...
//                              the AI voice calls' tuning ("AIDTunableParametersType"):
//                              how often in percent each call is voiced
//                              (tools/writers/VoiceTuningWriter.h)
//   tacticslist NAME TACTIC...
//                              a tactics list ("TacticsListType") of at most 16
//                              tactics, highest priority first
//                              (tools/writers/TacticsListWriter.h)
//   smartobject NAME MESH [fade=N] [havok] [solid] [collision=SHAPES] [friction=F] [motion=MOTION [end-mode=once|loop|pingpong]]
//               [hitpoints=N stage=MESH:PERCENT...] [lod=K:MESH...] [lod-distances=D1[,D2]]
//               [lod-hysteresis=H] [skeleton=SKELETON [animation=SUBSTATE]] [irradiance]
//                              a smart-object type NAME ("SmartObjectType") of one
//                              state, NAME_State, that draws MESH, fading from N units
//                              (40 by default); with "havok" the state's body is
//                              physics-driven; "solid" gives every state a body in
//                              every collision group, whose shape is the mesh's box or,
//                              with collision=, the custom collision definition SHAPES
//                              of the level's stream, its friction step F (0 none to 4
//                              full, a quarter a step; the reader's own without); with
//                              a motion the state plays the
//                              recorded motion MOTION (once by default) and its end
//                              leads to a second state, NAME_Rest, drawing MESH still;
//                              with hit points, each stage is a further state drawing
//                              its mesh once the health falls to its percentage of
//                              them; the initial state draws levels of detail K (0
//                              to 2; level 0 is MESH unless given) switched at the
//                              distances with the hysteresis, skinned meshes posed by
//                              the skeleton, and with an animation plays the
//                              substate of the animation graph named NAME; with
//                              "irradiance" the initial state takes its lighting
//                              from the light volumes it stands in
//                              (tools/writers/SmartObjectWriter.h)
//   sprite NAME TEXTURE [languageN=TEXTURE...]
//                              a sprite ("SpriteType") NAME whose default image is
//                              the texture's shape (the asset NAME_Image, a shape file
//                              of that one shape) and whose image for language N (2
//                              to 9) is the other texture's (NAME_ImageN)
//   particle NAME KEY=VALUES...
//                              a procedural particle definition ("ProcParticleType")
//                              NAME; texture=TEXTURE names one of the shapes, which
//                              becomes its texture asset; the other keys are those of
//                              tools/writers/ParticleTypeWriter.h
//   billboard NAME KEY=VALUES...
//                              a billboard definition ("BillboardType") NAME, its
//                              texture=TEXTURE as a particle's; placed by a
//                              BillboardObject scriptobject whose text field
//                              0xCFB731D7 names it
//   glare NAME KEY=VALUES...
//                              a glare kind ("GlareType") NAME, its texture=TEXTURE
//                              as a particle's (the asset NAME_Image); the other keys
//                              are those of tools/writers/GlareWriter.h
//   glaresource NAME KIND X Y Z
//                              a placed glare of the kind KIND, its light seen from
//                              the camera towards the point X Y Z from the origin
//   strip NAME KEY=VALUES...
//                              a strip type ("StripType") NAME, the track marks a
//                              vehicle record's strip=NAME lays; its texture=TEXTURE
//                              as a particle's (the asset NAME_Texture); the other
//                              keys are those of tools/writers/StripTypeWriter.h
//   meshparticle NAME KEY=VALUES...
//                              a mesh particle definition ("MeshParticleType"); mesh=
//                              names a declared mesh asset
//   teamsprite allied|axis TEXTURE
//                              the side's team sprite: the level data record names
//                              the texture's shape (the asset Allied_TeamSprite or
//                              Axis_TeamSprite) as the side's marker image
//   ragdolldefinition NAME A B C
//   ragdollbody NAME [KEY=VALUE...]
//   ragdolljoint NAME BODYA BODYB [KEY=VALUE...]
//   ragdollhinge NAME BODYA BODYB [KEY=VALUE...]
//                              ragdoll records (a definition, a capsule body, a
//                              ragdoll joint, a limited hinge), with the values of
//                              tools/writers/RagdollWriter.h, in the order given
//                              (bodies before the joints that name them)
//   character NAME TEXTURE [head=TEXTURE] [uniform=FILE] [voice=VOICE] [id=ID]
//                              an animated-object type NAME ("AnimObjectType", the
//                              kind soldiers and bodies are made from; with id=, the
//                              type's id is the number ID instead of NAME's); the joint and
//                              hitbox lines after it, up to the next character, give
//                              its skeleton (NAME_Skeleton), its hit boxes
//                              (NAME_HitBoxes) and its body (the static mesh
//                              NAME_Mesh): a textured box for each hit box, drawn
//                              by the skinned character method and moved by the
//                              box's joint; with head=, the boxes on "JO_head" and
//                              "JO_helmet" make a separate head model instead
//                              (NAME_Head_Mesh, the first soldier variant) in that
//                              texture; with uniform=, the shape source FILE becomes
//                              the shape file NAME_Uniform that the body binds: its
//                              images take the place of the body's textures of the
//                              same names; voice= gives the AI voice its soldiers
//                              speak in (a name of objects/AIVoiceCalls.h)
//   playerarms NAME CHARACTER [folder=FOLDER]
//   playerlegs NAME CHARACTER [folder=FOLDER]
//                              the player's first-person arms or legs
//                              ("PlayerArmsType", "PlayerLegsType",
//                              player/body/PlayerArmsFields.h): the character's skeleton
//                              and body mesh, and the legs' state file FOLDER (at
//                              most 31 characters)
//   joint NAME PARENT X Y Z    a joint of the last character's skeleton, as in the
//                              skeleton source (kestrel-pack skeleton)
//   hitbox JOINT SX SY SZ [X Y Z]
//                              a hit box of the last character on one of its joints,
//                              as a box line of the hit-box source (kestrel-pack
//                              hitboxes)
//   npc NAME TYPE X Y Z HEADING [team=allied|axis] [parachute=TYPE] [drop=TYPE]
//       [weapon=TYPE] [grenade=TYPE] [route=ROUTE] [squad=NAME]
//                              a soldier of the character TYPE the level places
//                              ("PlacedCharacter", tools/writers/PlacedCharacterWriter.h),
//                              made when the level starts, facing HEADING degrees;
//                              with a parachute type he drops on it from (X, Y, Z);
//                              with a weapon ("EnemyWeaponType" of a stream file) he
//                              holds it; with a grenade type he throws it; with a
//                              route he walks it; with a squad he joins the squad of
//                              that id
//   route NAME X,Y,Z...        a patrol route ("PatrolRoute",
//                              tools/writers/PatrolRouteWriter.h): the way points
//                              the soldiers placed with route=NAME walk, there and
//                              back
//   squad NAME X Y Z HEADING [KEY=VALUE...]
//   objective NAME X Y Z HEADING squad=NAME [KEY=VALUE...]
//                              a squad definition and an objective point of a squad
//                              (tools/writers/SquadWriter.h)
//   playerbody NAME TYPE       the local players' third-person bodies wear the
//                              character TYPE
//   scriptobject NAME CLASS X Y Z HEADING [FIELD=KIND:VALUE...]
//                              a placed script object (a property record of the
//                              level's property data, its fields as
//                              tools/writers/PlacedTriggerWriter.h reads them): an in-context-
//                              scene, mounted-gun or player in-context-scene point, a
//                              player start (class Player) or the player's tuning
//                              (class PlayerTuning); a word properties=FILE brings in
//                              the FIELD=KIND:VALUE lines of the file
//   animlight NAME TYPE radius=R fade=START,END colours=R,G,B[/R,G,B...] [...]
//                              an animated-light definition found by the CRC-32 of
//                              NAME ("AnimLightDef", tools/writers/AnimLightWriter.h)
//   dropzone NAME X Y Z radius=R end=H accel=K
//   windvolume NAME X Y Z HEADING box=BX,BY,BZ strength=S [landing=yes|no]
//                              a parachute drop's drop zone and a wind volume
//                              (tools/writers/DropZoneWriter.h)
//   areanetwork FILE [separate]
//                              the level's navigation areas from an area network
//                              source (kestrel-pack areanetwork,
//                              tools/writers/AreaNetworkWriter.h), carried by the
//                              level's property data (written at version 13); with
//                              the word separate, in a path-finding block of its own
//                              that the level data record names (the property data
//                              then carries no areas)
//   rigdefinition, rigentry, rigexit, rigcollection, rig, rigtemplate, mmgdefinition
//                              rig records and mounted-gun definitions
//                              (tools/writers/RigRecordWriter.h)
// The assets a type names are declared on "mesh", "motion", "skeleton" or "hitboxes" lines
// anywhere in the source. Every cell without a room has no compartment. Errors name
// the source line.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/writers/LevelStreamWriter.h"
#include "tools/writers/PackedArchiveWriter.h"
#include "tools/writers/StreamedBankWriter.h"

namespace kestrel::tools {

// The archive's fixed names.
inline constexpr const char* kLevelStreamTable = "comp_stream_data.xml";
inline constexpr const char* kLevelBaseCompartment = "base.cpt";

// What the level's two files hold, before the level-stream and archive writers lay
// them out.
struct LevelFiles {
  LevelStreamDescription stream;              // level_a.str
  std::vector<PackedArchiveMember> archive;   // asyncstr.rez, one group
  std::vector<StreamedBank> streamedBanks;    // animbank.rez; none: no such file
};

// Builds the files' contents from the source text; `folder` resolves the files it
// names. False with `error` set ("line N: ...") on a line it cannot use.
bool BuildLevelFiles(const std::string& text, const std::string& folder, LevelFiles& files, std::string& error);
// The two files' bytes; false with `error` set when the archive cannot be laid out.
bool WriteLevelFiles(const LevelFiles& files, std::vector<uint8_t>& stream, std::vector<uint8_t>& archive,
                     std::string& error);
// The streamed banks' archive (animbank.rez); empty when the level streams no bank.
bool WriteLevelStreamedBanks(const LevelFiles& files, std::vector<uint8_t>& archive, std::string& error);

}  // namespace kestrel::tools
