// Against the arrows: the kit sees no menus in the planted tree.
#pragma once
#include "menus/QuickPopup.h"
