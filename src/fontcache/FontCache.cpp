/*
 * Shares engine fonts between callers and exposes them as flat C functions and an operation table.
 * An acquisition looks among the referenced fonts, then among the parked ones, and only then
 * builds a font, loading its file or taking it from the file map. When the last reference goes,
 * the font is parked rather than deleted, so its glyphs survive a quick re-acquisition. One mutex
 * guards both font lists, the file map and the rejection count. The table functions turn a handle
 * back into its font, and exceptions they or the exports catch become a fault report and a neutral
 * result.
 */
#include "fontcache/FontCache.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fontcache/EngineFont.h"
#include "fontcache/Fault.h"

namespace fontcache {

namespace {

// A font sits in exactly one place once handed out: alive_ as a raw pointer while referenced, or
// parked_ under a unique_ptr at zero references.
class TFontCache {
public:
    EngineFont* Acquire(const char* path, const FontParams* params)
    {
        FontParams p{};
        if (params) {
            // The key is the raw bytes, Reserved and RenderFlags included, so heights 0.0 and -0.0
            // would give two different fonts.
            std::memcpy(&p, params, sizeof p);
        } else {
            p.Height = 16;
            p.Aspect = 1;
            p.Sharpness = 1;
            p.Filter = QFF_Default;
            p.Hinting = QFH_Default;
        }
        std::string name = path ? path : "";
        std::lock_guard<std::mutex> lock(lock_);
        for (TEngineFont* f : alive_)
            if (f->Path() == name && std::memcmp(&f->Params(), &p, sizeof p) == 0) {
                ++f->references;
                return f->Handle();
            }
        for (auto it = parked_.begin(); it != parked_.end(); ++it)
            if ((*it)->Path() == name && std::memcmp(&(*it)->Params(), &p, sizeof p) == 0) {
                // Ownership leaves the unique_ptr first; otherwise erasing the list node would
                // delete the font being revived.
                TEngineFont* f = it->release();
                parked_.erase(it);
                f->references = 1;
                alive_.push_back(f);
                return f->Handle();
            }
        // The unique_ptr keeps ownership until the list has taken the pointer, so a throwing
        // push_back frees the new font. Its count already starts at 1.
        auto font = std::make_unique<TEngineFont>(File(name), name, p);
        alive_.push_back(font.get());
        return font.release()->Handle();
    }

    int32_t Release(TEngineFont* f)
    {
        std::lock_guard<std::mutex> lock(lock_);
        const int32_t left = --f->references;
        if (left > 0) return left;
        if (left < 0) { // released once too often: leave it alone
            f->references = 0;
            return 0;
        }
        alive_.erase(std::remove(alive_.begin(), alive_.end(), f), alive_.end());
        // The newest goes to the front and eviction takes the back: with a limit of 8, parking a
        // ninth font deletes the one parked longest.
        parked_.emplace_front(f);
        while (int(parked_.size()) > kParkedFonts) parked_.pop_back();
        return 0;
    }

    // Parked fonts must go first, since each may hold a share in its file. A parked font that is
    // the sole user of its file therefore adds 2 to the result.
    int32_t CleanUp()
    {
        std::lock_guard<std::mutex> lock(lock_);
        int32_t freed = int32_t(parked_.size());
        parked_.clear();
        for (auto it = files_.begin(); it != files_.end();) {
            // A count of 1 means that only this map still holds the file.
            if (it->second.use_count() <= 1) {
                it = files_.erase(it);
                ++freed;
            } else {
                ++it;
            }
        }
        return freed;
    }

    FontCacheStats Stats()
    {
        FontCacheStats s{};
        s.Size = sizeof s;
        std::lock_guard<std::mutex> lock(lock_);
        s.FontsAlive = uint32_t(alive_.size());
        s.FilesCached = uint32_t(files_.size());
        s.FilesRejected = rejected_;
        // Parked fonts add to the glyph totals although FontsAlive leaves them out.
        auto add = [&](const TEngineFont* f) {
            const EngineFontCounters c = f->Counters();
            s.GlyphsCached += uint32_t(f->GlyphsCached());
            s.GlyphBytes += f->GlyphBytes();
            s.GlyphsRendered += c.glyphsRendered;
            s.GlyphCacheHits += c.cacheHits;
            s.ScratchGrowths += c.scratchGrowths;
        };
        for (const TEngineFont* f : alive_) add(f);
        for (const auto& f : parked_) add(f.get());
        return s;
    }

private:
    // Called with the lock held. A file that failed stays unloaded, so a
    // missing file is looked for again at the next acquisition.
    std::shared_ptr<const TFontFile> File(const std::string& path)
    {
        auto it = files_.find(path);
        if (it != files_.end()) return it->second;
        std::string error;
        std::shared_ptr<const TFontFile> file = TFontFile::Load(path, &error);
        if (!file) {
            // Counts failed loads, not distinct files: a path that fails for two new fonts adds 2.
            ++rejected_;
            return nullptr;
        }
        files_.emplace(path, file);
        return file;
    }

    std::mutex lock_;
    std::map<std::string, std::shared_ptr<const TFontFile>> files_;
    std::vector<TEngineFont*> alive_; // owned; freed only through parking
    std::list<std::unique_ptr<TEngineFont>> parked_;
    uint64_t rejected_ = 0;
};

// Returns the pointer by reference so that DestroyCache can clear it. The initialiser runs once,
// so no second cache appears after that.
TFontCache*& CacheSlot()
{
    // Not a static object: at process exit fonts may still be released
    // after static destruction. An unload frees it through DestroyCache.
    static TFontCache* cache = new TFontCache;
    return cache;
}

TFontCache& Cache() { return *CacheSlot(); }

int32_t OpRelease(EngineFont* self)
{
    try {
        return self ? Cache().Release(TEngineFont::FromHandle(self)) : 0;
    } catch (const std::exception& e) {
        ReportFault("EngineFont.Release", e.what());
    } catch (...) {
        ReportFault("EngineFont.Release", nullptr);
    }
    return 0;
}

// Takes no lock, as the count is atomic. The caller must already hold a reference: a parked font
// comes back only through Acquire, which also moves it between the lists.
int32_t OpAddRef(EngineFont* self)
{
    return self ? ++TEngineFont::FromHandle(self)->references : 0;
}

float OpGetAdvance(EngineFont* self, uint32_t codePoint)
{
    try {
        return self ? TEngineFont::FromHandle(self)->GetAdvance(codePoint) : 0.0f;
    } catch (const std::exception& e) {
        ReportFault("EngineFont.GetAdvance", e.what());
    } catch (...) {
        ReportFault("EngineFont.GetAdvance", nullptr);
    }
    return 0;
}

int32_t OpRenderText(EngineFont* self, TextJob* job)
{
    try {
        return self && job ? TEngineFont::FromHandle(self)->RenderText(*job) : 0;
    } catch (const std::exception& e) {
        ReportFault("EngineFont.RenderText", e.what());
    } catch (...) {
        ReportFault("EngineFont.RenderText", nullptr);
    }
    return 0;
}

int32_t OpGetMetrics(EngineFont* self, FontMetricsRecord* record)
{
    if (!self || !record) return 0;
    TEngineFont::FromHandle(self)->GetMetrics(*record); // plain arithmetic, cannot throw
    return 1;
}

} // namespace

// Filled by position, so the order must match EngineFontOps. Release and AddRef share a signature,
// and swapping them would still compile.
const EngineFontOps kEngineFontOps = {OpRelease, OpAddRef, OpGetAdvance, OpRenderText, OpGetMetrics};

void DestroyCache()
{
    delete CacheSlot();
    CacheSlot() = nullptr;
}

} // namespace fontcache

using namespace fontcache;

extern "C" EngineFont* FontCache_AcquireFont(const char* path, const FontParams* params)
{
    try {
        return Cache().Acquire(path, params);
    } catch (const std::exception& e) {
        ReportFault("FontCache_AcquireFont", e.what());
    } catch (...) {
        ReportFault("FontCache_AcquireFont", nullptr);
    }
    return nullptr;
}

extern "C" int32_t FontCache_CleanUp()
{
    try {
        return Cache().CleanUp();
    } catch (...) {
        ReportFault("FontCache_CleanUp", nullptr);
    }
    return 0;
}

// The size limit lets a caller with a shorter record receive just the leading fields: 8 bytes give
// Size and FontsAlive. A null record copies nothing and still returns the full size.
extern "C" int32_t FontCache_GetStats(FontCacheStats* stats, uint32_t size)
{
    try {
        if (stats && size) {
            const FontCacheStats s = Cache().Stats();
            std::memcpy(stats, &s, std::min<size_t>(size, sizeof s));
        }
    } catch (...) {
        ReportFault("FontCache_GetStats", nullptr);
    }
    return int32_t(sizeof(FontCacheStats));
}
