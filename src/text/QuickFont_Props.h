// Form descriptions set a control's TQuickFont through the properties
// "QuickFont.Name", "QuickFont.Height" ... of the control's class; each goes
// through the font's own setter, so a preset name in QuickFont.Name brings
// the preset's parameters and later lines of the block override them.
#pragma once

#include "formlib/Classes.h"
#include "text/QuickFont.h"

#include <string>

// Registers the QuickFont properties for ClassName. GetFont returns the
// font of an instance of that class (never null).
void RegisterQuickFontProperties(const std::string& ClassName, TQuickFont* (*GetFont)(TComponent* Instance));
