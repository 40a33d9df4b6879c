// A library that links the forms, as a plug-in does: a modal form is
// activated at modal level 1 and left without its modal loop ending (the
// host tears the editor down), then the library shuts its modules down
// and is unloaded.
#include "formlib/Application.h"
#include "forms/GlassForm.h"
#include "graphics/DIBmp.h"
#include "support/Pump.h"
#include "display/QuickDispMetrics.h"

#include <windows.h>

namespace {
HHOOK Seen = nullptr;
}

extern "C" __declspec(dllexport) HHOOK ActivateModalForm()
{
    FormLibStartup();
    CreateDispMetrics();
    DIBmpStartup();
    RegisterVectorFormClasses();
    FormsStartup();
    Application->ModalStarted();
    auto* F = TObject::Create<TUnpaintedWPForm>(nullptr);
    F->SetBorderStyle(TFormBorderStyle::bsNone);
    F->SetBounds(100, 100, 200, 150);
    F->Show();
    SetActiveWindow(F->Handle());
    PumpMessages();
    Seen = ModalMouseHook();
    delete F;
    Application->ModalFinished();
    return Seen;
}

extern "C" __declspec(dllexport) void ShutdownModules()
{
    FormsShutdown();
    DIBmpShutdown();
    DoneDispMetrics();
    FormLibShutdown();
}
