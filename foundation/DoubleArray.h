#pragma once

#include <memory>

#include "platform/core/RuntimeClass.h"

class CArchive;

// A growable array of doubles (the distances of point searches). An index
// outside the array writes an assertion line and throws CInvalidArgException.
// Serialised as an unsigned 16-bit count followed by the values, 8 bytes
// each, little-endian IEEE 754.
class CDoubleArray : public CObject {
    DECLARE_DYNCREATE(CDoubleArray)

public:
    CDoubleArray() = default;
    CDoubleArray(const CDoubleArray& other);
    CDoubleArray& operator=(const CDoubleArray& other);
    CDoubleArray(CDoubleArray&& other) noexcept;
    CDoubleArray& operator=(CDoubleArray&& other) noexcept;
    ~CDoubleArray() override = default;

    int GetSize() const { return m_nSize; }
    int GetCount() const { return m_nSize; }
    int GetUpperBound() const { return m_nSize - 1; }
    bool IsEmpty() const { return m_nSize == 0; }
    int GetAllocatedSize() const { return m_nMaxSize; }
    const double* GetData() const { return m_pData.get(); }
    double* GetData() { return m_pData.get(); }

    // Resizes to newSize; growBy other than -1 replaces the growth step. New
    // elements are 0. Growing past the allocation allocates the larger of
    // (allocation + growth step) and newSize; a growth step of 0 (the
    // default) means an eighth of the size, at least 4 and at most 1024.
    void SetSize(int newSize, int growBy = -1);
    void RemoveAll() { SetSize(0); }
    // Frees the allocation beyond the size.
    void FreeExtra();

    double GetAt(int index) const;
    void SetAt(int index, double value);
    double operator[](int index) const { return GetAt(index); }
    // Grows to index + 1 when needed, then stores.
    void SetAtGrow(int index, double value);
    int Add(double value);

    // Inserts count copies of value at index (past the end: grows to
    // index + count first).
    void InsertAt(int index, double value, int count = 1);
    void RemoveAt(int index, int count = 1);
    // For an array in ascending order: inserts value before the first
    // element >= value and returns that index; -1, with nothing inserted,
    // when every element is smaller.
    int InsertSorted(double value);

    virtual void Serialize(CArchive& ar);

private:
    void CheckIndex(int index) const;

    std::unique_ptr<double[]> m_pData;
    int m_nSize = 0;
    int m_nMaxSize = 0;
    int m_nGrowBy = 0;
};
