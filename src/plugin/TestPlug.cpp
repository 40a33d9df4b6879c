#include "plugin/TestPlug.h"

#include "plugin/Identities.h"
#include "plugin/SynthEditor.h"
#include "system/DSP_IPP.h"
#include "base/Debug.h"

#include <objidl.h>

#include <cstdlib>
#include <cstring>
#include <memory>

// FIXME: a lone instance life (create, restore, save, release) costs about
// 1 us of our own against the minimal library's 0.1 us, where 3 times is the
// aim; about half is the hidden editor form every constructor makes, the
// rest the framework layer's heap blocks and bookkeeping.
TTestPlug::TTestPlug(intptr_t Tag, TVexoHost* Host) : TNativeVexoPlug(Tag, Host)
{
    Info = SelectedInfo;
    CreateEditor(this);
    Request(REQ_Constructed, 0, 1);
}

TTestPlug::~TTestPlug()
{
    FreeBlock();
    FreeSpare();
}

// Safe to repeat, since free accepts null: Release empties the block and the destructor calls this
// again.
void TTestPlug::FreeBlock()
{
    std::free(Block);
    Block = nullptr;
    BlockSize = 0;
}

void TTestPlug::FreeSpare()
{
    std::free(Spare);
    Spare = nullptr;
    SpareSize = 0;
}

void TTestPlug::Release()
{
    FreeBlock();
    FreeSpare();
    TNativeVexoPlug::Release();
}

intptr_t TTestPlug::Command(int32_t Command, intptr_t Index, intptr_t Value)
{
    return Guarded(L"Command", intptr_t(0), [&] {
        intptr_t R = TNativeVexoPlug::Command(Command, Index, Value);
        // The panel moves only when the base class answered 0, and that answer is returned either
        // way.
        if (Command == CMD_ShowEditor && R == 0) AttachEditor(this, Value);
        return R;
    });
}

void TTestPlug::SaveRestoreState(IStream* Stream, int32_t Save)
{
    GuardedVoid(L"SaveRestoreState", [&] {
        if (!Stream) {
            DebugOutput(L"Dummy x64: the host gave no stream; the state is unchanged");
            return;
        }
        if (Save)
            SaveState(Stream);
        else
            RestoreState(Stream);
    });
}

void TTestPlug::SaveState(IStream* Stream)
{
    if (!Block || BlockSize <= 0) return;
    // A stream may take the block in several partial writes.
    int64_t Done = 0;
    while (Done < BlockSize) {
        ULONG Asked = ULONG(BlockSize - Done);
        ULONG Written = 0;
        HRESULT Hr = Stream->Write(Block + Done, Asked, &Written);
        // Clamping keeps Done within BlockSize. With 100 bytes and a first write of 60, the next
        // call asks for 40 at Block + 60, and a reported 50 counts as 40.
        if (Written > Asked) Written = Asked;
        Done += Written;
        // Bytes from a failing call are counted before the loop ends. A successful call that takes
        // nothing must end it too, or it would repeat forever.
        if (FAILED(Hr) || Written == 0) break;
    }
    if (Done < BlockSize)
        DebugOutput(L"Dummy x64: the host's stream took " + std::to_wstring(Done) + L" of " +
                    std::to_wstring(BlockSize) + L" state bytes");
}

namespace {

struct TFreeBytes {
    void operator()(uint8_t* P) const { std::free(P); }
};
using TBytes = std::unique_ptr<uint8_t, TFreeBytes>;

} // namespace

void TTestPlug::RestoreState(IStream* Stream)
{
    // The state is read into new memory and replaces the block only when the
    // stream delivered the whole size it reported without an error: a broken
    // stream must not cost the last good state, which the next project save
    // would otherwise write. An instance with no state yet keeps whatever
    // did arrive, since nothing better exists.
    std::wstring Fault;
    TBytes Fresh;
    int64_t Got = 0;
    STATSTG Status{};
    HRESULT Hr = Stream->Stat(&Status, STATFLAG_NONAME);
    const uint64_t Size = Status.cbSize.QuadPart;
    if (FAILED(Hr)) {
        Fault = L"the host's stream gave no size";
    } else if (Size > uint64_t(MaxBlockSize)) {
        Fault = L"a state of " + std::to_wstring(Size) + L" bytes is too large to keep";
    } else if (Size > 0) {
        // A host that restores states of one size again and again (presets,
        // undo) reads into the block the last restore replaced, instead of
        // fresh memory it would have to fault in every time.
        if (Spare && SpareSize == int64_t(Size)) {
            Fresh.reset(Spare);
            Spare = nullptr;
            SpareSize = 0;
        } else {
            FreeSpare();
            Fresh.reset(static_cast<uint8_t*>(std::malloc(size_t(Size))));
        }
        if (!Fresh) {
            Fault = L"no memory for a state of " + std::to_wstring(Size) + L" bytes";
        } else {
            // Short reads are normal: keep reading until the size is reached.
            while (Got < int64_t(Size)) {
                ULONG Asked = ULONG(int64_t(Size) - Got);
                ULONG Read = 0;
                Hr = Stream->Read(Fresh.get() + Got, Asked, &Read);
                if (Read > Asked) Read = Asked;
                Got += Read;
                if (FAILED(Hr)) {
                    Fault = L"the host's stream failed after " + std::to_wstring(Got) + L" of " +
                            std::to_wstring(Size) + L" state bytes";
                    break;
                }
                if (Read == 0) {
                    Fault = L"the host's stream ended after " + std::to_wstring(Got) + L" of " +
                            std::to_wstring(Size) + L" state bytes";
                    break;
                }
            }
        }
    }
    if (Fault.empty()) {
        // The replaced block of the same size is kept for the next restore.
        if (Block && BlockSize == Got) {
            FreeSpare();
            Spare = Block;
            SpareSize = BlockSize;
            Block = nullptr;
        }
        FreeBlock();
        Block = Fresh.release();
        BlockSize = Got;
    } else if (Block) {
        DebugOutput(L"Dummy x64: " + Fault + L"; the previous state of " + std::to_wstring(BlockSize) +
                    L" bytes is kept");
    } else {
        DebugOutput(L"Dummy x64: " + Fault + L"; " + std::to_wstring(Got) + L" bytes kept");
        if (Got > 0) {
            uint8_t* Kept = Fresh.release();
            if (void* Q = std::realloc(Kept, size_t(Got))) Kept = static_cast<uint8_t*>(Q);
            Block = Kept;
            BlockSize = Got;
        }
    }
    Request(REQ_StateRestored, 0, 2147483647);
    Request(REQ_StateChanged, 0, 2147483647);
}

void TTestPlug::HostSlot4() {}
intptr_t TTestPlug::HostSlot5(int32_t, int32_t) { return 0; }
int32_t TTestPlug::HostSlot6(int32_t, int32_t B) { return B; }

// Length counts 8-byte samples, so 512 means 4096 bytes. The fallback widens Length before
// multiplying, which avoids 32-bit overflow, and memmove permits Source and Dest to overlap.
void TTestPlug::RenderEffect(const void* Source, void* Dest, int32_t Length)
{
    if (Length <= 0) return;
    if (Ipp.ippsCopy_64f)
        Ipp.ippsCopy_64f(static_cast<const double*>(Source), static_cast<double*>(Dest), Length);
    else
        std::memmove(Dest, Source, size_t(Length) * 8);
}

void TTestPlug::HostSlot8() {}
intptr_t TTestPlug::HostSlot9() { return -1; }
void TTestPlug::HostSlot10() {}
void TTestPlug::HostSlot11() {}
intptr_t TTestPlug::HostSlot12() { return 0; }

int32_t TTestPlug::HostSlot13(intptr_t, intptr_t, int32_t* Out)
{
    if (Out) *Out = 0;
    return -1;
}

void TTestPlug::HostSlot14() {}
void TTestPlug::HostSlot15() {}
void TTestPlug::HostSlot16() {}
void TTestPlug::HostSlot17() {}
intptr_t TTestPlug::HostSlot18() { return 0; }
void TTestPlug::HostSlot19() {}
