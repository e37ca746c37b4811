/*
 * Holds the event list and the live count that each TestMode shares.
 */
#include "feModeTestEnv.h"

std::vector<std::string> TestMode::events;
int TestMode::live;
