// Along the one arrow of wrongway.txt.
#pragma once
#include "base/Errors.h"
#include "formlib/Plant.h"
