// The drive held in an error state over a range of retraces (--drive-error).
#include "Platform/plDisc.h"
#include "plInternal.h"

namespace {

// Holds the drive in a chosen error state for a span of retraces. plDiscErrorScript records the
// span; plDiscErrorOnRetrace, run after each tick, tells the drive when it is entered or left.
struct DiscErrorScript {
    int32_t state = DVD_STATE_END;
    int from = -1;   // -1: no script
    int to = -1;
    bool holding = false;
};

DiscErrorScript& TheScript()
{
    return plLasting<DiscErrorScript>();
}

}   // namespace

void plDiscErrorScript(int32_t state, int from, int to)
{
    DiscErrorScript& script = TheScript();
    const bool valid = from >= 0 && to > from;
    script.state = state;
    script.from = valid ? from : -1;
    script.to = valid ? to : -1;
    script.holding = false;
}

void plDiscErrorOnRetrace(uint32_t retrace)
{
    DiscErrorScript& script = TheScript();
    if (script.from < 0)
        return;
    const bool inside = retrace >= uint32_t(script.from) && retrace < uint32_t(script.to);
    // Injects on a change only: with from 10 and to 12, retrace 10 sets the state and 12 clears
    // it.
    if (inside != script.holding) {
        script.holding = inside;
        plDiscInjectState(inside ? script.state : DVD_STATE_END);
    }
}

void plDiscErrorScriptReset() { TheScript() = DiscErrorScript{}; }
