// The gallery's picture of an open popup menu with a submenu.
#pragma once

#include <string>

// Saves the picture to FileName; false when the menu's windows could not
// be read.
bool DrawMenuGallery(const std::string& FileName);
