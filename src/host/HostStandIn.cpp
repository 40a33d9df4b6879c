#include "host/HostStandIn.h"

#include <shlwapi.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace host {

const TVexoHostOps HostStandIn::Ops = {&HostStandIn::DoRequest, nullptr, &HostStandIn::DoSetHintText};

namespace {

const wchar_t WindowClass[] = L"DummyX64HostStandIn";

LRESULT CALLBACK HostWindowProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L)
{
    return DefWindowProcW(Wnd, Msg, W, L);
}

void RegisterHostClass()
{
    static bool Done = false;
    if (Done) return;
    WNDCLASSEXW C{};
    C.cbSize = sizeof C;
    C.lpfnWndProc = HostWindowProc;
    C.hInstance = GetModuleHandleW(nullptr);
    C.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    C.lpszClassName = WindowClass;
    Done = RegisterClassExW(&C) != 0;
}

} // namespace

HostStandIn::HostStandIn()
{
    RegisterHostClass();
    FWindow = CreateWindowExW(0, WindowClass, L"Sonvale stand-in", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                              CW_USEDEFAULT, CW_USEDEFAULT, 640, 480, nullptr, nullptr, GetModuleHandleW(nullptr),
                              nullptr);
    FObject.Ops = &Ops;
    FObject.Reserved8 = reinterpret_cast<intptr_t>(this); // the host's own field: finds this object
    FObject.ApplicationWindow = reinterpret_cast<intptr_t>(FWindow);
    MainWindowAnswer = reinterpret_cast<intptr_t>(FWindow);
}

HostStandIn::~HostStandIn()
{
    if (FWindow) DestroyWindow(FWindow);
}

HostStandIn* HostStandIn::From(TVexoHost* Self)
{
    return reinterpret_cast<HostStandIn*>(Self->Reserved8);
}

intptr_t HostStandIn::DoRequest(TVexoHost* Self, intptr_t Tag, int32_t Number, intptr_t Index, intptr_t Value)
{
    HostStandIn* H = From(Self);
    RequestRecord R{Tag, Number, Index, Value, {}};
    if (Number == REQ_Progress && Value) R.Text = reinterpret_cast<const char*>(Value);
    H->Requests.push_back(std::move(R));
    switch (Number) {
    case REQ_MainWindow: return H->MainWindowAnswer;
    case REQ_PathManager: return H->PathManagerAnswer;
    case REQ_HostText: return reinterpret_cast<intptr_t>(H->HostText.c_str());
    default: return 0;
    }
}

void HostStandIn::DoSetHintText(TVexoHost* Self, intptr_t Tag, const char* Text)
{
    From(Self)->Hints.push_back({Tag, Text ? Text : ""});
}

std::vector<int32_t> HostStandIn::RequestNumbers() const
{
    std::vector<int32_t> N;
    for (const RequestRecord& R : Requests) N.push_back(R.Number);
    return N;
}

PlugLibrary::PlugLibrary(const std::wstring& Path)
{
    FModule = LoadLibraryW(Path.c_str());
    if (!FModule) {
        FError = GetLastError();
        return;
    }
    FCreate = reinterpret_cast<CreateFn>(reinterpret_cast<void*>(GetProcAddress(FModule, "CreatePlugInstance")));
}

PlugLibrary::~PlugLibrary()
{
    if (FModule) FreeLibrary(FModule);
}

PlugObject* PlugLibrary::Create(HostStandIn& Host, intptr_t Tag)
{
    if (!FCreate) return nullptr;
    return static_cast<PlugObject*>(FCreate(Host.Object(), Tag));
}

// ---- TestStream ----

HRESULT TestStream::QueryInterface(REFIID Riid, void** Out)
{
    if (!Out) return E_POINTER;
    if (IsEqualIID(Riid, IID_IUnknown) || IsEqualIID(Riid, IID_ISequentialStream) || IsEqualIID(Riid, IID_IStream)) {
        *Out = static_cast<IStream*>(this);
        AddRef();
        return S_OK;
    }
    *Out = nullptr;
    return E_NOINTERFACE;
}

// The tests own their streams on the stack; the count is kept for balance only.
ULONG TestStream::AddRef() { return ++FRefs; }
ULONG TestStream::Release() { return --FRefs; }

HRESULT TestStream::Read(void* Buffer, ULONG Count, ULONG* Done)
{
    int Call = ReadCalls++;
    if (Done) *Done = 0;
    if (FailReadAfter >= 0 && Call >= FailReadAfter) return STG_E_READFAULT;
    size_t Left = Position < Data.size() ? Data.size() - Position : 0;
    size_t N = std::min<size_t>(Count, Left);
    if (MaxPerRead) N = std::min<size_t>(N, MaxPerRead);
    if (N) std::memcpy(Buffer, Data.data() + Position, N);
    Position += N;
    if (Done) *Done = ULONG(N);
    return N < Count ? ShortReadResult : S_OK;
}

HRESULT TestStream::Write(const void* Buffer, ULONG Count, ULONG* Done)
{
    int Call = WriteCalls++;
    if (Done) *Done = 0;
    if (FailWriteAfter >= 0 && Call >= FailWriteAfter) return STG_E_WRITEFAULT;
    size_t N = Count;
    if (MaxPerWrite) N = std::min<size_t>(N, MaxPerWrite);
    if (Position + N > Data.size()) Data.resize(Position + N);
    if (N) std::memcpy(Data.data() + Position, Buffer, N);
    Position += N;
    if (Done) *Done = ULONG(N);
    return S_OK;
}

HRESULT TestStream::Seek(LARGE_INTEGER Move, DWORD Origin, ULARGE_INTEGER* NewPos)
{
    int64_t Base = Origin == STREAM_SEEK_SET ? 0 : Origin == STREAM_SEEK_CUR ? int64_t(Position)
                                                                             : int64_t(Data.size());
    int64_t P = Base + Move.QuadPart;
    if (P < 0) return STG_E_INVALIDFUNCTION;
    Position = size_t(P);
    if (NewPos) NewPos->QuadPart = uint64_t(P);
    return S_OK;
}

HRESULT TestStream::SetSize(ULARGE_INTEGER Size)
{
    Data.resize(size_t(Size.QuadPart));
    return S_OK;
}

HRESULT TestStream::CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) { return E_NOTIMPL; }
HRESULT TestStream::Commit(DWORD) { return S_OK; }
HRESULT TestStream::Revert() { return E_NOTIMPL; }
HRESULT TestStream::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return STG_E_INVALIDFUNCTION; }
HRESULT TestStream::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return STG_E_INVALIDFUNCTION; }

HRESULT TestStream::Stat(STATSTG* Status, DWORD)
{
    ++StatCalls;
    if (FailStat) {
        // A failing stream may leave any size behind; make it a plausible one.
        Status->cbSize.QuadPart = Data.size();
        return STG_E_ACCESSDENIED;
    }
    std::memset(Status, 0, sizeof *Status);
    Status->type = STGTY_STREAM;
    Status->cbSize.QuadPart = StatSize >= 0 ? uint64_t(StatSize) : Data.size();
    return S_OK;
}

HRESULT TestStream::Clone(IStream**) { return E_NOTIMPL; }

// ---- memory streams and round trips ----

IStream* MemStream(const std::vector<uint8_t>& Data)
{
    return SHCreateMemStream(Data.empty() ? nullptr : Data.data(), UINT(Data.size()));
}

std::vector<uint8_t> StreamBytes(IStream* Stream)
{
    STATSTG St{};
    Stream->Stat(&St, STATFLAG_NONAME);
    std::vector<uint8_t> Out(size_t(St.cbSize.QuadPart));
    LARGE_INTEGER Zero{};
    Stream->Seek(Zero, STREAM_SEEK_SET, nullptr);
    size_t Got = 0;
    while (Got < Out.size()) {
        ULONG N = 0;
        if (FAILED(Stream->Read(Out.data() + Got, ULONG(Out.size() - Got), &N)) || N == 0) break;
        Got += N;
    }
    Out.resize(Got);
    return Out;
}

std::vector<uint8_t> Save(PlugObject* Plug)
{
    IStream* S = MemStream({});
    Plug->Ops->SaveRestoreState(Plug, S, 1);
    std::vector<uint8_t> Out = StreamBytes(S);
    S->Release();
    return Out;
}

std::vector<uint8_t> RoundTrip(PlugObject* Plug, const std::vector<uint8_t>& Data)
{
    IStream* S = MemStream(Data);
    Plug->Ops->SaveRestoreState(Plug, S, 0);
    S->Release();
    return Save(Plug);
}

std::vector<uint8_t> RandomBytes(size_t N, unsigned Seed)
{
    std::mt19937 Rng(Seed);
    std::vector<uint8_t> V(N);
    for (auto& B : V) B = uint8_t(Rng());
    return V;
}

} // namespace host
