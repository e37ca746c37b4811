/*
 * The class id is checked before the static_cast, which would otherwise read an unrelated type.
 */
#include "Props/EnergyFountain.h"

#include "GameSchema/fEntityClasses.h"

bool EnergyFountainForGhosts(CFEntityClass* entityClass)
{
    if (!entityClass || !entityClass->HasClass(FENTITYCLASSID_ENERGYFOUNTAIN))
        return false;
    return static_cast<const CECEnergyFountain*>(entityClass)->fGhostServed == 1;
}
