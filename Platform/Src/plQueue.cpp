// Message queues over the caller's slots: a ring, sent to the back, jammed to
// the front, received from the front.
#include "plInternal.h"

// Passes messages between threads through a ring in the caller's array, which must outlive its use
// by the queue. The oldest message sits at first and used counts those waiting, so the next free
// slot is first + used, wrapped at count. Senders and receivers share one condition under the
// layer lock, and each change wakes them all to test again.
struct plQueueImpl {
    OSMessage* slots = nullptr;
    int count = 0;
    int first = 0;
    int used = 0;
    std::condition_variable changed;
};

namespace {

bool HasRoom(const plQueueImpl* impl)
{
    return impl->used < impl->count;
}

bool HasMessage(const plQueueImpl* impl)
{
    return impl->used > 0;
}

// Waits, when blocking, until the queue is ready; whether it is.
bool WaitUntil(plLock& lock, plQueueImpl* impl, int flags, bool (*ready)(const plQueueImpl*))
{
    // A non-blocking call satisfies the condition at once, so the result comes from testing the
    // queue afterwards.
    plWait(lock, impl->changed, [impl, flags, ready] { return flags != OS_MESSAGE_BLOCK || ready(impl); });
    return ready(impl);
}

}   // namespace

void OSInitMessageQueue(OSMessageQueue* queue, OSMessage* slots, int count)
{
    plLock lock(plLayerMutex());
    if (queue->impl == nullptr) {
        queue->impl = new plQueueImpl;
    }
    plQueueImpl* impl = queue->impl;
    impl->slots = slots;
    // With a count of 0 HasRoom is false, so the divisions by count below are not reached.
    impl->count = count > 0 ? count : 0;
    impl->first = 0;
    impl->used = 0;
}

bool OSSendMessage(OSMessageQueue* queue, OSMessage message, int flags)
{
    plLock lock(plLayerMutex());
    plQueueImpl* impl = queue->impl;
    if (!WaitUntil(lock, impl, flags, HasRoom)) {
        return false;
    }
    // With 4 slots, first 3 and used 2, the message goes to slot 1.
    impl->slots[(impl->first + impl->used) % impl->count] = message;
    impl->used++;
    impl->changed.notify_all();
    return true;
}

bool OSJamMessage(OSMessageQueue* queue, OSMessage message, int flags)
{
    plLock lock(plLayerMutex());
    plQueueImpl* impl = queue->impl;
    if (!WaitUntil(lock, impl, flags, HasRoom)) {
        return false;
    }
    // Adding count before the step back avoids a negative index: from 0 of 4 slots it goes to 3.
    impl->first = (impl->first + impl->count - 1) % impl->count;
    impl->slots[impl->first] = message;
    impl->used++;
    impl->changed.notify_all();
    return true;
}

bool OSReceiveMessage(OSMessageQueue* queue, OSMessage* message, int flags)
{
    plLock lock(plLayerMutex());
    plQueueImpl* impl = queue->impl;
    if (!WaitUntil(lock, impl, flags, HasMessage)) {
        return false;
    }
    if (message != nullptr) {
        *message = impl->slots[impl->first];
    }
    impl->first = (impl->first + 1) % impl->count;
    impl->used--;
    impl->changed.notify_all();
    return true;
}

void plMessageQueueDestroy(OSMessageQueue* queue)
{
    plLock lock(plLayerMutex());
    delete queue->impl;
    queue->impl = nullptr;
}
