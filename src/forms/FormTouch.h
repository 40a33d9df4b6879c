// The touch messages of the toolkit's forms.
#pragma once

#include "formlib/Messages.h"

class TCustomWPForm;

// WM_TOUCHHITTESTING: scores the form's touchable areas against the touch
// and answers the best. False when the form offers no area at all; the
// platform's default answer is then the caller's.
bool AnswerTouchHitTesting(TCustomWPForm* Form, TMessage& Message);
