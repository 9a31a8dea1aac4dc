#pragma once
// The class-wide start-up, level reset and shutdown of anim/'s classes that the game's
// flow runs at fixed places of its lists: the program's class registrations, the
// level's preload and fix-ups, a restart and the level's end. Each call is one step of
// those lists, in the order the flow gives; the classes behind them stay anim/'s own.
// Main thread only.

namespace kestrel::anim {

// Class registration (once per program): the motion graph's table, the ragdoll control
// records' registry with its handler, and object avoidance's empty registry.
void InitMotionGraphClass();
void InitRagdollControlClass();
void InitObjectAvoidanceClass();

// Each pass of the outer level loop: the animation graphs' script host comes up first
// (a live one closes first, so every level starts from a fresh state) and goes down
// last.
void InitScriptHost();
void ShutdownScriptHost();

// Level preload: the streamed animation bank manager comes up with the level's bank
// table.
void InitBankManagerClass();
// Level load: one step of priming the banks the level asked for; false once none is
// pending (nothing was stepped). *progress is the priming's progress in percent.
bool StepPendingBanks(float* progress);
// Level fix-up: the motion graph's table is there for the level's graphs.
void InitMotionGraph();

// Restart: object avoidance's registry is emptied; the bank manager (when there is
// one) is a scene node again after the scene's reset; the bank reload is waited for
// and bank 1 asked for again, waited for; the hit-reaction masks are built again on
// first use.
void ResetObjectAvoidance();
void ReaddBankManager();
void ReloadBanks();
void ResetReflexMasks();

// Level end, each at its place in the shutdown list: the ragdoll control records; the
// bank manager; the locomotion bank's clips and the soldiers' shared joint sets; then
// clips, skeletons, the task factory, the animation graphs and the motion graph.
void ShutdownRagdollControl();
void ShutdownBankManagerClass();
void ShutdownLocomotion();
void ShutdownAnimationData();
// The end of the level's shutdown, after the compartments: the hit-reaction masks go.
void ShutdownReflexMasks();

}  // namespace kestrel::anim
