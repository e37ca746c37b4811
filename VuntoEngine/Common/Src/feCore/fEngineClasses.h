// The engine's classes made by name.
#pragma once

void feRegisterEngineClasses();
