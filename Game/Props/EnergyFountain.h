// What the energy fountains of the ghost-energy puzzle read of their class.
#pragma once

class CFEntityClass;

// True when the class is an energy fountain's serving the orange ghost (its
// setting is 1); false for any other value, a class of another kind or none.
bool EnergyFountainForGhosts(CFEntityClass* entityClass);
