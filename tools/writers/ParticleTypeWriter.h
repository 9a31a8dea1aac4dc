#pragma once
// Builds the particle definition records of the level resource stream from KEY=VALUES
// pairs, VALUES separated by commas. Keys not given keep the record's defaults. A
// particle type's name may be @ and the number of an id whose name is not known (the
// ids the game asks for by number).
//
// "ProcParticleType" (MakeProcParticleTypeResource):
//   texture=ASSET  sound=ALIAS  priority=N  seed=N  render=N  bin=N  alphaclip=N
//   alpha=MIN,MAX,END (0..128)  colour=R,G,B (start minimum)  colourmax=R,G,B
//   endcolour=R,G,B  endcolourmax=R,G,B  nofog=0|1  fogmultiplier=X  depthbias=X
//   delay=N (ticks / 2)  rate=N  lifetime=SECONDS[,MINFRACTION]  syslifetime=SECONDS
//   sizeclass=N  boxmin=X,Y,Z  boxmax=X,Y,Z  velmin=X,Y,Z  velmax=X,Y,Z
//   accel=X,Y,Z  accelend=X,Y,Z  velend=X,Y,Z  sizemin=W,H  sizemax=W,H
//   endscale=X[,Y]  pivot=X,Y  rotation=MIN,MAX  spin=MIN,MAX[,ENDRATIO]
//   fade=IN,OUT  orient=0|1  animation=TYPE,ACROSS,DOWN,RATE  axis=TYPE,X,Y,Z
//   distancefade=NEARZERO,NEARFULL,FARZERO,FARFULL
//   heightfade=LOWZERO,LOWFULL,HIGHZERO,HIGHFULL  trail=LENGTH,SPACING
//   noise=AMPLITUDE,PERIOD,GROWTH  worldaccel=0|1  statebased=0|1  preroll=0|1
//
// "MeshParticleType" (MakeMeshParticleTypeResource):
//   mesh=ASSET  priority=N  limit=N  life=SECONDS,VARIANCE
//   particlelife=SECONDS,VARIANCE  emission=INTERVAL,COUNT  startpos=X,Y,Z
//   startbox=X,Y,Z (half extents)  dir=X,Y,Z,SPREAD  speed=SPEED,VARIANCE
//   accel=X,Y,Z,DAMPING  scale=START,VARIANCE,END,VARIANCE
//   yaw|pitch|roll=START,VARIANCE,RATE,RATEVARIANCE
//
// "BillboardType" (MakeBillboardTypeResource):
//   texture=ASSET  render=N  alpha=N (0..128, all three)  colour=R,G,B (the whole life)
//   nofog=N (fog off when above 0)  size=W,H  axistype=N  axispreset=0|1|2
//   distancefade=NEARZERO,NEARFULL,FARZERO,FARFULL

#include <string>
#include <vector>

#include "tools/writers/LevelStreamWriter.h"

namespace kestrel::tools {

// False with `error` naming the pair it cannot use. `assets` receives the names of
// the assets the record refers to (the texture or the mesh).
bool MakeProcParticleTypeResource(const std::string& name, const std::vector<std::string>& pairs,
                                  LevelStreamResource& resource, std::vector<std::string>& assets,
                                  std::string& error);
bool MakeBillboardTypeResource(const std::string& name, const std::vector<std::string>& pairs,
                               LevelStreamResource& resource, std::vector<std::string>& assets, std::string& error);
bool MakeMeshParticleTypeResource(const std::string& name, const std::vector<std::string>& pairs,
                                  LevelStreamResource& resource, std::vector<std::string>& assets,
                                  std::string& error);

}  // namespace kestrel::tools
