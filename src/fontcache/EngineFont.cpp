/*
 * Turns a text job into either a measured box or blended pixels for one font at one pixel size.
 * RenderText first tries WalkLine, which handles a plain single line at the top left in one pass.
 * Other text goes through Lay, where Decode makes items, BreakLines and EmitLine place them along
 * x, and Lay adds the alignment and y. Draw then blends what was placed. Both paths take rendered
 * glyphs from one cache, keyed by glyph and position within a pixel, and must produce identical
 * positions. The scratch vectors, the cache and the weight table are members, so a job holds the
 * lock from start to end.
 */
#include "fontcache/EngineFont.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fontcache/CoverageBlend.h"
#include "fontcache/Fault.h"

namespace fontcache {

namespace {

constexpr uint32_t kMaxTextLength = 1u << 20;  // characters read from one job
// Glyph positions are held below this, while RenderText accepts box edges up to sixteen times it.
// A whole pixel position then fits an int, and a position times subX_ stays far inside an int64_t.
constexpr double kMaxCoordinate = 1e8;         // boxes beyond this are not laid out
constexpr size_t kMaxCacheBytes = 64u << 20;   // coverage kept per font before it starts over
constexpr uint32_t kSpace = ' ';               // the direct entry of the space, for its advance

// Comes before std::clamp wherever a job's spacing is read, because clamp passes a NaN through
// unchanged.
double FiniteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// std::floor for |v| < 2^62 without the library call (the glyph position
// checks keep every coordinate far below that).
inline double Floor(double v)
{
    // The cast truncates towards zero, which is too high for negative fractions: -2.3 becomes -2
    // and is lowered to -3, while -2.0 stays.
    const double t = double(int64_t(v));
    return t > v ? t - 1 : t;
}

// std::lround for v >= 0 without the library call: v - int(v) is exact.
inline int RoundNonNegative(double v)
{
    // Compares the fraction instead of adding 0.5 first, since that sum can itself round up:
    // 0.49999999999999994 + 0.5 is 1.0 in double and would give 1 instead of 0.
    const int t = int(v);
    return v - t >= 0.5 ? t + 1 : t;
}

} // namespace

// The file may be null. The metrics are then fixed shares of the em, advances are 0 and no glyph
// is drawn, so methods that reach the file test it first. The style comes before everything else
// here because the scale, hinting and filter are read from it.
TEngineFont::TEngineFont(std::shared_ptr<const TFontFile> file, std::string path, const FontParams& params)
    : file_(std::move(file)), path_(std::move(path)), params_(params)
{
    // The handle points back at this object, so a copy or move to another address would leave the
    // owner pointing at the old one.
    handle_.Ops = &kEngineFontOps;
    handle_.owner = this;
    style_ = MakeGlyphStyle(params_, file_.get());
    em_ = style_.scale * float(file_ ? file_->UnitsPerEm() : 1000);
    if (file_) {
        // Line metrics follow the pixel size; the capitals follow the
        // glyphs, which the x-height fitting may stretch a little.
        ascent_ = float(file_->Ascender()) * style_.scale;
        // Font files give the descender as a negative height below the baseline; the sign is
        // turned so that ascent_ + descent_ is the full extent.
        descent_ = -float(file_->Descender()) * style_.scale;
        gap_ = float(file_->LineGap()) * style_.scale;
        cap_ = float(file_->CapHeight()) * style_.scale * style_.yFit;
        // Glyph 0 means the font lacks the character. EllipsisWidth and PutEllipsis then both use
        // three dots instead.
        ellipsisGlyph_ = file_->GlyphIndex(0x2026);
        dotGlyph_ = file_->GlyphIndex('.');
    } else {
        ascent_ = 0.8f * em_;
        descent_ = 0.2f * em_;
        cap_ = 0.7f * em_;
    }
    // subX_ and subY_ count the positions within a pixel at which a glyph is rendered separately:
    // 4 gives 0, 0.25, 0.5 and 0.75. New values must suit WalkLine, which knows the shifts for 1,
    // 2, 4 and 8, and the key in Miss, which has three bits for the vertical phase.
    switch (style_.hinting) {
    case QFH_None: subX_ = 4; subY_ = 4; snapBaseline_ = false; break;
    case QFH_Internal: subX_ = 1; wholePixels_ = true; break;
    case QFH_LCD: subX_ = 8; break;
    default: subX_ = 4; break;
    }
    glyphs_.reserve(256);
    effects_ = style_.filter == QFF_LightShadow || style_.filter == QFF_StrongShadow || style_.filter == QFF_Glow ||
               style_.filter == QFF_OutGlow;
    if (file_) {
        // Looks up the commonest characters once, with the same scaling and rounding that Decode
        // applies to the others, so both sources give equal advances.
        for (uint32_t cp = 0; cp < kDirectChars; ++cp) {
            const uint32_t g = file_->GlyphIndex(cp);
            float a = float(file_->AdvanceWidth(g)) * style_.scaleX;
            if (wholePixels_) a = std::round(a);
            chars_[cp] = {g, a};
            // A plain character needs none of Decode's special cases. '&' is left out even though
            // TF_NoPrefix may make it ordinary, because the table is built without knowing a job's
            // flags.
            plain_[cp] = cp >= 0x20 && cp != '&';
        }
        // UINT32_MAX marks a free slot. It would be the key of the pair 0xFFFF, 0xFFFF, which
        // cannot occur, as a font has at most 65535 glyphs. An empty vector means there is no
        // kerning at all.
        if (file_->HasKerning()) kern_.assign(kKernSlots, KernSlot{UINT32_MAX, 0});
    }
}

// A cache with one slot per hash value: a pair that falls on a taken slot replaces what was there,
// so a collision costs a new lookup but never gives a wrong value.
inline float TEngineFont::Kern(uint32_t left, uint32_t right)
{
    if (kern_.empty()) return 0;
    // Both glyph indices must fit 16 bits, or different pairs would share a key.
    const uint32_t key = left << 16 | right;
    // The multiplication mixes the key into the upper bits and the shift keeps the top 12: the
    // pair 1, 2 gives 0xB61 before the mask. The mask needs kKernSlots to be a power of two.
    KernSlot& slot = kern_[(key * 2654435761u) >> 20 & (kKernSlots - 1)];
    if (slot.key != key) {
        float k = float(file_->Kerning(left, right)) * style_.scaleX;
        if (wholePixels_) k = std::round(k);
        slot = {key, k};
    }
    return slot.value;
}

TEngineFont::~TEngineFont() = default;

EngineFontCounters TEngineFont::Counters() const
{
    // RenderText changes the counters under the same lock, so the copy shows a state between two
    // jobs, not the middle of one.
    std::lock_guard<std::mutex> lock(lock_);
    return counters_;
}

size_t TEngineFont::GlyphsCached() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return glyphs_.size();
}

size_t TEngineFont::GlyphBytes() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return pixels_.size();
}

template <class T> void TEngineFont::Reserve(std::vector<T>& v, size_t n)
{
    if (v.capacity() < n) [[unlikely]] {
        // Growing to at least twice the old capacity keeps a series of small requests from
        // reallocating each time: asking for 101 at capacity 100 reserves 200. Pointers into the
        // vector end here.
        v.reserve(std::max(n, v.capacity() * 2));
        ++counters_.scratchGrowths;
    }
}

// Takes no lock, as it reads values that are set in the constructor and not changed by a job.
void TEngineFont::GetMetrics(FontMetricsRecord& r) const
{
    float line = ascent_ + descent_ + gap_;
    if (snapBaseline_) line = std::max(1.0f, std::round(line));
    r.Ascent = ascent_;
    r.Descent = descent_;
    r.LineHeight = line;
    r.M = cap_;
}

// Scales and rounds as Decode does, so the result matches the laid-out advance of a lone
// character. Kerning and spacing belong to the gap between characters and are not included.
float TEngineFont::GetAdvance(uint32_t codePoint) const
{
    if (!file_) return 0;
    const float a = float(file_->AdvanceWidth(file_->GlyphIndex(codePoint))) * style_.scaleX;
    return wholePixels_ ? std::round(a) : a;
}

// Fills items_ with one entry per visible character or line break. Each item carries its advance
// and, separately, the gap to its successor, so that a line can end after an advance without
// counting the gap. WalkLine repeats these cases; a change here has to be made there too.
void TEngineFont::Decode(const char16_t* text, uint32_t flags, double spacing)
{
    items_.clear();
    if (!text) return;
    const bool prefix = !(flags & TF_NoPrefix), single = flags & TF_SingleLine;
    bool underlineNext = false;
    // Never more items than characters: one check for the whole text.
    uint32_t length = 0;
    while (length < kMaxTextLength && text[length]) ++length;
    Reserve(items_, length);
    const float spaceAdvance = file_ ? chars_[kSpace].advance : 0;
    for (uint32_t i = 0; i < kMaxTextLength && text[i]; ++i) {
        uint32_t cp = text[i];
        // Reading text[i + 1] stays within the text because text[i] is not the terminator. The
        // pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        if (cp >= 0xD800 && cp <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD; // a lone surrogate
        }
        if (prefix && cp == '&') {
            // A doubled '&' falls through as one ordinary character. A single one adds no item and
            // marks the next character, and at the end of the text it has no effect.
            if (text[i + 1] == '&') {
                ++i;
            } else {
                underlineNext = true;
                continue;
            }
        }
        Item item{0, cp, 0, 0, underlineNext, false, false};
        underlineNext = false;
        if (cp == '\r' || cp == '\n') {
            // CR LF counts as one break, as does either character alone.
            if (cp == '\r' && text[i + 1] == '\n') ++i;
            if (!single) {
                item.lineBreak = true;
                items_.push_back(item);
                continue;
            }
            // In a single line the break turns into a space and takes the normal path below, while
            // the item's codePoint keeps the original character.
            cp = ' ';
        }
        if (cp == '\t') {
            item.glyph = chars_[kSpace].glyph;
            // A tab is four spaces wide wherever it stands; there are no tab stops.
            item.advance = 4 * spaceAdvance;
            item.space = true;
        } else if (cp < 0x20) {
            continue;
        } else if (cp < kDirectChars) {
            item.glyph = chars_[cp].glyph;
            item.advance = chars_[cp].advance;
            item.space = cp == ' ' || cp == 0xA0;
        } else {
            item.glyph = file_ ? file_->GlyphIndex(cp) : 0;
            item.advance = file_ ? float(file_->AdvanceWidth(item.glyph)) * style_.scaleX : 0;
            if (wholePixels_) item.advance = std::round(item.advance);
            item.space = cp == ' ' || cp == 0xA0 || cp == 0x3000;
        }
        if (!items_.empty() && !items_.back().lineBreak) {
            // The gap to this character: kerning and the spacing.
            Item& prev = items_.back();
            // Set only once the next character is known, so the last item before a break or the
            // end of the text keeps gap 0. An item before a wrapped space does have a gap, which
            // RangeWidth leaves out at the end of its range.
            prev.gap = Kern(prev.glyph, item.glyph) + float(spacing);
        }
        items_.push_back(item);
    }
}

// Sums advances and the gaps between them, without the gap after the last item: two advances of 5
// and 6 with a gap of 1 give 12. An empty range gives 0.
double TEngineFont::RangeWidth(uint32_t begin, uint32_t end) const
{
    double w = 0;
    for (uint32_t i = begin; i < end; ++i) w += items_[i].advance + (i + 1 < end ? items_[i].gap : 0);
    return w;
}

// Must agree with how far PutEllipsis moves the pen, including the spacing after each glyph, or
// the text kept beside the ellipsis would miss the box width.
float TEngineFont::EllipsisWidth() const
{
    if (!file_) return 0;
    if (ellipsisGlyph_) return float(file_->AdvanceWidth(ellipsisGlyph_)) * style_.scaleX + float(spacing_);
    return 3 * (float(file_->AdvanceWidth(dotGlyph_)) * style_.scaleX + float(spacing_));
}

// Stores x relative to the start of the line and y as 0; Lay adds the line's position afterwards.
void TEngineFont::Put(uint32_t glyph, float advance, bool underline, double& pen)
{
    placed_.push_back({glyph, pen, 0, advance, underline});
    pen += advance;
}

void TEngineFont::PutEllipsis(double& pen)
{
    if (!file_) return;
    if (ellipsisGlyph_) {
        Put(ellipsisGlyph_, float(file_->AdvanceWidth(ellipsisGlyph_)) * style_.scaleX, false, pen);
        pen += spacing_;
        return;
    }
    const float dot = float(file_->AdvanceWidth(dotGlyph_)) * style_.scaleX;
    for (int i = 0; i < 3; ++i) {
        Put(dotGlyph_, dot, false, pen);
        pen += spacing_;
    }
}

// Places the items [begin, end) as one line, shortened with an ellipsis or spread to the box width
// if the flags ask for it. An empty range still adds a line, which gives a blank line its height.
void TEngineFont::EmitLine(uint32_t begin, uint32_t end, uint32_t flags, double boxWidth)
{
    // At most every character of the line and three dots: one check here.
    Reserve(placed_, placed_.size() + (end - begin) + 3);
    const uint32_t first = uint32_t(placed_.size());
    double pen = 0;
    auto putRange = [&](uint32_t a, uint32_t b) {
        for (uint32_t i = a; i < b; ++i) {
            Put(items_[i].glyph, items_[i].advance, items_[i].underline, pen);
            pen += items_[i].gap;
        }
    };
    // Characters of [a, b) from the front that fit in `room`.
    auto fitFront = [&](uint32_t a, uint32_t b, double room) {
        // Tests the advance alone and adds the gap afterwards, so the last character kept needs no
        // room for its gap. With advances of 5, gaps of 1 and room for 11, two characters fit: 5 +
        // 1 + 5.
        double w = 0;
        uint32_t i = a;
        while (i < b && w + items_[i].advance <= room) w += items_[i].advance + items_[i].gap, ++i;
        return i;
    };
    auto fitBack = [&](uint32_t a, uint32_t b, double room) {
        double w = 0;
        uint32_t i = b;
        while (i > a && w + items_[i - 1].advance + items_[i - 1].gap <= room) --i, w += items_[i].advance + items_[i].gap;
        return i;
    };
    const double natural = RangeWidth(begin, end);
    const uint32_t ellipsis = flags & TF_EllipsisMask;
    // A line that fits is left whole, and a box of negative width never shortens one.
    if (ellipsis && natural > boxWidth && boxWidth >= 0 && file_) {
        // When the box is narrower than the ellipsis the room is 0, and the ellipsis is still
        // placed although it reaches past the edge.
        const double room = std::max(0.0, boxWidth - EllipsisWidth());
        uint32_t separator = end;
        if (ellipsis & TF_PathEllipsis)
            for (uint32_t i = end; i > begin; --i)
                if (items_[i - 1].codePoint == '\\' || items_[i - 1].codePoint == '/') {
                    separator = i - 1;
                    break;
                }
        const double tail = separator < end ? RangeWidth(separator, end) : 0;
        // Keeps the last path component with its separator and cuts before it, so
        // "C:\folder\name.txt" may become "C:\fo…\name.txt". Without a separator inside the line,
        // or when the tail alone is too wide, a plain path ellipsis falls to the last branch and
        // cuts the end.
        if ((ellipsis & TF_PathEllipsis) && separator < end && separator > begin && tail <= room) {
            putRange(begin, fitFront(begin, separator, room - tail));
            PutEllipsis(pen);
            putRange(separator, end);
        } else if (ellipsis == TF_StartEllipsis) {
            PutEllipsis(pen);
            putRange(fitBack(begin, end, room), end);
        } else if (ellipsis == TF_MidEllipsis) {
            // The front may use half the room and the back gets what is really left: with room 100
            // and a front that takes 46, the back has 54. Searching the back no further than
            // `front` keeps a character from being placed twice.
            const uint32_t front = fitFront(begin, end, room / 2);
            const double used = RangeWidth(begin, front) + (front > begin ? items_[front - 1].gap : 0);
            putRange(begin, front);
            PutEllipsis(pen);
            putRange(fitBack(front, end, room - used), end);
        } else {
            putRange(begin, fitFront(begin, end, room));
            PutEllipsis(pen);
        }
        // The pen stands after the last gap; the line ends at the last advance.
    } else {
        putRange(begin, end);
    }
    uint32_t count = uint32_t(placed_.size()) - first;
    double width = 0;
    // Measured from the last glyph because the pen has already moved past the gap that follows it.
    if (count) width = placed_.back().x + placed_.back().advance;
    if ((flags & TF_FillWidth) && count > 1 && width < boxWidth) {
        // Shares the free width among the count - 1 gaps, but no gap grows beyond maxSpacing_. Six
        // glyphs 90 wide in a box of 100 get 2 more each, so the glyph at index 3 moves by 6; if
        // the limit leaves 1, the line ends at 95.
        const double extra = std::min((boxWidth - width) / (count - 1), std::max(0.0, maxSpacing_ - spacing_));
        for (uint32_t i = 1; i < count; ++i) placed_[first + i].x += extra * i;
        width += extra * (count - 1);
    }
    Reserve(lines_, lines_.size() + 1);
    lines_.push_back({first, count, width});
}

// Emits at least one line for any text, which Lay relies on for the left and right edges.
void TEngineFont::BreakLines(uint32_t flags, double boxWidth)
{
    const bool wrap = (flags & TF_WordWrap) && !(flags & TF_SingleLine) && boxWidth > 0;
    const uint32_t n = uint32_t(items_.size());
    uint32_t start = 0;
    // The test includes start == n so that empty text gives one empty line, and text ending in a
    // break gives an empty line after it.
    while (start <= n) {
        uint32_t end = start;
        while (end < n && !items_[end].lineBreak) ++end;
        // Paragraph [start, end): greedy breaking at spaces.
        uint32_t lineStart = start;
        while (wrap && lineStart < end) {
            double w = 0;
            uint32_t lastSpace = UINT32_MAX, i = lineStart;
            for (; i < end; ++i) {
                // A space at the very start is not a place to break, as the line would be empty.
                if (items_[i].space && i > lineStart) lastSpace = i;
                // With advances of 10, no gaps and a box of 50, "abc defg" overflows at 'e' and
                // breaks at the space, index 3; the next line starts with 'd'. A word wider than
                // the box is not split: the scan runs on until a later space offers a break.
                if (w + items_[i].advance > boxWidth && lastSpace != UINT32_MAX) break;
                w += items_[i].advance + items_[i].gap;
            }
            if (i >= end) break;
            EmitLine(lineStart, lastSpace, flags, boxWidth);
            // The space at the break and those after it belong to neither line, so the next line
            // starts flush with a word.
            lineStart = lastSpace + 1;
            while (lineStart < end && items_[lineStart].space) ++lineStart;
        }
        EmitLine(lineStart, end, flags, boxWidth);
        if (end >= n) break;
        start = end + 1;
    }
}

double TEngineFont::LineHeight(double ySpacing, double& baseOffset) const
{
    double line = (ascent_ + descent_ + gap_) * ySpacing;
    if (snapBaseline_) line = std::max(1.0, std::round(line));
    // Splits what the line has beyond ascent and descent equally above and below. Ascent 12,
    // descent 4, gap 0 and spacing 1.5 give a line of 24 and a baseline at (24 - 16) / 2 + 12 =
    // 16.
    baseOffset = (line - (ascent_ + descent_)) / 2 + ascent_;
    if (snapBaseline_) baseOffset = std::round(baseOffset); // a whole box top keeps a whole baseline
    return line;
}

// The short path for one line at the top left of the box, without items_ or placed_. False means
// the text needs Lay; the job is then unchanged and nothing has been drawn, so the caller can
// start again. Each sum keeps the order and types used by Decode, EmitLine and Lay, because a
// different rounding could put a glyph into another phase.
template <bool Drawing>
bool TEngineFont::WalkLine(TextJob& job, const DrawTarget* target)
{
    const uint32_t flags = job.Flags;
    if (!file_ || (flags & (TF_HMask | TF_VMask | TF_EllipsisMask | TF_FillWidth | TF_WordWrap))) return false;
    if (subX_ & (subX_ - 1)) return false; // the phase step below needs a power of two
    if constexpr (Drawing) {
        // Drawing cannot turn back once a chunk is drawn: a second line or
        // an underline (which Draw adds) is known before the first glyph.
        // The effect filters draw two passes.
        if (effects_ || !job.Text) return false;
        const bool breaks = !(flags & TF_SingleLine), prefix = !(flags & TF_NoPrefix);
        for (uint32_t i = 0; i < kMaxTextLength && job.Text[i]; ++i) {
            const char16_t c = job.Text[i];
            if ((breaks && (c == '\r' || c == '\n')) || (prefix && c == '&')) return false;
        }
    }
    // The same spacing and line box as Lay: one line, its top at Y1.
    maxSpacing_ = std::clamp(FiniteOr(job.MaxXSpacing, 8), -1000.0, 1000.0);
    spacing_ = std::clamp(std::min(FiniteOr(job.XSpacing, 0), maxSpacing_), -1000.0, 1000.0);
    double ySpacing = FiniteOr(job.YSpacing, 1);
    // Zero and negative line spacing count as 1 instead of being clamped to the smallest factor.
    ySpacing = ySpacing > 0 ? std::clamp(ySpacing, 0.05, 20.0) : 1.0;
    double baseOffset = 0;
    const double line = LineHeight(ySpacing, baseOffset);
    double top = job.Y1;
    // Moves the baseline to a whole pixel and derives the top from it: a top of 10.3 with the
    // baseline 12 below gives round(22.3) - 12 = 10.
    if (snapBaseline_) top = std::round(top + baseOffset) - baseOffset;
    double xLine = job.X1;
    if (wholePixels_) xLine = std::round(xLine);

    // Every glyph of the line shares its baseline: the vertical part of
    // the glyph position is found once.
    const double y = (baseOffset + line * 0.0) + top;
    // Measuring without TF_InkBounds needs advances alone, so no glyph is rendered for it.
    const bool ink = (Drawing || (flags & TF_InkBounds)) && std::fabs(y) < kMaxCoordinate;
    if (Drawing && !ink) return true; // no glyph lies on the plane
    int py = 0, sy = 0;
    if (ink) {
        double fy = Floor(y);
        if (subY_ == 1) {
            fy = Floor(y + 0.5);
        } else {
            sy = RoundNonNegative((y - fy) * subY_);
            // A fraction close to 1 rounds up into the next pixel: 7.9 with four phases gives 3.6,
            // rounded to 4, which is phase 0 of pixel 8.
            if (sy >= subY_) sy = 0, fy += 1;
        }
        py = int(fy);
    }
    // The line goes in chunks through three small loops (decode, pen,
    // ink), each keeping its state in registers; one loop doing all three
    // spills, and its rare calls (a glyph to render, a kerning pair to look
    // up) would force every member to be reloaded per character.
    constexpr uint32_t kChunk = 64;
    uint32_t glyphs[kChunk];
    float advances[kChunk];
    int64_t cells[kChunk];   // floor(x * subX + 1/2): pixel and phase; kNoCell off the plane
    constexpr int64_t kNoCell = INT64_MIN;
    const uint32_t slots = uint32_t(subX_ * subY_), stepY = uint32_t(subY_);
    // The mask extracts the phase from a cell and the shift leaves the pixel, standing in for a
    // division by subX_.
    const int subXMask = subX_ - 1, subXShift = subX_ == 8 ? 3 : subX_ == 4 ? 2 : subX_ == 2 ? 1 : 0;
    const double subX = subX_;
    const bool whole = wholePixels_;
    uint64_t hits = 0;
    int inkLeft = INT32_MAX, inkRight = INT32_MIN, inkTop = INT32_MAX, inkBottom = INT32_MIN;

    const char16_t* text = job.Text ? job.Text : u"";
    const bool prefix = !(flags & TF_NoPrefix), single = flags & TF_SingleLine;
    const float spacing = float(spacing_), spaceAdvance = chars_[kSpace].advance;
    double pen = 0;          // of the previous glyph
    uint32_t prevGlyph = 0;
    float prevAdvance = 0;
    bool first = true;
    uint32_t i = 0;
    while (i < kMaxTextLength && text[i]) {
        // Decode: glyphs and their advances.
        uint32_t count = 0;
        for (; count < kChunk && i < kMaxTextLength && text[i]; ++i) {
            uint32_t cp = text[i];
            if (cp < kDirectChars && plain_[cp]) [[likely]] {
                glyphs[count] = chars_[cp].glyph;
                advances[count++] = chars_[cp].advance;
                continue;
            }
            // The rest of Decode's cases, in its order.
            if (cp >= 0xD800 && cp <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                ++i;
            } else if (cp >= 0xD800 && cp <= 0xDFFF) {
                cp = 0xFFFD;
            }
            if (prefix && cp == '&') {
                if (text[i + 1] != '&') continue; // marks the next character; no ink of its own
                ++i;
            }
            if (cp == '\r' || cp == '\n') {
                if (!single) {
                    // The local count must be added before leaving. Only measuring gets here, as
                    // drawing has already looked for breaks before its first glyph.
                    counters_.cacheHits += hits;
                    return false; // more than one line
                }
                if (cp == '\r' && text[i + 1] == '\n') ++i;
                cp = ' ';
            }
            float advance;
            uint32_t glyph;
            if (cp == '\t') {
                glyph = chars_[kSpace].glyph;
                advance = 4 * spaceAdvance;
            } else if (cp < 0x20) {
                continue;
            } else if (cp < kDirectChars) {
                glyph = chars_[cp].glyph;
                advance = chars_[cp].advance;
            } else {
                glyph = file_->GlyphIndex(cp);
                advance = float(file_->AdvanceWidth(glyph)) * style_.scaleX;
                if (whole) advance = std::round(advance);
            }
            glyphs[count] = glyph;
            advances[count++] = advance;
        }

        // Pen: as the general layout, the advance and then the gap
        // (kerning and spacing) added to the pen each on its own.
        for (uint32_t k = 0; k < count; ++k) {
            const uint32_t glyph = glyphs[k];
            if (!first) {
                pen += prevAdvance;
                // Kerning and spacing are added as floats first, just as Decode forms an item's
                // gap. prevGlyph and the pen live outside the chunk loop, so pairs across a chunk
                // boundary are kerned too.
                pen += Kern(prevGlyph, glyph) + spacing;
            }
            first = false;
            prevGlyph = glyph;
            prevAdvance = advances[k];
            if (!ink) continue;
            double x = pen + xLine;
            // Written as a negated comparison so that a NaN is left out as well.
            if (!(std::fabs(x) < kMaxCoordinate)) [[unlikely]] {
                cells[k] = kNoCell;
                continue;
            }
            if (whole) x = std::round(x);
            // Glyph()'s pixel floor(x) and phase round((x - floor(x)) * subX)
            // with its carry, in one step: with subX a power of two both
            // products are exact, so floor(x * subX + 1/2) holds the pixel in
            // its high bits and the phase in its low bits. Branch-free: the
            // phases of a line follow no pattern a predictor could learn.
            const double v = x * subX + 0.5;
            int64_t n = int64_t(v);
            // Lowers the truncated value to the floor for negative positions. With subX 4, x =
            // -0.3 gives v = -0.7, truncated to 0 and lowered to -1: pixel -1 with phase 3, which
            // is -0.25. For x = 10.9, v = 44.1 gives 44: pixel 11, phase 0.
            n -= double(n) > v;
            cells[k] = n;
        }
        if (!ink) continue;

        // Ink: the cached glyph at each pixel phase.
        const CachedGlyph* const* direct = direct_.empty() ? nullptr : direct_.data();
        for (uint32_t k = 0; k < count; ++k) {
            const int64_t n = cells[k];
            if (n == kNoCell) [[unlikely]]
                continue;
            const uint32_t glyph = glyphs[k];
            const int sx = int(n & subXMask);
            const CachedGlyph* g = nullptr;
            if (glyph < kDirectGlyphs && direct) [[likely]]
                g = direct[glyph * slots + uint32_t(sx) * stepY + uint32_t(sy)];
            if (g) [[likely]] {
                ++hits;
            } else {
                g = Miss(glyph, sx, sy);
                direct = direct_.data(); // the first miss makes the table
            }
            if (!g->width) continue;
            const int left = int(n >> subXShift) + g->left;
            if constexpr (Drawing) {
                // pixels_.data() is read afresh for each glyph because Miss may have reallocated
                // or emptied the vector.
                Blit(*target, pixels_.data() + g->offset, g->width, g->height, left, py + g->top, target->ink);
                continue;
            }
            inkLeft = std::min(inkLeft, left);
            inkRight = std::max(inkRight, left + int(g->width));
            // Rows are collected relative to the baseline; py is added once at the end.
            inkTop = std::min(inkTop, int(g->top));
            inkBottom = std::max(inkBottom, int(g->top) + int(g->height));
        }
    }
    counters_.cacheHits += hits;
    if constexpr (Drawing) return true;
    const double width = first ? 0 : pen + prevAdvance;
    double x0 = xLine, y0 = top, x1 = xLine + width, y1 = top + line * 1.0;
    // Without ink the limits keep their starting values and fail this test, so the box stays that
    // of the advances.
    if (inkLeft < inkRight) {
        x0 = std::min(x0, double(inkLeft));
        y0 = std::min(y0, double(py + inkTop));
        x1 = std::max(x1, double(inkRight));
        y1 = std::max(y1, double(py + inkBottom));
    }
    job.X1 = x0;
    job.Y1 = y0;
    job.X2 = x1;
    job.Y2 = y1;
    return true;
}

// Fills placed_ with final positions and `out` with the bounds, leaving the job as it is. spacing_
// has to be set before Decode and BreakLines, since the gaps and the width of the ellipsis depend
// on it.
bool TEngineFont::Lay(const TextJob& job, Layout& out)
{
    placed_.clear();
    lines_.clear();
    const uint32_t flags = job.Flags;
    maxSpacing_ = std::clamp(FiniteOr(job.MaxXSpacing, 8), -1000.0, 1000.0);
    spacing_ = std::clamp(std::min(FiniteOr(job.XSpacing, 0), maxSpacing_), -1000.0, 1000.0);
    double ySpacing = FiniteOr(job.YSpacing, 1);
    ySpacing = ySpacing > 0 ? std::clamp(ySpacing, 0.05, 20.0) : 1.0;
    const double boxWidth = job.X2 - job.X1, boxHeight = job.Y2 - job.Y1;

    Decode(job.Text, flags, spacing_);
    BreakLines(flags, boxWidth);

    double baseOffset = 0;
    const double line = LineHeight(ySpacing, baseOffset);
    const double height = line * double(lines_.size());

    // Horizontal placement of each line.
    double left = 1e300, right = -1e300;
    for (Line& l : lines_) {
        double x = job.X1;
        switch (flags & TF_HMask) {
        case 0: break;
        case TF_Right: x = job.X2 - l.width; break;
        default: x = job.X1 + (boxWidth - l.width) / 2; break;
        }
        // A line wider than its box then overflows to the right, so its beginning stays in view.
        if ((flags & TF_KeepInside) && x < job.X1) x = job.X1;
        if (wholePixels_) x = std::round(x);
        for (uint32_t i = 0; i < l.count; ++i) placed_[l.first + i].x += x;
        left = std::min(left, x);
        right = std::max(right, x + l.width);
    }

    // Vertical placement: first with the top at 0, then moved.
    for (size_t k = 0; k < lines_.size(); ++k)
        for (uint32_t i = 0; i < lines_[k].count; ++i) placed_[lines_[k].first + i].y = baseOffset + line * double(k);
    const double cy = (job.Y1 + job.Y2) / 2;
    double top = job.Y1;
    const uint32_t v = flags & TF_VMask;
    if (v == TF_VBaseline) {
        // Y1 is taken as the baseline of the first line, not as the top of a box.
        top = job.Y1 - baseOffset;
    } else if (v == TF_VBottom) {
        top = job.Y2 - height;
    } else if (v == TF_VCenterUpper) {
        // Centres the band from the capitals' top on the first line to the last baseline. With
        // cap_ 10, two lines of 20 and cy 50 the band is 30: it runs from 35 to 65, with baselines
        // at 45 and 65.
        const double band = cap_ + line * double(lines_.size() - 1);
        top = cy - band / 2 + cap_ - baseOffset;
    } else if (v == TF_VCenterInk) {
        // The glyphs still stand at top 0 here, so the ink's centre is its offset from the top:
        // ink from 4 to 14 around cy 50 gives a top of 41. Text without ink is centred by its line
        // boxes.
        out.top = 0;
        InkBounds(out);
        top = out.hasInk ? cy - (out.inkTop + out.inkBottom) / 2 : cy - height / 2;
    } else if (v != 0) {
        top = cy - height / 2;
    }
    if ((flags & TF_KeepInside) && height > boxHeight && top < job.Y1) top = job.Y1;
    // Comes after every other change to the top. LineHeight has already made the line height and
    // the baseline offset whole, so this puts the baselines of all lines on whole pixels.
    if (snapBaseline_) top = std::round(top + baseOffset) - baseOffset;
    for (Placed& p : placed_) p.y += top;

    out.left = left;
    out.right = right;
    out.top = top;
    out.bottom = top + height;
    // Bounds measured for centring date from before the move, so they are dropped and measured
    // again if the job wants them.
    out.hasInk = false;
    if (flags & TF_InkBounds) InkBounds(out);
    return true;
}

// Finds the rendered glyph nearest to a position and the pixel it belongs to. Null means there is
// no file or the position is off the plane. The pointer holds only until the next call, since a
// miss may empty the cache.
inline const TEngineFont::CachedGlyph* TEngineFont::Glyph(uint32_t glyph, double x, double y, int& px, int& py)
{
    if (!file_ || !(std::fabs(x) < kMaxCoordinate) || !(std::fabs(y) < kMaxCoordinate)) return nullptr;
    if (wholePixels_) x = std::round(x);
    double fx = Floor(x), fy = Floor(y);
    int sx = RoundNonNegative((x - fx) * subX_), sy = RoundNonNegative((y - fy) * subY_);
    if (subY_ == 1) {
        fy = Floor(y + 0.5);
        sy = 0;
    }
    // Carries into the next pixel: 5.9 with four phases rounds to phase 4, which becomes phase 0
    // of pixel 6.
    if (sx >= subX_) sx = 0, fx += 1;
    if (sy >= subY_) sy = 0, fy += 1;
    px = int(fx);
    py = int(fy);
    if (glyph < kDirectGlyphs && !direct_.empty()) {
        if (const CachedGlyph* hit = direct_[glyph * uint32_t(subX_ * subY_) + uint32_t(sx * subY_ + sy)]) {
            ++counters_.cacheHits;
            return hit;
        }
    }
    return Miss(glyph, sx, sy);
}

// Kept out of line so that the lookup above stays small where it is used.
const TEngineFont::CachedGlyph* TEngineFont::Miss(uint32_t glyph, int sx, int sy)
{
    const uint32_t slots = uint32_t(subX_ * subY_);
    const CachedGlyph** direct = nullptr;
    if (glyph < kDirectGlyphs) {
        // Made on first need and not resized afterwards, so the table's address can be kept across
        // later misses. It holds one pointer per glyph and phase.
        if (direct_.empty()) direct_.assign(size_t(kDirectGlyphs) * slots, nullptr);
        direct = &direct_[glyph * slots + uint32_t(sx * subY_ + sy)];
    }
    // Glyph 36 with phases 2 and 1 gives 9216 + 16 + 1 = 9233. The vertical phase must stay below
    // 8 and the horizontal one below 32, or keys would overlap.
    const uint32_t key = glyph << 8 | uint32_t(sx) << 3 | uint32_t(sy);
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) {
        // Glyphs from kDirectGlyphs upwards have no table entry and are found here on each later
        // use.
        ++counters_.cacheHits;
        if (direct) *direct = &it->second;
        return &it->second;
    }
    RenderGlyph(*file_, glyph, style_, float(sx) / float(subX_), float(sy) / float(subY_), scratchImage_);
    ++counters_.glyphsRendered;
    // Instead of evicting single glyphs, the whole cache starts over. All three containers must be
    // emptied together: the entries hold offsets into pixels_, and direct_ holds the addresses of
    // entries.
    if (pixels_.size() + scratchImage_.planes.size() > kMaxCacheBytes) {
        glyphs_.clear();
        pixels_.clear();
        std::fill(direct_.begin(), direct_.end(), nullptr);
    }
    // Must be built before the planes are appended, because the current size of pixels_ is the
    // offset at which they will start.
    CachedGlyph c{int16_t(scratchImage_.left), int16_t(scratchImage_.top), uint16_t(scratchImage_.width),
                  uint16_t(scratchImage_.height), uint32_t(pixels_.size()), scratchImage_.hasEffect};
    pixels_.insert(pixels_.end(), scratchImage_.planes.begin(), scratchImage_.planes.end());
    // direct_ keeps this address, so glyphs_ needs a container whose entries stay in place when
    // others are added.
    const CachedGlyph* placed = &glyphs_.emplace(key, c).first->second;
    if (direct) *direct = placed;
    return placed;
}

// Unites the boxes of all glyphs that have ink, rendering those not yet cached. Without ink the
// limits keep their huge starting values, so callers must look at hasInk before using them.
void TEngineFont::InkBounds(Layout& l)
{
    // Measured relative to the current y of the glyphs; Lay moves them later
    // only in the glyph-centring case, where it asks with the top at 0.
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const Placed& p : placed_) {
        int px, py;
        const CachedGlyph* g = Glyph(p.glyph, p.x, p.y, px, py);
        if (g && g->width) {
            x0 = std::min(x0, double(px + g->left));
            y0 = std::min(y0, double(py + g->top));
            x1 = std::max(x1, double(px + g->left + g->width));
            y1 = std::max(y1, double(py + g->top + g->height));
        }
    }
    l.hasInk = x1 > x0;
    l.inkLeft = x0;
    l.inkTop = y0;
    l.inkRight = x1;
    l.inkBottom = y1;
}

// Works out the clip rectangle, the colours and the weight table for one drawing. False means
// there is nothing to draw on, and RenderText still reports that job as done.
bool TEngineFont::PrepareTarget(const TextJob& job, DrawTarget& t)
{
    if (!job.Target || job.ClipWidth <= 0 || job.ClipHeight <= 0 || job.ClipWidth > (1 << 24)) return false;
    // The stride may be negative for rows stored bottom up, so its size is compared, in 64 bits
    // because the magnitude of the smallest int does not fit an int.
    if (std::abs(int64_t(job.Stride)) < int64_t(job.ClipWidth) * 4) return false; // rows would overlap
    t.target = job.Target;
    t.stride = job.Stride;
    t.cx0 = 0, t.cy0 = 0, t.cx1 = job.ClipWidth, t.cy1 = job.ClipHeight;
    if (job.Flags & TF_Clip) {
        // Clamps before the cast because converting a double outside int's range is undefined, and
        // box edges may reach 1.6e9 or more with other limits.
        auto edge = [](double v) { return int(std::clamp(std::floor(v + 0.5), -1e9, 1e9)); };
        t.cx0 = std::max(t.cx0, edge(job.X1));
        t.cy0 = std::max(t.cy0, edge(job.Y1));
        t.cx1 = std::min(t.cx1, edge(job.X2));
        t.cy1 = std::min(t.cy1, edge(job.Y2));
        if (t.cx0 >= t.cx1 || t.cy0 >= t.cy1) return false;
    }
    const uint32_t a = job.Color >> 24;
    uint32_t r = job.Color >> 16 & 0xFF, g = job.Color >> 8 & 0xFF, b = job.Color & 0xFF;
    // The weights add up to 65536, so white stays 255; pure red becomes 76.
    if (style_.filter == QFF_Greyscale) r = g = b = (r * 19595 + g * 38470 + b * 7471) >> 16;
    const uint32_t opacity = uint32_t(std::min(job.Opacity, 1024));
    // Opacity is at most 1024 and fits the 11 low bits, so each pair of alpha and opacity has its
    // own key. The table is rebuilt only when the pair changes.
    const uint32_t alphaKey = a << 11 | opacity;
    if (alphaKey != alphaKey_) {
        // Computes coverage * a / 255 * opacity / 256, rounded to nearest: coverage 128 with alpha
        // 128 at opacity 256 gives 64. Opacity above 256 strengthens the coverage, which is why
        // the result is capped: 200 at alpha 255 and opacity 512 would be 400 and becomes 255.
        for (uint32_t c = 0; c < 256; ++c)
            alpha_[c] = uint8_t(std::min<uint32_t>(255, (c * a * opacity + 255 * 128) / (255 * 256)));
        alphaKey_ = alphaKey;
    }
    uint32_t er = 0, eg = 0, eb = 0; // the shadows are black
    if (style_.filter == QFF_Glow) er = r, eg = g, eb = b;
    // Dark text gets a white outer glow and light text keeps the black one, so the outline
    // contrasts with the glyphs.
    if (style_.filter == QFF_OutGlow && (r * 19595 + g * 38470 + b * 7471) >> 16 < 128) er = eg = eb = 255;
    // An opaque colour at opacity 256 weights coverage by itself: the table
    // is then the identity, and the blend skips it.
    const uint8_t* weight = a == 255 && opacity == 256 ? nullptr : alpha_;
    t.ink = {r << 16 | g << 8 | b, weight};
    // Ink and effect share the table in alpha_, so a DrawTarget is valid until PrepareTarget runs
    // for another job.
    t.effect = {er << 16 | eg << 8 | eb, weight};
    return true;
}

// Clips a plane to the target before blending. BlendCoverage checks nothing, so this is what keeps
// it inside the pixels. The right and bottom edges are added in 64 bits to avoid overflow.
inline void TEngineFont::Blit(const DrawTarget& t, const uint8_t* plane, int w, int h, int x, int y,
                              const CoverageColour& colour)
{
    const int xs = std::max(x, t.cx0), xe = std::min<int64_t>(int64_t(x) + w, t.cx1);
    const int ys = std::max(y, t.cy0), ye = std::min<int64_t>(int64_t(y) + h, t.cy1);
    // For x = -3, w = 10 and a clip starting at 0, columns 0 to 6 are drawn and reading starts at
    // the plane's column 3.
    if (xs >= xe || ys >= ye) return;
    BlendCoverage(t.target + int64_t(ys) * t.stride + int64_t(xs) * 4, t.stride, plane + size_t(ys - y) * w + (xs - x),
                  size_t(w), xe - xs, ye - ys, colour);
}

// Draws the effects of all glyphs before any ink, so that one glyph's shadow or glow cannot cover
// its neighbour.
void TEngineFont::Draw(const DrawTarget& t)
{
    static const uint8_t kSolid[1] = {255};
    // Only the effect filters have a second plane to draw under the glyphs.
    for (int pass = effects_ ? 0 : 1; pass < 2; ++pass) {
        for (const Placed& p : placed_) {
            int px, py;
            const CachedGlyph* c = Glyph(p.glyph, p.x, p.y, px, py);
            if (!c || !c->width) continue;
            // Taken after Glyph, which may move pixels_. The effect plane, if there is one,
            // follows the coverage plane directly, width * height bytes later.
            const uint8_t* plane = pixels_.data() + c->offset;
            if (pass == 0 && c->hasEffect)
                Blit(t, plane + size_t(c->width) * c->height, c->width, c->height, px + c->left, py + c->top, t.effect);
            if (pass == 1) Blit(t, plane, c->width, c->height, px + c->left, py + c->top, t.ink);
        }
    }
    // Accelerator underlines, one row band under the glyph's advance.
    const int thick = std::max(1, int(std::lround(em_ / 14)));
    const int below = std::max(1, int(std::lround(em_ * 0.1)));
    for (const Placed& p : placed_) {
        if (!p.underline || !(std::fabs(p.x) < kMaxCoordinate) || !(std::fabs(p.y) < kMaxCoordinate)) continue;
        // Both ends are rounded the same way, so the bars of glyphs that touch meet without a hole
        // or an overlap.
        const int x0 = int(std::floor(p.x + 0.5)), x1 = int(std::floor(p.x + p.advance + 0.5));
        const int y0 = int(std::floor(p.y + 0.5)) + below;
        for (int y = y0; y < y0 + thick; ++y)
            for (int x = x0; x < x1; ++x) {
                // A one-pixel plane repeated keeps one blending routine.
                Blit(t, kSolid, 1, 1, x, y, t.ink);
            }
    }
}

// Measures into the job's box or draws to its target. It returns 0 when the job is refused and 1
// otherwise, even if clipping left nothing to draw.
int32_t TEngineFont::RenderText(TextJob& job)
{
    const bool measuring = job.Flags & (TF_Measure | TF_MeasureTop);
    if (!measuring && (job.Opacity <= 0 || !job.Target)) return 0;
    const double box[4] = {job.X1, job.Y1, job.X2, job.Y2};
    for (double v : box)
        if (!(std::fabs(v) <= kMaxCoordinate * 16)) {
            // Leaves the caller a defined empty box instead of the NaN or huge values that came
            // in.
            if (measuring) job.X1 = job.Y1 = job.X2 = job.Y2 = 0;
            return 0;
        }
    std::lock_guard<std::mutex> lock(lock_);
    DrawTarget target;
    if (measuring) {
        if (WalkLine<false>(job, nullptr)) return 1;
    } else {
        // The target must be ready first, because WalkLine blends glyphs while it walks the text.
        if (!PrepareTarget(job, target) || WalkLine<true>(job, &target)) return 1;
    }
    Layout l{};
    Lay(job, l);
    if (measuring) {
        double x0 = l.left, y0 = l.top, x1 = l.right, y1 = l.bottom;
        // Ink can widen the box, as with an overhanging italic, but does not shrink it below the
        // advances and line heights.
        if ((job.Flags & TF_InkBounds) && l.hasInk) {
            x0 = std::min(x0, l.inkLeft);
            y0 = std::min(y0, l.inkTop);
            x1 = std::max(x1, l.inkRight);
            y1 = std::max(y1, l.inkBottom);
        }
        job.X1 = x0;
        job.Y1 = y0;
        job.X2 = x1;
        job.Y2 = y1;
        return 1;
    }
    Draw(target);
    return 1;
}

} // namespace fontcache
