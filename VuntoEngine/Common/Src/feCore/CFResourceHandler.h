// The registry of resource clients.
#pragma once

class CFResourceClient;

class CFResourceHandler {
public:
    // Takes the client out of the registry and out of its mode's ring.
    void UnregisterClient(CFResourceClient* client);
};

extern CFResourceHandler* feResourceHandler;
