/*
 * Checks the fixed-capacity matrix routines: error codes and messages, inversion in both
 * precisions, pivoting, the parity matrix and the finiteness test. The fixture captures messages
 * in a global string, so a test can tell errors that are reported from those that are only
 * returned. Inverses are judged by multiplying back, not against stored values.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <string>

#include "navorix/Matrix.h"

using namespace navorix;

namespace {

std::string g_messages;
void Capture(const char* text)
{
    g_messages += text;
}

class MatrixTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_messages.clear();
        SetMatrixMessageSink(&Capture);
    }
    void TearDown() override { SetMatrixMessageSink(nullptr); }

    // Values come row by row: with 3 columns, the value at index 5 goes to row 5 / 3 = 1, column 5
    // % 3 = 2. cols must not be zero when values are given.
    static void Fill(Matrix& m, std::int32_t type, std::uint32_t rows, std::uint32_t cols,
                     std::initializer_list<double> values)
    {
        MatInit(m, 24, 24, type, rows, cols);
        std::uint32_t k = 0;
        for (double v : values) {
            MatSet(m, k / cols, k % cols, v);
            ++k;
        }
    }

    Matrix a{}, inv{}, work{}, c{};
    Vector col{}, unit{};
};

}  // namespace

TEST_F(MatrixTest, FatalErrorsAreReportedAndReturned)
{
    MatInit(a, 24, 24, kDouble, 2, 2);
    // 25 rows exceed the capacity of 24 given to MatInit.
    EXPECT_EQ(MatSetShape(a, 25, 1), kMatShape);
    EXPECT_EQ(g_messages, "\nFATAL ERROR mod: 6  sev: 2  res: 5  code: 4\n");
    g_messages.clear();
    MatInit(a, 24, 24, kDouble, 3, 2);
    EXPECT_EQ(MatIdentityMinus(a), kMatNotSquareIdentity);
    EXPECT_NE(g_messages.find("code: 5"), std::string::npos);
    // The shape is unchanged and the process goes on.
    EXPECT_EQ(a.rows, 3u);
}

TEST_F(MatrixTest, InverseInBothPrecisions)
{
    for (std::int32_t type : {kSingle, kDouble}) {
        Fill(a, type, 4, 4, {4, 1, 0, 2, 1, 5, 1, 0, 0, 1, 6, 1, 2, 0, 1, 7});
        MatInit(inv, 24, 24, type, 0, 0);
        MatInit(work, 24, 24, type, 0, 0);
        MatInit(c, 24, 24, type, 0, 0);
        VecInit(col, 24, type, 0);
        VecInit(unit, 24, type, 0);
        ASSERT_EQ(MatInverse(inv, a, work, col, unit), kMatOk);
        // Multiplies by a again, so MatInverse must leave its input intact.
        ASSERT_EQ(MatMultiply(c, a, inv), kMatOk);
        EXPECT_LT(DistanceFromIdentity(c), type == kDouble ? 1e-12 : 1e-5);
    }
    EXPECT_TRUE(g_messages.empty());
}

TEST_F(MatrixTest, SingularMatricesGive11WithoutMessage)
{
    MatInit(inv, 24, 24, kDouble, 0, 0);
    MatInit(work, 24, 24, kDouble, 0, 0);
    VecInit(col, 24, kDouble, 0);
    VecInit(unit, 24, kDouble, 0);
    // A zero column.
    Fill(a, kDouble, 4, 4, {1, 0, 2, 3, 4, 0, 5, 6, 7, 0, 8, 9, 1, 0, 1, 1});
    EXPECT_EQ(MatInverse(inv, a, work, col, unit), kMatSingular);
    // Singular in a way the pre-pivoting does not see: the product with the
    // computed inverse is far from the identity.
    const double e = 1e-17;
    // Just above 4, doubles are about 9e-16 apart, so 4 + 1e-17 is stored as 4 and row 1 is
    // exactly twice row 0.
    Fill(a, kDouble, 4, 4, {1, 2, 3, 4, 2, 4 + e, 6, 8, 1, 0, 1, 0, 0, 1, 0, 1});
    EXPECT_EQ(MatInverse(inv, a, work, col, unit), kMatSingular);
    EXPECT_TRUE(g_messages.empty());
}

TEST_F(MatrixTest, PivotTakesTheUpperOfEqualRows)
{
    // Column 0 holds 1, -5 and 5. Size is compared without sign, so rows 1 and 2 tie and the
    // upper, row 1, moves to the top.
    Fill(a, kDouble, 3, 3, {1, 0, 4, -5, 1, 0, 5, 2, 1});
    Permutation perm = {0, 1, 2};
    ASSERT_EQ(MatPivot(a, perm), kMatOk);
    EXPECT_EQ(perm[0], 1u);
    EXPECT_DOUBLE_EQ(MatGet(a, 0, 0), -5.0);
}

TEST_F(MatrixTest, ParityRowsAreOrthonormalAndAnnihilate)
{
    // Six rows and three columns leave 6 - 3 = 3 parity rows.
    Fill(a, kDouble, 6, 3,
         {1, 0.2, 0.3, 0.1, 1, 0.4, 0.5, 0.2, 1, 0.3, 0.7, 0.1, 0.9, 0.1, 0.6, 0.2, 0.8, 0.5});
    Matrix p{}, w1{}, w2{}, w3{}, w4{}, t{};
    for (Matrix* m : {&p, &w1, &w2, &w3, &w4, &t})
        MatInit(*m, 24, 24, kDouble, 0, 0);
    Vector v1{}, v2{};
    VecInit(v1, 24, kDouble, 0);
    VecInit(v2, 24, kDouble, 0);
    ASSERT_EQ(MatParity(a, p, w1, w2, w3, w4, v1, v2), kMatOk);
    ASSERT_EQ(p.rows, 3u);
    MatMultiply(c, p, a);
    for (std::uint32_t i = 0; i < c.rows; ++i)
        for (std::uint32_t j = 0; j < c.cols; ++j)
            EXPECT_NEAR(MatGet(c, i, j), 0.0, 1e-12);
    // Rows of unit length at right angles to each other make P times its transpose the identity.
    MatTranspose(t, p);
    MatMultiply(c, p, t);
    EXPECT_LT(DistanceFromIdentity(c), 1e-12);
}

TEST(MatrixValues, IsNotFinite)
{
    EXPECT_FALSE(IsNotFinite(1.0));
    EXPECT_TRUE(IsNotFinite(1e300));  // infinite in single precision
    EXPECT_TRUE(IsNotFinite(std::nan("")));
}
