// Placeholder until the talk NPC is built: it starts no conversation.
#pragma once

class CPropNPC {
public:
    // Starts the conversation with the player; non-zero when one started: none yet.
    int StartConversationWithPlayer() { return 0; }
};
