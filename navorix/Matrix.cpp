/*
 * Does dense matrix and vector arithmetic in single or double precision, within capacities set
 * when an operand is initialised. The public functions check types and shapes, give the target its
 * new shape and then run a template on the matching element type. Inversion chains the steps: copy
 * into a work matrix, reorder rows, decompose in place, solve for one unit vector at a time, then
 * multiply back to test the result. The parity matrix is built row by row on top of that
 * inversion. Failures come back as return codes, and a static sink shared by the whole library
 * receives the message text.
 */
#include "navorix/Matrix.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace navorix {

namespace {

// Null means that messages go to standard error.
MatrixMessageSink s_sink = nullptr;

void DefaultSink(const char* text)
{
    std::fputs(text, stderr);
}

int Fatal(int code)
{
    return ReportMatrixError(code, kMatErrorFatal);
}

// T must agree with the operand's elementType. These accessors do not check it, so a caller has to
// choose T from elementType first.
template <typename T>
T* Data(Matrix& m);
template <>
float* Data<float>(Matrix& m)
{
    return m.f;
}
template <>
double* Data<double>(Matrix& m)
{
    return m.d;
}
// The cast lets the const overload reuse the specialisations above; the pointer it returns is
// const again, so a source matrix stays read-only.
template <typename T>
const T* Data(const Matrix& m)
{
    return Data<T>(const_cast<Matrix&>(m));
}
template <typename T>
T* VData(Vector& v);
template <>
float* VData<float>(Vector& v)
{
    return v.f;
}
template <>
double* VData<double>(Vector& v)
{
    return v.d;
}
template <typename T>
const T* VData(const Vector& v)
{
    return VData<T>(const_cast<Vector&>(v));
}

template <typename T>
T& At(Matrix& m, std::uint32_t i, std::uint32_t j)
{
    return Data<T>(m)[m.rowStart[i] + j];
}
template <typename T>
T At(const Matrix& m, std::uint32_t i, std::uint32_t j)
{
    return Data<T>(m)[m.rowStart[i] + j];
}

// The product is formed in 64 bits, so large dimensions cannot wrap round to a small number that
// would seem to fit. The row limit is separate because rowStart has a fixed number of entries.
bool ShapeFits(const Matrix& m, std::uint32_t rows, std::uint32_t cols)
{
    return rows <= kMatMaxRows && static_cast<std::uint64_t>(rows) * cols <= m.capacity;
}

template <typename T>
void TransposeT(Matrix& t, const Matrix& s)
{
    for (std::uint32_t i = 0; i < s.rows; ++i)
        for (std::uint32_t j = 0; j < s.cols; ++j)
            At<T>(t, j, i) = At<T>(s, i, j);
}

// Writes c while a and b are still being read, so c must be a different matrix from both.
template <typename T>
void MultiplyT(Matrix& c, const Matrix& a, const Matrix& b)
{
    const std::uint32_t inner = a.cols;
    const T* bd = Data<T>(b);
    for (std::uint32_t i = 0; i < a.rows; ++i) {
        const T* ar = Data<T>(a) + a.rowStart[i];
        T* cr = &At<T>(c, i, 0);
        for (std::uint32_t j = 0; j < b.cols; ++j) {
            T sum = 0;
            for (std::uint32_t k = 0; k < inner; ++k)
                sum += ar[k] * bd[b.rowStart[k] + j];
            cr[j] = sum;
        }
    }
}

template <typename T>
void MatVecT(Vector& y, const Matrix& a, const Vector& x)
{
    for (std::uint32_t i = 0; i < a.rows; ++i) {
        T sum = 0;
        for (std::uint32_t k = 0; k < a.cols; ++k)
            sum += At<T>(a, i, k) * VData<T>(x)[k];
        VData<T>(y)[i] = sum;
    }
}

// Swaps rows so that the largest remaining magnitude of column i stands on the diagonal; on a tie
// the upper row stays. It compares the values as given, not as reduced by elimination, so a later
// pivot can still become zero: rows (1, 1) and (1, 1) pass here, then decompose to a second pivot
// of 1 - 1 * 1 = 0. MatInverse catches that case with its multiply-back test.
template <typename T>
int PivotT(Matrix& a, Permutation& perm)
{
    const std::uint32_t n = a.rows;
    for (std::uint32_t i = 0; i + 1 < n; ++i) {
        std::uint32_t best = i;
        T bestMag = std::fabs(At<T>(a, i, i));
        for (std::uint32_t r = i + 1; r < n; ++r) {
            const T mag = std::fabs(At<T>(a, r, i));
            if (mag > bestMag) {
                bestMag = mag;
                best = r;
            }
        }
        if (bestMag == 0)
            return ReportMatrixError(kMatSingular, kMatErrorSingular);
        if (best != i) {
            for (std::uint32_t c = 0; c < a.cols; ++c)
                std::swap(At<T>(a, i, c), At<T>(a, best, c));
            // Records the swap so that perm[i] names the original row now at i. For rows (0, 1)
            // and (2, 0) an identity perm becomes 1, 0, and SolveT then reads b[1] before b[0].
            std::swap(perm[i], perm[best]);
        }
    }
    // The loop stops one row early because the last row has nothing left to swap with, so its
    // diagonal is tested here.
    if (n > 0 && At<T>(a, n - 1, n - 1) == 0)
        return ReportMatrixError(kMatSingular, kMatErrorSingular);
    return kMatOk;
}

// Overwrites a with both factors: the upper triangle with the pivots on the diagonal, and below it
// the lower factor, whose diagonal of ones is not stored. Rows (4, 2) and (2, 3) become (4, 2) and
// (0.5, 2), since 2 / 4 = 0.5 and 3 - 0.5 * 2 = 2.
template <typename T>
void CroutT(Matrix& a)
{
    const std::uint32_t n = a.rows;
    T* d = Data<T>(a);
    const std::uint32_t* row = a.rowStart;
    for (std::uint32_t i = 0; i < n; ++i) {
        // Column i is finished from the top down, because element j needs the elements above it in
        // final form.
        for (std::uint32_t j = 0; j <= i; ++j) {
            const T* aj = d + row[j];
            T sum = aj[i];
            for (std::uint32_t k = 0; k < j; ++k)
                sum -= aj[k] * d[row[k] + i];
            d[row[j] + i] = sum;
        }
        const T pivot = d[row[i] + i];
        for (std::uint32_t j = i + 1; j < n; ++j) {
            const T* aj = d + row[j];
            T sum = aj[i];
            for (std::uint32_t k = 0; k < i; ++k)
                sum -= aj[k] * d[row[k] + i];
            d[row[j] + i] = sum / pivot;
        }
    }
}

// Solves with the factors left by CroutT. With (4, 2), (0.5, 2) and b = (8, 8), the forward pass
// gives 8 and 8 - 0.5 * 8 = 4; the backward pass gives x[1] = 4 / 2 = 2 and x[0] = (8 - 2 * 2) / 4
// = 1. x and b must be different vectors, as the forward pass writes x while b is still being
// read.
template <typename T>
void SolveT(const Matrix& a, Vector& x, const Vector& b, const Permutation& perm)
{
    const std::uint32_t n = a.rows;
    const T* d = Data<T>(a);
    T* xv = VData<T>(x);
    const T* bv = VData<T>(b);
    // No division here: the lower factor has ones on its diagonal.
    for (std::uint32_t i = 0; i < n; ++i) {
        const T* ai = d + a.rowStart[i];
        T sum = bv[perm[i]];
        for (std::uint32_t k = 0; k < i; ++k)
            sum -= ai[k] * xv[k];
        xv[i] = sum;
    }
    // The index is unsigned, so it is tested before it is decremented; a condition of ii >= 0
    // would hold for ever.
    for (std::uint32_t ii = n; ii-- > 0;) {
        const T* ai = d + a.rowStart[ii];
        T sum = xv[ii];
        for (std::uint32_t k = ii + 1; k < n; ++k)
            sum -= ai[k] * xv[k];
        xv[ii] = sum / ai[ii];
    }
}

template <typename T, typename S>
void CopyT(Matrix& t, const Matrix& s)
{
    for (std::uint32_t i = 0; i < s.rows; ++i) {
        T* to = &At<T>(t, i, 0);
        const S* from = Data<S>(s) + s.rowStart[i];
        for (std::uint32_t j = 0; j < s.cols; ++j)
            to[j] = static_cast<T>(from[j]);
    }
}

// Sums the absolute differences from the identity over the whole matrix without dividing by the
// element count, so a limit for it has to grow with the size.
template <typename T>
double DistanceT(const Matrix& a)
{
    double r = 0.0;
    for (std::uint32_t i = 0; i < a.rows; ++i)
        for (std::uint32_t j = 0; j < a.cols; ++j) {
            const double v = At<T>(a, i, j);
            r += i == j ? std::fabs(v - 1.0) : std::fabs(v);
        }
    return r;
}

// The columns of the inverse from the decomposed work matrix, one unit
// vector after the other; the vectors keep the last unit and solution.
template <typename T>
void InverseColumnsT(Matrix& inverse, const Matrix& lu, Vector& column, Vector& unit, const Permutation& perm)
{
    const std::uint32_t n = lu.rows;
    T* u = VData<T>(unit);
    for (std::uint32_t i = 0; i < n; ++i)
        u[i] = 0;
    unit.length = n;
    column.length = n;
    for (std::uint32_t i = 0; i < n; ++i) {
        // Moving the single one takes two writes per column instead of clearing the vector again.
        if (i > 0)
            u[i - 1] = 0;
        u[i] = 1;
        SolveT<T>(lu, column, unit, perm);
        const T* x = VData<T>(column);
        for (std::uint32_t r = 0; r < n; ++r)
            At<T>(inverse, r, i) = x[r];
    }
}
}  // namespace

void SetMatrixMessageSink(MatrixMessageSink sink)
{
    s_sink = sink;
}

// Returns code unchanged, so callers can report and return in one statement. Bit 4096 of word
// decides whether a message is printed. A word of 69888 prints mod 1, sev 1 and res 4; the print
// bit itself accounts for that 4. The printed code is the low byte only.
int ReportMatrixError(int code, std::uint32_t word)
{
    if ((word & 4096u) == 0)
        return code;
    char text[128];
    std::snprintf(text, sizeof text, "\nFATAL ERROR mod: %d  sev: %d  res: %d  code: %d\n",
                  static_cast<int>(word / 65536), static_cast<int>((word / 256) % 4),
                  static_cast<int>((word % 65536) / 1024), code & 0xFF);
    (s_sink ? s_sink : DefaultSink)(text);
    return code;
}

// Packs the rows without gaps: 3 by 4 gives row starts 0, 4, 8 and zero for the rest. Elements are
// neither moved nor cleared, so old contents appear at new positions until they are overwritten.
// On failure the former shape stays.
int MatSetShape(Matrix& m, std::uint32_t rows, std::uint32_t cols)
{
    if (!ShapeFits(m, rows, cols))
        return Fatal(kMatShape);
    m.rows = rows;
    m.cols = cols;
    for (std::uint32_t i = 0; i < kMatMaxRows; ++i)
        m.rowStart[i] = i < rows ? i * cols : 0;
    return kMatOk;
}

// Only the product of the two maxima is kept, so a matrix made for 24 by 5 can later take any
// shape of up to 120 elements within the row limit. The elements are left as they were.
int MatInit(Matrix& m, std::uint32_t maxRows, std::uint32_t maxCols, std::int32_t type, std::uint32_t rows,
            std::uint32_t cols)
{
    const std::uint64_t cap = static_cast<std::uint64_t>(maxRows) * maxCols;
    if (cap > kMatMaxElements || (type != kSingle && type != kDouble))
        return Fatal(kMatShape);
    // Capacity has to be stored before MatSetShape, which checks the shape against it.
    m.capacity = static_cast<std::uint32_t>(cap);
    m.elementType = type;
    return MatSetShape(m, rows, cols);
}

int MatInitZero(Matrix& m, std::uint32_t maxRows, std::uint32_t maxCols, std::int32_t type,
                std::uint32_t rows, std::uint32_t cols)
{
    const int rc = MatInit(m, maxRows, maxCols, type, rows, cols);
    if (rc != kMatOk)
        return rc;
    // Clears the current shape only; elements beyond it, up to the capacity, keep their contents
    // and show up after a larger reshape.
    for (std::uint32_t i = 0; i < rows * cols; ++i) {
        if (type == kDouble)
            m.d[i] = 0.0;
        else
            m.f[i] = 0.0f;
    }
    return kMatOk;
}

int VecInit(Vector& v, std::uint32_t capacity, std::int32_t type, std::uint32_t length)
{
    if (capacity > kMatMaxElements || length > capacity || (type != kSingle && type != kDouble))
        return Fatal(kMatShape);
    v.capacity = capacity;
    v.elementType = type;
    v.length = length;
    return kMatOk;
}

// A k at or beyond length gives a zero vector and no error.
int VecInitUnit(Vector& v, std::uint32_t capacity, std::int32_t type, std::uint32_t length, std::uint32_t k)
{
    const int rc = VecInit(v, capacity, type, length);
    if (rc != kMatOk)
        return rc;
    for (std::uint32_t i = 0; i < length; ++i)
        VecSet(v, i, i == k ? 1.0 : 0.0);
    return kMatOk;
}

// Converts between precisions: the target takes the source's shape but keeps its own element type.
int MatCopy(Matrix& target, const Matrix& source)
{
    if (MatSetShape(target, source.rows, source.cols) != kMatOk)
        return kMatShape;
    if (target.elementType == kDouble && source.elementType == kDouble)
        CopyT<double, double>(target, source);
    else if (target.elementType == kDouble)
        CopyT<double, float>(target, source);
    else if (source.elementType == kDouble)
        CopyT<float, double>(target, source);
    else
        CopyT<float, float>(target, source);
    return kMatOk;
}

// Unlike MatCopy this does not convert types. The target must be a separate matrix, because it is
// reshaped before the source is read.
int MatTranspose(Matrix& target, const Matrix& source)
{
    if (target.elementType != source.elementType)
        return Fatal(kMatTypeMismatch);
    if (MatSetShape(target, source.cols, source.rows) != kMatOk)
        return kMatShape;
    if (source.elementType == kDouble)
        TransposeT<double>(target, source);
    else
        TransposeT<float>(target, source);
    return kMatOk;
}

int MatMultiply(Matrix& c, const Matrix& a, const Matrix& b)
{
    if (a.cols != b.rows)
        return Fatal(kMatInnerMismatch);
    if (a.elementType != b.elementType || c.elementType != a.elementType)
        return Fatal(kMatTypeMismatch);
    if (MatSetShape(c, a.rows, b.cols) != kMatOk)
        return kMatShape;
    if (a.elementType == kDouble)
        MultiplyT<double>(c, a, b);
    else
        MultiplyT<float>(c, a, b);
    return kMatOk;
}

int MatVecMultiply(Vector& y, const Matrix& a, const Vector& x)
{
    if (x.length != a.cols)
        return Fatal(kMatInnerMismatch);
    if (a.elementType != x.elementType || y.elementType != a.elementType)
        return Fatal(kMatTypeMismatch);
    if (a.rows > y.capacity)
        return Fatal(kMatShape);
    y.length = a.rows;
    if (a.elementType == kDouble)
        MatVecT<double>(y, a, x);
    else
        MatVecT<float>(y, a, x);
    return kMatOk;
}

// A column outside the matrix is ignored and still returns kMatOk. When v is shorter than the
// column, the remaining rows keep their values.
int MatSetColumn(Matrix& m, const Vector& v, std::uint32_t k)
{
    if (k >= m.cols)
        return kMatOk;
    if (m.elementType == kDouble && v.elementType == kDouble) {
        for (std::uint32_t i = 0; i < m.rows && i < v.length; ++i)
            At<double>(m, i, k) = v.d[i];
        return kMatOk;
    }
    for (std::uint32_t i = 0; i < m.rows && i < v.length; ++i)
        MatSet(m, i, k, VecGet(v, i));
    return kMatOk;
}

int MatIdentityMinus(Matrix& a)
{
    if (a.rows != a.cols)
        return Fatal(kMatNotSquareIdentity);
    for (std::uint32_t i = 0; i < a.rows; ++i)
        for (std::uint32_t j = 0; j < a.cols; ++j)
            MatSet(a, i, j, (i == j ? 1.0 : 0.0) - MatGet(a, i, j));
    return kMatOk;
}

// Swaps entries of perm but does not initialise it; the caller must pass the identity to get
// original row numbers.
int MatPivot(Matrix& a, Permutation& perm)
{
    if (a.rows != a.cols)
        return Fatal(kMatNotSquarePivot);
    return a.elementType == kDouble ? PivotT<double>(a, perm) : PivotT<float>(a, perm);
}

int MatLuCrout(Matrix& a)
{
    if (a.rows != a.cols)
        return Fatal(kMatNotSquareLu);
    if (a.elementType == kDouble)
        CroutT<double>(a);
    else
        CroutT<float>(a);
    return kMatOk;
}

// Expects a as left by MatPivot and then MatLuCrout, with the perm of that same pivoting.
int MatLuSolve(const Matrix& a, Vector& x, const Vector& b, const Permutation& perm)
{
    if (a.rows != a.cols || a.rows != b.length)
        return Fatal(kMatNotSquareSolve);
    if (a.rows > x.capacity)
        return Fatal(kMatShape);
    if (a.elementType != x.elementType || a.elementType != b.elementType)
        return Fatal(kMatTypeMismatch);
    x.length = a.rows;
    if (a.elementType == kDouble)
        SolveT<double>(a, x, b, perm);
    else
        SolveT<float>(a, x, b, perm);
    return kMatOk;
}

double DistanceFromIdentity(const Matrix& a)
{
    return a.elementType == kDouble ? DistanceT<double>(a) : DistanceT<float>(a);
}

// The bound lies halfway between the largest float, 0x1.fffffep127, and 2 to the power 128; from
// there on, rounding to nearest yields infinity.
bool IsNotFinite(double value)
{
    // Infinity or not a number once converted to single precision.
    return !std::isfinite(value) || std::fabs(value) >= 0x1.ffffffp127;
}

// Matrix a is read again after the inverse is written, so inverse and work must both be separate
// from it. On success work holds a times inverse, no longer the factors. A failure can leave
// inverse partly or wholly overwritten.
int MatInverse(Matrix& inverse, const Matrix& a, Matrix& work, Vector& column, Vector& unit)
{
    if (inverse.elementType != a.elementType || work.elementType != a.elementType ||
        column.elementType != a.elementType || unit.elementType != a.elementType)
        return Fatal(kMatTypeMismatchInverse);
    if (MatSetShape(inverse, a.rows, a.cols) != kMatOk)
        return kMatShape;
    Permutation perm;
    for (std::uint32_t i = 0; i < kMatMaxRows; ++i)
        perm[i] = i;
    int rc = MatCopy(work, a);
    if (rc != kMatOk)
        return rc;
    // Also rejects a matrix that is not square, before anything is decomposed.
    rc = MatPivot(work, perm);
    if (rc != kMatOk)
        return rc;
    rc = MatLuCrout(work);
    if (rc != kMatOk)
        return rc;
    const std::uint32_t n = a.rows;
    // The shapes below were all checked by the steps above or fit by
    // construction; only the vectors' capacities are left to check.
    if (n > unit.capacity || n > column.capacity)
        return Fatal(kMatShape);
    if (n > 0) {
        if (a.elementType == kDouble)
            InverseColumnsT<double>(inverse, work, column, unit, perm);
        else
            InverseColumnsT<float>(inverse, work, column, unit, perm);
    }
    const int lastSolve = kMatOk;
    rc = MatMultiply(work, a, inverse);
    if (rc != kMatOk)
        return rc;
    const double r = DistanceFromIdentity(work);
    // Allows an average error of 0.01 per element, so 0.25 in total for 5 by 5. The finite test is
    // needed because a comparison with not a number is false and would let a failed inverse pass.
    if (IsNotFinite(r) || r > 0.01 * n * n)
        return ReportMatrixError(kMatSingular, kMatErrorSingular);
    return lastSolve;
}

// Builds n - m rows of unit length, orthogonal to one another and to the columns of a, with zeros
// left of position j in row j. For a single column (1, 1) the result is (0.7071, -0.7071). The
// work matrices w1 to w3 need room for (n - 1) by (n - 1), w4 for n - 1 elements, and both vectors
// for n - 1.
int MatParity(const Matrix& a, Matrix& parity, Matrix& w1, Matrix& w2, Matrix& w3, Matrix& w4, Vector& v1,
              Vector& v2)
{
    const std::uint32_t n = a.rows, m = a.cols;
    if (m >= n)
        return Fatal(kMatNotTall);
    const std::int32_t t = a.elementType;
    if (parity.elementType != t || w1.elementType != t || w2.elementType != t || w3.elementType != t ||
        w4.elementType != t || v1.elementType != t || v2.elementType != t)
        return Fatal(kMatTypeMismatch);
    int rc = MatSetShape(parity, n - m, n);
    if (rc != kMatOk)
        return rc;
    // The loop below writes row j from column j onwards only, so the zeros to its left come from
    // here.
    for (std::uint32_t i = 0; i < n - m; ++i)
        for (std::uint32_t j = 0; j < n; ++j)
            MatSet(parity, i, j, 0.0);

    // Runs from the last row upwards, since a row is made orthogonal to the rows below it. The
    // leading element is taken as 1, which leaves the n - 1 - j elements after it as unknowns.
    for (std::uint32_t jj = n - m; jj-- > 0;) {
        const std::uint32_t unknowns = n - 1 - jj;
        // Equations: P(j) A = 0 over the columns with a non-zero below row j,
        // and P(j) P(k) = 0 for every row k already built.
        std::uint32_t eq = 0;
        for (std::uint32_t c = 0; c < m; ++c) {
            bool nonZero = false;
            for (std::uint32_t i = jj + 1; i < n; ++i)
                nonZero = nonZero || MatGet(a, i, c) != 0.0;
            if (nonZero)
                ++eq;
        }
        eq += n - m - 1 - jj;
        // The counts agree only when all m columns contribute. With n = 6 and m = 4, row 1 has 4
        // unknowns and 4 + 0 equations, row 0 has 5 and 4 + 1. A column that is zero below row j
        // leaves the system short and is reported as singular.
        if (eq != unknowns)
            return ReportMatrixError(kMatSingular, kMatErrorSingular);
        if ((rc = MatSetShape(w1, eq, unknowns)) != kMatOk || (rc = MatSetShape(w4, eq, 1)) != kMatOk)
            return rc;
        std::uint32_t row = 0;
        for (std::uint32_t c = 0; c < m; ++c) {
            // Must select the same columns as the count above, because w1 and w4 were sized from
            // it.
            bool nonZero = false;
            for (std::uint32_t i = jj + 1; i < n; ++i)
                nonZero = nonZero || MatGet(a, i, c) != 0.0;
            if (!nonZero)
                continue;
            for (std::uint32_t i = jj + 1; i < n; ++i)
                MatSet(w1, row, i - jj - 1, MatGet(a, i, c));
            // The leading 1 times a(j, c) moves to the right-hand side, hence the minus sign.
            MatSet(w4, row, 0, -MatGet(a, jj, c));
            ++row;
        }
        for (std::uint32_t k = jj + 1; k < n - m; ++k) {
            for (std::uint32_t i = jj + 1; i < n; ++i)
                MatSet(w1, row, i - jj - 1, MatGet(parity, k, i));
            // Zero because row k has no element at position j, so the leading 1 adds nothing to
            // the product of the two rows.
            MatSet(w4, row, 0, 0.0);
            ++row;
        }
        if ((rc = MatInverse(w2, w1, w3, v1, v2)) != kMatOk)
            return rc;
        // w3 was scratch space for the inversion and now receives the solution.
        if ((rc = MatMultiply(w3, w2, w4)) != kMatOk)
            return rc;
        // Starts at 1 for the leading element, so the length is at least 1 and the divisions below
        // cannot be by zero. Scaling the row keeps it orthogonal.
        double len2 = 1.0;
        for (std::uint32_t i = 0; i < unknowns; ++i)
            len2 += MatGet(w3, i, 0) * MatGet(w3, i, 0);
        const double len = std::sqrt(len2);
        MatSet(parity, jj, jj, 1.0 / len);
        for (std::uint32_t i = 0; i < unknowns; ++i)
            MatSet(parity, jj, jj + 1 + i, MatGet(w3, i, 0) / len);
    }
    return kMatOk;
}

}  // namespace navorix
