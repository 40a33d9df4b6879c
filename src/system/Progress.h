// The progress hook of long operations: a thread-local (handler, object)
// pair and a thread-local progress text. A long operation sets the text and
// calls ReportProgress with a position and a total.
#pragma once

#include <cstdint>
#include <string>

using TProgressHandler = void (*)(void* Object, int32_t Position, int32_t Total);

struct TProgressHook {
    TProgressHandler Handler = nullptr;
    void* Object = nullptr;
};

extern thread_local TProgressHook ProgressHook;
extern thread_local std::wstring ProgressText;

// Calls this thread's hook, if any.
void ReportProgress(int32_t Position, int32_t Total);
