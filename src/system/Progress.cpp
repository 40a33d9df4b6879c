/*
 * Runs the calling thread's progress handler synchronously.
 */
#include "system/Progress.h"

thread_local TProgressHook ProgressHook;
thread_local std::wstring ProgressText;

void ReportProgress(int32_t Position, int32_t Total)
{
    // A null Object still reaches the handler.
    if (ProgressHook.Handler) ProgressHook.Handler(ProgressHook.Object, Position, Total);
}
