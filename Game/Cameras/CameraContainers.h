// The camera manager's two containers: a stack of fixed capacity and an
// array that grows by a fixed step.
#pragma once
#include <cstdint>

#include "bKernel/heap/bHeap.h"

// A stack whose capacity its owner sets; a push beyond it is refused.
template <typename T>
class CStack {
public:
    CStack() = default;
    CStack(const CStack&) = delete;
    CStack& operator=(const CStack&) = delete;
    // Frees the storage.
    virtual ~CStack() { delete[] m_pElements; }

    // Makes room for that many elements, emptying the stack.
    void SetCapacity(int capacity)
    {
        delete[] m_pElements;
        m_pElements = capacity > 0 ? new ("File", 0, BALLOC_GAME) T[capacity] : nullptr;
        m_capacity = m_pElements ? capacity : 0;
        m_count = 0;
    }
    // Pushes the element; false when the stack is full.
    bool Push(const T& element)
    {
        if (m_count >= m_capacity)
            return false;
        m_pElements[m_count++] = element;
        return true;
    }
    // Drops the top; false when the stack is empty.
    bool Pop()
    {
        if (m_count == 0)
            return false;
        m_count--;
        return true;
    }
    // The top element, or null when the stack is empty.
    T* Top() { return m_count > 0 ? &m_pElements[m_count - 1] : nullptr; }
    bool IsFull() const { return m_count >= m_capacity; }
    // Empties the stack (the count only).
    void Clear() { m_count = 0; }

    T* m_pElements = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
    int32_t m_spare = 0;
};

// An array that grows by its growth step when an append finds it full; a
// step of 0 means it never grows, and an append to it full is refused.
template <typename T>
class CArray {
public:
    explicit CArray(int growth = 0) : m_growth(growth) {}
    CArray(const CArray&) = delete;
    CArray& operator=(const CArray&) = delete;
    // Frees storage that is not the inline element.
    virtual ~CArray() { FreeStorage(); }

    // Appends the element; false when the array is full and may not grow.
    bool Append(const T& element)
    {
        if (m_count >= m_capacity && !Grow())
            return false;
        m_pElements[m_count++] = element;
        return true;
    }
    // The index of the first element equal to the value, or -1.
    int Find(const T& element) const
    {
        for (int i = 0; i < m_count; i++)
            if (m_pElements[i] == element)
                return i;
        return -1;
    }
    // Takes out the element at the index, moving the later ones down one place.
    void RemoveAt(int index)
    {
        if (index < 0 || index >= m_count)
            return;
        for (int i = index; i < m_count - 1; i++)
            m_pElements[i] = m_pElements[i + 1];
        m_count--;
    }
    // Empties the array (the count only).
    void Clear() { m_count = 0; }
    // Empties the array and gives its storage back.
    void Release()
    {
        FreeStorage();
        m_pElements = nullptr;
        m_count = m_capacity = 0;
    }
    T& operator[](int index) { return m_pElements[index]; }

    T* m_pElements = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
    int32_t m_growth;
    T m_inline{};

private:
    bool Grow()
    {
        if (m_growth <= 0)
            return false;
        const int capacity = m_capacity + m_growth;
        T* elements = capacity == 1 ? &m_inline : new ("File", 0, BALLOC_GAME) T[capacity];
        if (!elements)
            return false;
        for (int i = 0; i < m_count; i++)
            elements[i] = m_pElements[i];
        FreeStorage();
        m_pElements = elements;
        m_capacity = capacity;
        return true;
    }
    void FreeStorage()
    {
        if (m_pElements != &m_inline)
            delete[] m_pElements;
    }
};
