// The process-wide number format the system's own number texts use. The
// host's locale must not change how numbers are written and read, so the
// start-ups fix the separators.
#pragma once

struct TFormatSettings {
    wchar_t DecimalSeparator = L'.';
    wchar_t ThousandSeparator = L',';   // 0: none
};

extern TFormatSettings FormatSettings;
