// The start-up's binding of the vector renderer's factory from the
// signal-processing library (bound before, at its own start-up).
#include "graphics/DIBVector.h"
#include "base/Debug.h"
#include "system/DSP_IPP.h"

bool BindVectorRenderer()
{
    static bool Reported = false;
    DIBVectorFactory = reinterpret_cast<AggCreateInstanceProc>(FindSignalFunction("AggCreateInstance"));
    if (!DIBVectorFactory && !Reported) {
        // Vector drawing stays off; everything else draws as before.
        Reported = true;
        DebugOutput(L"Vector renderer not found: AggCreateInstance");
    }
    return DIBVectorFactory != nullptr;
}
