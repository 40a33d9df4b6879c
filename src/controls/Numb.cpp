#include "controls/Numb.h"


#include <cmath>

int32_t NumBarInt(double V)
{
    // Only NaN differs from itself. It must be caught first: both range tests are false for it,
    // and converting it to an integer is undefined.
    if (!(V == V)) return 0;
    double R = std::nearbyint(V);
    if (R >= 2147483647.0) return INT32_MAX;
    if (R <= -2147483648.0) return INT32_MIN;
    return int32_t(R);
}
