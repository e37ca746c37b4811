// The ring of the last six error messages, newest first, with the frame in
// which each was last reported.
#include <cstring>

#include "bDisplay/bDisplay.h"
#include "bKernel/bDebug.h"

_TBErrorRecord bErrorMessages[BERROR_RECORDS];

void bRecordError(const char* message, int code)
{
    char text[BERROR_TEXT];
    std::strncpy(text, message, BERROR_TEXT - 1);   // longer messages are cut
    text[BERROR_TEXT - 1] = 0;
    for (char* c = text; *c; c++)
        if (*c == '\n')
            *c = ' ';

    if (std::strcmp(text, bErrorMessages[0].text) == 0) {
        bErrorMessages[0].frame = bFlipCount;
        return;
    }
    std::memmove(&bErrorMessages[1], &bErrorMessages[0], sizeof(bErrorMessages[0]) * (BERROR_RECORDS - 1));
    std::memcpy(bErrorMessages[0].text, text, BERROR_TEXT);
    bErrorMessages[0].frame = bFlipCount;
    bErrorMessages[0].code = code;
}
