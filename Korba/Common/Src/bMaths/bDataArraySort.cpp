// Sorting data arrays by ascending key: bubble, quick, merge and qsort.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "bKernel/bDebug.h"
#include "bMaths/bDataArray.h"

// Adaptive bubble sort: a pass starts one before the previous pass's first
// swap and stops at the first ordered pair at or beyond the previous pass's
// last swap plus 2.
static void bSortBubble(TBDataElement* e, int count)
{
    int start = 0, bound = count - 1;
    for (;;) {
        int firstSwap = -1, lastSwap = -1;
        for (int i = start; i < count - 1; i++) {
            if (e[i].key > e[i + 1].key) {
                std::swap(e[i], e[i + 1]);
                if (firstSwap < 0)
                    firstSwap = i;
                lastSwap = i;
            } else if (i >= bound) {
                break;
            }
        }
        if (firstSwap < 0)
            return;
        start = firstSwap > 0 ? firstSwap - 1 : 0;
        bound = lastSwap + 2 < count - 1 ? lastSwap + 2 : count - 1;
    }
}

// Quick sort of [lo, hi] around the key of the range's first element. Only
// the smaller part is sorted by recursion, so an already sorted array cannot
// exhaust the stack.
static void bSortQuick(TBDataElement* e, int lo, int hi)
{
    while (lo < hi) {
        const float pivot = e[lo].key;
        int i = lo, j = hi;
        bool allEqual = false;   // the keys from i to j all equal the pivot
        do {
            while (pivot > e[i].key)
                i++;
            while (e[j].key > pivot)
                j--;
            if (i >= j)
                break;
            if (e[i].key > e[j].key) {
                std::swap(e[i], e[j]);
                continue;
            }
            // Both ends hold the pivot: move the first key that differs to the
            // side it belongs to.
            int k = i + 1;
            while (k <= j && !(e[k].key > pivot || e[k].key < pivot))
                k++;
            if (k > j) {
                allEqual = true;
                break;
            }
            std::swap(e[k], e[e[k].key > pivot ? j : i]);
        } while (i < j);

        int leftEnd, rightStart;
        if (allEqual) {
            leftEnd = i - 1;
            rightStart = j + 1;
        } else if (i > j) {
            leftEnd = j;
            rightStart = i;
        } else if (e[i].key < pivot) {
            leftEnd = i;
            rightStart = i + 1;
        } else if (e[i].key > pivot) {
            leftEnd = i - 1;
            rightStart = i;
        } else {
            leftEnd = i - 1;
            rightStart = i + 1;
        }
        if (leftEnd - lo < hi - rightStart) {
            bSortQuick(e, lo, leftEnd);
            lo = rightStart;
        } else {
            bSortQuick(e, rightStart, hi);
            hi = leftEnd;
        }
    }
}

// Bottom-up stable merge sort between the array's two halves; leaves the
// sorted data under array->elements, exchanging the halves when needed.
template <typename Array, typename Greater> static void bSortMerge(Array* array, Greater greater)
{
    auto* from = array->elements;
    auto* to = array->scratch;
    const int64_t count = array->count;
    for (int64_t width = 1; width < count; width *= 2) {
        for (int64_t start = 0; start < count; start += 2 * width) {
            const int64_t middle = std::min(start + width, count), end = std::min(start + 2 * width, count);
            int64_t left = start, right = middle, out = start;
            while (left < middle && right < end)
                to[out++] = greater(from[left], from[right]) ? from[right++] : from[left++];
            while (left < middle)
                to[out++] = from[left++];
            while (right < end)
                to[out++] = from[right++];
        }
        std::swap(from, to);
    }
    if (from != array->elements)
        std::swap(array->elements, array->scratch);
}

static bool bKeyGreater(const TBDataElement& a, const TBDataElement& b) { return a.key > b.key; }

static bool bGroupKeyGreater(const TBDataElementWide& a, const TBDataElementWide& b)
{
    return a.group > b.group || (a.group == b.group && a.key > b.key);
}

void bDataArraySortMerge(TBDataArray* array)
{
    // Without a scratch half there is nowhere to merge; the bubble sort is
    // stable too and gives the same order.
    if (!array->scratch) {
        bSortBubble(array->elements, array->count);
        return;
    }
    bSortMerge(array, bKeyGreater);
}

void bDataArraySortMerge(TBDataArrayWide* array)
{
    if (!array->scratch) {
        if (bVerbose(BDVERBOSEMODULE_KERNEL))
            bPrintError("bDataArraySortMerge: array has no scratch space, not sorted\n");
        return;
    }
    bSortMerge(array, bGroupKeyGreater);
}

int bDataArrayCompareElement(const void* a, const void* b)
{
    const float ka = static_cast<const TBDataElement*>(a)->key;
    const float kb = static_cast<const TBDataElement*>(b)->key;
    if (ka > kb)
        return 1;
    if (ka < kb)
        return -1;
    return 0;
}

void bmDataArraySort(TBDataArray* array, EBSortType kind)
{
    switch (kind) {
    case BSORTTYPE_BUBBLE:
        bSortBubble(array->elements, array->count);
        break;
    case BSORTTYPE_QUICK:
        bSortQuick(array->elements, 0, array->count - 1);
        break;
    case BSORTTYPE_MERGE:
        bDataArraySortMerge(array);
        break;
    case BSORTTYPE_SYSTEM:
        if (array->count > 0)
            qsort(array->elements, array->count, sizeof(TBDataElement), bDataArrayCompareElement);
        break;
    default:
        break;
    }
}
