// The product in a host installation that lacks its font cache library or
// the font files: copies of Dummy_x64.dll loaded by path, reached through
// CreatePlugInstance and the slot table only. This program lives in a folder
// of its own, without the font cache DLL that the other programs have next
// to them (a program's folder is searched for it too).
#include "graphics/DIBmp.h"
#include "support/BoxWatcher.h"
#include "support/Pump.h"
#include "support/SharedInstall.h"
#include "host/HostStandIn.h"

#include "EditorPicture.h"
#include "InstalledCopies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

using namespace host;

namespace {

// The support libraries built one folder up, with the other programs.
std::wstring Built(const wchar_t* Name) { return ExeFolder() + L"..\\" + Name; }

using namespace editorpic;

class FaultyInstall : public InstalledCopies {
protected:
    FaultyInstall() : InstalledCopies(L"FaultyInstall") {}
    void SetUp() override
    {
        ASSERT_EQ(GetFileAttributesW((ExeFolder() + L"RovizOdovEzuza_x64.dll").c_str()), INVALID_FILE_ATTRIBUTES)
            << "the font cache must not lie next to this program";
        InstalledCopies::SetUp();
    }
};

// First in this file: the box shows once per process, and this test is the
// one that counts it when the whole program runs in one process.
TEST_F(FaultyInstall, MissingFontCacheIsReportedOncePerProcess)
{
    SharedInstall Shared({Built(L"dsp_ippv2_x64.dll")}, Root + L"Shared\\");
    ASSERT_TRUE(Shared.Ok());
    ASSERT_TRUE(Shared.AddFonts(SharedFonts()));
    const wchar_t* const Folders[] = {L"Generators\\HESK", L"Generators\\Tolvex", L"Effects\\Jorvinworks",
                                      L"Generators\\HESK ZR"};
    struct Slot {
        HostStandIn Host;
        PlugObject* Plug = nullptr;
    };
    std::vector<std::unique_ptr<Slot>> Slots;
    BoxWatcher Watcher(30000);
    for (const wchar_t* Folder : Folders) {
        SCOPED_TRACE(Narrow(Folder));
        PlugLibrary& Lib = Load(Folder);
        Slots.push_back(std::make_unique<Slot>());
        Slots.back()->Plug = Lib.Create(Slots.back()->Host, intptr_t(Slots.size()));
        ASSERT_NE(Slots.back()->Plug, nullptr);
    }
    EXPECT_EQ(Watcher.Boxes, 1) << "one box for four copies";

    // The copy that showed it goes; one loaded afterwards stays quiet too.
    Slots.front()->Plug->Ops->Release(Slots.front()->Plug);
    Slots.front()->Plug = nullptr;
    Libraries.front().reset();
    PlugLibrary& Later = Load(L"Generators\\Marnel");
    Slots.push_back(std::make_unique<Slot>());
    Slots.back()->Plug = Later.Create(Slots.back()->Host, 9);
    ASSERT_NE(Slots.back()->Plug, nullptr);
    Watcher.Finish();
    EXPECT_EQ(Watcher.Boxes, 1) << "a copy loaded after the first one's unload showed another box";
    EXPECT_EQ(Watcher.Caption, L"Failed to load RovizOdovEzuza");
    EXPECT_EQ(Watcher.Text, L"RovizOdovEzuza DLL not found!");

    // Every instance still keeps its state byte for byte.
    unsigned Seed = 1;
    for (auto& S : Slots) {
        if (!S->Plug) continue;
        const auto Data = RandomBytes(4096 + Seed, Seed);
        ++Seed;
        EXPECT_EQ(RoundTrip(S->Plug, Data), Data) << S->Plug->Info->LongName;
        S->Plug->Ops->Release(S->Plug);
    }
}

// The editor's name and three lines stay readable when the font cache
// cannot serve: drawn by the platform's text in the labels' colour, centred
// in their rows.
TEST_F(FaultyInstall, EditorTextIsReadableWithoutTheFontCache)
{
    struct Case {
        const char* Name;
        bool Library, Fonts;
        const wchar_t* PictureFile;
    } const Cases[] = {
        {"font cache library missing", false, true, L"editor-without-font-cache.png"},
        {"font files missing", true, false, L"editor-without-fonts.png"},
    };
    DIBmpStartup();
    int Index = 0;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::vector<std::wstring> Libs{Built(L"dsp_ippv2_x64.dll")};
        if (C.Library) Libs.push_back(Built(L"RovizOdovEzuza_x64.dll"));
        const std::wstring Tag = std::to_wstring(++Index);
        SharedInstall Shared(Libs, Root + L"Shared" + Tag + L"\\");
        ASSERT_TRUE(Shared.Ok());
        ASSERT_EQ(Shared.Copied().size(), Libs.size());
        if (C.Fonts) {
            ASSERT_TRUE(Shared.AddFonts(SharedFonts()));
        }

        BoxWatcher Watcher(30000);   // closes the box, if this process shows one
        PlugLibrary& Lib = Load(L"Case" + Tag + L"\\Generators\\HESK");
        HostStandIn Host;
        ShowWindow(Host.Window(), SW_SHOWNA);
        PlugObject* Plug = Lib.Create(Host, 1);
        ASSERT_NE(Plug, nullptr);
        Plug->Ops->Command(Plug, CMD_ShowEditor, 0, intptr_t(Host.Window()));
        ASSERT_NE(Plug->EditorHandle, 0);
        PumpMessages();
        Picture Pic(400, 300);
        Plug->Ops->Command(Plug, CMD_TakePicture, 0, intptr_t(&Pic.Record));
        Plug->Ops->Command(Plug, CMD_ShowEditor, 0, 0);
        Plug->Ops->Release(Plug);
        Watcher.Finish();
        ASSERT_EQ(Pic.Record.Width, 356);
        ASSERT_EQ(Pic.Record.Height, 201);
        const std::wstring File = ExeFolder() + C.PictureFile;
        EXPECT_TRUE(Pic.Save(Narrow(File))) << Narrow(File);

        // An editor without text is the bare panel.
        Picture Blank(356, 201);
        Blank.Record.Width = 356;
        Blank.Record.Height = 201;
        for (size_t I = 0; I < Blank.Bytes.size(); I += 3) {
            Blank.Bytes[I] = BgB;
            Blank.Bytes[I + 1] = BgG;
            Blank.Bytes[I + 2] = BgR;
        }
        EXPECT_NE(Pic.Bytes, Blank.Bytes);

        // Rows (top, bottom) of the name and the three lines; the text may
        // reach one pixel outside its label.
        const int Rows[4][2] = {{45, 63}, {70, 85}, {90, 105}, {110, 125}};
        int Stray = 0, OffColour = 0;
        for (int Y = 0; Y < 201; ++Y)
            for (int X = 0; X < 356; ++X) {
                if (Pic.IsBackground(X, Y)) continue;
                bool InRow = false;
                for (auto& R : Rows) InRow |= Y >= R[0] - 1 && Y <= R[1] && X >= 4 && X <= 341;
                Stray += !InRow;
                OffColour += OffTheTextLine(Pic.At(X, Y)) > 3;
            }
        EXPECT_EQ(Stray, 0) << "pixels drawn outside the label rows";
        EXPECT_EQ(OffColour, 0) << "pixels neither panel colour, text colour nor a mix of them";
        for (auto& R : Rows) {
            int Left = 1 << 30, Right = -1, Ink = 0, Closest = 255;
            for (int Y = R[0] - 1; Y <= R[1]; ++Y)
                for (int X = 0; X < 356; ++X) {
                    if (Pic.IsBackground(X, Y)) continue;
                    ++Ink;
                    Left = std::min(Left, X);
                    Right = std::max(Right, X);
                    const uint8_t* P = Pic.At(X, Y);
                    Closest = std::min(Closest, std::max({std::abs(P[0] - FgB), std::abs(P[1] - FgG), std::abs(P[2] - FgR)}));
                }
            SCOPED_TRACE("row at " + std::to_string(R[0]));
            EXPECT_GT(Ink, 60) << "no text in the row";
            EXPECT_LE(Closest, 12) << "no pixel near the label colour";
            EXPECT_LE(std::abs((Left - 5) - (341 - 1 - Right)), 3) << "not centred";
        }
    }
}

} // namespace
