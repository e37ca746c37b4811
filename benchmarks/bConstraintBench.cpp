// The pivoting solver on seeded problems of 8, 32 and 64 rows (A = M^T M +
// 0.1 I, a third of the rows equalities, started from the unconstrained
// solution as the pass driver starts it), against BM_Eliminate, Gauss-Jordan
// elimination of a system of the same size. Each counts solves.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bCollision/bSimulation/bConstraint.h"

namespace {

// Builds a repeatable symmetric system from a seed equal to its size, with its row flags and a
// starting solution, and times two ways of working on it. BM_SolveConstraints runs the pivoting
// solver from that start, and BM_Eliminate reduces the same matrix fully with bcGaussianEliminate.
// Both overwrite their input, so each iteration first restores it from the Problem, which stays
// unchanged.
struct Problem {
    int n;
    std::vector<float> A, b, start;
    std::vector<int32_t> flags;

    explicit Problem(int n) : n(n), A(size_t(n) * size_t(n)), b(static_cast<size_t>(n)), start(static_cast<size_t>(n)), flags(static_cast<size_t>(n))
    {
        std::mt19937 random(static_cast<uint32_t>(n));
        std::uniform_real_distribution<float> entry(-1.0f, 1.0f);
        std::vector<float> M(A.size());
        for (float& m : M)
            m = entry(random);
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                // The 0.1 on the diagonal makes A positive definite: M^T M alone can be singular,
                // but with it x^T A x is at least 0.1 |x|^2, so the elimination has a unique
                // solution to find.
                float sum = i == j ? 0.1f : 0.0f;
                for (int k = 0; k < n; ++k)
                    sum += M[size_t(k * n + i)] * M[size_t(k * n + j)];
                A[size_t(i * n + j)] = sum;
            }
            b[size_t(i)] = 2 * entry(random);
            // For n = 8, rows 0, 3 and 6 are equalities and the other five one-sided.
            flags[size_t(i)] = i % 3 == 0 ? BCROW_EQUALITY : BCROW_ONESIDED;
        }
        // Elimination works in place, so it gets copies and A and b stay intact for the
        // benchmarks.
        std::vector<float> E = A, rhs(static_cast<size_t>(n));
        // The negated b makes start the solution of A f = -b, where A f + b is zero in each row.
        // The solver is not passed b; it enters only through start.
        for (int i = 0; i < n; ++i)
            rhs[size_t(i)] = -b[size_t(i)];
        for (int k = 0; k < n; ++k)
            bcGaussianEliminate(E.data(), rhs.data(), n, k, 1);
        bcLCPSolve(E.data(), rhs.data(), start.data(), n);
    }
};

void BM_SolveConstraints(benchmark::State& state)
{
    const Problem problem(int(state.range(0)));
    const int n = problem.n;
    std::vector<float> f, a(static_cast<size_t>(n)), sub(static_cast<size_t>(n * n)), subSolution(static_cast<size_t>(n)), subRhs(static_cast<size_t>(n)),
        deltaF(static_cast<size_t>(n)), deltaA(static_cast<size_t>(n));
    std::vector<int32_t> state_(static_cast<size_t>(n)), exclusion(static_cast<size_t>(n));
    // These are globals, so they are set here before the loop and not left as other code had them.
    constraintSimulation = nullptr;
    constraintEpsilon = 0.001f;
    for (auto _ : state) {
        // f is both input and result. Without this copy the second iteration would begin from an
        // already solved state and measure less work.
        f = problem.start;
        std::fill(a.begin(), a.end(), 0.0f);
        std::fill(exclusion.begin(), exclusion.end(), 0);
        bSolveConstraints(problem.A.data(), f.data(), a.data(), sub.data(), subSolution.data(), subRhs.data(),
                          deltaF.data(), deltaA.data(), state_.data(), exclusion.data(), n, problem.flags.data());
        benchmark::DoNotOptimize(f.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SolveConstraints)->Arg(8)->Arg(32)->Arg(64);

void BM_Eliminate(benchmark::State& state)
{
    const Problem problem(int(state.range(0)));
    const int n = problem.n;
    std::vector<float> A, b;
    constraintSimulation = nullptr;
    for (auto _ : state) {
        // The copies are part of the measured time. After the first iteration the vectors already
        // have the room and do not allocate again.
        A = problem.A;
        b = problem.b;
        for (int k = 0; k < n; ++k)
            bcGaussianEliminate(A.data(), b.data(), n, k, 1);
        benchmark::DoNotOptimize(b.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Eliminate)->Arg(8)->Arg(32)->Arg(64);

}   // namespace
