/*
 * Defines the one shared separator record, starting with point and comma.
 */
#include "base/NumberFormat.h"

TFormatSettings FormatSettings;
