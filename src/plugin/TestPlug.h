// TTestPlug: the placeholder. It reports the stood-in plug-in's info record,
// keeps the state the host restores as opaque bytes and gives exactly those
// bytes back on every save, passes audio through, and answers every other
// slot with a fixed value.
#pragma once

#include "framework/VP_NativePlug.h"

class TTestPlug : public TNativeVexoPlug {
public:
    TTestPlug(intptr_t Tag, TVexoHost* Host);
    ~TTestPlug() override;

    void Release() override;
    intptr_t Command(int32_t Command, intptr_t Index, intptr_t Value) override;
    void SaveRestoreState(IStream* Stream, int32_t Save) override;
    void HostSlot4() override;
    intptr_t HostSlot5(int32_t A, int32_t B) override;
    int32_t HostSlot6(int32_t A, int32_t B) override;
    void RenderEffect(const void* Source, void* Dest, int32_t Length) override;
    void HostSlot8() override;
    intptr_t HostSlot9() override;
    void HostSlot10() override;
    void HostSlot11() override;
    intptr_t HostSlot12() override;
    int32_t HostSlot13(intptr_t A, intptr_t B, int32_t* Out) override;
    void HostSlot14() override;
    void HostSlot15() override;
    void HostSlot16() override;
    void HostSlot17() override;
    intptr_t HostSlot18() override;
    void HostSlot19() override;

    // The stream calls count in 32 bits; a state this large or larger is
    // refused.
    static constexpr int64_t MaxBlockSize = 0x7FFFFFFF;

    uint8_t* Block = nullptr;
    int64_t BlockSize = 0;

private:
    // The block the last restore replaced, when it had the new block's size:
    // the next restore of that size reads into it. Never saved.
    uint8_t* Spare = nullptr;
    int64_t SpareSize = 0;

private:
    void FreeBlock();
    void FreeSpare();
    void SaveState(IStream* Stream);
    void RestoreState(IStream* Stream);
};
