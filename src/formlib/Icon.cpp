/*
 * Holds an icon in one of two forms: the bytes of a checked .ico file with a handle made from
 * them, or a bare handle with no file behind it. An empty FData marks the second form, and saving,
 * copying and resizing branch on it. Loading, assigning and setting a handle first build and check
 * the new state in locals, then pass it to Take, so a failure leaves the old icon as it was. The
 * free functions turn a bare handle back into file bytes and let the system choose among a file's
 * images.
 */
#include "formlib/Icon.h"

#include "base/Errors.h"

#include <cstring>
#include <utility>

namespace {

// The version of the icon resource format CreateIconFromResourceEx reads.
constexpr DWORD IconResourceVersion = 0x00030000;

// GetIconInfo makes new bitmaps that its caller must delete, so the destructor deletes them, and
// copying is barred because two copies would delete them twice. Info is declared before Valid
// because Valid's initialiser fills it.
struct TIconBitmaps {
    ICONINFO Info{};
    bool Valid;
    explicit TIconBitmaps(HICON Icon) : Valid(GetIconInfo(Icon, &Info) != FALSE) {}
    ~TIconBitmaps()
    {
        if (Info.hbmColor) DeleteObject(Info.hbmColor);
        if (Info.hbmMask) DeleteObject(Info.hbmMask);
    }
    TIconBitmaps(const TIconBitmaps&) = delete;
    TIconBitmaps& operator=(const TIconBitmaps&) = delete;
};

// The size of an icon handle's image; a monochrome icon's mask holds the
// AND and the XOR half one above the other.
bool IconSize(HICON Icon, int& W, int& H)
{
    TIconBitmaps B(Icon);
    BITMAP Bm{};
    if (!B.Valid || !GetObjectW(B.Info.hbmColor ? B.Info.hbmColor : B.Info.hbmMask, sizeof(Bm), &Bm)) return false;
    W = Bm.bmWidth;
    // A 32 x 32 monochrome icon has a 32 x 64 mask, and 64 / 2 gives back the height.
    H = B.Info.hbmColor ? Bm.bmHeight : Bm.bmHeight / 2;
    return W > 0 && H > 0;
}

// Low byte first, as the .ico format stores its numbers: 0x0120 becomes 20 01.
void Put16(std::vector<uint8_t>& Out, uint32_t V)
{
    Out.push_back(uint8_t(V));
    Out.push_back(uint8_t(V >> 8));
}
void Put32(std::vector<uint8_t>& Out, uint32_t V)
{
    Put16(Out, V & 0xFFFF);
    Put16(Out, V >> 16);
}

// The bottom-up rows of Bitmap as a DIB of Bits per pixel; Rows may be
// twice the icon's height for a monochrome mask.
bool ReadRows(HBITMAP Bitmap, int W, int Rows, int Bits, std::vector<uint8_t>& Out)
{
    // For a 1-bit bitmap GetDIBits writes two colour entries behind the header, so the room for
    // them has to be there.
    struct {
        BITMAPINFOHEADER Header;
        RGBQUAD Colors[2];
    } Info{};
    Info.Header.biSize = sizeof(BITMAPINFOHEADER);
    Info.Header.biWidth = W;
    Info.Header.biHeight = Rows;
    Info.Header.biPlanes = 1;
    Info.Header.biBitCount = WORD(Bits);
    // DIB rows are padded to four bytes: 48 pixels at 1 bit take (48 + 31) / 32 * 4 = 8 bytes.
    const size_t Stride = (size_t(W) * size_t(Bits) + 31) / 32 * 4;
    Out.assign(Stride * size_t(Rows), 0);
    HDC DC = GetDC(nullptr);
    int Got = GetDIBits(DC, Bitmap, 0, UINT(Rows), Out.data(), reinterpret_cast<BITMAPINFO*>(&Info), DIB_RGB_COLORS);
    ReleaseDC(nullptr, DC);
    return Got == Rows;
}

// An .ico file of one 32-bit image made from an icon handle.
std::vector<uint8_t> IconFileOfHandle(HICON Icon, int W, int H)
{
    TIconBitmaps B(Icon);
    if (!B.Valid) throw EInvalidGraphic("Icon image is not valid: the icon handle cannot be read");
    std::vector<uint8_t> Color, Mask;
    const size_t MaskStride = (size_t(W) + 31) / 32 * 4;
    if (B.Info.hbmColor) {
        if (!ReadRows(B.Info.hbmColor, W, H, 32, Color) || !ReadRows(B.Info.hbmMask, W, H, 1, Mask))
            throw EInvalidGraphic("Icon image is not valid: the icon handle cannot be read");
    } else {
        // Bottom-up, the XOR half comes first, then the AND half.
        std::vector<uint8_t> Both;
        if (!ReadRows(B.Info.hbmMask, W, 2 * H, 1, Both))
            throw EInvalidGraphic("Icon image is not valid: the icon handle cannot be read");
        Mask.assign(Both.begin() + ptrdiff_t(MaskStride) * H, Both.end());
        // Colour starts as black with alpha 0; a set XOR bit turns the three colour bytes to 0xFF
        // and leaves alpha alone. The leftmost pixel is the high bit, so X = 10 tests 0x20 in byte
        // 1 of the row.
        Color.assign(size_t(W) * size_t(H) * 4, 0);
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W; ++X)
                if (Both[size_t(Y) * MaskStride + size_t(X / 8)] & (0x80 >> (X % 8)))
                    std::memset(&Color[(size_t(Y) * size_t(W) + size_t(X)) * 4], 0xFF, 3);
    }
    // For a 32 x 32 icon this is 40 + 4096 + 128 = 4264 bytes.
    const uint32_t ImageSize = uint32_t(40 + Color.size() + Mask.size());
    std::vector<uint8_t> Out;
    Put16(Out, 0), Put16(Out, 1), Put16(Out, 1);
    // A byte cannot hold 256; the directory writes it as 0.
    Out.push_back(uint8_t(W >= 256 ? 0 : W));
    Out.push_back(uint8_t(H >= 256 ? 0 : H));
    Out.push_back(0), Out.push_back(0);
    Put16(Out, 1), Put16(Out, 32), Put32(Out, ImageSize), Put32(Out, 6 + 16);
    Put32(Out, 40), Put32(Out, uint32_t(W)), Put32(Out, uint32_t(2 * H));
    Put16(Out, 1), Put16(Out, 32);
    // The header has 16 bytes so far, and six zero values of four bytes complete the 40 it
    // announces.
    for (int I = 0; I < 6; ++I) Put32(Out, 0); // compression, size, resolution, colours
    Out.insert(Out.end(), Color.begin(), Color.end());
    Out.insert(Out.end(), Mask.begin(), Mask.end());
    return Out;
}

// The index of the image the system picks for CX x CY among the checked
// file's (0, 0: the system's icon size).
size_t BestImage(const std::vector<uint8_t>& Data, const std::vector<TIconImage>& Images, int CX, int CY)
{
    if (Images.size() < 2) return 0;
    std::vector<uint8_t> Directory = IconGroupDirectory(Data, Images.size());
    const int Id = LookupIconIdFromDirectoryEx(Directory.data(), TRUE, CX, CY, LR_DEFAULTCOLOR);
    // The ids count from 1. A failed lookup gives 0, which falls back to the first image.
    return Id >= 1 && size_t(Id) <= Images.size() ? size_t(Id - 1) : 0;
}

HICON MakeImage(const std::vector<uint8_t>& Data, const TIconImage& Image, int CX, int CY)
{
    // The system reads the image in place; ParseIconFile checked that its
    // bytes are all there.
    return CreateIconFromResourceEx(const_cast<uint8_t*>(Data.data()) + Image.Offset, Image.Size, TRUE,
                                    IconResourceVersion, CX, CY, LR_DEFAULTCOLOR);
}

} // namespace

TIcon::~TIcon()
{
    if (FHandle) DestroyIcon(FHandle);
}

void TIcon::SetWidth(int)
{
    throw EInvalidGraphic("Cannot change the size of an icon");
}

void TIcon::SetHeight(int)
{
    throw EInvalidGraphic("Cannot change the size of an icon");
}

// Takes ownership of Handle. It may be the handle already held, when SetHandle is given it again
// to drop the file, and then it must not be destroyed. Changed comes last, when the fields agree
// with each other.
void TIcon::Take(std::vector<uint8_t> Data, std::vector<TIconImage> Images, HICON Handle, int W, int H)
{
    HICON Old = FHandle;
    FData = std::move(Data);
    FImages = std::move(Images);
    FHandle = Handle;
    FWidth = W;
    FHeight = H;
    if (Old && Old != Handle) DestroyIcon(Old);
    Changed();
}

HICON TIcon::MakeIcon(int CX, int CY) const
{
    if (!FHandle) return nullptr;
    if (FData.empty()) return static_cast<HICON>(CopyImage(FHandle, IMAGE_ICON, CX, CY, 0));
    // A filled FData comes with at least one entry in FImages, because ParseIconFile refuses a
    // file of no images, so the index is valid.
    return MakeImage(FData, FImages[BestImage(FData, FImages, CX, CY)], CX, CY);
}

void TIcon::SetHandle(HICON Value)
{
    // With a file loaded, the same handle still goes through Take: the file is dropped and the
    // handle stays.
    if (Value == FHandle && FData.empty()) return;
    int W = 0, H = 0;
    if (Value && !IconSize(Value, W, H)) throw EInvalidGraphic("Icon image is not valid: the icon handle cannot be read");
    Take({}, {}, Value, W, H);
}

void TIcon::LoadFromStream(TStream& Stream)
{
    const int64_t Left = Stream.Size() - Stream.Position();
    // Refused before a byte is read into memory.
    if (Left > int64_t(MaxIconFileSize)) throw EInvalidGraphic("Icon image is not valid: the file is too large");
    // A position past the end counts as zero bytes, which ParseIconFile then refuses as a short
    // header.
    std::vector<uint8_t> Data(size_t(Left > 0 ? Left : 0));
    Stream.ReadBuffer(Data.data(), int64_t(Data.size()));
    std::vector<TIconImage> Images = ParseIconFile(Data);
    // The image the system's icon size picks, at its own size.
    const size_t Best = BestImage(Data, Images, 0, 0);
    HICON Handle = MakeImage(Data, Images[Best], 0, 0);
    if (!Handle) throw EInvalidGraphic("Icon image is not valid: the system cannot read an image");
    // Read before Images is moved into Take, which leaves nothing to index here.
    const int W = Images[Best].Width, H = Images[Best].Height;
    Take(std::move(Data), std::move(Images), Handle, W, H);
}

void TIcon::SaveToStream(TStream& Stream)
{
    if (!FHandle) return;
    if (!FData.empty()) {
        Stream.WriteBuffer(FData.data(), int64_t(FData.size()));
        return;
    }
    std::vector<uint8_t> File = IconFileOfHandle(FHandle, FWidth, FHeight);
    Stream.WriteBuffer(File.data(), int64_t(File.size()));
}

void TIcon::Assign(TPersistent* Source)
{
    if (Source == this) return;
    if (!Source) {
        // An icon that is already empty signals no change.
        if (FHandle) Take({}, {}, nullptr, 0, 0);
        return;
    }
    if (auto* I = dynamic_cast<TIcon*>(Source)) {
        if (I->Empty()) {
            Assign(nullptr);
            return;
        }
        // Both icons destroy the handle they hold, so the copy needs one of its own.
        HICON Copy = I->FData.empty() ? CopyIcon(I->FHandle) : MakeImage(I->FData, I->FImages[BestImage(I->FData, I->FImages, 0, 0)], 0, 0);
        if (!Copy) throw EInvalidGraphic("Icon image is not valid: the system cannot copy it");
        Take(I->FData, I->FImages, Copy, I->FWidth, I->FHeight);
        return;
    }
    if (auto* P = dynamic_cast<TPicture*>(Source)) {
        if (!P->Graphic()) Assign(nullptr);
        else Assign(P->Graphic());
        return;
    }
    TGraphic::Assign(Source);
}

void TIcon::Draw(TCanvas& Canvas, const TRect& R)
{
    if (!FHandle || R.Width() <= 0 || R.Height() <= 0) return;
    HICON Fitting = nullptr;
    // Another image can fit better just where the file has several. Otherwise, or when MakeIcon
    // returns null, DrawIconEx stretches FHandle to the rectangle.
    if ((R.Width() != FWidth || R.Height() != FHeight) && FImages.size() > 1) Fitting = MakeIcon(R.Width(), R.Height());
    DrawIconEx(Canvas.Handle(), R.Left, R.Top, Fitting ? Fitting : FHandle, R.Width(), R.Height(), 0, nullptr, DI_NORMAL);
    if (Fitting) DestroyIcon(Fitting);
}
