// The host stand-in: loads a plug-in library, implements the host object,
// records every request, hands state over as COM streams and drives every
// slot of a plug-in object through the binary interface alone.
#pragma once

#include "framework/host_interface.h"

#include <windows.h>
#include <objidl.h>

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// The plug-in object's operation table as a host sees it: a plain table of
// function pointers in slot order, independent of the library's classes.
struct PlugOps {
    void (*Release)(void* Self);
    intptr_t (*Command)(void* Self, int32_t Command, intptr_t Index, intptr_t Value);
    void (*Slot2)(void* Self);
    void (*SaveRestoreState)(void* Self, IStream* Stream, int32_t Save);
    void (*Slot4)(void* Self);
    intptr_t (*Slot5)(void* Self, int32_t A, int32_t B);
    int32_t (*Slot6)(void* Self, int32_t A, int32_t B);
    void (*RenderEffect)(void* Self, const void* Source, void* Dest, int32_t Length);
    void (*Slot8)(void* Self);
    intptr_t (*Slot9)(void* Self);
    void (*Slot10)(void* Self);
    void (*Slot11)(void* Self);
    intptr_t (*Slot12)(void* Self);
    int32_t (*Slot13)(void* Self, intptr_t A, intptr_t B, int32_t* Out);
    void (*Slot14)(void* Self);
    void (*Slot15)(void* Self);
    void (*Slot16)(void* Self);
    void (*Slot17)(void* Self);
    intptr_t (*Slot18)(void* Self);
    void (*Slot19)(void* Self);
};

static_assert(offsetof(PlugOps, SaveRestoreState) == 3 * 8);
static_assert(offsetof(PlugOps, RenderEffect) == 7 * 8);
static_assert(offsetof(PlugOps, Slot13) == 13 * 8);
static_assert(sizeof(PlugOps) == 20 * 8);

struct PlugObject {
    const PlugOps* Ops;
    intptr_t Tag;
    const TPlugInfo* Info;
    intptr_t EditorHandle;
};
static_assert(offsetof(PlugObject, Tag) == 8);
static_assert(offsetof(PlugObject, Info) == 16);
static_assert(offsetof(PlugObject, EditorHandle) == 24);

struct RequestRecord {
    intptr_t Tag;
    int32_t Number;
    intptr_t Index;
    intptr_t Value;
    std::string Text; // request 22: the text Value points at
};

struct HintRecord {
    intptr_t Tag;
    std::string Text;
};

class HostStandIn {
public:
    // Creates the host's top-level window, which becomes ApplicationWindow.
    HostStandIn();
    ~HostStandIn();
    HostStandIn(const HostStandIn&) = delete;
    HostStandIn& operator=(const HostStandIn&) = delete;

    TVexoHost* Object() { return &FObject; }
    HWND Window() const { return FWindow; }

    // Answers to the requests that carry one.
    std::string HostText = "Sonvale stand-in host";
    intptr_t MainWindowAnswer = 0;       // request 46: the host's window, as a host answers
    intptr_t PathManagerAnswer = 0x7100; // request 71

    std::vector<RequestRecord> Requests;
    std::vector<HintRecord> Hints;

    std::vector<int32_t> RequestNumbers() const;

private:
    static intptr_t DoRequest(TVexoHost* Self, intptr_t Tag, int32_t Number, intptr_t Index, intptr_t Value);
    static void DoSetHintText(TVexoHost* Self, intptr_t Tag, const char* Text);
    static HostStandIn* From(TVexoHost* Self);

    TVexoHost FObject; // the host object the library sees
    HWND FWindow = nullptr;
    static const TVexoHostOps Ops;
};

// A loaded plug-in library; unloaded on destruction.
class PlugLibrary {
public:
    explicit PlugLibrary(const std::wstring& Path);
    ~PlugLibrary();
    PlugLibrary(const PlugLibrary&) = delete;
    PlugLibrary& operator=(const PlugLibrary&) = delete;

    bool Loaded() const { return FModule && FCreate; }
    HMODULE Module() const { return FModule; }
    DWORD Error() const { return FError; }
    // Null when the library cannot serve this slot.
    PlugObject* Create(HostStandIn& Host, intptr_t Tag);

private:
    using CreateFn = void* (*)(TVexoHost* Host, intptr_t Tag);
    HMODULE FModule = nullptr;
    CreateFn FCreate = nullptr;
    DWORD FError = 0;
};

// A COM stream of the host's own over a byte vector, which can misbehave the
// ways a real stream may: short reads, partial writes, a failing Stat, a
// size that lies, failing calls.
class TestStream : public IStream {
public:
    std::vector<uint8_t> Data;
    size_t Position = 0;
    ULONG MaxPerRead = 0;  // 0: unlimited
    ULONG MaxPerWrite = 0; // 0: unlimited
    bool FailStat = false;
    int64_t StatSize = -1;             // >= 0: the size Stat reports instead of the real one
    int FailReadAfter = -1;            // >= 0: reads after this many fail
    int FailWriteAfter = -1;           // >= 0: writes after this many fail
    HRESULT ShortReadResult = S_FALSE; // what a read that gives fewer bytes than asked answers
    int ReadCalls = 0;
    int WriteCalls = 0;
    int StatCalls = 0;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Riid, void** Out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // ISequentialStream
    HRESULT STDMETHODCALLTYPE Read(void* Buffer, ULONG Count, ULONG* Done) override;
    HRESULT STDMETHODCALLTYPE Write(const void* Buffer, ULONG Count, ULONG* Done) override;
    // IStream
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER Move, DWORD Origin, ULARGE_INTEGER* NewPos) override;
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER Size) override;
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override;
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override;
    HRESULT STDMETHODCALLTYPE Revert() override;
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override;
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override;
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* Status, DWORD Flags) override;
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override;

private:
    ULONG FRefs = 1;
};

// A real memory stream of the system (SHCreateMemStream) holding Data, at
// position 0. The caller releases it.
IStream* MemStream(const std::vector<uint8_t>& Data);
// The whole content of a stream, read from position 0.
std::vector<uint8_t> StreamBytes(IStream* Stream);

// Restores Data through a real memory stream, saves into a fresh one and
// answers the saved bytes.
std::vector<uint8_t> RoundTrip(PlugObject* Plug, const std::vector<uint8_t>& Data);
// N bytes of a fixed pseudo-random sequence for Seed: a state to round-trip.
std::vector<uint8_t> RandomBytes(size_t N, unsigned Seed);
std::vector<uint8_t> Save(PlugObject* Plug);

} // namespace host
