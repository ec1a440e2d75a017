#ifndef MATH_DEFS_H
#define MATH_DEFS_H

// Scalar type and tolerances shared by every math value type.

// "real" is single precision in this build: every vector, transform and colour
// component is a 32-bit float.
typedef float real_t;

// General tolerance of the approximate tests. Written as a double literal so a
// comparison against it is made in double; cast to real_t where the test is
// meant to be carried out in reals (then it is 9.99999974738e-06).
#define MATH_TOLERANCE 0.00001

// The double 1.0000000000000002e-10, not exactly 1e-10.
#define MATH_TOLERANCE_SQUARED (MATH_TOLERANCE * MATH_TOLERANCE)

#define Math_PI 3.1415926535897932384626433833
#define Math_TAU 6.2831853071795864769252867666
#define Math_SQRT12 0.7071067811865475244008443621048490

#endif // MATH_DEFS_H
