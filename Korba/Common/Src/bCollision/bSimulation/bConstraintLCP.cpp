// The dense solvers of the constraint passes: Gauss-Jordan elimination,
// substitution, Gauss-Seidel, and the pivoting solver that brings one-sided
// rows to complementarity.
#include <cfloat>
#include <cmath>

#include "bCollision/bSimulation/bConstraint.h"

float constraintEpsilon = 0.001f;
_TBSimulation* constraintSimulation = nullptr;

namespace {

constexpr float BLCP_UNSOLVED = FLT_MAX;   // an unknown substitution did not find
constexpr float BLCP_DEGENERATE = 0.0001f;
constexpr int32_t BLCP_PENDING = 3;   // a row given up once its step is known

bool bDegeneratePivot(float p) { return !(std::fabs(p) > BLCP_DEGENERATE); }

// An unknown the substitution left unsolved counts as 0.
float bSolved(float x) { return x == BLCP_UNSOLVED ? 0.0f : x; }

// One Gauss-Jordan pivot k; a degenerate pivot leaves the row x_k = 0 and,
// given the exclusions, gives row k up.
void bEliminatePivot(float* A, float* b, int n, int k, int32_t* exclusion)
{
    float* row = A + k * n;
    float scale = 1.0f;
    if (!bDegeneratePivot(row[k])) {
        scale = 1.0f / row[k];
    } else {
        if (exclusion)
            exclusion[k] = 2;
        scale = 0.0f;
    }
    // Only columns up to the last non-zero one take part.
    int m = n - 1 - k;
    while (m > 0 && row[k + m] == 0.0f)
        --m;
    if (scale != 1.0f) {
        for (int j = k + 1; j <= k + m; ++j)
            row[j] *= scale;
        b[k] *= scale;
        row[k] = 1.0f;
    }
    for (int i = 0; i < n; ++i) {
        if (i == k)
            continue;
        float* other = A + i * n;
        const float c = other[k];
        if (c == 0.0f)
            continue;
        for (int j = k + 1; j <= k + m; ++j)
            other[j] -= c * row[j];
        other[k] = 0.0f;
        b[i] -= c * b[k];
    }
}

bool bIsIdentity(const float* A, int n)
{
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (A[i * n + j] != (i == j ? 1.0f : 0.0f))
                return false;
    return true;
}

bool bEquality(const int32_t* flags, int i) { return uint32_t(flags[i]) & BCROW_EQUALITY; }

// -1: the row must move down, +1 up, 0: it is satisfied.
int isThisConstraintsDisobeyed(const float* a, const float* f, int i, const int32_t* flags)
{
    const float e = constraintEpsilon;
    if (bEquality(flags, i))
        return a[i] > e ? -1 : a[i] < -e ? 1 : 0;
    if (a[i] < -e)
        return 1;
    if (a[i] > e && f[i] > e)
        return -1;
    return f[i] < -e ? 1 : 0;
}

// The reduced system of the clamped rows for driving row d; returns its
// size.
int setupSubMatrix(const float* A, float* subMatrix, float* subRhs, int d, int n, const int32_t* state,
                   const int32_t* exclusion, int dir)
{
    const auto clamped = [&](int i) { return i != d && state[i] == 1 && exclusion[i] == 0; };
    int m = 0;
    for (int i = 0; i < n; ++i)
        m += clamped(i);
    int r = 0;
    for (int i = 0; i < n; ++i) {
        if (!clamped(i))
            continue;
        int c = 0;
        for (int j = 0; j < n; ++j)
            if (clamped(j))
                subMatrix[r * m + c++] = A[i * n + j];
        subRhs[r++] = dir < 0 ? A[i * n + d] : -A[i * n + d];
    }
    return m;
}

// The step along (deltaF, deltaA) for driving row d and the row that limits
// it. A driving row that cannot be brought back is given up, its
// multiplier returning to 0.
float calculateMaximumStepSize(const float* a, const float* f, const float* deltaA, const float* deltaF,
                               const int32_t* state, int32_t* exclusion, int d, int n, int* blocking,
                               const int32_t* flags)
{
    const float e = constraintEpsilon;
    const auto giveUp = [&] {
        *blocking = d;
        exclusion[d] = 2;
        return -f[d] / deltaF[d];
    };
    float s = FLT_MAX;
    *blocking = d;
    if (bEquality(flags, d)) {
        if (deltaA[d] != 0.0f) {
            s = -a[d] / deltaA[d];
            if (s < 0.0f)
                return giveUp();
        }
    } else if (a[d] > e && f[d] > e) {
        if (deltaA[d] != 0.0f)
            s = -a[d] / deltaA[d];
        s = std::fmin(s, -f[d] / deltaF[d]);
    } else if (f[d] < -e) {
        s = -f[d];
    } else if (deltaA[d] > 0.0f) {
        s = -a[d] / deltaA[d];
    } else {
        return giveUp();
    }
    for (int j = 0; j < n; ++j) {
        if (j == d || exclusion[j] != 0 || bEquality(flags, j))
            continue;
        float t = FLT_MAX;
        if (state[j] == 1 && deltaF[j] < 0.0f && f[j] > 0.0f)
            t = -f[j] / deltaF[j];
        else if (state[j] == 0 && deltaA[j] < 0.0f && a[j] > 0.0f)
            t = -a[j] / deltaA[j];
        if (t < s) {
            s = t;
            *blocking = j;
        }
    }
    // An equality row that nothing moves and nothing blocks is hopeless.
    if (s == FLT_MAX && *blocking == d)
        return giveUp();
    return s;
}

// The next violated row and its direction, or -1: first among the active
// rows, then again with the set-aside ones back.
int bDrivingRow(const float* a, const float* f, int32_t* exclusion, int n, const int32_t* flags, int* dir)
{
    for (int i = 0; i < n; ++i)
        if (exclusion[i] == 0 && (*dir = isThisConstraintsDisobeyed(a, f, i, flags)) != 0)
            return i;
    for (int i = 0; i < n; ++i) {
        if (exclusion[i] == 2)
            continue;
        exclusion[i] = 0;
        if ((*dir = isThisConstraintsDisobeyed(a, f, i, flags)) != 0)
            return i;
    }
    return -1;
}

}   // namespace

void bcGaussianEliminate(float* A, float* b, int n, int k, int count)
{
    int32_t* exclusion = constraintSimulation ? constraintSimulation->solverRows[BSIMROWS_EXCLUSION] : nullptr;
    for (; count > 0 && k >= 0 && k < n; ++k, --count)
        bEliminatePivot(A, b, n, k, exclusion);
}

void bcLCPSolve(float* A, float* b, float* x, int n)
{
    for (int i = 0; i < n; ++i)
        x[i] = BLCP_UNSOLVED;
    if (bIsIdentity(A, n)) {
        for (int i = 0; i < n; ++i)
            x[i] = b[i];
        return;
    }
    for (int pass = 0; pass < n; ++pass) {
        // Rows with one unknown left give it; their column leaves the rest.
        for (int sweep = 0; sweep < n; ++sweep) {
            bool found = false;
            for (int i = 0; i < n; ++i) {
                int only = -1, count = 0;
                for (int j = 0; j < n && count < 2; ++j)
                    if (A[i * n + j] != 0.0f) {
                        only = j;
                        ++count;
                    }
                if (count != 1)
                    continue;
                found = true;
                const int j = only;
                x[j] = b[i] / A[i * n + j];
                b[i] = 0.0f;
                A[i * n + j] = 0.0f;
                for (int r = 0; r < n; ++r) {
                    if (A[r * n + j] != 0.0f) {
                        b[r] -= x[j] * A[r * n + j];
                        A[r * n + j] = 0.0f;
                    }
                }
            }
            if (!found)
                break;
        }
        // An unknown with nothing on its diagonal is taken as 0.
        int r = n - 1;
        while (r >= 0 && !(A[r * n + r] == 0.0f && x[r] == BLCP_UNSOLVED))
            --r;
        if (r < 0)
            return;
        x[r] = 0.0f;
        for (int i = 0; i < n; ++i)
            A[i * n + r] = 0.0f;
    }
}

void bcLCPIterativeSolveGS(float* A, float* b, float* x, const float* invDiag, int n, float tolerance,
                           int iterations, bool warmStart)
{
    if (iterations == 0)
        iterations = 3;
    if (!warmStart)
        for (int i = 0; i < n; ++i)
            x[i] = b[i] * invDiag[i];
    for (int iteration = 0; iteration < iterations; ++iteration) {
        for (int i = 0; i < n; ++i) {
            float sum = b[i];
            for (int j = 0; j < n; ++j)
                if (j != i)
                    sum -= A[i * n + j] * x[j];
            x[i] = sum * invDiag[i];
        }
        if (tolerance == 0.0f)
            continue;
        bool within = true;
        for (int i = 0; i < n && within; ++i) {
            float r = -b[i];
            for (int j = 0; j < n; ++j)
                r += A[i * n + j] * x[j];
            within = std::fabs(r) <= tolerance;
        }
        if (within)
            return;
    }
}

void bSolveConstraints(const float* A, float* f, float* a, float* subMatrix, float* subSolution, float* subRhs,
                       float* deltaF, float* deltaA, int32_t* state, int32_t* exclusion, int n,
                       const int32_t* flags)
{
    const float e = constraintEpsilon;
    for (int i = 0; i < n; ++i)
        state[i] = bEquality(flags, i) ? std::fabs(a[i]) <= e : std::fabs(f[i]) > e;
    int dir = 0;
    int d = bDrivingRow(a, f, exclusion, n, flags, &dir);
    int previous = -1;
    for (int step = 0; d >= 0 && step < 4 * n; ++step) {
        const int m = setupSubMatrix(A, subMatrix, subRhs, d, n, state, exclusion, dir);
        // A degenerate pivot of the reduced system gives up the row it
        // stands for; the mark waits (3) until the steps are handed out.
        for (int i = 0, k = 0; i < n && k < m; ++i) {
            if (i == d || state[i] != 1 || exclusion[i] != 0)
                continue;
            if (bDegeneratePivot(subMatrix[k * m + k]))
                exclusion[i] = BLCP_PENDING;
            bEliminatePivot(subMatrix, subRhs, m, k++, nullptr);
        }
        if (m > 0)
            bcLCPSolve(subMatrix, subRhs, subSolution, m);
        for (int i = 0, k = 0; i < n; ++i) {
            const bool clamped = i != d && state[i] == 1 && (exclusion[i] == 0 || exclusion[i] == BLCP_PENDING);
            deltaF[i] = clamped && k < m ? bSolved(subSolution[k++]) : 0.0f;
            if (exclusion[i] == BLCP_PENDING)
                exclusion[i] = 2;
        }
        deltaF[d] = float(dir);
        for (int i = 0; i < n; ++i) {
            float sum = 0.0f;
            for (int j = 0; j < n; ++j)
                sum += A[i * n + j] * deltaF[j];
            deltaA[i] = sum;
        }
        int blocking = -1;
        const float s = calculateMaximumStepSize(a, f, deltaA, deltaF, state, exclusion, d, n, &blocking, flags);
        for (int i = 0; i < n; ++i) {
            a[i] += s * deltaA[i];
            f[i] += s * deltaF[i];
        }
        if (blocking >= 0)
            state[blocking] = bEquality(flags, blocking) ? 1 : !state[blocking];
        if (blocking >= 0 && blocking == previous)
            exclusion[blocking] = 1;
        previous = blocking;
        d = bDrivingRow(a, f, exclusion, n, flags, &dir);
    }
}
