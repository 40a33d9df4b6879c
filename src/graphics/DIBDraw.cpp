// The drawing primitives on TDIB bitmaps: pixel procedures, copies, blends,
// fills, frames, brightness scaling, alpha premultiplication, box blur and
// resampling. The blends that decide how translucency looks are our own
// integer formulas (DIBPixelKernels.h holds the 32-bit row kernels and their
// scalar reference); the heavy image operations go to the signal-processing
// library through DIBIpp.h.
#include "graphics/DIBmp.h"
#include "graphics/DIBDevice.h"
#include "graphics/DIBIpp.h"
#include "graphics/DIBPixelKernels.h"
#include "graphics/DIBPlatform.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// ---- pixel procedures ------------------------------------------------------

inline uint8_t AddSat(unsigned P, unsigned C) { return static_cast<uint8_t>(P + C > 255 ? 255 : P + C); }
inline uint8_t SubSat(unsigned P, unsigned C) { return static_cast<uint8_t>(P > C ? P - C : 0); }
inline unsigned ByteOf(uint32_t C, int32_t I) { return (C >> (I * 8)) & 0xFF; }
inline uint8_t Clamp(int32_t V) { return static_cast<uint8_t>(V < 0 ? 0 : V > 255 ? 255 : V); }
// p + floor((c - p) x A / 256); the arithmetic shift is the floor.
inline uint8_t Toward(unsigned P, unsigned C, int32_t A)
{
    // From 10 to 20 at A = 128 this gives 10 + (1280 >> 8) = 15; from 20 to 10 at A = 100 it gives
    // 20 + (-1000 >> 8) = 16. A = 256 lands exactly on C, and a larger A overshoots, which is why
    // the result is clamped.
    return Clamp(static_cast<int32_t>(P) + ((static_cast<int32_t>(C) - static_cast<int32_t>(P)) * A >> 8));
}

// The four-byte read goes through memcpy, so P needs no alignment. The three-byte one stays off
// the next pixel and leaves the top byte 0.
template <int N>
uint32_t GetPixelN(const uint8_t* P)
{
    if constexpr (N == 4) {
        uint32_t V;
        std::memcpy(&V, P, 4);
        return V;
    } else {
        return P[0] | (P[1] << 8) | (P[2] << 16);
    }
}

// The last parameter is the channel, which only the channel procedures use; the others take it so
// that they all fit one function pointer type.
template <int N>
void SetCopy(uint8_t* P, uint32_t C, int32_t)
{
    for (int K = 0; K < N; ++K) P[K] = static_cast<uint8_t>(ByteOf(C, K));
}
template <int N>
void SetAdd(uint8_t* P, uint32_t C, int32_t)
{
    for (int K = 0; K < N; ++K) P[K] = AddSat(P[K], ByteOf(C, K));
}
template <int N>
void SetSub(uint8_t* P, uint32_t C, int32_t)
{
    for (int K = 0; K < N; ++K) P[K] = SubSat(P[K], ByteOf(C, K));
}
template <int N>
void SetChannel(uint8_t* P, uint32_t C, int32_t Ch)
{
    // A channel outside the pixel would be a byte of the next pixel or past the row.
    if (Ch >= 0 && Ch < N) P[Ch] = static_cast<uint8_t>(ByteOf(C, Ch));
}

template <int N>
void BlendCopy(uint8_t* P, uint32_t C, int32_t A, int32_t)
{
    for (int K = 0; K < N; ++K) P[K] = Toward(P[K], ByteOf(C, K), A);
}
// The colour is scaled by A / 256 before the saturating sum: 200 at A = 128 adds 100, so a byte of
// 180 ends at 255.
template <int N>
void BlendAdd(uint8_t* P, uint32_t C, int32_t A, int32_t)
{
    for (int K = 0; K < N; ++K) P[K] = AddSat(P[K], (ByteOf(C, K) * static_cast<unsigned>(A)) >> 8);
}
template <int N>
void BlendSub(uint8_t* P, uint32_t C, int32_t A, int32_t)
{
    for (int K = 0; K < N; ++K) P[K] = SubSat(P[K], (ByteOf(C, K) * static_cast<unsigned>(A)) >> 8);
}
template <int N>
void BlendChannel(uint8_t* P, uint32_t C, int32_t A, int32_t Ch)
{
    // p - ceil(A (p - c) / 256) is p + floor(A (c - p) / 256).
    if (Ch >= 0 && Ch < N) P[Ch] = Toward(P[Ch], ByteOf(C, Ch), A);
}

// Indexed by PixelMode & 3: entry 0 copies or blends, 1 adds, 2 subtracts and 3 writes a single
// channel. FillRect tests the same numbers, so the order here and the tests there must change
// together.
template <int N>
struct TProcs {
    static constexpr TDIB::TSetPixelProc Set[4] = {SetCopy<N>, SetAdd<N>, SetSub<N>, SetChannel<N>};
    static constexpr TDIB::TBlendPixelProc Blend[4] = {BlendCopy<N>, BlendAdd<N>, BlendSub<N>, BlendChannel<N>};
};

// ---- clipping --------------------------------------------------------------

// Moves (X, Y) into the destination's clip and shrinks S to match; false
// when nothing is left.
bool ClipToDest(const TDIB& Dest, int32_t& X, int32_t& Y, TRect& S)
{
    // S moves by as much as (X, Y) does, so the remaining source pixels keep their places: X = -5
    // against a clip that starts at 0 becomes X = 0 with S.Left + 5. Nothing tests S against the
    // source bitmap; the caller must keep it inside.
    const TRect& K = Dest.ClipRect();
    if (X < K.Left) {
        S.Left += K.Left - X;
        X = K.Left;
    }
    if (Y < K.Top) {
        S.Top += K.Top - Y;
        Y = K.Top;
    }
    // The sum is taken in 64 bits so that a far-off X cannot overflow the test. With K.Right =
    // 100, X = 90 and S running from 0 to 20, S.Right becomes 10. An X past the clip puts S.Right
    // before S.Left, which the return value reports as empty.
    if (static_cast<int64_t>(X) + S.Width() > K.Right) S.Right = K.Right + S.Left - X;
    if (static_cast<int64_t>(Y) + S.Height() > K.Bottom) S.Bottom = K.Bottom + S.Top - Y;
    return S.Left < S.Right && S.Top < S.Bottom;
}

bool ClipToSelf(const TDIB& D, TRect& R)
{
    R = IntersectRects(R, D.ClipRect());
    return !IsRectEmpty(R);
}

inline IppiSize Size(const TRect& R) { return IppiSize{R.Width(), R.Height()}; }

// The kernel table in use, kept here once it is known: the fast paths below
// then read it with one load instead of calling for it.
std::atomic<const TDIBPixelKernels*> GKernels{nullptr};

inline const TDIBPixelKernels* KnownKernels() { return GKernels.load(std::memory_order_relaxed); }

const TDIBPixelKernels& Kernels()
{
    if (const TDIBPixelKernels* Known = KnownKernels()) return *Known;
    const TDIBPixelKernels& K = ActivePixelKernels();
    GKernels.store(&K, std::memory_order_relaxed);
    return K;
}

// The drawing primitives work on 24- and 32-bit pixels; on other depths
// they do nothing.
inline bool TrueColour(const TDIB& D) { return D.BitCount() == 24 || D.BitCount() == 32; }

}  // namespace

// ---- pixel procedures ------------------------------------------------------

namespace {

// Bitmaps of other depths have no pixel procedures of their own: the three-
// and four-byte ones would reach into the next pixels and past the last row.
uint32_t GetNothing(const uint8_t*) { return 0; }
void SetNothing(uint8_t*, uint32_t, int32_t) {}
void BlendNothing(uint8_t*, uint32_t, int32_t, int32_t) {}

}  // namespace

// Resolves depth and mode once, so that drawing a pixel needs no test of either. It has to run
// again after a change of FBitCount or PixelMode, or the old procedures keep writing pixels of the
// wrong size or in the wrong way.
void TDIB::BindPixelProcs()
{
    // The mask keeps an arbitrary mode byte inside the four-entry tables: 7 selects entry 3.
    const unsigned Mode = PixelMode & 3;
    if (FBitCount != 24 && FBitCount != 32) {
        FGetPixel = GetNothing;
        FSetPixel = SetNothing;
        FBlendPixel = BlendNothing;
    } else if (FBitCount == 24) {
        FGetPixel = GetPixelN<3>;
        FSetPixel = TProcs<3>::Set[Mode];
        FBlendPixel = TProcs<3>::Blend[Mode];
    } else {
        FGetPixel = GetPixelN<4>;
        FSetPixel = TProcs<4>::Set[Mode];
        FBlendPixel = TProcs<4>::Blend[Mode];
    }
}

void TDIB::SetPixelMode(uint8_t Mode)
{
    PixelMode = Mode;
    BindPixelProcs();
}

void TDIB::PutPixel(int32_t X, int32_t Y, uint32_t C)
{
    if (PtInRect(FClipRect, X, Y)) SetPixel(X, Y, C);
}

// ---- copies ----------------------------------------------------------------

void TDIB::CopyTo(TDIB& Dest, int32_t X, int32_t Y, const TRect& SrcRect)
{
    // The pair of depths picks the path. Equal true-colour depths copy bytes, 32 to 24 drops the
    // alpha, 24 to 32 makes the result opaque, and palette or 16-bit sources go through GDI to
    // true colour. Equal depths below 24 copy raw rows, and the remaining pairs, such as 32 to 8,
    // copy nothing.
    TRect S = SrcRect;
    if (!ClipToDest(Dest, X, Y, S)) return;
    const int32_t SB = FBitCount, DB = Dest.FBitCount;
    if (SB < 24 && DB >= 24) {
        // GDI converts palette and 16-bit pixels.
        if (Dest.DC()) CopyToDC(Dest.DC(), X + Dest.FOriginX, Y + Dest.FOriginY, S);
        return;
    }
    const uint8_t* From = PixelAddress(S.Left, S.Top);
    uint8_t* To = Dest.PixelAddress(X, Y);
    const IppiSize Roi = Size(S);
    if (SB == 32 && DB == 32) {
        DIB_IPP(ippiCopy_8u_C4R, From, FWidthBytes, To, Dest.FWidthBytes, Roi);
    } else if (DB == 24) {
        if (SB == 24) DIB_IPP(ippiCopy_8u_C3R, From, FWidthBytes, To, Dest.FWidthBytes, Roi);
        else DIB_IPP(ippiCopy_8u_AC4C3R, From, FWidthBytes, To, Dest.FWidthBytes, Roi);
    } else if (SB == 24 && DB == 32) {
        DIB_IPP(ippiCopy_8u_C3AC4R, From, FWidthBytes, To, Dest.FWidthBytes, Roi);
        // The AC4 copy leaves the fourth destination byte as it was, so the alpha is written
        // afterwards. X and Y are clipped by now, and Roi has the clipped size.
        Dest.SetOpaque(TRect{X, Y, X + Roi.width, Y + Roi.height});
    } else if (DB < 24 && SB == DB) {
        // Raw bytes; pixels of other sizes would not fit the destination's rows.
        DIB_IPP(ippiCopyManaged_8u_C1R, From, FWidthBytes, To, Dest.FWidthBytes,
                IppiSize{Roi.width * FBytesPerPixel, Roi.height}, IPP_NONTEMPORAL_STORE);
    }
}

// Right and Bottom of R hold a width and a height, not edges: {10, 20, 5, 5} copies columns 10 to
// 14 of rows 20 to 24.
void TDIB::CopyRectTo(TDIB& Dest, int32_t X, int32_t Y, const TRect& R)
{
    CopyTo(Dest, X, Y, TRect{R.Left, R.Top, R.Left + R.Right, R.Top + R.Bottom});
}

void TDIB::BlendTo(TDIB& Dest, int32_t X, int32_t Y, const TRect& SrcRect, int32_t Opacity)
{
    if (Opacity == 0 || FBitCount != 32 || Dest.FBitCount != 32) return;
    TRect S = SrcRect;
    if (!ClipToDest(Dest, X, Y, S)) return;
    const TDIBPixelKernels& K = Kernels();
    const uint8_t* From = PixelAddress(S.Left, S.Top);
    uint8_t* To = Dest.PixelAddress(X, Y);
    size_t W = static_cast<size_t>(S.Width()), Rows = static_cast<size_t>(S.Height());
    // Whole rows of two bitmaps laid out alike are one run, as in FillRect:
    // one kernel call (and on Windows one saving of the vector registers)
    // for a small bitmap instead of one per row.
    if (FWidthBytes == Dest.FWidthBytes && std::abs(static_cast<ptrdiff_t>(FWidthBytes)) == static_cast<ptrdiff_t>(W) * 4) {
        if (FWidthBytes < 0) {
            From += static_cast<ptrdiff_t>(Rows - 1) * FWidthBytes;
            To += static_cast<ptrdiff_t>(Rows - 1) * Dest.FWidthBytes;
        }
        W *= Rows;
        Rows = 1;
    }
    const ptrdiff_t SS = FWidthBytes, DS = Dest.FWidthBytes;
    if (Opacity >= 256) {
        K.BlendOver32(From, SS, To, DS, W, Rows);
        return;
    }
    if (Opacity > 0) {
        K.BlendScaled32(From, SS, To, DS, W, Rows, static_cast<unsigned>(Opacity));
        return;
    }
    const int64_t O = -static_cast<int64_t>(Opacity);
    if (O <= 256) {
        K.BlendConst32(From, SS, To, DS, W, Rows, static_cast<unsigned>(O));
        return;
    }
    // Opacities past opaque extrapolate; the products need 64 bits.
    for (size_t Row = 0; Row < Rows; ++Row, From += SS, To += DS)
        for (size_t I = 0; I < W * 4; ++I) {
            const int64_t V = To[I] + (((static_cast<int64_t>(From[I]) - To[I]) * O) >> 8);
            To[I] = static_cast<uint8_t>(std::clamp<int64_t>(V, 0, 255));
        }
}

void TDIB::ComposeTo(TDIB& Dest, int32_t X, int32_t Y, const TRect& SrcRect, int32_t Opacity)
{
    if (Opacity <= 0) return;
    TRect S = SrcRect;
    if (!ClipToDest(Dest, X, Y, S)) return;
    // The scale here ends at 255 for opaque, unlike the 256 of BlendTo and FillRect.
    const Ipp8u A = static_cast<Ipp8u>(Opacity > 255 ? 255 : Opacity);
    if (FBitCount != Dest.FBitCount) {
        // The library operators need one pixel layout on both sides, so mixed depths go to the
        // platform blend. Only a 32-bit source has a per-pixel alpha to apply.
        DIBAlphaBlendBitmaps(*this, S, Dest, X, Y, A, FBitCount == 32);
        return;
    }
    // The destination is both the second operand, at full constant alpha, and the result, so the
    // blend runs in place. Equal depths other than 24 and 32 bits match neither branch and draw
    // nothing.
    const uint8_t* From = PixelAddress(S.Left, S.Top);
    uint8_t* To = Dest.PixelAddress(X, Y);
    if (FBitCount == 24)
        DIB_IPP(ippiAlphaCompC_8u_C3R, From, FWidthBytes, A, To, Dest.FWidthBytes, 255, To, Dest.FWidthBytes,
                Size(S), ippAlphaOver);
    else if (FBitCount == 32)
        DIB_IPP(ippiAlphaCompC_8u_C4R, From, FWidthBytes, A, To, Dest.FWidthBytes, 255, To, Dest.FWidthBytes,
                Size(S), ippAlphaOver);
}

// Combines this bitmap with Second by the operator Op, each weighted by its constant alpha, and
// stores the result in Dest. The old pixels of Dest take no part unless Dest is also one of the
// sources.
void TDIB::ComposeMaskedTo(TDIB& Second, int32_t SX, int32_t SY, TDIB& Dest, int32_t X, int32_t Y,
                           const TRect& SrcRect, int32_t Op, int32_t Alpha1, int32_t Alpha2)
{
    TRect S = SrcRect;
    const int32_t X0 = X, Y0 = Y;
    // Three bitmaps of one true-colour depth, or the rows do not match.
    if (!TrueColour(*this) || Second.FBitCount != FBitCount || Dest.FBitCount != FBitCount) return;
    if (!ClipToDest(Dest, X, Y, S)) return;
    // ClipToDest moved only the first source. The second must follow by the same amount, or the
    // two would slide against each other: X going from -4 to 0 adds 4 to SX.
    SX += X - X0;
    SY += Y - Y0;
    // Premultiplied pixels take the library's premultiplied operators (Op + 6).
    const IppiAlphaType Type = static_cast<IppiAlphaType>(Premultiplied ? Op + 6 : Op);
    const uint8_t* A = PixelAddress(S.Left, S.Top);
    const uint8_t* B = Second.PixelAddress(SX, SY);
    uint8_t* D = Dest.PixelAddress(X, Y);
    // The casts keep the low byte, so both alphas are expected in 0 to 255.
    const Ipp8u A1 = static_cast<Ipp8u>(Alpha1), A2 = static_cast<Ipp8u>(Alpha2);
    if (FBitCount == 24)
        DIB_IPP(ippiAlphaCompC_8u_C3R, A, FWidthBytes, A1, B, Second.FWidthBytes, A2, D, Dest.FWidthBytes, Size(S),
                Type);
    else
        DIB_IPP(ippiAlphaCompC_8u_C4R, A, FWidthBytes, A1, B, Second.FWidthBytes, A2, D, Dest.FWidthBytes, Size(S),
                Type);
}

// (X, Y) is where S itself lands; the border grows outwards from there. No clip is applied, so
// Dest must have room for the enlarged rectangle, and S must lie inside this bitmap.
void TDIB::CopyWithBorder(TDIB& Dest, int32_t X, int32_t Y, const TRect& S, const TRect& Border, bool Replicate)
{
    if (!TrueColour(*this) || Dest.FBitCount != FBitCount) return;
    const uint8_t* From = PixelAddress(S.Left, S.Top);
    uint8_t* To = Dest.PixelAddress(X - Border.Left, Y - Border.Top);
    const IppiSize SrcRoi = Size(S);
    const IppiSize DstRoi{S.Width() + Border.Left + Border.Right, S.Height() + Border.Top + Border.Bottom};
    // Without Replicate the border is black, and on 32 bits fully transparent as well.
    static const Ipp8u Zero[4] = {0, 0, 0, 0};
    if (FBitCount == 24) {
        if (Replicate)
            DIB_IPP(ippiCopyReplicateBorder_8u_C3R, From, FWidthBytes, SrcRoi, To, Dest.FWidthBytes, DstRoi,
                    Border.Top, Border.Left);
        else
            DIB_IPP(ippiCopyConstBorder_8u_C3R, From, FWidthBytes, SrcRoi, To, Dest.FWidthBytes, DstRoi, Border.Top,
                    Border.Left, Zero);
    } else {
        if (Replicate)
            DIB_IPP(ippiCopyReplicateBorder_8u_C4R, From, FWidthBytes, SrcRoi, To, Dest.FWidthBytes, DstRoi,
                    Border.Top, Border.Left);
        else
            DIB_IPP(ippiCopyConstBorder_8u_C4R, From, FWidthBytes, SrcRoi, To, Dest.FWidthBytes, DstRoi, Border.Top,
                    Border.Left, Zero);
    }
}

void TDIB::Resample(TDIB& Dest, const TRect& SrcRect, const TRect& DestRect, double XFactor, double YFactor,
                    double XShift, double YShift, int32_t Mode)
{
    // One channel layout on both sides: 8, 24 or 32 bits.
    if (Dest.FBitCount != FBitCount || (FBitCount != 8 && !TrueColour(*this))) return;
    TDIB* Source = this;
    TRect S = SrcRect;
    std::unique_ptr<TDIB> Temp;
    // Either of these two bits sends the source through a temporary copy that is three pixels
    // larger on each side. The border repeats the edge pixels when only 0x20000 is set and is zero
    // otherwise. Temp has to live until the library call, since Source points to it.
    if (Mode & 0x30000) {
        Temp = std::make_unique<TDIB>(S.Width() + 6, S.Height() + 6, FBitCount, true);
        CopyWithBorder(*Temp, 3, 3, S, TRect{3, 3, 3, 3}, (Mode & 0x30000) == 0x20000);
        Source = Temp.get();
        S = TRect{0, 0, Temp->FWidth, Temp->FHeight};
        // The picture now begins three pixels inside the source, which scaling turns into 3 x
        // factor pixels of the result. The shift takes them back: 6 pixels at a factor of 2.
        XShift -= 3 * XFactor;
        YShift -= 3 * YFactor;
        Mode &= ~0x30000;
    }
    // The library maps x to XFactor x + XShift in coordinates of the whole bitmaps, so the shift
    // is rebased to send S.Left to DestRect.Left plus the caller's shift. With S.Left = 10, a
    // factor of 2 and DestRect.Left = 5 it becomes -15, and 2 x 10 - 15 is 5 again.
    XShift = XShift - S.Left * XFactor + DestRect.Left;
    YShift = YShift - S.Top * YFactor + DestRect.Top;
    const IppiRect SrcRoi{S.Left, S.Top, S.Width(), S.Height()};
    const IppiRect DstRoi{DestRect.Left, DestRect.Top, DestRect.Width(), DestRect.Height()};
    int BufSize = 0;
    // Without a size there is no work buffer to pass, so a refused mode or rectangle leaves Dest
    // as it was.
    if (DIB_IPP(ippiResizeGetBufSize, SrcRoi, DstRoi, Source->FBytesPerPixel, Mode, &BufSize) < ippStsNoErr) return;
    std::unique_ptr<Ipp8u[]> Buffer(new Ipp8u[BufSize > 0 ? BufSize : 1]);
    // The regions carry the offsets, so the pointers are the bitmaps' starts and not the address
    // of a corner.
    const Ipp8u* From = Source->Bits();
    const IppiSize SrcSize{Source->FWidth, Source->FHeight};
    Ipp8u* To = Dest.Bits();
    if (Source->FBitCount == 8)
        DIB_IPP(ippiResizeSqrPixel_8u_C1R, From, SrcSize, Source->FWidthBytes, SrcRoi, To, Dest.FWidthBytes, DstRoi,
                XFactor, YFactor, XShift, YShift, Mode, Buffer.get());
    else if (Source->FBitCount == 24)
        DIB_IPP(ippiResizeSqrPixel_8u_C3R, From, SrcSize, Source->FWidthBytes, SrcRoi, To, Dest.FWidthBytes, DstRoi,
                XFactor, YFactor, XShift, YShift, Mode, Buffer.get());
    else
        DIB_IPP(ippiResizeSqrPixel_8u_C4R, From, SrcSize, Source->FWidthBytes, SrcRoi, To, Dest.FWidthBytes, DstRoi,
                XFactor, YFactor, XShift, YShift, Mode, Buffer.get());
}

// ---- fills -----------------------------------------------------------------

namespace {

// Every fill but the 32-bit ones of mode 0, on the clipped rectangle's W x H
// pixels of N bytes from Row on.
void FillRows(uint8_t* Row, ptrdiff_t Stride, int32_t W, int32_t H, int32_t N, unsigned Mode, int32_t Ch, uint32_t C,
              int32_t Opacity)
{
    if (Mode == 1 || Mode == 2) {
        // The colour scaled by o / 256, for opacities up to 65535.
        const uint64_t O = static_cast<uint64_t>(Opacity > 65535 ? 65535 : Opacity);
        Ipp8u V[4];
        for (int K = 0; K < 4; ++K) {
            const uint64_t S = (ByteOf(C, K) * O) >> 8;
            V[K] = static_cast<Ipp8u>(S > 255 ? 255 : S);
        }
        const IppiSize Roi{W, H};
        const int Step = static_cast<int>(Stride);
        if (N == 3) {
            if (Mode == 1) DIB_IPP(ippiAddC_8u_C3IRSfs, V, Row, Step, Roi, 0);
            else DIB_IPP(ippiSubC_8u_C3IRSfs, V, Row, Step, Roi, 0);
        } else {
            if (Mode == 1) DIB_IPP(ippiAddC_8u_C4IRSfs, V, Row, Step, Roi, 0);
            else DIB_IPP(ippiSubC_8u_C4IRSfs, V, Row, Step, Roi, 0);
        }
        return;
    }
    if (Mode == 3) {
        if (Ch < 0 || Ch >= N) return;  // not a byte of this bitmap's pixels
        const unsigned O = static_cast<unsigned>(Opacity > 256 ? 256 : Opacity), IO = 256 - O;
        const unsigned Cb = ByteOf(C, Ch), Co = Cb * O;
        for (int32_t Y = 0; Y < H; ++Y, Row += Stride) {
            uint8_t* P = Row + Ch;
            for (int32_t X = 0; X < W; ++X, P += N) {
                if (N == 4) *P = static_cast<uint8_t>((Co + *P * IO) >> 8);
                else {
                    const unsigned V = (Co >> 8) + ((*P * IO) >> 8);
                    *P = static_cast<uint8_t>(V > 255 ? 255 : V);
                }
            }
        }
        return;
    }
    // Mode 0 on 24-bit pixels.
    if (Opacity >= 256) {
        const Ipp8u V[3] = {static_cast<Ipp8u>(C), static_cast<Ipp8u>(C >> 8), static_cast<Ipp8u>(C >> 16)};
        DIB_IPP(ippiSet_8u_C3R, V, Row, static_cast<int>(Stride), IppiSize{W, H});
        return;
    }
    // The two terms are truncated separately, unlike the 32-bit blend.
    const unsigned O = static_cast<unsigned>(Opacity), IO = 256 - O;
    const unsigned Co[3] = {(ByteOf(C, 0) * O) >> 8, (ByteOf(C, 1) * O) >> 8, (ByteOf(C, 2) * O) >> 8};
    for (int32_t Y = 0; Y < H; ++Y, Row += Stride) {
        uint8_t* P = Row;
        for (int32_t X = 0; X < W; ++X, P += 3)
            for (int K = 0; K < 3; ++K) {
                const unsigned V = Co[K] + ((P[K] * IO) >> 8);
                P[K] = static_cast<uint8_t>(V > 255 ? 255 : V);
            }
    }
}

// Whole rows of a block laid out without gaps (the full width, top-down or
// bottom-up) are one run of pixels from the lowest address: a small bitmap
// then costs one kernel call instead of one per row. Step is the row stride;
// Row is the first row's start and is moved to the block's start.
inline bool OneRun(uint8_t*& Row, ptrdiff_t Step, int32_t W, int32_t H)
{
    const ptrdiff_t Bytes = static_cast<ptrdiff_t>(W) * 4;
    if (Step == Bytes || H == 1) return true;
    if (Step != -Bytes) return false;
    Row += static_cast<ptrdiff_t>(H - 1) * Step;
    return true;
}

} // namespace

void TDIB::FillRect(const TRect& Rect, uint32_t C, int32_t Opacity)
{
    // The 32-bit fills of mode 0 on a memory store, the toolkit's everyday
    // ones, only clip, find the first pixel and jump to the kernel, which
    // loops over the rows itself: at small sizes their set-up is a real
    // share of the time. Everything else is worked out by FillRectRows.
    const TRect R = IntersectRects(Rect, FClipRect);
    if (Opacity <= 0 || IsRectEmpty(R)) return;
    const TDIBPixelKernels* K = KnownKernels();
    if (!K || FBitCount != 32 || (PixelMode & 3) || !FImage->MemoryOnly) {
        // Clipped again there: R passed on would have to live in memory.
        FillRectRows(Rect, C, Opacity);
        return;
    }
    const int32_t W = R.Width(), H = R.Height();
    uint8_t* Row = FBits + static_cast<ptrdiff_t>(R.Top) * FWidthBytes + static_cast<ptrdiff_t>(R.Left) * 4;
    size_t N = static_cast<size_t>(W), Rows = static_cast<size_t>(H);
    ptrdiff_t Step = FWidthBytes;
    if (OneRun(Row, Step, W, H)) {
        N *= Rows;
        Rows = 1;
        Step = 0;
    }
    if (Opacity >= 256) K->Fill32(Row, Step, C, N, Rows);
    else K->FillBlend32(Row, Step, C, static_cast<unsigned>(Opacity), N, Rows);
}

void TDIB::FillRectRows(const TRect& Rect, uint32_t C, int32_t Opacity)
{
    TRect R = Rect;
    if (!TrueColour(*this) || !ClipToSelf(*this, R)) return;
    const int32_t W = R.Width(), H = R.Height();
    uint8_t* Row = PixelAddress(R.Left, R.Top);
    const unsigned Mode = PixelMode & 3;
    if (FBitCount == 24 || Mode != 0) {
        FillRows(Row, FWidthBytes, W, H, FBitCount / 8, Mode, ChannelIndex, C, Opacity);
        return;
    }
    // 32 bits of mode 0 on a section (whose pixels PixelAddress flushed), or
    // before the first call has chosen the kernels.
    const TDIBPixelKernels& K = Kernels();
    if (Opacity >= 256) K.Fill32(Row, FWidthBytes, C, static_cast<size_t>(W), static_cast<size_t>(H));
    else K.FillBlend32(Row, FWidthBytes, C, static_cast<unsigned>(Opacity), static_cast<size_t>(W), static_cast<size_t>(H));
}

// The top and bottom strips take the full width and the sides only the rows between them, so at
// partial opacity no pixel is blended twice while R is at least 2 T wide and high. The min and max
// keep thicker strips inside R.
void TDIB::FillFrame(const TRect& R, uint32_t C, int32_t Opacity, int32_t T)
{
    FillRect(TRect{R.Left, R.Top, R.Right, std::min(R.Bottom, R.Top + T)}, C, Opacity);
    FillRect(TRect{R.Left, std::max(R.Top, R.Bottom - T), R.Right, R.Bottom}, C, Opacity);
    FillRect(TRect{R.Left, R.Top + T, std::min(R.Right, R.Left + T), R.Bottom - T}, C, Opacity);
    FillRect(TRect{std::max(R.Left, R.Right - T), R.Top + T, R.Right, R.Bottom - T}, C, Opacity);
}

// Each corner belongs to one strip, so translucent lines do not double there. L takes the top left
// corner; D takes the other three.
void TDIB::Draw3DFrame(const TRect& R, uint32_t L, uint32_t D, int32_t Opacity)
{
    FillRect(TRect{R.Left, R.Top, R.Right - 1, R.Top + 1}, L, Opacity);
    FillRect(TRect{R.Left, R.Bottom - 1, R.Right, R.Bottom}, D, Opacity);
    FillRect(TRect{R.Left, R.Top + 1, R.Left + 1, R.Bottom - 1}, L, Opacity);
    FillRect(TRect{R.Right - 1, R.Top, R.Right, R.Bottom - 1}, D, Opacity);
}

// The interior starts where the frame ends, so the two fills do not mix under a partial opacity.
void TDIB::FillFramed(const TRect& R, uint32_t F, uint32_t C, int32_t Opacity, int32_t T)
{
    FillFrame(R, F, Opacity, T);
    FillRect(TRect{R.Left + T, R.Top + T, R.Right - T, R.Bottom - T}, C, Opacity);
}

// ---- per-pixel adjustments -------------------------------------------------

void TDIB::MultiplyRect(const TRect& Rect, float Factor)
{
    TRect R = Rect;
    if (!TrueColour(*this) || !ClipToSelf(*this, R)) return;
    // A negative factor darkens to black rather than wrapping bytes around.
    int64_t V = static_cast<int64_t>(std::nearbyint(static_cast<double>(Factor) * 256));
    // V is the factor in 256ths: 1.5 becomes 384.
    if (V < 0) V = 0;
    uint8_t* Row = PixelAddress(R.Left, R.Top);
    if (FBitCount == 32) {
        const size_t Bytes = static_cast<size_t>(R.Width()) * 4;
        for (int32_t Y = 0; Y < R.Height(); ++Y, Row += FWidthBytes)
            for (size_t I = 0; I < Bytes; ++I) {
                // The alpha byte is scaled too. At V = 384 a byte of 100 becomes 150, and one of
                // 200 would be 300 and stops at 255.
                const int64_t P = (Row[I] * V) >> 8;
                Row[I] = static_cast<uint8_t>(P > 255 ? 255 : P);
            }
        return;
    }
    // The library's multiplier is a single byte, so V is halved until it fits and the final shift
    // is shortened by as many bits. A factor of 1.5 goes from 384 to 192 with one halving, and 192
    // over 2 to the 7th is 1.5 again. An odd V loses its low bit on the way.
    int32_t Halvings = 0;
    while (V > 255) {
        V /= 2;
        ++Halvings;
    }
    const Ipp8u Value[3] = {static_cast<Ipp8u>(V), static_cast<Ipp8u>(V), static_cast<Ipp8u>(V)};
    DIB_IPP(ippiMulC_8u_C3IRSfs, Value, Row, FWidthBytes, Size(R), 8 - Halvings);
}

void TDIB::SetOpaque(const TRect& Rect)
{
    TRect R = Rect;
    // Only 32-bit pixels carry alpha.
    if (FBitCount != 32 || !ClipToSelf(*this, R)) return;
    uint8_t* Row = PixelAddress(R.Left, R.Top);
    // The OR fills the top byte of each pixel and leaves the three colour bytes alone.
    for (int32_t Y = 0; Y < R.Height(); ++Y, Row += FWidthBytes)
        DIB_IPP(ippsOrC_32u_I, 0xFF000000u, reinterpret_cast<Ipp32u*>(Row), R.Width());
}

// Neither this nor Unpremultiply clips to FClipRect, so R must lie inside the bitmap. They change
// pixels only; the Premultiplied flag that ComposeMaskedTo reads is not updated here.
void TDIB::Premultiply(const TRect& R)
{
    if (FBitCount != 32 || IsRectEmpty(R)) return;
    DIB_IPP(ippiAlphaPremul_8u_AC4IR, PixelAddress(R.Left, R.Top), FWidthBytes, Size(R));
}

void TDIB::Unpremultiply(const TRect& R)
{
    if (FBitCount != 32) return;  // GetPixel gives alpha 0 on 24 bits: nothing to undo
    for (int32_t Y = R.Top; Y < R.Bottom; ++Y) {
        uint8_t* P = PixelAddress(R.Left, Y);
        for (int32_t X = R.Left; X < R.Right; ++X, P += 4) {
            const unsigned A = P[3];
            // Alpha 0 would divide by zero and keeps no colour to recover; 255 would give the same
            // bytes back.
            if (A == 0 || A == 255) continue;
            for (int K = 0; K < 3; ++K) {
                // A stored 64 at alpha 128 comes back as 127. A byte larger than its alpha would
                // exceed 255 and is capped.
                const unsigned V = P[K] * 255u / A;
                P[K] = static_cast<uint8_t>(V > 255 ? 255 : V);
            }
        }
    }
}

void TDIB::BoxBlur(const TRect& R, int32_t MW, int32_t MH, int32_t AX, int32_t AY)
{
    if (!TrueColour(*this)) return;
    // Without room for the mask and twice its anchor, counted from the corner of R, the bitmap
    // stays unblurred: a mask of 3 with anchor 1 needs 5 columns.
    if (R.Left + 2 * AX + MW > FWidth || R.Top + 2 * AY + MH > FHeight) return;
    // Only positions whose whole window fits in R are written. A width of 10 with a mask of 3 and
    // an anchor of 1 leaves the 8 columns from 1 to 8, and the rim keeps its old pixels.
    const IppiSize Roi{R.Width() - MW + 1, R.Height() - MH + 1};
    if (Roi.width <= 0 || Roi.height <= 0) return;
    uint8_t* Start = PixelAddress(R.Left + AX, R.Top + AY);
    if (FBitCount == 24)
        DIB_IPP(ippiFilterBox_8u_C3IR, Start, FWidthBytes, Roi, IppiSize{MW, MH}, IppiPoint{AX, AY});
    else
        DIB_IPP(ippiFilterBox_8u_C4IR, Start, FWidthBytes, Roi, IppiSize{MW, MH}, IppiPoint{AX, AY});
}
