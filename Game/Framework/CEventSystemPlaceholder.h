// Placeholder until the animation-event system is built: the events a level
// world opens when it is made and closes when it goes, and the queued events
// it hands on each frame. There are no events yet.
#pragma once

struct CEventSystem {
    static void InitEvents() {}
    static void DeInitEvents() {}
    static void CheckForQueuedEvents() {}
};
