/*
 * Pins down how CDoubleArray grows, inserts, rejects bad arguments and reads and writes its binary
 * form. Make fills an array through Add and Values copies one into a vector, so whole contents can
 * be compared at once. Allocation sizes are checked as well as contents, which means a changed
 * growth rule fails here even if no element is wrong.
 */
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <vector>

#include "foundation/DoubleArray.h"
#include "platform/core/Archive.h"
#include "platform/core/Exceptions.h"
#include "support/TempDir.h"
#include "support/TestEnv.h"

namespace {
CDoubleArray Make(std::initializer_list<double> values)
{
    CDoubleArray a;
    for (double v : values)
        a.Add(v);
    return a;
}

// Also works on an array without a buffer: a null pointer plus 0 gives an empty range.
std::vector<double> Values(const CDoubleArray& a)
{
    return std::vector<double>(a.GetData(), a.GetData() + a.GetSize());
}
}  // namespace

TEST(DoubleArray, InsertSorted)
{
    struct Case {
        std::vector<double> before;
        double value;
        int index;
        std::vector<double> after;
    };
    // Index -1 means nothing was inserted: the value exceeds every element, the array is empty, or
    // the value is NaN, which compares false with everything.
    const Case cases[] = {
        {{1, 3, 7}, 5, 2, {1, 3, 5, 7}},
        {{1, 3, 7}, 9, -1, {1, 3, 7}},
        {{1, 3, 7}, 3, 1, {1, 3, 3, 7}},  // before the equal element
        {{1, 3, 7}, 0, 0, {0, 1, 3, 7}},
        {{1, 3, 7}, 7, 2, {1, 3, 7, 7}},
        {{}, 1, -1, {}},
        {{1, 3, 7}, std::numeric_limits<double>::quiet_NaN(), -1, {1, 3, 7}},
    };
    for (const Case& c : cases) {
        CDoubleArray a;
        for (double v : c.before)
            a.Add(v);
        EXPECT_EQ(a.InsertSorted(c.value), c.index) << c.value;
        EXPECT_EQ(Values(a), c.after) << c.value;
    }
}

// The nearest-point searches keep a list of fixed length: pre-filled with
// the largest double, insert where it belongs, drop the last.
TEST(DoubleArray, FixedLengthNearestList)
{
    CDoubleArray a;
    const double big = std::numeric_limits<double>::max();
    // The filler is needed because InsertSorted does not append: with an empty list each distance
    // would be turned down.
    for (int i = 0; i < 3; ++i)
        a.SetAtGrow(i, big);
    // 50, 10 and 70 displace the filler to give 10, 50, 70; 30 pushes out 70; 90 is refused with
    // -1; 20 pushes out 50, leaving 10, 20, 30.
    for (double d : {50.0, 10.0, 70.0, 30.0, 90.0, 20.0}) {
        if (a.InsertSorted(d) >= 0)
            a.RemoveAt(a.GetUpperBound());
    }
    EXPECT_EQ(Values(a), (std::vector<double>{10, 20, 30}));
}

TEST(DoubleArray, SizeGrowthInsertAndRemove)
{
    CDoubleArray a;
    a.SetSize(3, 10);
    EXPECT_EQ(Values(a), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(a.GetAllocatedSize(), 3);  // exactly n when empty
    a.SetAt(1, 5);
    // One element more than the 3 allocated, so the step of 10 set above applies: 3 + 10 = 13.
    a.SetSize(4);  // beyond the allocation: allocated + step
    EXPECT_EQ(a.GetAllocatedSize(), 13);
    EXPECT_EQ(Values(a), (std::vector<double>{0, 5, 0, 0}));
    // The 8 is written so that shrinking and growing again would expose a stale value in slot 3.
    a.SetAt(3, 8);
    a.SetSize(2);
    a.SetSize(4);  // within the allocation: new elements are 0 again
    EXPECT_EQ(Values(a), (std::vector<double>{0, 5, 0, 0}));
    // 40 is above 13 + 10 = 23, so exactly the requested size is allocated.
    a.SetSize(40, -1);  // larger than allocated + step
    EXPECT_EQ(a.GetAllocatedSize(), 40);

    CDoubleArray b = Make({1, 2, 3});
    b.InsertAt(1, 9, 2);
    EXPECT_EQ(Values(b), (std::vector<double>{1, 9, 9, 2, 3}));
    // Index 7 on five elements first fills slots 5 and 6 with 0, then puts the two 4s at 7 and 8.
    b.InsertAt(7, 4, 2);  // past the end
    EXPECT_EQ(Values(b), (std::vector<double>{1, 9, 9, 2, 3, 0, 0, 4, 4}));
    b.RemoveAt(1, 4);
    EXPECT_EQ(Values(b), (std::vector<double>{1, 0, 0, 4, 4}));
    b.SetAtGrow(6, 7);
    EXPECT_EQ(Values(b), (std::vector<double>{1, 0, 0, 4, 4, 0, 7}));
    // Size 0 must also release the buffer, which the null data pointer shows.
    b.SetSize(0);
    EXPECT_EQ(b.GetSize(), 0);
    EXPECT_EQ(b.GetData(), nullptr);

    // Many appends with the default step stay linear and keep every value.
    CDoubleArray c;
    for (int i = 0; i < 100000; ++i)
        c.Add(i);
    EXPECT_EQ(c.GetSize(), 100000);
    EXPECT_EQ(c[99999], 99999);
    const CDoubleArray copy = c;
    EXPECT_EQ(Values(copy), Values(c));
}

TEST(DoubleArray, BadIndexesAssertAndThrow)
{
    CCapturedErrLog log;
    CDoubleArray a = Make({1, 2});
    EXPECT_THROW(a.GetAt(2), CInvalidArgException);
    EXPECT_THROW(a.SetAt(-1, 0), CInvalidArgException);
    EXPECT_THROW(a.SetSize(-1), CInvalidArgException);
    // Index 1 is valid, but two elements from there run past the end of a two-element array.
    EXPECT_THROW(a.RemoveAt(1, 2), CInvalidArgException);
    EXPECT_THROW(a.InsertAt(-1, 0), CInvalidArgException);
    // Each of the five rejected calls must log exactly one assertion besides throwing.
    EXPECT_EQ(log.Assertions(), 5);
    EXPECT_EQ(Values(a), (std::vector<double>{1, 2}));
}

TEST(DoubleArray, SerializeAndCreateByName)
{
    CTempDir dir;
    const std::string path = dir.File("d.bin");
    {
        CDoubleArray a = Make({1.5, -2.25});
        CFile f(path, CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&f, CArchive::store);
        a.Serialize(ar);
        // The archive is closed and the file goes out of scope before the bytes are read back.
        ar.Close();
    }
    // Count 2, then 1.5 and -2.25 as little-endian IEEE 754.
    const std::vector<unsigned char> expected = {0x02, 0x00, 0, 0, 0, 0, 0, 0,    0xF8,
                                                 0x3F, 0,    0, 0, 0, 0, 0, 0x02, 0xC0};
    EXPECT_EQ(ReadAllBytes(path), expected);

    std::unique_ptr<CDoubleArray> b = CreateObjectAs<CDoubleArray>("CDoubleArray");
    ASSERT_TRUE(b);
    // Loading must replace the content, so this 99 may not survive it.
    b->Add(99);
    {
        CFile f(path, CFile::modeRead);
        CArchive ar(&f, CArchive::load);
        b->Serialize(ar);
    }
    EXPECT_EQ(Values(*b), (std::vector<double>{1.5, -2.25}));

    // A count larger than the data: the archive fails and the array is kept.
    WriteAllBytes(path, {0x05, 0x00, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F});
    CFile f(path, CFile::modeRead);
    CArchive ar(&f, CArchive::load);
    // The count says 5 but a single double follows. The values loaded earlier must remain, so a
    // failed load may not leave a partly filled array.
    EXPECT_THROW(b->Serialize(ar), CArchiveException);
    EXPECT_EQ(Values(*b), (std::vector<double>{1.5, -2.25}));
}
