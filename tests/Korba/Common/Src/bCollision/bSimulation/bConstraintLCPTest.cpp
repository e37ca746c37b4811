// The dense solvers: elimination and substitution against a double-precision
// solve, Gauss-Seidel on diagonally dominant systems, the pivoting
// solver's one-row cases (a row met as it is, a row driven up to free),
// and the pivoting solver held to complementarity on seeded problems, which
// for up to six rows agree with an exhaustive search over clamped sets.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <vector>

#include "bCollision/bSimulation/bConstraint.h"

namespace {

using Matrix = std::vector<float>;

// Solves A x = b in double precision by Gaussian elimination with partial
// pivoting.
std::vector<double> DoubleSolve(const Matrix& A, const std::vector<float>& b, int n)
{
    std::vector<double> m(static_cast<size_t>(n * (n + 1)));
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j)
            m[size_t(i * (n + 1) + j)] = A[size_t(i * n + j)];
        m[size_t(i * (n + 1) + n)] = b[size_t(i)];
    }
    for (int k = 0; k < n; ++k) {
        int p = k;
        for (int i = k + 1; i < n; ++i)
            if (std::fabs(m[size_t(i * (n + 1) + k)]) > std::fabs(m[size_t(p * (n + 1) + k)]))
                p = i;
        for (int j = 0; j <= n; ++j)
            std::swap(m[size_t(k * (n + 1) + j)], m[size_t(p * (n + 1) + j)]);
        for (int i = 0; i < n; ++i) {
            if (i == k)
                continue;
            const double c = m[size_t(i * (n + 1) + k)] / m[size_t(k * (n + 1) + k)];
            for (int j = k; j <= n; ++j)
                m[size_t(i * (n + 1) + j)] -= c * m[size_t(k * (n + 1) + j)];
        }
    }
    std::vector<double> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        x[size_t(i)] = m[size_t(i * (n + 1) + n)] / m[size_t(i * (n + 1) + i)];
    return x;
}

// A = M^T M + 0.1 I: symmetric positive definite, as a group's matrix is.
Matrix SeededMatrix(std::mt19937& random, int n)
{
    std::uniform_real_distribution<float> entry(-1.0f, 1.0f);
    Matrix M(static_cast<size_t>(n * n)), A(static_cast<size_t>(n * n));
    for (float& m : M)
        m = entry(random);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            float sum = i == j ? 0.1f : 0.0f;
            for (int k = 0; k < n; ++k)
                sum += M[size_t(k * n + i)] * M[size_t(k * n + j)];
            A[size_t(i * n + j)] = sum;
        }
    return A;
}

class LCP : public testing::Test {
protected:
    void SetUp() override
    {
        constraintSimulation = nullptr;
        constraintEpsilon = 0.001f;
    }
};

TEST_F(LCP, EliminationAndSubstitutionAgreeWithADoubleSolve)
{
    std::mt19937 random(7);
    for (int n = 1; n <= 12; ++n) {
        SCOPED_TRACE(n);
        Matrix A = SeededMatrix(random, n);
        std::vector<float> b(static_cast<size_t>(n));
        for (float& v : b)
            v = std::uniform_real_distribution<float>(-2, 2)(random);
        const std::vector<double> expected = DoubleSolve(A, b, n);
        for (int k = 0; k < n; ++k)
            bcGaussianEliminate(A.data(), b.data(), n, k, 1);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                ASSERT_EQ(A[size_t(i * n + j)], i == j ? 1.0f : 0.0f) << "exactly the identity";
        std::vector<float> x(static_cast<size_t>(n));
        bcLCPSolve(A.data(), b.data(), x.data(), n);
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(x[size_t(i)], expected[size_t(i)], 2e-3 * std::max(1.0, std::fabs(expected[size_t(i)])));
    }
}

TEST_F(LCP, SubstitutionCases)
{
    struct Case {
        const char* name;
        Matrix A;
        std::vector<float> b;
        std::vector<float> x;
    };
    const Case cases[] = {
        {"identity copies", {1, 0, 0, 1}, {4, 5}, {4, 5}},
        {"one unknown a row", {0, 2, 4, 0}, {6, 8}, {2, 3}},
        {"coupled: unsolved", {1, 2, 3, 4}, {1, 1}, {FLT_MAX, FLT_MAX}},
        {"zero diagonal taken as 0", {1, 1, 0, 0}, {3, 0}, {3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix A = c.A;
        std::vector<float> b = c.b, x(2);
        bcLCPSolve(A.data(), b.data(), x.data(), 2);
        EXPECT_EQ(x, c.x);
    }
    // The identity leaves A and b as they were.
    Matrix A = {1, 0, 0, 1};
    std::vector<float> b = {4, 5}, x(2);
    bcLCPSolve(A.data(), b.data(), x.data(), 2);
    EXPECT_EQ(A, (Matrix{1, 0, 0, 1}));
    EXPECT_EQ(b, (std::vector<float>{4, 5}));
}

TEST_F(LCP, EliminationPivots)
{
    // A pivot of exactly 1 leaves its row unscaled; one of 0.0001 is
    // degenerate: the unknown is forced to 0 and the row given up in the
    // current simulation.
    Matrix A = {1, 3, 3, 0.5f};
    std::vector<float> b = {2, 1};
    bcGaussianEliminate(A.data(), b.data(), 2, 0, 1);
    EXPECT_EQ(A, (Matrix{1, 3, 0, 0.5f - 9}));
    EXPECT_EQ(b, (std::vector<float>{2, -5}));

    _TBSimulation sim{};
    int32_t rows[4][2] = {};
    for (int i = 0; i < 4; ++i)
        sim.solverRows[i] = rows[i];
    constraintSimulation = &sim;
    A = {0.0001f, 2, 2, 1};
    b = {1, 1};
    bcGaussianEliminate(A.data(), b.data(), 2, 0, 1);
    EXPECT_EQ(rows[BSIMROWS_EXCLUSION][0], 2);
    EXPECT_EQ(A[0], 1.0f);
    EXPECT_EQ(A[1], 0.0f);
    EXPECT_EQ(b[0], 0.0f);
    // Out of range: nothing.
    Matrix untouched = A;
    bcGaussianEliminate(A.data(), b.data(), 2, 2, 1);
    bcGaussianEliminate(A.data(), b.data(), 2, -1, 1);
    bcGaussianEliminate(A.data(), b.data(), 2, 1, 0);
    EXPECT_EQ(A, untouched);
}

TEST_F(LCP, GaussSeidelOnDiagonallyDominantSystems)
{
    std::mt19937 random(11);
    for (int n : {1, 4, 9}) {
        Matrix A(static_cast<size_t>(n * n));
        std::vector<float> b(static_cast<size_t>(n)), inverse(static_cast<size_t>(n)), x(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            float off = 0;
            for (int j = 0; j < n; ++j)
                if (i != j)
                    off += std::fabs(A[size_t(i * n + j)] = std::uniform_real_distribution<float>(-1, 1)(random));
            A[size_t(i * n + i)] = 2 * off + 1;
            inverse[size_t(i)] = 1 / A[size_t(i * n + i)];
            b[size_t(i)] = std::uniform_real_distribution<float>(-3, 3)(random);
        }
        const std::vector<double> expected = DoubleSolve(A, b, n);
        bcLCPIterativeSolveGS(A.data(), b.data(), x.data(), inverse.data(), n, 1e-6f, 100, false);
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(x[size_t(i)], expected[size_t(i)], 1e-5);
    }
    // Iterations 0 means three sweeps of [[2, 1], [1, 2]] x = (3, 3) from
    // (1.5, 1.5): (0.75, 1.125), (0.9375, 1.03125), (0.984375, 1.0078125).
    Matrix A = {2, 1, 1, 2};
    std::vector<float> b = {3, 3}, inverse = {0.5f, 0.5f}, x(2);
    bcLCPIterativeSolveGS(A.data(), b.data(), x.data(), inverse.data(), 2, 0, 0, false);
    EXPECT_EQ(x[0], 0.984375f);
    EXPECT_EQ(x[1], 1.0078125f);
}

// The pivoting solver's workspace for n rows.
struct Pivoting {
    explicit Pivoting(int n)
        : n(n), sub(static_cast<size_t>(n * n)), subSolution(static_cast<size_t>(n)), subRhs(static_cast<size_t>(n)), deltaF(static_cast<size_t>(n)),
          deltaA(static_cast<size_t>(n)), state(static_cast<size_t>(n)), exclusion(static_cast<size_t>(n)), flags(static_cast<size_t>(n))
    {
    }
    void Solve(const Matrix& A, std::vector<float>& f, std::vector<float>& a)
    {
        bSolveConstraints(A.data(), f.data(), a.data(), sub.data(), subSolution.data(), subRhs.data(), deltaF.data(),
                          deltaA.data(), state.data(), exclusion.data(), n, flags.data());
    }
    int n;
    std::vector<float> sub, subSolution, subRhs, deltaF, deltaA;
    std::vector<int32_t> state, exclusion, flags;
};

TEST_F(LCP, PivotingSmallCases)
{
    // Nothing violated: nothing changes.
    Pivoting one(1);
    one.flags[0] = BCROW_ONESIDED;
    Matrix A = {2};
    std::vector<float> f = {0.5f}, a = {0};
    one.Solve(A, f, a);
    EXPECT_EQ(f[0], 0.5f);
    // f = -3 is driven up by a step of 3 to 0, and is then free.
    f = {-3};
    a = {0};
    one.Solve(A, f, a);
    EXPECT_EQ(f[0], 0.0f);
    EXPECT_EQ(a[0], 6.0f);
    EXPECT_EQ(one.state[0], 0);
}

TEST_F(LCP, HopelessRowsAreGivenUpAndNonFiniteEntriesEndTheSolve)
{
    // An equality row whose motion nothing changes is given up at once
    // (not stepped by the largest float); a one-sided row that pushing
    // does not lift is given up too.
    Pivoting two(2);
    two.flags = {BCROW_EQUALITY, BCROW_ONESIDED};
    const Matrix A = {0, 0, 0, 0};
    std::vector<float> f = {0, 0}, a = {1, -1};
    two.Solve(A, f, a);
    EXPECT_EQ(two.exclusion[0], 2);
    EXPECT_EQ(two.exclusion[1], 2);
    EXPECT_TRUE(std::isfinite(f[0]) && std::isfinite(f[1]));
    // Non-finite entries end within the bound too.
    const Matrix bad = {NAN, 1, 1, INFINITY};
    f = {0, 0};
    a = {-1, -1};
    two.flags = {BCROW_ONESIDED, BCROW_ONESIDED};
    two.exclusion = {0, 0};
    two.Solve(bad, f, a);
}

TEST_F(LCP, ADegeneratePivotOfTheReducedSystemGivesUpItsOwnRow)
{
    // Row 0 is driven up; rows 1 and 2 are clamped, and row 2, second in
    // the reduced system, has nothing on its diagonal: row 2 is given up,
    // not row 1.
    Pivoting three(3);
    three.flags = {BCROW_ONESIDED, BCROW_ONESIDED, BCROW_ONESIDED};
    const Matrix A = {1, 0, 0, 0, 1, 0, 0, 0, 0};
    std::vector<float> f = {-1, 1, 1}, a = {0, 0, 0};
    three.Solve(A, f, a);
    EXPECT_EQ(three.exclusion[1], 0);
    EXPECT_EQ(three.exclusion[2], 2);
    EXPECT_EQ(f[0], 0.0f);
}

TEST_F(LCP, AnUnknownTheReducedSystemLeavesUnsolvedCountsAsNothing)
{
    // Row 0 is driven up with row 1 clamped; the reduced system's one
    // unknown comes out as the largest float, the substitution's mark for
    // an unknown it did not solve. It counts as 0: row 1's multiplier does
    // not step by it, and nothing becomes infinite.
    Pivoting two(2);
    two.flags = {BCROW_ONESIDED, BCROW_ONESIDED};
    const Matrix A = {1, -FLT_MAX, -FLT_MAX, 1};
    std::vector<float> f = {-1, 1}, a = {0, 0};
    two.Solve(A, f, a);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(std::isfinite(f[size_t(i)])) << "row " << i;
        EXPECT_TRUE(std::isfinite(a[size_t(i)])) << "row " << i;
    }
    EXPECT_EQ(f[0], 0.0f);
    EXPECT_LE(f[1], 1.0f);
}

// Whether f, a meet the rows' kinds within the tolerance, or the row was
// given up.
void ExpectComplementary(const Pivoting& p, const std::vector<float>& f, const std::vector<float>& a, float tol)
{
    for (int i = 0; i < p.n; ++i) {
        if (p.exclusion[size_t(i)] == 2)
            continue;
        SCOPED_TRACE(testing::Message() << "row " << i);
        if (p.flags[size_t(i)] & BCROW_EQUALITY) {
            EXPECT_LE(std::fabs(a[size_t(i)]), tol);
        } else {
            EXPECT_GE(a[size_t(i)], -tol);
            EXPECT_GE(f[size_t(i)], -tol);
            EXPECT_LE(std::fmin(a[size_t(i)], f[size_t(i)]), tol);
        }
    }
}

// The exhaustive answer: among all sets of one-sided rows held at a = 0 (the
// equality rows always are), the one whose solution meets every row.
bool Exhaustive(const Matrix& A, const std::vector<float>& b, const std::vector<int32_t>& flags, int n,
                std::vector<double>* f)
{
    for (int mask = 0; mask < (1 << n); ++mask) {
        bool valid = true;
        for (int i = 0; i < n; ++i)
            valid = valid && ((flags[size_t(i)] & BCROW_ONESIDED) || (mask >> i & 1));
        if (!valid)
            continue;
        // Solve the clamped rows, the others at f = 0.
        std::vector<int> set;
        for (int i = 0; i < n; ++i)
            if (mask >> i & 1)
                set.push_back(i);
        const int m = int(set.size());
        Matrix sub(static_cast<size_t>(m * m));
        std::vector<float> rhs(static_cast<size_t>(m));
        for (int r = 0; r < m; ++r) {
            for (int c = 0; c < m; ++c)
                sub[size_t(r * m + c)] = A[size_t(set[size_t(r)] * n + set[size_t(c)])];
            rhs[size_t(r)] = -b[size_t(set[size_t(r)])];
        }
        const std::vector<double> x = m ? DoubleSolve(sub, rhs, m) : std::vector<double>{};
        std::vector<double> full(static_cast<size_t>(n), 0.0);
        for (int r = 0; r < m; ++r)
            full[size_t(set[size_t(r)])] = x[size_t(r)];
        bool ok = true;
        for (int i = 0; i < n && ok; ++i) {
            double ai = b[size_t(i)];
            for (int j = 0; j < n; ++j)
                ai += A[size_t(i * n + j)] * full[size_t(j)];
            if (flags[size_t(i)] & BCROW_ONESIDED)
                ok = full[size_t(i)] >= -1e-6 && ai >= -1e-6;
        }
        if (ok) {
            *f = full;
            return true;
        }
    }
    return false;
}

TEST_F(LCP, SeededProblemsMeetComplementarity)
{
    std::mt19937 random(31);
    const float e = constraintEpsilon;
    int compared = 0;
    for (int trial = 0; trial < 400; ++trial) {
        const int n = 1 + trial % 8;
        SCOPED_TRACE(testing::Message() << "trial " << trial << ", " << n << " rows");
        const Matrix A = SeededMatrix(random, n);
        Pivoting p(n);
        std::vector<float> b(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            p.flags[size_t(i)] = random() % 3 == 0 ? BCROW_EQUALITY : BCROW_ONESIDED;
            b[size_t(i)] = std::uniform_real_distribution<float>(-2, 2)(random);
        }
        // As the driver starts it: f the unconstrained solution, a = 0
        // standing for A f + b.
        Matrix E = A;
        std::vector<float> rhs(static_cast<size_t>(n)), f(static_cast<size_t>(n)), a(static_cast<size_t>(n), 0.0f);
        for (int i = 0; i < n; ++i)
            rhs[size_t(i)] = -b[size_t(i)];
        for (int k = 0; k < n; ++k)
            bcGaussianEliminate(E.data(), rhs.data(), n, k, 1);
        bcLCPSolve(E.data(), rhs.data(), f.data(), n);
        p.Solve(A, f, a);
        // a tracks A f + b.
        for (int i = 0; i < n; ++i) {
            double r = b[size_t(i)];
            for (int j = 0; j < n; ++j)
                r += double(A[size_t(i * n + j)]) * f[size_t(j)];
            EXPECT_NEAR(a[size_t(i)], r, 1e-3);
        }
        ExpectComplementary(p, f, a, 10 * e);
        std::vector<double> exact;
        bool givenUp = false;
        for (int x : p.exclusion)
            givenUp = givenUp || x == 2;
        if (n <= 6 && !givenUp && Exhaustive(A, b, p.flags, n, &exact)) {
            ++compared;
            for (int i = 0; i < n; ++i)
                EXPECT_NEAR(f[size_t(i)], exact[size_t(i)], 0.02 * std::max(1.0, std::fabs(exact[size_t(i)])));
        }
    }
    EXPECT_GT(compared, 100) << "most small problems checked against the exhaustive search";
}

}   // namespace
