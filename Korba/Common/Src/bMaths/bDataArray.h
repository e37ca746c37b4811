// Fixed-capacity lists of (key, pointer) pairs sorted by their float key. A
// wide variant adds a group, sorted first, and a second pointer. Each array
// is one heap block that also holds a scratch half for the merge sort, so
// sorting allocates nothing; the merge sort may exchange the two halves.
#pragma once
#include <cstdint>

struct TBDataElement {
    float key;
    void* data;
};

struct TBDataArray {
    TBDataElement* elements;
    TBDataElement* scratch;   // null when created with BDATAARRAY_NOSCRATCH
    int32_t capacity;
    int32_t count;
    uint32_t flags;
};

struct TBDataElementWide {
    float key;
    int32_t group;
    void* data;
    void* data2;
};

struct TBDataArrayWide {
    TBDataElementWide* elements;   // on a 64-byte boundary
    TBDataElementWide* scratch;
    int32_t capacity;
    int32_t count;
    uint32_t flags;
};

enum : uint32_t { BDATAARRAY_NOSCRATCH = 1 };

enum EBSortType : int32_t {
    BSORTTYPE_BUBBLE = 0,
    BSORTTYPE_QUICK = 1,
    BSORTTYPE_MERGE = 2,
    BSORTTYPE_SYSTEM = 3,   // the standard library's qsort
};

TBDataArray* bmDataArrayCreate(int capacity, int flags);
TBDataArrayWide* bmDataArrayCreateWide(int capacity, int flags);
void bmDataArrayDelete(TBDataArray* array);
void bmDataArrayDelete(TBDataArrayWide* array);
void bmDataArrayClear(TBDataArray* array);
void bmDataArrayClear(TBDataArrayWide* array);
// Appends a pair; returns 0 and stores nothing when the array is full.
int bmDataArrayAddElement(TBDataArray* array, float key, void* data);
int bmDataArrayAddElement(TBDataArrayWide* array, float key, void* data, int group, void* data2);

// Ascending key; an unknown kind does nothing.
void bmDataArraySort(TBDataArray* array, EBSortType kind);
// Stable merge sorts: by key; wide arrays by group, then key. Without a
// scratch half the plain array is bubble-sorted (same order) and the wide one
// is left unsorted.
void bDataArraySortMerge(TBDataArray* array);
void bDataArraySortMerge(TBDataArrayWide* array);
// qsort's comparison of two TBDataElement: 1, -1, or 0 (also for NaN).
int bDataArrayCompareElement(const void* a, const void* b);
