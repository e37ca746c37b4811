// Inertia tensors of collision primitives about their centres, and the sum of
// displaced parts.
#include "bMaths/bMathsGeom.h"
#include "bMaths/bMathsMatrix.h"

// A shape symmetric about its axis: Z without the flag, Y with it.
static void bSetAxial(TBMatrix tensor, float across, float along, int flags)
{
    // bmMatScale rewrites the whole matrix, so earlier contents of tensor are lost, including its
    // translation row.
    if (flags & 1)
        bmMatScale(tensor, across, along, across);
    else
        bmMatScale(tensor, across, across, along);
}

void bmSetMomentOfInertia(TBMatrix tensor, EBBodyType kind, float mass, float s1, float s2, float s3, int flags)
{
    // s1 is a radius for the round shapes but a full length for lines and boxes; s2 is the length
    // along the axis of cylinders and capsules.
    const float r2 = s1 * s1, l2 = s2 * s2;
    switch (kind) {
    case BBODYTYPE_POINT:
        // A small value instead of zero keeps the tensor invertible; mass plays no part here.
        bmMatScale(tensor, 0.0001f, 0.0001f, 0.0001f);
        break;
    case BBODYTYPE_LINE: {
        const float across = mass * r2 / 12.0f;
        if (flags & 1)
            bmMatScale(tensor, across, 0.0001f, across);
        else
            bmMatScale(tensor, 0.0001f, across, across);
        break;
    }
    case BBODYTYPE_AACYLINDER:
    case BBODYTYPE_CYLINDER:
    case BBODYTYPE_AACONE:
    case BBODYTYPE_CONE:
        // With mass 12, s1 = 2 and s2 = 3 this gives 12 * (1 + 0.75) = 21 across and 24 along the
        // axis.
        bSetAxial(tensor, mass * (r2 / 4.0f + l2 / 12.0f), mass * r2 / 2.0f, flags);
        break;
    case BBODYTYPE_AACYLINDERSHELL:
    case BBODYTYPE_CYLINDERSHELL:
    case BBODYTYPE_AACAPSULESHELL:
    case BBODYTYPE_CAPSULESHELL:
    case BBODYTYPE_AACONESHELL:
    case BBODYTYPE_CONESHELL:
        // All the mass sits at distance s1 from the axis, which doubles the radius terms of the
        // solid case.
        bSetAxial(tensor, mass * (r2 / 2.0f + l2 / 12.0f), mass * r2, flags);
        break;
    case BBODYTYPE_AABOX:
    case BBODYTYPE_AABOXSHELL:
    case BBODYTYPE_BOX:
    case BBODYTYPE_BOXSHELL: {
        const float b2 = (flags & 1) ? s3 * s3 : l2;   // the flag exchanges s2 and s3
        const float c2 = (flags & 1) ? l2 : s3 * s3;
        // The sides are full lengths, not half extents: mass 12 with sides 1, 2, 3 gives 13, 10,
        // 5, and with the flag 13, 5, 10.
        bmMatScale(tensor, mass * (b2 + c2) / 12.0f, mass * (r2 + c2) / 12.0f, mass * (r2 + b2) / 12.0f);
        break;
    }
    case BBODYTYPE_SPHERE:
        bmMatScale(tensor, 0.4f * mass * r2, 0.4f * mass * r2, 0.4f * mass * r2);
        break;
    case BBODYTYPE_SPHERESHELL: {
        const float i = (2.0f / 3.0f) * mass * r2;
        bmMatScale(tensor, i, i, i);
        break;
    }
    case BBODYTYPE_AACAPSULE:
    case BBODYTYPE_CAPSULE: {
        // The mass splits between the cylinder and the two caps as s2 : 4 s1 / 3;
        // the caps count as point masses at their centroids.
        const float caps = 4.0f * s1 / 3.0f;
        // For s1 = 3 and s2 = 4, caps is 4 and the mass splits evenly. The two sizes must not both
        // be zero, or this is 0 / 0.
        const float cylinderMass = mass * s2 / (s2 + caps);
        const float capsMass = mass * caps / (s2 + caps);
        // A hemisphere's centroid lies 3/8 of the radius beyond its flat face, so here arm is 2 +
        // 1.125 = 3.125.
        const float arm = s2 / 2.0f + 3.0f * s1 / 8.0f;
        bSetAxial(tensor, cylinderMass * (r2 / 4.0f + l2 / 12.0f) + capsMass * (arm * arm),
                  cylinderMass * r2 / 2.0f + 0.4f * capsMass * r2, flags);
        break;
    }
    default:
        break;
    }
}

void bmAddMomentOfInertia(TBMatrix tensor, const TBVector offset, const TBMatrix part, float mass)
{
    const float x = offset[0], y = offset[1], z = offset[2];
    // The parallel axis theorem, added to what tensor already holds, so the caller must start from
    // a valid tensor. Offset (1, 2, 0) with mass 3 adds 12, 3 and 15 to the diagonal.
    tensor[0][0] += part[0][0] + mass * (y * y + z * z);
    tensor[1][1] += part[1][1] + mass * (z * z + x * x);
    tensor[2][2] += part[2][2] + mass * (x * x + y * y);
    // Each product goes into both mirrored entries to keep the tensor symmetric; the same offset
    // and mass give xy = -6.
    const float xy = -mass * x * y, xz = -mass * x * z, yz = -mass * y * z;
    tensor[0][1] += xy;
    tensor[1][0] += xy;
    tensor[0][2] += xz;
    tensor[2][0] += xz;
    tensor[1][2] += yz;
    tensor[2][1] += yz;
}
