// Against the arrows: a test of the form library takes the start-up table.
#include "framework/LibraryStartup.h"
