// Placeholder until the resource handler is built: unregistering a client
// only takes it out of its mode's ring.
#include "feCore/CFResourceClient.h"
#include "feCore/CFResourceHandler.h"

CFResourceHandler* feResourceHandler;

void CFResourceHandler::UnregisterClient(CFResourceClient* client) { client->fUnlink(); }
