// Reading a platform's checkpoint record: each value is read only while
// every read before it was and the record still holds it, so a record cut
// short is read as far as it holds and what it lacks keeps its value.
#pragma once
#include <cstdint>

#include "Framework/Saves/CSaveableNode.h"
#include "Framework/Util/UtilStream.h"
#include "frRuntime/CFWorldNode.h"

class CPlatformRecordReader {
public:
    explicit CPlatformRecordReader(char** cursor) : m_cursor(cursor) {}
    void Short(uint16_t& v)
    {
        short s = 0;
        Read([](CStreamExtent& e) { e.Short(); }, [&] { UtilReadShort(m_cursor, &s), v = uint16_t(s); });
    }
    void Char(int32_t& v)
    {
        char c = 0;
        Read([](CStreamExtent& e) { e.Char(); }, [&] { UtilReadChar(m_cursor, &c), v = c; });
    }
    // A state byte (signed), taken when it lies in 0 to highest (else the state is kept); false when the
    // record does not hold it.
    bool State(int32_t& state, int32_t highest)
    {
        int32_t read = state;
        Char(read);
        if (ok && read >= 0 && read <= highest)
            state = read;
        return ok;
    }
    void Int(int32_t& v)
    {
        Read([](CStreamExtent& e) { e.Word(); }, [&] { UtilReadInt(m_cursor, &v); });
    }
    void Uint(uint32_t& v)
    {
        Read([](CStreamExtent& e) { e.Word(); }, [&] { UtilReadUint32(m_cursor, &v); });
    }
    void Float(float& v)
    {
        Read([](CStreamExtent& e) { e.Word(); }, [&] { UtilReadFloat(m_cursor, &v); });
    }
    void Vector(float* v)
    {
        Read([](CStreamExtent& e) { e.Word(), e.Word(), e.Word(); }, [&] { UtilReadVector(m_cursor, v, 0); });
    }
    // Three floats into an array of three (a vector read would write a w past its end).
    void Triple(float* v)
    {
        TBVector read = {v[0], v[1], v[2], 1.0f};
        Vector(read);
        for (int i = 0; i < 3; i++)
            v[i] = read[i];
    }
    void Ints(int32_t* v)
    {
        for (int i = 0; i < 3; i++)
            Int(v[i]);
    }
    void Quaternion(float* q)
    {
        Read([](CStreamExtent& e) { e.Short(), e.Short(), e.Short(); }, [&] { UtilReadQuaternion(m_cursor, q); });
    }
    bool ok = true;

private:
    template <class Count, class Do>
    void Read(Count count, Do read)
    {
        ok = ok && RecordHolds(*m_cursor, count);
        if (ok)
            read();
    }
    char** m_cursor;
};


// The node's name CRC as a record keeps it: 0 for none.
inline uint32_t PlatformNameCrc(const CFWorldNode* node) { return node ? node->fNameCRC : 0u; }
