// Light matrices: the loader over the file, then cells read at the corners
// of the grid or the octree's cube, at its middle and just outside it.
#include "bDisplay/bDisplayLoaders.h"
#include "bDisplay/bLightMatrix.h"
#include "bKernel/bString.h"
#include "fuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fzStartKernel();
    fzHeapCheck heap;
    _TBPackageIndex* package = fzPackageOfOne("fuzz.ltx", "LTMX", data, size);
    if (!package)
        return 0;
    if (_TBResourceInfo* loaded = bLoadLightMatrixByCRC(package, bkStringCRC("fuzz.ltx", 0))) {
        auto* matrix = reinterpret_cast<_TBLightMatrix*>(loaded);
        const int sizes[3] = {matrix->sizeX, matrix->sizeY, matrix->sizeZ};
        for (int corner = 0; corner < 27; ++corner) {
            int at[3];
            for (int axis = 0, c = corner; axis < 3; ++axis, c /= 3) {
                const int last = sizes[axis] > 0 ? sizes[axis] - 1 : 0;
                at[axis] = c % 3 == 0 ? 0 : c % 3 == 1 ? last / 2 : last;
            }
            int red, green, blue;
            bdGetLightMatrixElement(matrix, at[0], at[1], at[2], &red, &green, &blue);
        }
        int red, green, blue;
        bdGetLightMatrixElement(matrix, sizes[0], sizes[1], sizes[2], &red, &green, &blue);
        bdGetLightMatrixElement(matrix, -1, 0, 0, &red, &green, &blue);
        bDeleteLightMatrix(loaded);
    }
    bkClosePackage(package);
    return 0;
}
