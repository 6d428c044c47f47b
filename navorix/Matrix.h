#pragma once

// Small dense matrices of fixed capacity (at most 24 rows, 576 elements) in
// single or double precision. No allocation: every object is static storage
// that the operations reshape and overwrite.

#include <cstdint>

namespace navorix {

inline constexpr std::uint32_t kMatMaxRows = 24;
inline constexpr std::uint32_t kMatMaxElements = 24 * 24;

enum ElementType : std::int32_t { kSingle = 0, kDouble = 1 };

// Error words: every programming error, and a singular matrix.
inline constexpr std::uint32_t kMatErrorFatal = 0x61600;
inline constexpr std::uint32_t kMatErrorSingular = 0x60100;

enum MatrixCode : int {
    kMatOk = 0,
    kMatTypeMismatchInverse = 1,
    kMatTypeMismatch = 2,
    kMatShape = 4,
    kMatNotSquareIdentity = 5,
    kMatInnerMismatch = 6,
    kMatNotSquareLu = 8,
    kMatNotSquareSolve = 9,
    kMatNotSquarePivot = 10,
    kMatSingular = 11,
    kMatNotTall = 13,
};

struct Matrix {
    std::uint32_t capacity;
    std::int32_t elementType;
    std::uint32_t rows;
    std::uint32_t cols;
    std::uint32_t rowStart[kMatMaxRows];  // element offset of each row
    union {
        float f[kMatMaxElements];
        double d[kMatMaxElements];
    };
};

struct Vector {
    std::uint32_t capacity;
    std::int32_t elementType;
    std::uint32_t length;
    union {
        float f[kMatMaxElements];
        double d[kMatMaxElements];
    };
};

using Permutation = std::uint32_t[kMatMaxRows];

// Where the error report goes (the library's debug output).
using MatrixMessageSink = void (*)(const char* text);
void SetMatrixMessageSink(MatrixMessageSink sink);

// Reports an error: a fatal word writes the "FATAL ERROR" line to the sink.
// The host process is never ended: the code goes back to the caller.
int ReportMatrixError(int code, std::uint32_t word);

int MatInit(Matrix& m, std::uint32_t maxRows, std::uint32_t maxCols, std::int32_t type, std::uint32_t rows,
            std::uint32_t cols);
int MatInitZero(Matrix& m, std::uint32_t maxRows, std::uint32_t maxCols, std::int32_t type,
                std::uint32_t rows, std::uint32_t cols);
int VecInit(Vector& v, std::uint32_t capacity, std::int32_t type, std::uint32_t length);
int VecInitUnit(Vector& v, std::uint32_t capacity, std::int32_t type, std::uint32_t length, std::uint32_t k);
int MatSetShape(Matrix& m, std::uint32_t rows, std::uint32_t cols);
int MatCopy(Matrix& target, const Matrix& source);
int MatTranspose(Matrix& target, const Matrix& source);
int MatMultiply(Matrix& c, const Matrix& a, const Matrix& b);
int MatVecMultiply(Vector& y, const Matrix& a, const Vector& x);
int MatSetColumn(Matrix& m, const Vector& v, std::uint32_t k);
int MatIdentityMinus(Matrix& a);
int MatPivot(Matrix& a, Permutation& perm);
int MatLuCrout(Matrix& a);
int MatLuSolve(const Matrix& a, Vector& x, const Vector& b, const Permutation& perm);
int MatInverse(Matrix& inverse, const Matrix& a, Matrix& work, Vector& column, Vector& unit);
int MatParity(const Matrix& a, Matrix& parity, Matrix& w1, Matrix& w2, Matrix& w3, Matrix& w4, Vector& v1,
              Vector& v2);
double DistanceFromIdentity(const Matrix& a);
bool IsNotFinite(double value);

// Element access in the matrix's own type.
inline double MatGet(const Matrix& m, std::uint32_t i, std::uint32_t j)
{
    const std::uint32_t at = m.rowStart[i] + j;
    return m.elementType == kDouble ? m.d[at] : m.f[at];
}
inline void MatSet(Matrix& m, std::uint32_t i, std::uint32_t j, double value)
{
    const std::uint32_t at = m.rowStart[i] + j;
    if (m.elementType == kDouble)
        m.d[at] = value;
    else
        m.f[at] = static_cast<float>(value);
}
inline double VecGet(const Vector& v, std::uint32_t i)
{
    return v.elementType == kDouble ? v.d[i] : v.f[i];
}
inline void VecSet(Vector& v, std::uint32_t i, double value)
{
    if (v.elementType == kDouble)
        v.d[i] = value;
    else
        v.f[i] = static_cast<float>(value);
}

}  // namespace navorix
