// A tree actor without an instance whose animations play as long as the test
// says: a state that waits for an animation's end or its event can be
// stepped through without an actor file.
#pragma once
#include "Framework/Props/CAnimTreeActorResource.h"

class CScriptedTreeActor : public CAnimTreeActorResource {
public:
    CScriptedTreeActor() : CAnimTreeActorResource(0u, "scripted", 11) {}
    int IsAnimPlaying() override { return m_playing; }
    int IsAnimPlaying(unsigned int) override { return m_playing; }

    int m_playing = 0;
};
