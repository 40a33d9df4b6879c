// Message boxes a test provokes, read and closed from another thread so
// that no test waits on one: the box of this process (a "#32770" window) is
// found, its caption and text are read and it gets WM_CLOSE (it then answers
// IDCANCEL).
#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

namespace host {

class BoxWatcher {
public:
    // Watches until Finish, at most TimeoutMs.
    explicit BoxWatcher(DWORD TimeoutMs);
    ~BoxWatcher() { Finish(); }
    BoxWatcher(const BoxWatcher&) = delete;
    BoxWatcher& operator=(const BoxWatcher&) = delete;

    void Finish();

    // Of the last box closed; read after Finish.
    std::wstring Caption, Text;
    std::atomic<int> Boxes{0};

private:
    void Watch(DWORD TimeoutMs);
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

} // namespace host
