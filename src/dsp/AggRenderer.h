/* The vector renderer of the signal-processing library: the contract between
 * dsp_ippv2_x64.dll, which exports the factory "AggCreateInstance", and the
 * bitmaps that bind it at run time. Plain C: the DLL boundary carries no C++
 * object, only this record of function pointers and an opaque instance.
 *
 * An instance draws anti-aliased paths into one attached buffer of 32-bit
 * premultiplied pixels (bytes blue, green, red, alpha). It keeps:
 *  - the buffer: address of row 0, width, height and the stride between
 *    rows, which may be negative (row y is at bits + y * stride);
 *  - a clip box in buffer pixels, always kept inside the buffer;
 *  - a transform from user coordinates to buffer coordinates;
 *  - the current path, in buffer coordinates (each point is transformed
 *    when it is added);
 *  - a gradient ramp of 256 entries that the caller fills.
 *
 * What callers may rely on, whatever they pass:
 *  - nothing is written outside the clip box, and the clip box never leaves
 *    the buffer; a null or zero-sized buffer draws nothing;
 *  - a point with a coordinate that is not finite is skipped (a curve with
 *    such a point adds nothing); coordinates far outside the buffer are
 *    clamped, so huge values and degenerate paths cost bounded time and
 *    memory; a path keeps at most AGG_MAX_PATH_POINTS points, later ones are
 *    ignored;
 *  - no operation throws; allocation failures leave the path or drawing
 *    incomplete and answer AGG_ERROR.
 *
 * Colours are 0xAARRGGBB colour words, not premultiplied; opacity is the
 * toolkit's weight (256 opaque, 1..255 blend, 0 or less draws nothing).
 * The instance is not thread-safe: one instance, one thread.
 */
#ifndef DSP_AGG_RENDERER_H
#define DSP_AGG_RENDERER_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    AGG_OK = 0,
    AGG_ERROR = -1
};

/* Fill rules: sub-paths that wind the other way cut holes with either rule;
 * rings drawn as an outer and an inner sub-path in the same direction need
 * the even-odd rule. */
enum { AGG_FILL_NONZERO = 0, AGG_FILL_EVENODD = 1 };

/* Line joins of a stroke; a miter longer than 4 widths becomes a bevel.
 * Ends of open sub-paths are butt caps. */
enum { AGG_JOIN_MITER = 0, AGG_JOIN_ROUND = 1 };

enum { AGG_MAX_PATH_POINTS = 1 << 18 };

/* One corner of a rounded outline. rx and ry are the corner's radii (a
 * negative rx turns the corner inward), shape picks the construction: 0 a
 * straight cut, 1 one cubic with the tension as the share of the usual
 * quarter-ellipse handles, 2..13 the two-cubic shapes of the coefficient
 * table; other codes count as 0. */
typedef struct AggCorner {
    double rx;
    double ry;
    int32_t shape;
    int32_t reserved;
    double tension;
} AggCorner;

/* One ramp entry: blue, green, red, alpha, each the 8-bit value times 128
 * (0 .. 32640; values outside are clamped when the ramp is used). */
typedef struct AggRampEntry {
    int16_t b, g, r, a;
} AggRampEntry;

enum { AGG_RAMP_SIZE = 256 };

typedef struct AggRenderer AggRenderer;

typedef struct AggRendererOps {
    uint32_t size;    /* sizeof(AggRendererOps) */
    uint32_t version; /* AGG_RENDERER_VERSION */

    /* Frees the instance; null does nothing. */
    void (*release)(AggRenderer* self);
    /* The approximation scale of curves and round joins: more segments for
     * values above 1. Not finite or not positive counts as 1. */
    void (*setScale)(AggRenderer* self, double scale);
    /* Attaches a buffer and resets the clip box to all of it. A null
     * address, a width or height below 1, or a stride too small for the
     * width attaches nothing (drawing does nothing until the next attach). */
    int32_t (*attach)(AggRenderer* self, void* bits, int32_t width, int32_t height, int32_t stride);
    /* The clip box in buffer pixels, right and bottom exclusive; it is
     * intersected with the buffer (an empty box draws nothing). */
    void (*clipBox)(AggRenderer* self, int32_t left, int32_t top, int32_t right, int32_t bottom);

    /* The transform; each operation applies to user coordinates before the
     * transform already set (as translate-then-draw reads in code). */
    void (*resetTransform)(AggRenderer* self);
    void (*translate)(AggRenderer* self, double dx, double dy);
    void (*scaleTransform)(AggRenderer* self, double sx, double sy);

    /* The path. moveTo starts a sub-path; lineTo and curveTo without one
     * start it at their first point; closePath closes the current
     * sub-path. roundedOutline adds a closed sub-path: from the top-left
     * corner's lower end clockwise around the corners top-left, top-right,
     * bottom-right, bottom-left. */
    void (*newPath)(AggRenderer* self);
    void (*moveTo)(AggRenderer* self, double x, double y);
    void (*lineTo)(AggRenderer* self, double x, double y);
    void (*curveTo)(AggRenderer* self, double x1, double y1, double x2, double y2, double x3, double y3);
    void (*closePath)(AggRenderer* self);
    void (*roundedOutline)(AggRenderer* self, double left, double top, double right, double bottom,
                           const AggCorner corners[4]);

    /* Drawing the current path (which stays for further drawing). */
    int32_t (*fill)(AggRenderer* self, uint32_t color, int32_t opacity, int32_t fillRule);
    int32_t (*stroke)(AggRenderer* self, uint32_t color, int32_t opacity, double width, int32_t join);
    /* Gradients: set the geometry (user coordinates) and answer the ramp
     * table of AGG_RAMP_SIZE entries, which the caller fills before
     * fillGradient. Entry 0 lies at the start point (the centre), the last
     * entry at the end point (the radius) and beyond. */
    AggRampEntry* (*linearGradient)(AggRenderer* self, double x1, double y1, double x2, double y2);
    AggRampEntry* (*radialGradient)(AggRenderer* self, double cx, double cy, double radius);
    int32_t (*fillGradient)(AggRenderer* self, int32_t opacity, int32_t fillRule);

    /* Whether the point (user coordinates) lies inside the current path by
     * the fill rule; a point on a left or top edge is inside, on a right or
     * bottom edge outside. Neither buffer nor clip box matter. */
    int32_t (*hitTest)(AggRenderer* self, double x, double y, int32_t fillRule);
} AggRendererOps;

/* Every instance begins with its operation table; the rest is private. */
struct AggRenderer {
    const AggRendererOps* ops;
};

enum { AGG_RENDERER_VERSION = 1 };

/* The factory: an instance for the bitmap identified by owner (an opaque
 * cookie the renderer only keeps), or null when no memory is left. */
typedef AggRenderer* (*AggCreateInstanceProc)(void* owner);
AggRenderer* AggCreateInstance(void* owner);

#ifdef __cplusplus
}

/* The layout is the contract: 64-bit pointers, no padding surprises. */
static_assert(sizeof(AggCorner) == 32 && offsetof(AggCorner, shape) == 16 && offsetof(AggCorner, tension) == 24);
static_assert(sizeof(AggRampEntry) == 8);
static_assert(offsetof(AggRendererOps, release) == 8);
static_assert(offsetof(AggRendererOps, attach) == 24);
static_assert(offsetof(AggRendererOps, newPath) == 64);
static_assert(offsetof(AggRendererOps, fill) == 112);
static_assert(offsetof(AggRendererOps, hitTest) == 152);
static_assert(sizeof(AggRendererOps) == 160);
static_assert(sizeof(AggRenderer) == sizeof(void*));
#endif

#endif
