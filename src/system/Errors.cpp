/*
 * Throws EAbstractError with a fixed text and never returns normally.
 */
#include "system/Errors.h"

void AbstractError() { throw EAbstractError("Abstract Error"); }
