// Shared helpers of the font and text tests: a fake engine font whose
// answers a test chooses, a font-folder layout in a temporary folder with
// the Open Sans files in its shared fonts folder, and a suite drawing with the
// real fonts.
#pragma once

#include "fontcache/FontCache.h"
#include "text/QuickFont.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace texttest {

namespace fs = std::filesystem;

// An engine font that measures every text as the bounds a test sets and
// counts what it is asked.
struct FakeEngine {
    fontcache::EngineFont Base;
    int References = 1;
    static inline double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    static inline float M = 0;
    static inline int Acquired = 0, Released = 0;
    static inline fontcache::TextJob LastJob{};
    static inline std::string LastPath;
    static inline fontcache::FontParams LastParams{};

    static int32_t Release(fontcache::EngineFont* F)
    {
        ++Released;
        delete reinterpret_cast<FakeEngine*>(F);
        return 0;
    }
    static int32_t AddRef(fontcache::EngineFont*) { return 2; }
    static float Advance(fontcache::EngineFont*, uint32_t) { return 0; }
    static int32_t Render(fontcache::EngineFont*, fontcache::TextJob* J)
    {
        LastJob = *J;
        if (J->Flags & (fontcache::TF_Measure | fontcache::TF_MeasureTop)) {
            J->X1 = X1;
            J->Y1 = Y1;
            J->X2 = X2;
            J->Y2 = Y2;
        }
        return 1;
    }
    static int32_t Metrics(fontcache::EngineFont*, fontcache::FontMetricsRecord* R)
    {
        *R = {};
        R->M = M;
        return 1;
    }
    static constexpr fontcache::EngineFontOps Ops{Release, AddRef, Advance, Render, Metrics};

    static fontcache::EngineFont* Acquire(const char* Path, const fontcache::FontParams* P)
    {
        ++Acquired;
        LastPath = Path;
        LastParams = *P;
        auto* E = new FakeEngine;
        E->Base.Ops = &Ops;
        return &E->Base;
    }
    static void Bind()
    {
        Acquired = Released = 0;
        FontCache = {};
        FontCache.AcquireFont = Acquire;
    }
};

inline fs::path OpenSansFolder()
{
#if defined(_WIN32)
    return fs::path("Z:\\usr\\share\\fonts\\truetype\\open-sans");
#else
    return fs::path("/usr/share/fonts/truetype/open-sans");
#endif
}

// A system fonts folder and a shared folder whose Artwork/Fonts holds
// the Open Sans files the presets use; removed again with the object.
// The presets are built over it and freed at the end.
struct FontLayout {
    fs::path Root;
    fs::path System, Shared, SharedFonts;

    explicit FontLayout(bool WithOpenSans = true, const char* Tag = "layout")
    {
        std::error_code E;
        // Unique per process too: ctest runs the tests side by side.
        const auto Stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        Root = fs::temp_directory_path(E) /
               ("quickfont-" + std::string(Tag) + "-" + std::to_string(Stamp) + "-" + std::to_string(Counter()++));
        fs::remove_all(Root, E);
        System = Root / "SysFonts";
        Shared = Root / "Shared";
        SharedFonts = Shared / "Artwork" / "Fonts";
        fs::create_directories(System, E);
        fs::create_directories(SharedFonts, E);
        if (WithOpenSans)
            for (const char* F : {"OpenSans-Regular.ttf", "OpenSans-CondLight.ttf"})
                fs::copy_file(OpenSansFolder() / F, SharedFonts / F, fs::copy_options::overwrite_existing, E);
    }
    ~FontLayout()
    {
        FreePresets();
        std::error_code E;
        fs::remove_all(Root, E);
    }
    // Folders as the font module keeps them: with a trailing separator.
    std::string SystemFolder() const { return System.string() + FontPathDelim; }
    std::string SharedFolder() const { return Shared.string() + FontPathDelim; }
    std::string SharedFontsFolder() const { return SharedFonts.string() + FontPathDelim; }
    void Touch(const fs::path& File) const
    {
        std::FILE* F = std::fopen(File.string().c_str(), "wb");
        if (F) std::fclose(F);
    }
    void BuildPresets() const { CreatePresets(SystemFolder(), SharedFolder()); }

private:
    static int& Counter()
    {
        static int N = 0;
        return N;
    }
};

inline TQuickFont& Preset(const char* Name)
{
    int32_t I = FindPreset(Name);
    EXPECT_GE(I, 0) << Name;
    return *FontPresets.at(size_t(I < 0 ? 0 : I));
}

// A suite whose presets resolve over a font layout with the Open Sans files
// and draw through the font cache engine linked into the test.
class RealFontSuite : public ::testing::Test {
protected:
    static void StartRealFonts(const char* Name)
    {
        Layout = std::make_unique<FontLayout>(true, Name);
        FontCache = {};
        FontCache.AcquireFont = ::FontCache_AcquireFont;
        Layout->BuildPresets();
    }
    static void TearDownTestSuite()
    {
        Layout.reset();
        FontCache = {};
    }
    static inline std::unique_ptr<FontLayout> Layout;
};

} // namespace texttest
