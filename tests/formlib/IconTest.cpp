// Icons through the system: TIcon made from .ico files built here, drawn
// and written back, and the form's icon as its real window shows it.
#include "formlib/Icon.h"

#include "FormLibTestSupport.h"
#include "support/IconFiles.h"

#include <memory>

namespace {

// Three images of distinct colours: which one the system picked shows.
constexpr uint32_t Small16 = 0xFFFF0000, Mid32 = 0xFF00FF00, Big48 = 0xFF0000FF;
const std::vector<uint8_t>& ThreeImages()
{
    static const std::vector<uint8_t> File = MakeIconFile({{16, Small16}, {32, Mid32}, {48, Big48}});
    return File;
}

void Load(TIcon& Icon, const std::vector<uint8_t>& File)
{
    TMemoryStream S;
    S.Memory() = File;
    Icon.LoadFromStream(S);
}

std::vector<uint8_t> Saved(TIcon& Icon)
{
    TMemoryStream S;
    Icon.SaveToStream(S);
    return S.Memory();
}

TSize SizeOf(HICON Icon)
{
    ICONINFO Info{};
    if (!GetIconInfo(Icon, &Info)) return {0, 0};
    BITMAP B{};
    GetObjectW(Info.hbmColor ? Info.hbmColor : Info.hbmMask, sizeof(B), &B);
    if (Info.hbmColor) DeleteObject(Info.hbmColor);
    if (Info.hbmMask) DeleteObject(Info.hbmMask);
    return {B.bmWidth, B.bmHeight};
}

// The colour (0x00RRGGBB) of an icon drawn at its own size onto black.
uint32_t ColorOf(HICON Icon)
{
    const TSize S = SizeOf(Icon);
    Surface Out(64, 64);
    DrawIconEx(Out.DC, 0, 0, Icon, S.cx, S.cy, 0, nullptr, DI_NORMAL);
    return Out.At(S.cx / 2, S.cy / 2);
}

TEST_F(FormLib, AnIconReadsOneAndThreeImageFilesAndWritesThemBack)
{
    TIcon One;
    EXPECT_TRUE(One.Empty());
    Load(One, MakeIconFile({{24, 0xFF808000}}));
    EXPECT_FALSE(One.Empty());
    EXPECT_EQ(One.ImageCount(), 1);
    EXPECT_EQ(One.Width(), 24);
    EXPECT_EQ(One.Height(), 24);
    EXPECT_EQ(ColorOf(One.Handle()), 0x808000u);

    TIcon Three;
    Load(Three, ThreeImages());
    EXPECT_EQ(Three.ImageCount(), 3);
    // The handle is the image the system's icon size picks.
    const int Side = GetSystemMetrics(SM_CXICON);
    ASSERT_EQ(Side, 32) << "the cases below assume the usual icon size";
    EXPECT_EQ(Three.Width(), 32);
    EXPECT_EQ(ColorOf(Three.Handle()), Mid32 & 0xFFFFFF);
    EXPECT_EQ(Saved(Three), ThreeImages()) << "every image is kept, byte for byte";

    // Each size gets its own image.
    for (auto [S, Color] : {std::pair{16, Small16}, {48, Big48}}) {
        SCOPED_TRACE(S);
        HICON I = Three.MakeIcon(S, S);
        ASSERT_TRUE(I);
        EXPECT_EQ(SizeOf(I).cx, S);
        EXPECT_EQ(ColorOf(I), Color & 0xFFFFFF);
        DestroyIcon(I);
    }
    // Drawn into a rectangle, the image that fits it best is scaled there.
    Surface Out(64, 64);
    TCanvas C;
    C.SetHandle(Out.DC);
    C.StretchDraw(Bounds(0, 0, 48, 48), &Three);
    C.Draw(50, 50, &Three);
    C.SetHandle(nullptr);
    EXPECT_EQ(Out.At(24, 24), Big48 & 0xFFFFFF);
    EXPECT_EQ(Out.At(55, 55), Mid32 & 0xFFFFFF);
    EXPECT_THROW(Three.SetWidth(20), EInvalidGraphic);
}

TEST_F(FormLib, AMalformedIconFileLeavesTheIconAsItWas)
{
    TIcon Icon;
    Load(Icon, ThreeImages());
    const HICON Before = Icon.Handle();
    int Changes = 0;
    struct TCounter {
        int* N;
        void Changed(TObject*) { ++*N; }
    } Counter{&Changes};
    Icon.OnChange = TNotifyEvent::Bind<&TCounter::Changed>(&Counter);
    std::vector<std::vector<uint8_t>> Bad;
    Bad.push_back({0, 0, 1});                                                         // short header
    Bad.push_back(ThreeImages()), Poke(Bad.back(), 4, 9, 2);                          // count past the data
    Bad.push_back(ThreeImages()), Poke(Bad.back(), EntryOffsetAt(2), 0x7FFFFFF0u, 4); // offset past the end
    Bad.push_back(ThreeImages()), Poke(Bad.back(), EntrySizeAt(1), 0, 4);             // zero size
    for (size_t I = 0; I < Bad.size(); ++I) {
        SCOPED_TRACE(I);
        EXPECT_THROW(Load(Icon, Bad[I]), EInvalidGraphic);
        EXPECT_EQ(Icon.Handle(), Before);
        EXPECT_EQ(Icon.ImageCount(), 3);
        EXPECT_EQ(Icon.Width(), 32);
        EXPECT_EQ(Saved(Icon), ThreeImages());
    }
    EXPECT_EQ(Changes, 0);
    EXPECT_EQ(SizeOf(Before).cx, 32) << "the handle is still alive";
}

TEST_F(FormLib, AnIconGivenByHandleIsWrittenAsAnIcoFile)
{
    TIcon From;
    Load(From, MakeIconFile({{32, 0xFF204080}}));
    TIcon ByHandle;
    ByHandle.SetHandle(CopyIcon(From.Handle()));
    EXPECT_EQ(ByHandle.Width(), 32);
    EXPECT_EQ(ByHandle.ImageCount(), 1);
    TIcon Again;
    Load(Again, Saved(ByHandle));
    EXPECT_EQ(Again.Width(), 32);
    EXPECT_EQ(ColorOf(Again.Handle()), 0x204080u);

    // A monochrome icon: white on the left, black in the middle, and the
    // right quarter left out by its mask, as drawn on grey.
    uint8_t And[32 * 4], Xor[32 * 4];
    for (int Y = 0; Y < 32; ++Y) {
        And[Y * 4 + 0] = And[Y * 4 + 1] = And[Y * 4 + 2] = 0x00, And[Y * 4 + 3] = 0xFF;
        Xor[Y * 4 + 0] = Xor[Y * 4 + 1] = 0xFF, Xor[Y * 4 + 2] = Xor[Y * 4 + 3] = 0x00;
    }
    TIcon Mono;
    Mono.SetHandle(CreateIcon(GetModuleHandleW(nullptr), 32, 32, 1, 1, And, Xor));
    ASSERT_FALSE(Mono.Empty());
    Load(Again, Saved(Mono));
    Surface Out(32, 32);
    HBRUSH Grey = CreateSolidBrush(RGB(0x80, 0x80, 0x80));
    RECT All{0, 0, 32, 32};
    FillRect(Out.DC, &All, Grey);
    DeleteObject(Grey);
    DrawIconEx(Out.DC, 0, 0, Again.Handle(), 32, 32, 0, nullptr, DI_NORMAL);
    EXPECT_EQ(Out.At(4, 16), 0xFFFFFFu);
    EXPECT_EQ(Out.At(20, 16), 0x000000u);
    EXPECT_EQ(Out.At(28, 16), 0x808080u);

    // Assign copies: the copy lives on when the source is cleared.
    TIcon Copy;
    Copy.Assign(&From);
    EXPECT_NE(Copy.Handle(), From.Handle());
    From.Assign(nullptr);
    EXPECT_TRUE(From.Empty());
    EXPECT_EQ(ColorOf(Copy.Handle()), 0x204080u);
    EXPECT_EQ(Saved(From).size(), 0u);
}

TEST_F(FormLib, APictureReadsAnIcoFileAsAnIcon)
{
    wchar_t Folder[MAX_PATH];
    ASSERT_TRUE(GetTempPathW(MAX_PATH, Folder));
    const std::wstring File = std::wstring(Folder) + L"dummy-x64-icon-test.ICO";
    TMemoryStream S;
    S.Memory() = ThreeImages();
    S.SaveToFile(File);
    TPicture P;
    P.LoadFromFile(File);
    DeleteFileW(File.c_str());
    auto* Icon = dynamic_cast<TIcon*>(P.Graphic());
    ASSERT_NE(Icon, nullptr);
    EXPECT_EQ(Icon->ImageCount(), 3);
    EXPECT_EQ(Saved(*Icon), ThreeImages());
    EXPECT_NE(TPicture::FileFilter().find(L"Icon (*.ico)|*.ico"), std::wstring::npos);
}

HICON WindowIcon(HWND W, WPARAM Which)
{
    return reinterpret_cast<HICON>(SendMessageW(W, WM_GETICON, Which, 0));
}

TEST_F(FormLib, TheFormsWindowShowsItsIconBigAndSmall)
{
    std::unique_ptr<TForm> F(TObject::Create<TForm>(nullptr));
    TIcon Icon;
    Load(Icon, ThreeImages());
    F->SetIcon(&Icon);
    EXPECT_NE(F->Icon(), &Icon) << "the form keeps a copy";
    F->Show();
    Pump();
    const int Small = GetSystemMetrics(SM_CXSMICON);
    HICON Big = WindowIcon(F->Handle(), ICON_BIG), Little = WindowIcon(F->Handle(), ICON_SMALL);
    ASSERT_TRUE(Big && Little);
    EXPECT_EQ(SizeOf(Big).cx, GetSystemMetrics(SM_CXICON));
    EXPECT_EQ(SizeOf(Little).cx, Small);
    EXPECT_EQ(ColorOf(Big), Mid32 & 0xFFFFFF);
    if (Small == 16) {
        EXPECT_EQ(ColorOf(Little), Small16 & 0xFFFFFF) << "the small size's own image";
    }

    // A change reaches the window, and the old icons are freed.
    Load(*F->Icon(), MakeIconFile({{32, 0xFF101010}}));
    HICON Changed = WindowIcon(F->Handle(), ICON_BIG);
    EXPECT_NE(Changed, Big);
    EXPECT_EQ(ColorOf(Changed), 0x101010u);
    EXPECT_EQ(SizeOf(Big).cx, 0) << "the window's earlier icon is destroyed";

    // A new window gets the icon again.
    F->RecreateWnd();
    F->HandleNeeded();
    ASSERT_TRUE(WindowIcon(F->Handle(), ICON_BIG));
    EXPECT_EQ(ColorOf(WindowIcon(F->Handle(), ICON_BIG)), 0x101010u);

    // Empty: the application's icon, and none while that is empty too.
    F->Icon()->Assign(nullptr);
    EXPECT_EQ(WindowIcon(F->Handle(), ICON_BIG), nullptr);
    Load(*Application->Icon(), MakeIconFile({{32, 0xFF303030}}));
    ASSERT_TRUE(WindowIcon(F->Handle(), ICON_BIG)) << "the application's change reaches the form";
    EXPECT_EQ(ColorOf(WindowIcon(F->Handle(), ICON_BIG)), 0x303030u);
    F->RecreateWnd();
    F->HandleNeeded();
    ASSERT_TRUE(WindowIcon(F->Handle(), ICON_BIG));
    EXPECT_EQ(ColorOf(WindowIcon(F->Handle(), ICON_BIG)), 0x303030u);
    // The form's own icon wins over the application's.
    Load(*F->Icon(), MakeIconFile({{32, 0xFF505050}}));
    Load(*Application->Icon(), MakeIconFile({{32, 0xFF606060}}));
    EXPECT_EQ(ColorOf(WindowIcon(F->Handle(), ICON_BIG)), 0x505050u);
    Application->Icon()->Assign(nullptr);
}

} // namespace
