// An icon as a graphic: the .ico file it was read from, kept whole so that
// every image of it stays available, and the icon handle made from it.
#pragma once

#include "formlib/Graphics.h"
#include "formlib/IconFile.h"

#include <windows.h>

#include <cstdint>
#include <vector>

class TIcon : public TGraphic {
public:
    TIcon() = default;
    ~TIcon() override;
    TIcon(const TIcon&) = delete;
    TIcon& operator=(const TIcon&) = delete;

    bool Empty() const override { return !FHandle; }
    // Of the image the system's icon size (SM_CXICON) picks, or of the
    // handle given; 0 when empty.
    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    // An icon is as large as its images: both raise EInvalidGraphic
    // "Cannot change the size of an icon".
    void SetWidth(int Value) override;
    void SetHeight(int Value) override;
    // Reads an .ico file from the stream's position to its end. Malformed
    // data raises EInvalidGraphic "Icon image is not valid: ..." (see
    // ParseIconFile) and leaves the icon as it was.
    void LoadFromStream(TStream& Stream) override;
    // Writes the .ico file read; an icon given by handle is written as one
    // 32-bit image. Writes nothing when empty.
    void SaveToStream(TStream& Stream) override;
    // Null or an empty icon clears; another TIcon is copied (its file, or a
    // copy of its handle); a picture gives its graphic. Anything else raises
    // EConvertError.
    void Assign(TPersistent* Source) override;

    // The icon at the system's icon size, owned by this object: valid until
    // the icon changes.
    HICON Handle() const { return FHandle; }
    // Takes the icon over (destroyed when replaced and at the end); null
    // clears.
    void SetHandle(HICON Value);
    // A new icon of the image that fits CX x CY best (the system's choice
    // among the file's images), made at that size; the caller destroys it.
    // Null when empty or when the system cannot make it.
    HICON MakeIcon(int CX, int CY) const;
    // The number of images of the file; 1 for an icon given by handle.
    int ImageCount() const { return FData.empty() ? (FHandle ? 1 : 0) : int(FImages.size()); }

    // Draws the image that fits R best, scaled to R.
    void Draw(TCanvas& Canvas, const TRect& R) override;

private:
    void Take(std::vector<uint8_t> Data, std::vector<TIconImage> Images, HICON Handle, int W, int H);
    std::vector<uint8_t> FData; // the checked .ico file; empty for a handle given
    std::vector<TIconImage> FImages;
    HICON FHandle = nullptr;
    int FWidth = 0, FHeight = 0;
};
