// 3 x 3 matrix maths of the working spaces: LU decomposition with complete pivoting, inversion,
// solving, the RGB-to-XYZ matrix of a set of primaries and the Bradford adaptation to D50.
#pragma once

#include <array>

using Matrix3 = std::array<std::array<double, 3>, 3>; // by rows
using Vector3 = std::array<double, 3>;

/// The combined factors (L with a unit diagonal, not stored, below; U on and above the
/// diagonal), the sign of the permutations and the row and column permutations.
struct LuFactors
{
    Matrix3 lu{};
    int sign = 1;
    std::array<int, 3> rows{0, 1, 2};
    std::array<int, 3> columns{0, 1, 2};
};

/// Complete pivoting: the element of largest magnitude of the remaining block becomes the pivot
/// (the first found wins ties). A largest magnitude of 0 ends the elimination.
LuFactors LuDecompose(const Matrix3& m);
/// Solves A x = b. Throws std::invalid_argument "matrix LR solution does not exist!" when a zero
/// pivot meets a non-zero right-hand side (a zero pivot with a zero right side gives 0 there).
Vector3 LuSolve(const LuFactors& lu, const Vector3& b);
/// The inverse; throws std::invalid_argument "matrix is not invertable!" when U[2][2] is 0.
Matrix3 Invert(const LuFactors& lu);

Matrix3 Multiply(const Matrix3& a, const Matrix3& b);
Vector3 Multiply(const Matrix3& a, const Vector3& v);

/// The D50 white of the profile connection space.
inline constexpr Vector3 D50White{0.9642, 1.0, 0.8249};

/// The matrix adapted from the source white `white` (XYZ) to D50 with the Bradford cone
/// response: A M, with A = B^-1 diag(B D50 / B W) B.
Matrix3 BradfordAdapt(const Matrix3& m, const Vector3& white);
/// The adaptation matrix A alone.
Matrix3 BradfordMatrix(const Vector3& white);

/// The D50-adapted RGB-to-XYZ matrix of primaries and white point chromaticities; its columns
/// are the red, green and blue endpoints.
Matrix3 RgbToXyzD50(double xr, double yr, double xg, double yg, double xb, double yb, double xw, double yw);
