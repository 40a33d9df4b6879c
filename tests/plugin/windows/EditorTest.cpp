// The placeholder's editor in a real host window: attaching and detaching
// the panel, the picture of command 35, the hint tracker and forwarder, and
// what a released instance leaves behind.
#include "controls/CommonQuickControls.h"
#include "controls/QuickControls.h"
#include "formlib/Application.h"
#include "formlib/Forms.h"
#include "forms/WPControl.h"
#include "framework/LibraryStartup.h"
#include "framework/PlugHelper.h"
#include "framework/VP_NativePlug.h"
#include "framework/host_interface.h"
#include "support/SharedInstall.h"
#include "host/HostStandIn.h"
#include "support/Pump.h"

#include "EditorPicture.h"
#include "plugin/Identities.h"
#include "plugin/SynthEditor.h"
#include "plugin/TestPlug.h"
#include "text/AnimationTimer.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace editorpic;

// The tests build TTestPlug objects in their own process, with a HostStandIn as the host, drive
// them through Command and Release, and check windows, pixels, captions, hints and timer handlers.
// SelectedInfo decides which identity a new instance takes, so it is set before the instance is
// made. Registry, Application and the animation timer are shared by all instances and outlast each
// test, so a test must take its editors down again or the counts of the next one are off. Pictures
// are read through Picture and summed up as an Ink, the box around the drawn pixels.
struct Ink {
    // Closest: the smallest distance of any pixel to the text colour.
    int Left = 1 << 30, Right = -1, Top = 1 << 30, Bottom = -1, Closest = 1 << 30;
    // Right starts at -1 and reaches 0 or more with the first pixel found. While this is false the
    // other fields still hold their starting extremes and mean nothing.
    bool Any() const { return Right >= 0; }
};

class Editor : public ::testing::Test {
protected:
    // The host's installation: the support libraries and the fonts in the
    // shared folder.
    static void SetUpTestSuite()
    {
        // The shared folder must hold the libraries and fonts before the module start-ups run.
        // TearDownTestSuite goes the other way round: the modules shut down first, and only then
        // is the installation deleted.
        Shared = new host::SharedInstall(host::SupportLibraries());
        Shared->AddFonts(host::SharedFonts());
        ASSERT_TRUE(RunModuleStartups());
    }
    static void TearDownTestSuite()
    {
        RunModuleShutdowns();
        delete Shared;
        Shared = nullptr;
    }
    static inline host::SharedInstall* Shared = nullptr;

    void SetUp() override { SelectedInfo = IdentityKeys[5].Generator; }   // HESK

    std::unique_ptr<TTestPlug> NewPlug(host::HostStandIn& H, intptr_t Tag)
    {
        // The answer has to be in place before the constructor runs, since
        // Application->MainFormHandle() gives it as soon as the instance exists. SW_SHOWNA shows
        // the window without activating it.
        H.MainWindowAnswer = intptr_t(H.Window());
        ShowWindow(H.Window(), SW_SHOWNA);
        return std::unique_ptr<TTestPlug>(new TTestPlug(Tag, H.Object()));
    }

    // The first release() only takes the pointer out of the unique_ptr, the second is the
    // plug-in's own and ends the object. P is null afterwards, so nothing is deleted twice; a test
    // that stops early leaves the object to the unique_ptr.
    static void Release(std::unique_ptr<TTestPlug>& P) { P.release()->Release(); }

    static int HandlerCount()
    {
        // -1 stands for no timer at all, which keeps it apart from a timer with no handlers.
        fontcache::AnimTimer* T = AcquireAnimationTimer();
        return T ? T->Ops->GetHandlerCount(T) : -1;
    }

    // Looks at rows Top up to but not including Bottom, over the whole width. A pixel's distance
    // to the text colour is its largest channel difference: (0xBF, 0xC0, 0xCD) differs from (0xBF,
    // 0xC8, 0xCD) by 8 in green alone, so it counts as 8. The bytes lie in blue, green, red order.
    static Ink InkIn(const Picture& P, int Top, int Bottom)
    {
        Ink I;
        for (int Y = Top; Y < Bottom; ++Y)
            for (int X = 0; X < P.Record.Width; ++X) {
                if (P.IsBackground(X, Y)) continue;
                I.Left = std::min(I.Left, X);
                I.Right = std::max(I.Right, X);
                I.Top = std::min(I.Top, Y);
                I.Bottom = std::max(I.Bottom, Y);
                const uint8_t* Px = P.At(X, Y);
                int D = std::max({std::abs(Px[0] - FgB), std::abs(Px[1] - FgG), std::abs(Px[2] - FgR)});
                I.Closest = std::min(I.Closest, D);
            }
        return I;
    }
};

TEST_F(Editor, PanelMovesIntoTheHostWindowAndBack)
{
    host::HostStandIn H;
    auto P = NewPlug(H, 1);
    EXPECT_EQ(P->EditorHandle, 0);
    auto* Form = dynamic_cast<TSynthEditorForm*>(P->EditorForm);
    ASSERT_NE(Form, nullptr);

    EXPECT_EQ(P->Command(CMD_ShowEditor, 0, intptr_t(H.Window())), 0);
    HWND Panel = reinterpret_cast<HWND>(P->EditorHandle);
    ASSERT_NE(Panel, nullptr);
    EXPECT_EQ(Panel, Form->SynthPanel->Handle());
    EXPECT_EQ(GetParent(Panel), H.Window());
    // The form itself is never shown and never joins the host.
    EXPECT_FALSE(Form->HandleAllocated() && IsWindowVisible(Form->Handle()));
    EXPECT_FALSE(Form->HandleAllocated() && IsChild(H.Window(), Form->Handle()));

    // A parent of 0 takes the editor out of the host. The panel keeps its window and EditorHandle
    // its value; only the parent changes, to the hidden form, whose window must therefore exist by
    // now.
    EXPECT_EQ(P->Command(CMD_ShowEditor, 0, 0), 0);
    EXPECT_EQ(reinterpret_cast<HWND>(P->EditorHandle), Panel);
    ASSERT_TRUE(Form->HandleAllocated());
    EXPECT_EQ(GetParent(Panel), Form->Handle());
    EXPECT_NE(GetParent(Panel), H.Window());
    EXPECT_FALSE(IsChild(H.Window(), Panel));
    Release(P);
}

// Counts the thread's top-level windows and all their descendants, so a host window with one child
// counts as 2. The callbacks capture nothing, as the Windows API requires, and reach N through the
// LPARAM.
int ThreadWindows()
{
    int N = 0;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND W, LPARAM L) -> BOOL {
            ++*reinterpret_cast<int*>(L);
            EnumChildWindows(W, [](HWND, LPARAM L2) -> BOOL { return ++*reinterpret_cast<int*>(L2), TRUE; }, L);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&N));
    return N;
}

// A project loads many placeholders whose editors are never opened: an
// instance makes no window until its editor is shown, and its release
// leaves none.
TEST_F(Editor, AnInstanceMakesNoWindowUntilItsEditorIsShown)
{
    host::HostStandIn H;
    // Taken once the host's window exists, so that window is part of the base and any difference
    // comes from the instance.
    const int Before = ThreadWindows();
    auto P = NewPlug(H, 1);
    EXPECT_EQ(ThreadWindows(), Before);
    auto* Form = dynamic_cast<TSynthEditorForm*>(P->EditorForm);
    ASSERT_NE(Form, nullptr);
    EXPECT_FALSE(Form->HandleAllocated());
    Release(P);
    EXPECT_EQ(ThreadWindows(), Before);

    P = NewPlug(H, 2);
    P->Command(CMD_ShowEditor, 0, intptr_t(H.Window()));
    EXPECT_GT(ThreadWindows(), Before);
    Release(P);
    EXPECT_EQ(ThreadWindows(), Before);
}

// A host may answer request 46 with something that is no window at all:
// the hidden form then belongs to the application's window, and the editor
// still comes and goes.
TEST_F(Editor, AHostWhoseMainWindowIsNoWindowStillGetsItsEditor)
{
    host::HostStandIn H;
    ShowWindow(H.Window(), SW_SHOWNA);
    // The first answer is not null yet names no window, the second is null; both must lead to a
    // working editor.
    for (intptr_t Answer : {intptr_t(0x4600), intptr_t(0)}) {
        H.MainWindowAnswer = Answer;
        auto P = std::unique_ptr<TTestPlug>(new TTestPlug(1, H.Object()));
        EXPECT_EQ(Application->MainFormHandle(), reinterpret_cast<HWND>(Answer));
        P->Command(CMD_ShowEditor, 0, intptr_t(H.Window()));
        HWND Panel = reinterpret_cast<HWND>(P->EditorHandle);
        ASSERT_TRUE(IsWindow(Panel));
        EXPECT_EQ(GetParent(Panel), H.Window());
        Picture Pic(356, 201);
        P->Command(CMD_TakePicture, 0, intptr_t(&Pic.Record));
        EXPECT_EQ(Pic.Record.Width, 356);
        EXPECT_TRUE(Pic.IsBackground(0, 0));
        P->Command(CMD_ShowEditor, 0, 0);
        auto* Form = static_cast<TSynthEditorForm*>(P->EditorForm);
        ASSERT_TRUE(Form->HandleAllocated());
        EXPECT_EQ(GetParent(Panel), Form->Handle());
        EXPECT_EQ(GetWindow(Form->Handle(), GW_OWNER), H.Window()) << "owned by the application's window";
        Release(P);
    }
}

TEST_F(Editor, PictureHoldsTheNameAndTheThreeLinesCentredOnTheBackground)
{
    host::HostStandIn H;
    auto P = NewPlug(H, 1);
    P->Command(CMD_ShowEditor, 0, intptr_t(H.Window()));
    // Larger than the editor both ways, so the size read back is the editor's own and not the
    // limit of the buffer.
    Picture Pic(400, 300);
    EXPECT_EQ(P->Command(CMD_TakePicture, 0, intptr_t(&Pic.Record)), 0);
    ASSERT_EQ(Pic.Record.Width, 356);
    ASSERT_EQ(Pic.Record.Height, 201);
    EXPECT_TRUE(P->PictureTaken);

    // Label rows (top, bottom) of the name and the three lines; the text may
    // reach one pixel outside its label.
    const int Rows[4][2] = {{45, 63}, {70, 85}, {90, 105}, {110, 125}};
    int Stray = 0, OffColour = 0;
    for (int Y = 0; Y < 201; ++Y)
        for (int X = 0; X < 356; ++X) {
            if (Pic.IsBackground(X, Y)) continue;
            bool InRow = false;
            for (auto& R : Rows) InRow |= Y >= R[0] - 1 && Y <= R[1] && X >= 4 && X <= 341;
            if (!InRow) ++Stray;
            if (OffTheTextLine(Pic.At(X, Y)) > 3) ++OffColour;
        }
    EXPECT_EQ(Stray, 0) << "pixels drawn outside the label rows";
    EXPECT_EQ(OffColour, 0) << "pixels neither background, text colour nor a mix of them";
    for (auto& R : Rows) {
        // The lower bound is exclusive, so this covers the same band as the check above: rows 44
        // to 63 for the name.
        Ink I = InkIn(Pic, R[0] - 1, R[1] + 1);
        ASSERT_TRUE(I.Any()) << "row at " << R[0] << " is empty";
        // Stems of the small font reach (nearly) full coverage.
        EXPECT_LE(I.Closest, 12) << "no pixel near the text colour in row " << R[0];
        // The labels span columns 5 to 340. Ink from 100 to 246 leaves margins of 95 and 94, a
        // difference of 1; up to 3 is allowed, as glyphs seldom fill their advance evenly.
        int LeftMargin = I.Left - 5, RightMargin = 341 - 1 - I.Right;
        EXPECT_LE(std::abs(LeftMargin - RightMargin), 3) << "row at " << R[0] << " is not centred";
    }
    Release(P);
}

TEST_F(Editor, NameRowFollowsTheIdentity)
{
    auto Take = [&](int Key) {
        SelectedInfo = IdentityKeys[Key].Generator;
        host::HostStandIn H;
        auto P = NewPlug(H, 1);
        P->Command(CMD_ShowEditor, 0, intptr_t(H.Window()));
        Picture Pic(356, 201);
        P->Command(CMD_TakePicture, 0, intptr_t(&Pic.Record));
        Release(P);
        return Pic;
    };
    Picture A = Take(5), B = Take(1);   // HESK, Tolvex
    // Rows are stored bottom-up, so top-down rows 44 to 63 begin at stored row 201 - 64 = 137 and
    // end before 157: 20 rows of 1068 bytes. The first comparison below takes the name's band, the
    // second all three message lines.
    auto Row = [](const Picture& P, int Top, int Bottom) {
        return std::vector<uint8_t>(P.Bytes.begin() + size_t(201 - Bottom) * 356 * 3,
                                    P.Bytes.begin() + size_t(201 - Top) * 356 * 3);
    };
    EXPECT_NE(Row(A, 44, 64), Row(B, 44, 64));
    EXPECT_EQ(Row(A, 69, 126), Row(B, 69, 126));
}

// What the user reads, for every record of the table: the plug-in's whole
// name above the three fixed lines, word for word.
TEST_F(Editor, EveryIdentityShowsItsLongNameAndTheThreeLines)
{
    for (const TIdentityKey& Key : IdentityKeys) {
        for (const TPlugInfo* Info : {Key.Generator, Key.Effect}) {
            SCOPED_TRACE(Key.FolderKey);
            SelectedInfo = Info;
            host::HostStandIn H;
            auto P = NewPlug(H, 1);
            P->Command(CMD_ShowEditor, 0, intptr_t(H.Window()));
            auto* Form = dynamic_cast<TSynthEditorForm*>(P->EditorForm);
            ASSERT_NE(Form, nullptr);
            ASSERT_TRUE(Form->lblPluginName && Form->lblMessage1 && Form->lblMessage2 && Form->lblMessage3);
            // Each char becomes one wchar_t, which fits names in plain ASCII.
            std::wstring LongName(Info->LongName, Info->LongName + std::strlen(Info->LongName));
            EXPECT_EQ(Form->lblPluginName->Caption(), LongName);
            EXPECT_EQ(Form->lblMessage1->Caption(), L"This plugin doesn't have a 64 bit version.");
            EXPECT_EQ(Form->lblMessage2->Caption(), L"Your settings have been saved.");
            EXPECT_EQ(Form->lblMessage3->Caption(), L"Open this project in Sonvale 32 bit to use this plugin.");
            P->Command(CMD_ShowEditor, 0, 0);
            Release(P);
        }
    }
}

TEST_F(Editor, PictureRecordIsClippedFlippedAndLeftAloneWhenFilled)
{
    host::HostStandIn H;
    auto P = NewPlug(H, 1);
    // Without a shown editor the command leaves the record as it was and does not mark the picture
    // as taken.
    Picture None(10, 10);
    P->Command(CMD_TakePicture, 0, intptr_t(&None.Record));
    EXPECT_EQ(None.Record.Width, 0) << "no editor window yet";
    EXPECT_FALSE(P->PictureTaken);

    P->Command(CMD_ShowEditor, 0, intptr_t(H.Window()));
    Picture Full(356, 201), Part(200, 100);
    P->Command(CMD_TakePicture, 0, intptr_t(&Full.Record));
    P->Command(CMD_TakePicture, 0, intptr_t(&Part.Record));
    ASSERT_EQ(Part.Record.Width, 200);
    ASSERT_EQ(Part.Record.Height, 100);
    // At() counts from the top in both pictures, whatever their heights, so equal rows show that
    // the small one is the top left corner of the full one. Its rows take 200 * 3 = 600 bytes
    // without padding, 60000 in all, and the next byte is the first guard.
    for (int Y = 0; Y < 100; ++Y)
        ASSERT_EQ(std::memcmp(Part.At(0, Y), Full.At(0, Y), 200 * 3), 0) << "row " << Y;
    // Exactly 60000 bytes written.
    EXPECT_EQ(Part.Bytes[60000], 0xEE);

    Picture Filled(50, 50);
    // A width other than 0 marks the record as already filled. The command must then touch neither
    // the sizes nor the pixels, so the first byte is still the guard value.
    Filled.Record.Width = 7;
    P->Command(CMD_TakePicture, 0, intptr_t(&Filled.Record));
    EXPECT_EQ(Filled.Record.Width, 7);
    EXPECT_EQ(Filled.Record.Height, 0);
    EXPECT_EQ(Filled.Bytes[0], 0xEE);
    Release(P);
}

TEST_F(Editor, HintTrackerStaysRegisteredExactlyWhileAnEditorIsShown)
{
    host::HostStandIn H1, H2;
    auto A = NewPlug(H1, 1);
    auto B = NewPlug(H2, 2);
    // Taken after both instances are made, so only showing and hiding moves the count: one handler
    // for the tracker that all editors share and one tick for each shown editor. Showing A a
    // second time must add neither.
    const int Base = HandlerCount();
    ASSERT_GE(Base, 0);
    A->Command(CMD_ShowEditor, 0, intptr_t(H1.Window()));
    EXPECT_EQ(HandlerCount(), Base + 2);   // the tracker and A's tick
    A->Command(CMD_ShowEditor, 0, intptr_t(H1.Window()));
    EXPECT_EQ(Registry->EditorList->Count(), 1) << "shown twice, listed once";
    B->Command(CMD_ShowEditor, 0, intptr_t(H2.Window()));
    EXPECT_EQ(HandlerCount(), Base + 3);
    A->Command(CMD_ShowEditor, 0, 0);
    EXPECT_EQ(HandlerCount(), Base + 2);   // the tracker stays for B
    B->Command(CMD_ShowEditor, 0, 0);
    EXPECT_EQ(HandlerCount(), Base);
    EXPECT_EQ(Registry->EditorList->Count(), 0);
    Release(A);
    Release(B);
}

TEST_F(Editor, HintOfTheControlUnderTheMouseReachesItsEditorsHost)
{
    host::HostStandIn H1, H2;
    // The two hosts stand side by side, columns 0 to 399 and 420 to 819, so a point on the screen
    // belongs to only one of them.
    SetWindowPos(H1.Window(), HWND_TOP, 0, 0, 400, 300, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    SetWindowPos(H2.Window(), HWND_TOP, 420, 0, 400, 300, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    auto A = NewPlug(H1, 1);
    auto B = NewPlug(H2, 2);
    A->Command(CMD_ShowEditor, 0, intptr_t(H1.Window()));
    B->Command(CMD_ShowEditor, 0, intptr_t(H2.Window()));
    auto* FA = static_cast<TSynthEditorForm*>(A->EditorForm);
    auto* FB = static_cast<TSynthEditorForm*>(B->EditorForm);
    // Of a hint with a bar, the host receives the part behind it; "Elsewhere" below has none and
    // arrives whole.
    FA->SynthPanel->SetHint(L"A|First editor");
    FB->SynthPanel->SetHint(L"B|Second editor");

    // Row 20 lies above the name label, which starts at 45, so the mouse meets the panel itself
    // and not a label with a hint of its own.
    POINT Over{60, 20};
    ClientToScreen(FB->SynthPanel->Handle(), &Over);
    SetCursorPos(Over.x, Over.y);
    // The tracker runs from the animation timer, so the hint arrives only while messages are being
    // pumped.
    PumpFor(150);
    ASSERT_FALSE(H2.Hints.empty()) << "the tracker put the panel's hint through";
    EXPECT_EQ(H2.Hints.back().Text, "Second editor");
    EXPECT_TRUE(H1.Hints.empty());

    // A control of neither editor: the hint goes to the first listed one.
    HWND Stray = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 400, 100, 100, nullptr, nullptr,
                                 nullptr, nullptr);
    // This form belongs to no listed editor. A was shown first and heads the list, so its host is
    // the one that gets the hint.
    auto* Foreign = new TWPControlForm(nullptr);
    Foreign->SetBounds(0, 0, 100, 100);
    Foreign->SetHint(L"Elsewhere");
    Foreign->AttachToWindow(Stray, nullptr);
    Foreign->HandleNeeded();
    SetCursorPos(50, 450);
    PumpFor(150);
    ASSERT_FALSE(H1.Hints.empty());
    EXPECT_EQ(H1.Hints.back().Text, "Elsewhere");
    delete Foreign;
    DestroyWindow(Stray);

    A->Command(CMD_ShowEditor, 0, 0);
    B->Command(CMD_ShowEditor, 0, 0);
    Release(A);
    Release(B);
    // Application outlives the test and must not keep pointing at a control that has just been
    // destroyed.
    Application->HintControl = nullptr;
    Application->SetHint(L"");
}

TEST_F(Editor, ReleasingWithTheEditorShownLeavesNothingBehind)
{
    host::HostStandIn H;
    // Taken before the instance is made, unlike in the tracker test, so handlers added by the
    // constructor would show up as well.
    const int Base = HandlerCount();
    auto P = NewPlug(H, 1);
    P->Command(CMD_ShowEditor, 0, intptr_t(H.Window()));
    auto* Form = static_cast<TSynthEditorForm*>(P->EditorForm);
    HWND Panel = reinterpret_cast<HWND>(P->EditorHandle);
    HWND FormWindow = Form->HandleAllocated() ? Form->Handle() : nullptr;
    // Paint once, so the panel's list holds its regions.
    RedrawWindow(Panel, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // The paint list goes away with the panel, so the region handles are copied out while it still
    // exists. After the release GetObjectType answers 0 for a handle that has been deleted.
    std::vector<HGDIOBJ> Regions;
    TQuickPaintList* L = QuickCanvasOf(Form->SynthPanel)->PaintList();
    for (int32_t I = 0; I < L->Count(); ++I)
        if (L->Entry(I).Region) Regions.push_back(L->Entry(I).Region);
    if (L->BaseClip) Regions.push_back(L->BaseClip);
    EXPECT_GT(HandlerCount(), Base);

    // The editor is deliberately not hidden first: Release alone has to remove the panel, its
    // regions, its handlers and its entry in the list.
    Release(P);
    EXPECT_FALSE(IsWindow(Panel));
    if (FormWindow) {
        EXPECT_FALSE(IsWindow(FormWindow));
    }
    for (HGDIOBJ R : Regions) EXPECT_EQ(GetObjectType(R), 0u);
    EXPECT_EQ(HandlerCount(), Base);
    EXPECT_EQ(Registry->EditorList->Count(), 0);
    EXPECT_EQ(GetWindow(H.Window(), GW_CHILD), nullptr) << "a window stayed in the host";
}

}  // namespace
