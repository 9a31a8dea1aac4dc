#pragma once
// The position a request carries as its data, a script message's or a script event's
// (a plane drop's kRequestPlaneDrop, a supply drop's request): null when the event
// carries none, or a position that is not finite. Main thread only.

class CVector3;
class IEvent;

const CVector3* RequestedPosition(const IEvent& event);
