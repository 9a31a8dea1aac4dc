#pragma once
// The tactic of a soldier in a squad: whenever he has nothing else to do and is alive,
// he walks to the place his squad's behaviour last gave him (his micro objective),
// along the path the area network gives, with a locomotion action. He stays where he
// stands when he is within the squad's fine threshold of the place (or nearer than
// the shortest stretch a locomotion action walks); a place he has already set off for
// he walks to again only once he stands farther from it than the squad's threshold,
// the distance at which the squad counts him as there. A place that changes while he
// walks is taken up when the walk is over. The squad sees his arrival in his position
// alone. A soldier hanging from his parachute does not walk. Main thread only, inside
// the agent's update.

class SoldierAI;

namespace AI::TacticSquadMove {

// Queues the walk to the agent's place; false (nothing queued) for an agent in no
// squad, one his squad has given no place, or one with no need to walk.
bool Eval(SoldierAI& agent);

}  // namespace AI::TacticSquadMove
