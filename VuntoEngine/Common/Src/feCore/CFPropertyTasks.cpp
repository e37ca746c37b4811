// The shared pool of property tasks.
#include "feCore/CFProperty.h"

#include "feCore/fAlloc.h"

_TFPropertyTask* propertyTaskPool;
int fNoofTasks;
int fLastTask;

void feInitPropertyHandler(int count)
{
    if (count < 0)
        count = 0;
    if (count > FPROPERTY_MAXTASKS)
        count = FPROPERTY_MAXTASKS;
    propertyTaskPool = static_cast<_TFPropertyTask*>(
        bkHeapAlloc(unsigned(count) * sizeof(_TFPropertyTask), "File", 0, FALLOC_ENGINE_HEAP));
    fNoofTasks = propertyTaskPool ? count : 0;
    fLastTask = 0;
    for (int i = 0; i < fNoofTasks; i++)
        propertyTaskPool[i].curve = FPROPERTYCURVE_FREE;
}

void feShutdownPropertyHandler()
{
    bkHeapFree(propertyTaskPool);
    propertyTaskPool = nullptr;
    fNoofTasks = 0;
}

int fFindPropertyTask(int current)
{
    if (current != FPROPERTY_NOTASK)
        return current;
    if (fNoofTasks == 0)
        return FPROPERTY_NOTASK;
    // Round the pool from the slot after the one handed out last, back to it.
    for (int i = (fLastTask + 1) % fNoofTasks; i != fLastTask; i = (i + 1) % fNoofTasks) {
        if (propertyTaskPool[i].curve == FPROPERTYCURVE_FREE) {
            fLastTask = i;
            return i;
        }
    }
    return FPROPERTY_NOTASK;
}

void fFreePropertyTask(int index)
{
    if (index >= 0 && index < fNoofTasks)
        propertyTaskPool[index].curve = FPROPERTYCURVE_FREE;
}
