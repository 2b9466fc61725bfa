// The matrix maths of the working spaces.
#include "shared/color/ColorMatrix.h"

#include <cmath>
#include <stdexcept>
#include <utility>

// Gaussian elimination in place. Each step brings the pivot to the diagonal, clears the column
// below it and keeps the multipliers in the places that became zero. Position i of rows and
// columns names the original row or column now standing there, which LuSolve needs to undo the
// swaps.
LuFactors LuDecompose(const Matrix3& m)
{
    LuFactors f;
    f.lu = m;
    Matrix3& a = f.lu;
    for (int i = 0; i < 3; ++i)
    {
        int pr = i, pc = i;
        double best = 0.0;
        for (int r = i; r < 3; ++r)
            for (int c = i; c < 3; ++c)
                if (std::fabs(a[r][c]) > best)
                {
                    best = std::fabs(a[r][c]);
                    pr = r;
                    pc = c;
                }
        if (best == 0.0)
            break; // singular: the rest stays as it is
        if (pr != i)
        {
            // Whole rows are swapped, so multipliers stored by earlier steps move along with their
            // row.
            std::swap(a[pr], a[i]);
            std::swap(f.rows[pr], f.rows[i]);
            f.sign = -f.sign;
        }
        if (pc != i)
        {
            // All three rows take part, so the finished rows of U above follow the new column
            // order too.
            for (int r = 0; r < 3; ++r)
                std::swap(a[r][pc], a[r][i]);
            std::swap(f.columns[pc], f.columns[i]);
            f.sign = -f.sign;
        }
        for (int r = i + 1; r < 3; ++r)
        {
            const double k = a[r][i] / a[i][i];
            a[r][i] = k;
            for (int c = i + 1; c < 3; ++c)
                a[r][c] -= k * a[i][c];
        }
    }
    return f;
}

// Forward substitution through L, then back substitution through U, and last the return to the
// original column order.
Vector3 LuSolve(const LuFactors& f, const Vector3& b)
{
    const Matrix3& a = f.lu;
    Vector3 y{};
    for (int i = 0; i < 3; ++i)
    {
        // The right-hand side is read in pivoted row order. L has a unit diagonal, so this pass
        // needs no division.
        double s = b[f.rows[i]];
        for (int k = 0; k < i; ++k)
            s -= a[i][k] * y[k];
        y[i] = s;
    }
    Vector3 z{};
    for (int i = 2; i >= 0; --i)
    {
        double s = y[i];
        for (int k = i + 1; k < 3; ++k)
            s -= a[i][k] * z[k];
        if (a[i][i] == 0.0)
        {
            if (s != 0.0)
                throw std::invalid_argument("matrix LR solution does not exist!");
            z[i] = 0.0;
        }
        else
            z[i] = s / a[i][i];
    }
    Vector3 x{};
    // z is in pivoted column order: with columns {2, 0, 1}, z[0] belongs in x[2].
    for (int i = 0; i < 3; ++i)
        x[f.columns[i]] = z[i];
    return x;
}

Matrix3 Invert(const LuFactors& f)
{
    // Testing the last pivot is enough: when elimination ends early, the whole remaining block is
    // zero, and that block includes this element.
    if (f.lu[2][2] == 0.0)
        throw std::invalid_argument("matrix is not invertable!");
    Matrix3 inv{};
    for (int j = 0; j < 3; ++j)
    {
        // Solving for the unit vector e of index j gives column j of the inverse.
        Vector3 e{};
        e[j] = 1.0;
        const Vector3 x = LuSolve(f, e);
        for (int i = 0; i < 3; ++i)
            inv[i][j] = x[i];
    }
    return inv;
}

Matrix3 Multiply(const Matrix3& a, const Matrix3& b)
{
    Matrix3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    return r;
}

Vector3 Multiply(const Matrix3& a, const Vector3& v)
{
    return {a[0][0] * v[0] + a[0][1] * v[1] + a[0][2] * v[2],
            a[1][0] * v[0] + a[1][1] * v[1] + a[1][2] * v[2],
            a[2][0] * v[0] + a[2][1] * v[1] + a[2][2] * v[2]};
}

// Scales each cone response by target over source. A white equal to D50White gives factors of 1
// and so the identity, apart from rounding.
Matrix3 BradfordMatrix(const Vector3& white)
{
    static constexpr Matrix3 B{
        {{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};
    const Vector3 target = Multiply(B, D50White);
    const Vector3 source = Multiply(B, white);
    Matrix3 d{};
    for (int i = 0; i < 3; ++i)
        d[i][i] = target[i] / source[i];
    return Multiply(Invert(LuDecompose(B)), Multiply(d, B));
}

Matrix3 BradfordAdapt(const Matrix3& m, const Vector3& white)
{
    return Multiply(BradfordMatrix(white), m);
}

// Each column starts as a primary's XYZ at Y = 1, so the y values must not be zero; red at 0.64,
// 0.33 gives about 1.939, 1, 0.091. The factors s are then chosen so that equal full RGB gives the
// source white, which the adaptation finally moves to D50.
Matrix3 RgbToXyzD50(double xr, double yr, double xg, double yg, double xb, double yb, double xw, double yw)
{
    const Matrix3 m{{{xr / yr, xg / yg, xb / yb},
                     {1.0, 1.0, 1.0},
                     {(1 - xr - yr) / yr, (1 - xg - yg) / yg, (1 - xb - yb) / yb}}};
    const Vector3 w{xw / yw, 1.0, (1 - xw - yw) / yw};
    const Vector3 s = Multiply(Invert(LuDecompose(m)), w);
    Matrix3 scaled = m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            scaled[i][j] *= s[j];
    return BradfordAdapt(scaled, w);
}
