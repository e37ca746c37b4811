// How often the heap has said no: a caller that sees a request fail can
// tell a full heap from any other reason.
#pragma once

// How many requests the heap has refused for want of a free block since it was started or reset.
unsigned int bkHeapRefusedRequests();
