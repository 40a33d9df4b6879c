// Against the arrows: the form library is below the system services.
#pragma once
#include "system/Timing.h"
#include "../system/Progress.h"
