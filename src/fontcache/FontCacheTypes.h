// The binary contracts of the font cache library: the records its callers
// hand over (FontParams, TextJob), the text flags, and the operation tables
// of the engine font, the shared animation timer and the shared thread bank.
// Everything here crosses a DLL boundary, so every offset is asserted.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fontcache {

// Post filter applied to the glyph coverage, passed as its ordinal.
enum TQFFilter : uint16_t {
    QFF_None = 0,         // the rasteriser's linear coverage, untouched
    QFF_Default = 1,      // gamma-corrected coverage (stems look as heavy as on screen fonts)
    QFF_Sharper = 2,      // default, then a steeper contrast curve
    QFF_Smoother = 3,     // default, then a light 3-tap blur
    QFF_Greyscale = 4,    // default coverage drawn in the grey of the colour's luma
    QFF_Blur = 5,         // default, then a 5-tap blur
    QFF_LightShadow = 6,  // a soft black shadow 1 px down-right at 40 %
    QFF_StrongShadow = 7, // a wider black shadow 2 px down-right at 75 %
    QFF_Glow = 8,         // a blurred halo in the text colour
    QFF_OutGlow = 9,      // a wider halo in the contrasting colour (black or white)
    QFF_Count = 10
};

// Hinting mode, passed as its ordinal. stb_truetype runs no font
// bytecode, so every mode is a grid-fitting policy of this library.
enum TQFHinting : uint16_t {
    QFH_None = 0,     // exact positions: quarter-pixel x and y, no snapping
    QFH_Default = 1,  // baseline on a pixel row, x-height fitted to whole pixels, quarter-pixel x
    QFH_Light = 2,    // baseline on a pixel row only, quarter-pixel x
    QFH_Internal = 3, // as Default, and pen positions and advances on whole pixels
    QFH_LCD = 4,      // as Default with eighth-pixel x positions (greyscale coverage)
    QFH_Count = 5
};

// The parameter block of a font: 36 bytes, packed, little-endian.
#pragma pack(push, 1)
struct FontParams {
    uint32_t Reserved;    // 0
    float Height;         // pixel size of the em, 1..1000
    float Aspect;         // horizontal stretch, 1 = normal
    float Weight;         // pixels added to each side of a stroke; negative thins
    float WeightAspect;   // vertical emboldening as a fraction of Weight, >= 0
    float Italic;         // slant; 1 unit shears by 0.4 (0.5 gives the usual 11 degrees)
    float Sharpness;      // contrast of the coverage, 1 = normal
    uint16_t Filter;      // TQFFilter
    uint16_t Hinting;     // TQFHinting
    uint32_t RenderFlags; // accepted and kept; no bit changes the rendering yet
};

// The record handed to RenderText: 100 bytes, packed, little-endian.
struct TextJob {
    uint32_t Reserved;      // 0 when drawing
    uint8_t* Target;        // pixel at the clip origin (drawing only)
    int32_t Stride;         // bytes per target row, may be negative (drawing only)
    int32_t ClipWidth;      // pixels (drawing only)
    int32_t ClipHeight;     // pixels (drawing only)
    double X1, Y1, X2, Y2;  // the box, relative to the clip origin; bounds on measuring
    const char16_t* Text;   // UTF-16, null-terminated
    uint32_t Color;         // 0xAARRGGBB (drawing only)
    int32_t Opacity;        // 256 = opaque; above 256 strengthens partial coverage
    uint32_t Flags;         // text flags below
    double XSpacing;        // extra pixels between characters
    double YSpacing;        // line spacing factor
    double MaxXSpacing;     // upper bound of the spacing between characters
};
#pragma pack(pop)

static_assert(sizeof(FontParams) == 36);
static_assert(offsetof(FontParams, Reserved) == 0);
static_assert(offsetof(FontParams, Height) == 4);
static_assert(offsetof(FontParams, Aspect) == 8);
static_assert(offsetof(FontParams, Weight) == 12);
static_assert(offsetof(FontParams, WeightAspect) == 16);
static_assert(offsetof(FontParams, Italic) == 20);
static_assert(offsetof(FontParams, Sharpness) == 24);
static_assert(offsetof(FontParams, Filter) == 28);
static_assert(offsetof(FontParams, Hinting) == 30);
static_assert(offsetof(FontParams, RenderFlags) == 32);

static_assert(sizeof(TextJob) == 100);
static_assert(offsetof(TextJob, Reserved) == 0);
static_assert(offsetof(TextJob, Target) == 4);
static_assert(offsetof(TextJob, Stride) == 12);
static_assert(offsetof(TextJob, ClipWidth) == 16);
static_assert(offsetof(TextJob, ClipHeight) == 20);
static_assert(offsetof(TextJob, X1) == 24);
static_assert(offsetof(TextJob, Y1) == 32);
static_assert(offsetof(TextJob, X2) == 40);
static_assert(offsetof(TextJob, Y2) == 48);
static_assert(offsetof(TextJob, Text) == 56);
static_assert(offsetof(TextJob, Color) == 64);
static_assert(offsetof(TextJob, Opacity) == 68);
static_assert(offsetof(TextJob, Flags) == 72);
static_assert(offsetof(TextJob, XSpacing) == 76);
static_assert(offsetof(TextJob, YSpacing) == 84);
static_assert(offsetof(TextJob, MaxXSpacing) == 92);

// Text flags of TextJob.Flags: what every bit means, for measuring and
// drawing alike. Bits not listed are ignored.
//
// | Bits                 | Name                | Meaning |
// |----------------------|---------------------|---------|
// | 0x1 / 0x2 (0x3)      | TF_Right / TF_HCenter | lines aligned to X2 / centred between X1 and X2; neither = at X1 |
// | 0x4                  | TF_SingleLine       | line breaks count as spaces; one line only |
// | 0x38 = 0             | (top)               | the first line's top at Y1 |
// | 0x38 = 0x08          | TF_VBaseline        | the first baseline at Y1 (a glyph's origin at (X1, Y1)) |
// | 0x38 = 0x10          | TF_VBottom          | the last line's bottom at Y2 |
// | 0x38 = 0x18          | TF_VCenter          | the block of lines centred between Y1 and Y2 |
// | 0x38 = 0x20          | TF_VCenterUpper     | centred on the capitals: the band from the first baseline up to the cap height, plus the lines below |
// | 0x38 = 0x28          | TF_VCenterInk       | the ink of the text centred (glyph centring) |
// | 0x38 = 0x30, 0x38    |                     | as TF_VCenter |
// | 0x1C0 = 0x40         | TF_EndEllipsis      | a line too wide loses characters at its end, "…" added |
// | 0x1C0 = 0x80         | TF_MidEllipsis      | ... in its middle |
// | 0x1C0 = 0xC0         | TF_StartEllipsis    | ... at its start |
// | 0x100 (any of 0x1C0) | TF_PathEllipsis     | ... at the end of the part before the last '\' or '/', the file name kept |
// | 0x400                | TF_FillWidth        | spacing widened (up to MaxXSpacing) so lines fill X1..X2 |
// | 0x800                | TF_WordWrap         | lines broken at spaces to fit X1..X2 |
// | 0x8000               | TF_NoPrefix         | '&' is plain text; without it "&x" draws x underlined and "&&" draws "&" |
// | 0x40000              | TF_Clip             | drawing clipped to the box as well as to the clip size |
// | 0x80000              | TF_InkBounds        | measured bounds include the ink of every glyph, not only advances and line boxes |
// | 0x100000             | TF_Measure          | measure: bounds written into X1..Y2, nothing drawn |
// | 0x200000             | TF_MeasureTop       | measure as TF_Measure (the caller changes its reference edge) |
// | 0x2000000            | TF_KeepInside       | a block larger than the box starts at X1 / Y1 whatever the alignment |
//
// Measured bounds are the union of the laid-out line boxes (the pen's
// advance from the first glyph to the end of the last, line height times
// YSpacing per line); an empty text measures one line of zero width.
enum TextFlag : uint32_t {
    TF_Right = 0x1,
    TF_HCenter = 0x2,
    TF_HMask = 0x3,
    TF_SingleLine = 0x4,
    TF_VBaseline = 0x08,
    TF_VBottom = 0x10,
    TF_VCenter = 0x18,
    TF_VCenterUpper = 0x20,
    TF_VCenterInk = 0x28,
    TF_VMask = 0x38,
    TF_EndEllipsis = 0x40,
    TF_MidEllipsis = 0x80,
    TF_StartEllipsis = 0xC0,
    TF_PathEllipsis = 0x100,
    TF_EllipsisMask = 0x1C0,
    TF_FillWidth = 0x400,
    TF_WordWrap = 0x800,
    TF_NoPrefix = 0x8000,
    TF_Clip = 0x40000,
    TF_InkBounds = 0x80000,
    TF_Measure = 0x100000,
    TF_MeasureTop = 0x200000,
    TF_KeepInside = 0x2000000,
};

// The record GetMetrics fills: exactly these 16 bytes are written.
struct FontMetricsRecord {
    float Ascent;     // pixels above the baseline
    float Descent;    // pixels below the baseline (positive)
    float LineHeight; // baseline to baseline at YSpacing 1
    float M;          // height of the capitals in pixels
};
static_assert(sizeof(FontMetricsRecord) == 16);
static_assert(offsetof(FontMetricsRecord, M) == 12);

// The engine font object: its first field is the address of this table.
// Every slot takes the object itself first.
struct EngineFont;
struct EngineFontOps;
struct EngineFont {
    const EngineFontOps* Ops;
};
static_assert(offsetof(EngineFont, Ops) == 0);
struct EngineFontOps {
    int32_t (*Release)(EngineFont* self);                               // 0: remaining references
    int32_t (*AddRef)(EngineFont* self);                                // 1: new reference count
    float (*GetAdvance)(EngineFont* self, uint32_t codePoint);          // 2: advance in pixels
    int32_t (*RenderText)(EngineFont* self, TextJob* job);              // 3: 1 done, 0 nothing
    int32_t (*GetMetrics)(EngineFont* self, FontMetricsRecord* record); // 4: 1 done
};
static_assert(offsetof(EngineFontOps, Release) == 0 * sizeof(void*));
static_assert(offsetof(EngineFontOps, RenderText) == 3 * sizeof(void*));
static_assert(offsetof(EngineFontOps, GetMetrics) == 4 * sizeof(void*));

// A tick handler as the form library stores a method: code and object.
// The code is called as Handler(Object, Timer) on the thread that owns the
// timer's window.
struct AnimTimerOps;
struct AnimTimer {
    const AnimTimerOps* Ops;
};
struct TickPair {
    void (*Handler)(void* object, AnimTimer* sender);
    void* Object;
};
static_assert(sizeof(TickPair) == 2 * sizeof(void*));

struct AnimTimerOps {
    int32_t (*AddRef)(AnimTimer* self);                          // 0: new reference count
    int32_t (*GetStepCount)(AnimTimer* self);                    // 1: steps since the previous tick
    int32_t (*GetInterval)(AnimTimer* self);                     // 2: milliseconds
    uint32_t (*GetTickCount)(AnimTimer* self);                   // 3: ticks delivered so far
    void (*SetInterval)(AnimTimer* self, int32_t milliseconds);  // 4
    void (*ReleaseTimer)(AnimTimer* self);                       // 5
    int32_t (*GetHandlerCount)(AnimTimer* self);                 // 6
    void (*Resync)(AnimTimer* self);                             // 7: the next step count starts from now
    int32_t (*RegisterTick)(AnimTimer* self, const TickPair* p); // 8: 0 not running, 1 added, 2 already there
    bool (*UnregisterTick)(AnimTimer* self, const TickPair* p);  // 9: whether it was registered
    bool (*UnregisterObject)(AnimTimer* self, void* object);     // 10: whether any pair was removed
};
static_assert(offsetof(AnimTimerOps, GetStepCount) == 1 * sizeof(void*));
static_assert(offsetof(AnimTimerOps, GetInterval) == 2 * sizeof(void*));
static_assert(offsetof(AnimTimerOps, SetInterval) == 4 * sizeof(void*));
static_assert(offsetof(AnimTimerOps, ReleaseTimer) == 5 * sizeof(void*));
static_assert(offsetof(AnimTimerOps, Resync) == 7 * sizeof(void*));
static_assert(offsetof(AnimTimerOps, RegisterTick) == 8 * sizeof(void*));
static_assert(offsetof(AnimTimerOps, UnregisterTick) == 9 * sizeof(void*));
static_assert(offsetof(AnimTimerOps, UnregisterObject) == 10 * sizeof(void*));

// The process-wide pool of worker threads.
struct ThreadBankOps;
struct ThreadBank {
    const ThreadBankOps* Ops;
};
struct ThreadBankOps {
    int32_t (*Release)(ThreadBank* self);        // 0: remaining references
    int32_t (*AddRef)(ThreadBank* self);         // 1
    int32_t (*GetThreadCount)(ThreadBank* self); // 2: workers, at least 1
    // 3: runs job(context, i) for i in 0..count-1 on the workers and the
    // calling thread, returns when all are done; 1 = ran, 0 = bad arguments.
    int32_t (*Run)(ThreadBank* self, void (*job)(void* context, int32_t index), void* context, int32_t count);
};

// What FontCache_GetStats reports (the counters tests and tools read).
struct FontCacheStats {
    uint32_t Size;            // sizeof(FontCacheStats)
    uint32_t FontsAlive;      // engine fonts with references
    uint32_t FilesCached;     // parsed font files kept
    uint32_t GlyphsCached;    // coverage entries over all fonts
    uint64_t GlyphBytes;      // bytes of coverage kept
    uint64_t GlyphsRendered;  // rasterisations since start
    uint64_t GlyphCacheHits;  // glyph lookups answered from the cache
    uint64_t ScratchGrowths;  // times a layout buffer had to grow
    uint64_t FilesRejected;   // font files refused by validation
};

} // namespace fontcache
