// Scripted animation events: an event's text is an action list, read when
// its actor loads and run when an animation passes the event in a world.
//
// The text is in the text form: a version, the number of actions, then the
// action records. The list is kept in the event record's slot for it; the
// text itself is never changed.
#include "frRuntime/frAnimEvents.h"

#include <cstring>

#include "feCore/CFResourceClient.h"
#include "frRuntime/CFActionListEntry.h"
#include "frRuntime/CFWorldFileParser.h"
#include "frRuntime/frScriptNodeReference.h"

namespace {

// The parser of event texts; it belongs to no world.
CFWorldFileParser fAnimEventParser;

}   // namespace

// The resource keeps itself in the instance's user pointer and its owner in the client base.
CFWorldNode* frActorInstanceNode(const _TBActorInstance* instance)
{
    const auto* resource = instance ? static_cast<const CFResourceClient*>(instance->userData) : nullptr;
    return resource ? static_cast<CFWorldNode*>(resource->fOwner) : nullptr;
}

void FixupAnimationEvent(_TBActor*, _TBActorNode*, _TBActorAnimEvent* event)
{
    event->actionList = nullptr;
    event->count = 0;
    if (!event->data)
        return;
    // The text ends at its terminator, or with the area it lies in.
    const char* text = reinterpret_cast<const char*>(event->data);
    CFWorldFileParser& parser = fAnimEventParser;
    parser.fOpen(text, strnlen(text, event->dataLength), 0, 0);
    parser.fVersion = parser.fGetNextInt();
    const int count = parser.fGetNextInt();
    CFActionListEntry* list = count && !parser.fFailed ? parser.fParseActionList(count) : nullptr;
    if (parser.fFailed)
        return;   // a text cut short gives no list (fParseActionList freed what it built)
    fPostLoadFixupActionList(list, nullptr);
    event->actionList = list;
    event->count = uint8_t(count);
}

void FreeAnimationEvent(_TBActor*, _TBActorNode*, _TBActorAnimEvent* event)
{
    if (auto* list = static_cast<CFActionListEntry*>(event->actionList))
        list->DeleteActionList();
    event->actionList = nullptr;
}

void PlayAnimationEvent(_TBActorInstance* instance, _TBActorNodeInstance* node, _TBActorAnimEvent* event)
{
    if (!frCurrentWorld())
        return;
    fAnimEventActorInstance = instance;
    fAnimEventActorNodeInstance = node;
    fCurrentActionNode = frActorInstanceNode(instance);
    frExecCompleteActionList(static_cast<CFActionListEntry*>(event->actionList));
    fAnimEventActorInstance = nullptr;
    fAnimEventActorNodeInstance = nullptr;
}
