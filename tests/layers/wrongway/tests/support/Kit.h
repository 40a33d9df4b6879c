// Along the kit's one arrow of wrongway.txt.
#pragma once
#include "formlib/Fine.h"
