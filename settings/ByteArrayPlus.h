#pragma once

#include <cstddef>
#include <vector>

#include "platform/core/RuntimeClass.h"

// A byte array that can be made at a given size, every element set to a
// fill value. Element access outside the array logs an assertion and reads
// as 0 or writes nothing.
class CByteArrayPlus : public CObject {
    DECLARE_DYNCREATE(CByteArrayPlus)
public:
    CByteArrayPlus() = default;
    CByteArrayPlus(std::size_t size, unsigned char fill) : m_data(size, fill) {}

    std::size_t GetSize() const { return m_data.size(); }
    void SetSize(std::size_t size) { m_data.resize(size); }
    unsigned char GetAt(std::size_t index) const;
    void SetAt(std::size_t index, unsigned char value);
    void Fill(unsigned char value);
    const unsigned char* GetData() const { return m_data.data(); }

private:
    std::vector<unsigned char> m_data;
};
