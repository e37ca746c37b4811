// Placeholder until the mighty lummox is built: the boss gun's event handler.
#pragma once

struct TActorEventData;

struct CMightyVidovi {
    // The boss fires its gun.
    static void FireScrutterGun(TActorEventData*) {}
};
