/*
 * Defines the one shared FormatSettings record, starting from its type's defaults.
 */
#include "system/NumberFormat.h"

TFormatSettings FormatSettings;
