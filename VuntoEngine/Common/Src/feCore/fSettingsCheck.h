// The check of the start-up settings against the names their readers know:
// a setting no reader asks for would be taken without a word, as would a
// number that is not one.
#pragma once

// Logs, once for each setting of the list, one whose name neither the engine
// nor the client (its names, null-terminated; may be null) reads, and a
// number setting whose value is not a number (read as 0). Returns how many
// lines it logged.
int feCheckSettings(const char* const* clientNames);
