// Without GDI there are no device contexts to draw to.
#include "graphics/DIBDevice.h"
#include "graphics/DIBmp.h"

void DIBAlphaBlendBitmaps(TDIB&, const TRect&, TDIB&, int32_t, int32_t, uint8_t, bool) {}
void TDIB::CopyToDC(void*, int32_t, int32_t, const TRect&) {}
void TDIB::AlphaBlendToDC(void*, int32_t, int32_t, const TRect&, int32_t) {}
