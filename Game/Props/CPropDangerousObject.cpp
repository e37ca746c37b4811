/*
 * Damages a playable character that hits the object or stays in contact with it. Collision and
 * contact reports both end in HitSomething, which applies the class's character filter and sends
 * the character an SDamage with a direction away from the object.
 */
#include "Props/CPropDangerousObject.h"

#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Player/SDamage.h"
#include "bKernel/heap/bHeap.h"
#include "GameSchema/fEntityClasses.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "feCore/CFTransform.h"

CPropDangerousObject::CPropDangerousObject() { m_reportFlags |= PROPREPORT_CONTACTS | PROPREPORT_COLLISIONS; }

void CPropDangerousObject::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropObjectBase::PostLoadFixup(world, pass);
    // Done after the base on each pass, so the flag ends up cleared whatever the base did with it.
    if (_TBBody* body = GetMainBody())
        bcBodySetFlags(body, BBODYFLAG_MOVING, 0);
}

int CPropDangerousObject::CollidedWith(EFEntityClassId, CPropObjectBase* other, _TBSimulationCollision* collisions,
                                       int count)
{
    // Only the first collision's point is used, so one report deals damage once however many
    // points it holds.
    if (other && other->IsClass(FENTITYCLASSID_PLAYABLECHARACTER) && collisions && count > 0)
        HitSomething(other, collisions[0].collision.point);
    return 1;
}

void CPropDangerousObject::InContactWith(EFEntityClassId, CPropObjectBase* other, _TBSimulationContact* contact,
                                         int n)
{
    if (other && other->IsClass(FENTITYCLASSID_PLAYABLECHARACTER) && contact && n > 0)
        HitSomething(other, contact[0].collision.point);
}

void CPropDangerousObject::HitSomething(CPropObjectBase* other, float* point)
{
    const auto* ec = dynamic_cast<const CECDangerousObject*>(fEntityClass);
    const auto* kind = dynamic_cast<const CECPlayableCharacter*>(other->fEntityClass);
    // A filter of 0 hurts any playable character; otherwise one whose class is missing or of
    // another type is spared.
    if (ec && ec->fCharacterFilter != 0 && (!kind || kind->fPlayableCharacterType != ec->fCharacterFilter))
        return;
    if (!fTransform)
        return;
    // From the object towards the contact: the character is pushed away.
    float direction[4];
    // An object at x 2 touched at x 3 gives +1 in x. The length is not normalised, so it varies
    // with the distance to the contact.
    for (int k = 0; k < 3; k++)
        direction[k] = point[k] - fTransform->fPosition[k];
    direction[3] = 1.0f;
    SDamage damage = SDamage::Of(DAMAGEDBY_DANGEROUSOBJECT, fTransform->fPosition, direction);
    damage.m_pSource = this;
    other->Damage(&damage);
}

CFWorldNode* NodeFactory_CPropDangerousObject() { return new ("File", 0, BALLOC_GAME) CPropDangerousObject; }
