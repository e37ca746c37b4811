// Placeholder until actor files and animation events are built: no actor
// calls the hooks, so there is nothing to keep.
#include "bActor/bActor.h"

void bSetAnimEventCallbacks(TBAnimEventFileCallback, TBAnimEventFileCallback, TBAnimEventPlayCallback) {}
