// A conversation string table made in memory: each line's key, speaker key,
// command string and text length, hashed as the loader hashes them.
#pragma once
#include <cstdint>
#include <vector>

#include "bKernel/bString.h"
#include "bKernel/bStringTable.h"
#include "feCore/CFResource.h"

// A line of the table: its key, speaker key (or null), command string (or null) and text length.
struct SLine {
    const char* key;
    const char* speaker;
    const char* commands;
    uint32_t length;
};

// A string table built in memory, hashed as the loader hashes it.
class CMemoryTable {
public:
    explicit CMemoryTable(const std::vector<SLine>& lines) : m_lines(lines)
    {
        const size_t n = lines.size();
        m_strings.resize(n);
        m_commands.resize(n);
        m_hash.assign(2 * n, nullptr);
        for (size_t i = 0; i < n; i++) {
            _TBStringTableString& s = m_strings[i];
            s = {};
            s.text = u"line";
            s.word = lines[i].length;
            s.sideText = lines[i].speaker;
            s.keyCrc = bkStringCRC(lines[i].key, 0);
            m_commands[i] = reinterpret_cast<const uint8_t*>(lines[i].commands);
            s.attachments = lines[i].commands ? &m_commands[i] : nullptr;
            uint32_t slot = s.keyCrc % (2 * n);
            while (m_hash[slot])
                slot = (slot + 1) % (2 * n);
            m_hash[slot] = &s;
        }
        m_table = {};
        m_table.strings = m_strings.data();
        m_table.stringCount = uint32_t(n);
        m_table.hash = m_hash.data();
        m_resource.fTable = &m_table;
    }
    ~CMemoryTable() { m_resource.fTable = nullptr; }

    CFStringTableResource m_resource{0, "talk"};

private:
    std::vector<SLine> m_lines;
    std::vector<_TBStringTableString> m_strings;
    std::vector<const uint8_t*> m_commands;
    std::vector<_TBStringTableString*> m_hash;
    _TBStringTable m_table;
};
