// The post filters and hinting modes a font asks the font cache library
// for. The library defines what each does; this system passes the ordinals.
#pragma once

#include "fontcache/FontCacheTypes.h"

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

using fontcache::TQFHinting;
using fontcache::QFH_None;
using fontcache::QFH_Default;
using fontcache::QFH_Light;
using fontcache::QFH_Internal;
using fontcache::QFH_LCD;
