/*
 * Throws the abstract-operation error with a fixed message, out of line.
 */
#include "base/Errors.h"

void AbstractError() { throw EAbstractError("Abstract Error"); }
