// A figure's ratio to its target, which the benchmarks with a target print
// beside the figure ("of_target"): 1 or less meets the target, whether the
// target is a most (a time, a multiple of a reference's time) or a least (a
// speed).
#pragma once

inline double bOfTargetAtMost(double figure, double target) { return figure / target; }

inline double bOfTargetAtLeast(double figure, double target) { return figure > 0 ? target / figure : 0; }
