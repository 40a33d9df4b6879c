// The binary interface between the host and a plug-in library: the plug-in
// info record, the editor picture record, the host object and the numbers of
// the requests and commands. Every offset, width and slot position here is a
// contract with the host and is asserted below.
//
// 64-bit little-endian, the platform's standard 64-bit calling convention
// with the object address as first argument, records packed.
#pragma once

#include <cstddef>
#include <cstdint>

struct IStream;  // COM stream; only its address crosses here

#pragma pack(push, 1)

struct TPlugInfo {
    int32_t SDKVersion;             // always 1
    const char* LongName;           // system 8-bit code page
    const char* ShortName;          // may be the same address as LongName
    int32_t Flags;
    int32_t ParamCount;
    int32_t DefaultPolyphony;
    int32_t OutputControllerCount;
    int32_t OutputVoiceCount;
    int32_t Reserved[30];
};

// Filled by the plug-in on command 35: 3 bytes per pixel (blue, green, red),
// rows of exactly Width * 3 bytes, bottom row first.
struct TEditorPicture {
    uint8_t* Pixels;    // at least MaxWidth * MaxHeight * 3 bytes
    int32_t MaxWidth;
    int32_t MaxHeight;
    int32_t Unused;
    int32_t Width;      // 0 on entry; a record with another width is left alone
    int32_t Height;
};

#pragma pack(pop)

static_assert(sizeof(TPlugInfo) == 160);
static_assert(offsetof(TPlugInfo, SDKVersion) == 0);
static_assert(offsetof(TPlugInfo, LongName) == 4);
static_assert(offsetof(TPlugInfo, ShortName) == 12);
static_assert(offsetof(TPlugInfo, Flags) == 20);
static_assert(offsetof(TPlugInfo, ParamCount) == 24);
static_assert(offsetof(TPlugInfo, DefaultPolyphony) == 28);
static_assert(offsetof(TPlugInfo, OutputControllerCount) == 32);
static_assert(offsetof(TPlugInfo, OutputVoiceCount) == 36);
static_assert(offsetof(TPlugInfo, Reserved) == 40);

static_assert(sizeof(TEditorPicture) == 28);
static_assert(offsetof(TEditorPicture, Pixels) == 0);
static_assert(offsetof(TEditorPicture, MaxWidth) == 8);
static_assert(offsetof(TEditorPicture, MaxHeight) == 12);
static_assert(offsetof(TEditorPicture, Width) == 20);
static_assert(offsetof(TEditorPicture, Height) == 24);

// The host object as the library sees it. The host implements it; the
// library only calls slots 0 and 2 and reads ApplicationWindow. Declared as a
// plain table of function pointers so that each slot's position is explicit.
struct TVexoHost;

struct TVexoHostOps {
    intptr_t (*Request)(TVexoHost* Self, intptr_t Tag, int32_t Number, intptr_t Index, intptr_t Value);
    void* Slot1;
    void (*SetHintText)(TVexoHost* Self, intptr_t Tag, const char* Utf8Text);
};

struct TVexoHost {
    const TVexoHostOps* Ops;
    intptr_t Reserved8;
    intptr_t ApplicationWindow;     // becomes the application object's window handle
};

static_assert(offsetof(TVexoHostOps, Request) == 0 * 8);
static_assert(offsetof(TVexoHostOps, SetHintText) == 2 * 8);
static_assert(offsetof(TVexoHost, Ops) == 0);
static_assert(offsetof(TVexoHost, ApplicationWindow) == 16);

// Requests the system sends through TVexoHostOps::Request.
enum : int32_t {
    REQ_Construct = 13,         // first request of every constructor
    REQ_MainWindow = 46,        // answers the main form's window handle
    REQ_PathManager = 71,       // answers the host's path manager
    REQ_HostText = 29,          // answers a zero-terminated UTF-8 text
    REQ_Constructed = 33,       // last step of the placeholder's constructor
    REQ_StateRestored = 8,      // after a restore
    REQ_StateChanged = 25,      // after REQ_StateRestored
    REQ_Progress = 22,          // Value: a zero-terminated UTF-8 text
    REQ_Idle = 59,              // from the application's idle event
    REQ_SideInputs = 72,
    REQ_SideOutputs = 73,
};

// Commands the plug-in answers in its Command slot.
enum : int32_t {
    CMD_ShowEditor = 0,         // Value: the parent window, or 0 to hide
    CMD_HostNavigate = 23,      // Index: navigation code; Value: navigation value
    CMD_TakePicture = 35,       // Value: address of a TEditorPicture
};

// IStream::Stat flag that omits the name.
constexpr uint32_t STATFLAG_NONAME_VALUE = 1;
