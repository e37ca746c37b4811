// Script handlers that are not built yet stand in as placeholders: each says
// so in the log the first time it runs; a condition answers false, an action
// does nothing. The schema generator lists them by their home
// (FSCRIPT_PLACEHOLDER_CONDITIONS_<HOME>(X), FSCRIPT_PLACEHOLDER_ACTIONS_<HOME>(X)
// in fScriptHandlers.h); the home defines them with these.
#pragma once

// Logs "<handler>: not built yet" unless the flag says it has already.
void frReportPlaceholderHandler(bool* reported, const char* handler);

#define FR_CONDITION_PLACEHOLDER(handler, block)                  \
    unsigned int handler(block*)                                  \
    {                                                             \
        static bool reported;                                     \
        frReportPlaceholderHandler(&reported, #handler);          \
        return 0;                                                 \
    }

#define FR_ACTION_PLACEHOLDER(handler, block)                     \
    void handler(block*)                                          \
    {                                                             \
        static bool reported;                                     \
        frReportPlaceholderHandler(&reported, #handler);          \
    }
