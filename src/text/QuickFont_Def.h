// The post filters and hinting modes a font asks the font cache library
// for. The library defines what each does; this system passes the ordinals.
#pragma once

#include "fontcache/FontCacheTypes.h"
#include "formlib/IdentNames.h"

using fontcache::TQFFilter;
using fontcache::QFF_None;
using fontcache::QFF_Default;
using fontcache::QFF_Sharper;
using fontcache::QFF_Smoother;
using fontcache::QFF_Greyscale;
using fontcache::QFF_Blur;
using fontcache::QFF_LightShadow;
using fontcache::QFF_StrongShadow;
using fontcache::QFF_Glow;
using fontcache::QFF_OutGlow;
// The names form descriptions give them (the font cache knows only ordinals).
template <>
struct TEnumNames<TQFFilter> {
    static constexpr TIdentName Names[] = {
        {L"QFF_None", QFF_None},       {L"QFF_Default", QFF_Default},         {L"QFF_Sharper", QFF_Sharper},
        {L"QFF_Smoother", QFF_Smoother}, {L"QFF_Greyscale", QFF_Greyscale},     {L"QFF_Blur", QFF_Blur},
        {L"QFF_LightShadow", QFF_LightShadow}, {L"QFF_StrongShadow", QFF_StrongShadow}, {L"QFF_Glow", QFF_Glow},
        {L"QFF_OutGlow", QFF_OutGlow}};
};

using fontcache::TQFHinting;
using fontcache::QFH_None;
using fontcache::QFH_Default;
using fontcache::QFH_Light;
using fontcache::QFH_Internal;
using fontcache::QFH_LCD;
template <>
struct TEnumNames<TQFHinting> {
    static constexpr TIdentName Names[] = {{L"QFH_None", QFH_None},         {L"QFH_Default", QFH_Default},
                                           {L"QFH_Light", QFH_Light},       {L"QFH_Internal", QFH_Internal},
                                           {L"QFH_LCD", QFH_LCD}};
};
