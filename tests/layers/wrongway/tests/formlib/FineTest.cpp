// Along the arrows: the folder under test, what it stands on, the kit.
#include "base/Errors.h"
#include "formlib/Fine.h"
#include "support/Kit.h"
