// Three props that offer the hero an action while he stands at them: the
// shop, the save point (save the game through the pause screen in save
// mode) and the syphon control point (start the syphon maze). Each update
// each checks the current player character; when it is the hero, close
// enough and (for the shop and the syphon point) placed and facing right,
// it shows its button prompt on the HUD for a quarter of a second and
// registers itself with the hero as the object of that action. The hero's
// prompt handling does the rest for the save point and the syphon point;
// the shop's prompt leads nowhere. The prompt is renewed every update, so it
// goes 0.25 s after the hero leaves.
#pragma once
#include <cstdint>

#include "Audio/CSoundUser.h"
#include "FrontEnd/CComponent_Shop.h"
#include "Framework/Props/CPropObjectBase.h"

class CECMunShop;
class CECSavePoint;
class CECSyphonControl;
class CFSoundResource;
class CPropPlayableCharacter;

// The facing test of a prompt: the two vectors' scale and the limits of the
// angles p (of the hero's offset) and q (between the two facings).
struct SPromptFacing {
    float scale;
    float offsetLimit;   // p must lie strictly between 0 and this
    float facingLimit;   // q at most this
};

// Whether the hero at the position, facing as his orientation says, passes the prop's facing test; false
// for the hero at the prop's point or a zero facing.
bool PromptFacingPasses(const float* propPosition, const float* propOrientation, const float* heroPosition,
                        const float* heroOrientation, const SPromptFacing& facing);

class CPropMunShop : public CPropObjectBase {
public:
    CPropMunShop();
    ~CPropMunShop() override;
    // Last pass, after the prop base: the class's seven pairs into the stock, the loop sound made.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The body's pre-shutdown; on pass 0 the loop sound is let go.
    void PreShutdown(int pass) override;
    // The loop started once it is ready, then the prompt.
    void Update() override;

    // The class when it is a shop, else null.
    const CECMunShop* Class() const;

    SShopItem m_stock[SHOP_ITEMS];   // the shop screen's record: type (the item number), cost, stock
    CFSoundResource* m_pLoopSound = nullptr;
    uint8_t m_soundStarted = 0;
    CSoundUser m_soundUser;
};

class CPropSavePoint : public CPropObjectBase {
public:
    ~CPropSavePoint() override;
    // Last pass, after the prop base: the linked node.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The prompt while available and the hero near; armed again once a used point sees him leave.
    void Update() override;

    // The class when it is a save point, else null.
    const CECSavePoint* Class() const;

    uint8_t m_available = 1;
    CFWorldNode* m_pLinkedNode = nullptr;
    uint8_t m_used = 0;
};

class CPropSyphonControlPoint : public CPropObjectBase {
public:
    ~CPropSyphonControlPoint() override;
    // The prop base's fix-up only.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // While active, the prompt to the hero near and facing it.
    void Update() override;
    // Switches the offer on (non-zero) or off.
    void SetActive(unsigned char active) { m_active = active; }

    // The maze the point offers: its class's cell array (null without one) and maze type.
    CFWorldNode* MazeCells() const;
    int32_t MazeType() const;
    // The class when it is a syphon control point, else null.
    const CECSyphonControl* Class() const;

    uint8_t m_active = 1;
};
