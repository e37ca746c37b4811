// The electrified hazard: a reference point above a group of props or
// trigger boxes that runs one repeating cycle of three phases for all of
// them. In the warning phase warning effects crackle on the hazard, in the
// dangerous phase its props are electrified (whatever touches them takes
// electricity damage) and in the off phase nothing shows. The cycle starts
// the class's start offset (a percentage of it) in; a checkpoint keeps the
// time in the cycle and the node's enabled and shown flags.
//
// The hazard finds its children and its two effect templates (the dangerous
// one an electricity effect, the other the warning effect) at fix-up, and
// hides and disables both templates. It keeps one CElectrifiedProp record
// per prop or trigger-box child, which places that child's effects; each
// update runs the clock, then every record with the phase it leaves and the
// phase it enters.
#pragma once
#include <cstdint>
#include <vector>

#include "Framework/Nodes/CRefPoint.h"

class CECElectrifiedObject;
class CElectrifiedProp;
class CFWorldNodeEffect;

enum EElectrifiedObjectStates : int32_t {
    ELECTRIFIED_WARNING = 0,
    ELECTRIFIED_DANGEROUS = 1,
    ELECTRIFIED_OFF = 2,
    ELECTRIFIED_UNCHANGED = 3,   // passed as the new phase when the phase holds
};

enum EElectrifiedObjectsEffectTypes : int32_t {
    ELECTRIFIED_WARNINGEFFECTS = 0,
    ELECTRIFIED_DANGEROUSEFFECTS = 1,
};

enum EElectrifiedPropType : int32_t {
    ELECTRIFIED_PROP = 0,
    ELECTRIFIED_TRIGGERBOX = 1,
};

class CElectrifiedObject : public CRefPoint {
public:
    // Asks for updates and post-updates.
    CElectrifiedObject();
    // Deletes the records.
    ~CElectrifiedObject() override;
    // The engine's; on the first pass the phase clock, the children and the effect templates.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The engine's update, then the phase clock, then every record.
    void Update() override;
    // The engine's post-update, then every record's.
    void PostUpdate() override;
    // The base's flag; a hazard switched off also puts out its effects and
    // its props' electricity, and one switched on takes up its phase again.
    void EnableNode(int enable) override;
    // The time in the cycle, then the enabled and shown flags.
    void LoadNode(char** cursor) override;
    int SaveNode(char** cursor) override;

    // Sets or clears the electrified flag of every direct prop child.
    void ElectrifyObjects(int on);
    // Shows and enables (or hides and disables) the effects of the kind on every record.
    void SetPropsEffectsVisibleAndEnabled(EElectrifiedObjectsEffectTypes type, int on);
    // The phase the time in the cycle falls in.
    EElectrifiedObjectStates PhaseAt(float time) const;

    const CECElectrifiedObject* Class() const;

    int32_t m_numChildren = 0;
    std::vector<CElectrifiedProp*> m_pProps;   // owned, one per child
    EElectrifiedObjectStates m_phase = ELECTRIFIED_WARNING;
    float m_cycleLength = 0.0f;
    float m_time = 0.0f;
    CFWorldNode* m_pDangerousTemplate = nullptr;
    CFWorldNode* m_pWarningTemplate = nullptr;
    int32_t m_dangerousTemplateFree = 1;
    int32_t m_warningTemplateFree = 1;

private:
    // A record for every child that is a prop of a derived class or a trigger box.
    void FindChildProps();
    // Finds, hides and disables the two effect templates among the children.
    void FindElectricityEffects();
    // Enters the phase the time falls in, electrifying the props in the dangerous phase only.
    void TakePhaseFromTime();
};
