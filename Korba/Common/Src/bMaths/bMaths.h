// The maths module: scalars, vectors, matrices, quaternions and Euler angles,
// geometric and inertia helpers, and sortable data arrays.
#pragma once
#include "bMaths/bDataArray.h"
#include "bMaths/bMathsGeom.h"
#include "bMaths/bMathsInit.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsTypes.h"
#include "bMaths/bMathsVector.h"
