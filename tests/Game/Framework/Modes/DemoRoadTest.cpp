// The demo's whole road, headless, on an empty card folder with the demo's
// pad script: the boot's card check, the title, a new game, and Zarvos Pit
// with the HUD of the menus of play. A probe mode notes each frame the root
// mode's state, the HUD screen and pointer, the coin counter's and the
// health display's records, the player and the hero's state, the hero's face
// parts, and Zarvos Pit's arrow, beacon and panel; then the hero's moves: a
// charged rev roll, a jump out of it, three chained butt bounces and a
// three-punch combo; then the walk to the far side, where the dot fountain
// sprays around him, and through the Tunnel's mouth, eating the dots and
// the classic pellet on the way; then back out east, where the spectral
// hunter, turned blue by the pellet, waits and he walks into it and eats it, to the
// two walls beyond the far edge, where he kicks up between them, and west to the ferry, which he
// rides through its rest at the near end; then south into the yard, past the
// proximity platform, over the crumbling slab, down the block's stages, on
// the rev plate and its platform, and down the slope in a skid he jumps out of;
// then the chrome pellet, the cherry, the heart, the extra life and the coin
// he celebrates; last, in the gauntlet south of the yard, the crate he
// punches through its stages until it bursts and drops the coin it held,
// the turret whose beam is cut by the pillar and then hurts him until his
// electric pill's bolts destroy it, the rocks that warn, fall and break as
// he passes, and the electrified fence that hurts him once before he walks
// through it while it is off. A stand-in hero notes each hurt and its cause;
// the sound layer's counts of started voices tell when the crate's knock
// and crash, the beam's hum and the rocks' crash began.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "../GameBootEnv.h"
#include "../GameProbe.h"
#include "Game/Audio/TestSamples.h"
#include "Cameras/FP_CHintCamera.h"
#include "Characters/CPropGulpo.h"
#include "Characters/CPropGulpo.h"
#include "Dialogue/CGulpoAttachmentManager.h"
#include "Dialogue/FaceAttachmentParts.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Props/CPropAttachment.h"
#include "Framework/Props/CPropBobbingArrow.h"
#include "Framework/Props/CPropUVShifter.h"
#include "Framework/Props/CSimpleAnimObject.h"
#include "bKernel/bString.h"
#include "bSound/bSampleStarts.h"
#include "bMaths/bMathsQuat.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFTransform.h"
#include "Characters/GulpoStates.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Player/SDamage.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/States/CStateManager.h"
#include "FrontEnd/CComponent_Hud.h"
#include "Game/FrontEnd/HudPopUps.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "FrontEnd/CHudBase.h"
#include "FrontEnd/CHud_HealthLives.h"
#include "Framework/Nodes/CRoom.h"
#include "Characters/GulpoStatesHandOver.h"
#include "Props/CCollectible.h"
#include "Props/CCollectiblesManager.h"
#include "Props/CMunDotManager.h"
#include "Props/CMundotFountainManager.h"
#include "Props/CPropAdvancedMovingPlatform.h"
#include "Props/CPropButtBouncePlatform.h"
#include "Props/CPropAnimatingSpikes.h"
#include "Props/CPropDestructableObject.h"
#include "Props/CPropGunTurret.h"
#include "Props/CPropFallingObject.h"
#include "Props/CElectrifiedObject.h"
#include "frRuntime/CFWorldNodeEffect.h"
#include "Props/CPropCrumblingPlatform.h"
#include "Props/CPropMovingPlatform.h"
#include "Props/CPropProximityPlatform.h"
#include "Props/CPropRevRollPlate.h"
#include "Props/CPropRevRollPlatform.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFFactoryClass.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "feCore/fEngineClasses.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"
#include "frRuntime/frRegistries.h"
#include "TestPaths.h"

namespace {

constexpr int kFrames = 8841;

// What the probe saw on one frame.
struct SRoadFrame {
    int gameState = -1;
    uint32_t screens = 0;     // the screens active, a bit each
    bool hudActive = false;   // screen 9
    bool hudPointer = false;  // the root mode's HUD pointer
    int coinState = -1;       // item 3's slide state
    std::string coinText;
    int coinsTaken = 0;
    int healthState = -1;     // item 1's slide state
    int shownHealth = -1, shownLives = -1;
    int health = -1, lives = -1;
    bool hero = false;
    bool blinking = false;    // the hero hurt a moment ago, blinking
    std::string move;         // the hero's move and its phase or stage, "" in other states
    float at[3] = {};         // the hero's place
    float frameTime = 0.0f;   // the engine's frame time before the level's update
    int faceAttached = -1;    // the face's parts following their nodes of the level's character
    int faceShown = -1;       // of them, those whose actors draw
    bool mouthOpen = false;   // the head's open mouth stands for the mouth part
    float faceOffset = 0.0f;  // the farthest a part is from its node
    bool arrowShown = false;
    float arrowHeight = 0.0f;
    int beaconState = -1;
    float beaconOpacity = 0.0f;
    float panelU = -1.0f;
    int dotsTaken = 0;
    char ferry = '-';         // out, back, resting at its far end, or paused at its start (O, B, E, S)
    float ferryAt[3] = {};
    float spinnerTurn = 0.0f; // the spinner's turn about y
    float spinnerHeight = 0.0f;
    int fountainDots = 0;     // the fountain's dots in flight
    int dotsInLevel = 0;      // the dots the level announced
    std::string room;         // the hero's room
    std::string viewRoom;     // the level's current room, the camera's
    int roomDots[2] = {};     // the dots laid in the Pit and in the Tunnel
    int roomActive[2] = {};   // of them, those still to be eaten
    int score = 0;            // the player's level score
    int pillType = -1;        // the hero's pill, -1 none
    bool eatingGhost = false; // the hero eats an edible spectral creature
    float pillTimer = 0.0f;
    float fov = 0.0f;         // the hint camera's horizontal field of view and where it heads
    float targetFov = 0.0f;
    // The yard south of the Pit.
    bool revving = false;     // the hero revs on the spot
    int plateDriven = 0;
    float wheelSpeed = 0.0f;
    float liftDistance = 0.0f;  // the rev plate's platform along its road
    bool liftWaiting = false;
    int slabState = -1;
    int blockStage = -1, blockTarget = -1;
    float blockTop = 0.0f;
    int ghostState = -1;
    float ghostOpacity = -1.0f;
    // The pick-ups at the yard's end.
    bool chromeLook = false;  // the hero drawn metal
    bool pillGlow = false;    // the chrome pill's first glow shown
    int heartState = -1;
    float heartOpacity = -1.0f;
    bool cherryTaken = false;
    int celebrate = -1;       // the celebration's phase, -1 out of it
    int prizeStage = -1;
    float prizeScale = 0.0f;
    // The gauntlet south of the yard.
    int crateHitPoints = -1;  // the first crate's hit points, stage and death state
    int crateStage = -1;
    int crateDeath = -1;
    int crateShards = 0;      // its shards alive
    bool crateCoinOut = false;  // the coin it held, shown and enabled
    bool crateCoinTaken = false;
    int turretState = -1;     // the turret's firing state, hit points and death state
    int turretHitPoints = -1;
    int turretDeath = -1;
    bool beamOn = false;      // its beam alive
    float beamEnd[3] = {};    // where the beam ends
    int rockFall[3] = {-1, -1, -1};  // the three rocks' fall states and death states
    int rockDeath[3] = {-1, -1, -1};
    bool rockWarning[3] = {};        // their warning dust shown
    int fencePhase = -1;             // the fence's phase
    uint32_t crateHits = 0;          // voices started so far: the crate's hit, the break of the crate and of
    uint32_t breaks = 0;             // the rocks, and the beam's hum
    uint32_t beamHums = 0;
    int beamHumming = 0;             // live voices of the beam's hum and of the fence's crackle
    int crackles = 0;
    int popUps = 0;                  // the HUD's score strings in flight, and the latest one's text,
    std::string popUp;               // height and scale
    float popUpY = 0.0f;
    float popUpScale = 0.0f;
};
std::vector<SRoadFrame> g_road;

// Each hurt the hero took: the road's frame it came in (the probe's next
// frame) and its cause.
struct SRoadHurt {
    size_t frame = 0;
    EDamagedBy cause = DAMAGEDBY_COUNT;
};
std::vector<SRoadHurt> g_hurts;

// The hero, noting each hit he takes.
class DemoRoadGulpo : public CPropGulpo {
public:
    int Damage(SDamage* damage) override
    {
        const int taken = CPropGulpo::Damage(damage);
        if (taken)
            g_hurts.push_back({g_road.size(), damage->m_cause});
        return taken;
    }
};

// The face's parts and the character's actor nodes they follow.
const char* const kFaceNodes[GULPOPART_CUTSCENEHEAD] = {"head", "mouth", "left_eye", "right_eye", "attach1"};

// The face of the level's character: its parts attached to their nodes, those shown, and the farthest from its node.
void ProbeFace(CGameMode_World* level, SRoadFrame* frame)
{
    CCharacterManager* characters = level ? level->GetCharacterManager() : nullptr;
    CPropCharacter* character = characters ? characters->m_pCurrentCharacter : nullptr;
    CGulpoAttachmentManager* face = character ? HeroFaceManager(character) : nullptr;
    if (!face || !character->fActorResource)
        return;
    frame->faceAttached = frame->faceShown = 0;
    frame->mouthOpen = face->m_mouthShape == GULPOMOUTH_HEADOPEN;
    for (int i = 0; i < GULPOPART_CUTSCENEHEAD; i++) {
        CPropAttachment* part = face->m_pParts[i];
        const unsigned int crc = bkStringLwrCRC(kFaceNodes[i], 0);
        if (!part || part->fAttachedTo != character || part->fActorNodeCRC != crc || !part->GetSafeTransform())
            continue;
        frame->faceAttached++;
        frame->faceShown += !FacePartHidden(part) && (part->fFlags & FWORLDNODE_SHOWN);
        CFActorNodeTransform node(character->fActorResource, crc, FTRANSFORM_ORIENTED);
        node.Evaluate();
        float squared = 0.0f;
        for (int k = 0; k < 3; k++) {
            const float d = part->GetSafeTransform()->fPosition[k] - node.fPosition[k];
            squared += d * d;
        }
        frame->faceOffset = std::max(frame->faceOffset, std::sqrt(squared));
    }
}

// Zarvos Pit's ferry, spinner and dot fountain.
void ProbePlatforms(CGameMode_World* level, SRoadFrame* frame)
{
    if (auto* ferry = dynamic_cast<CPropMovingPlatform*>(level->FindNode("PitFerry", nullptr, 1))) {
        if (ferry->m_state == 1)
            frame->ferry = ferry->IsPlatformPausedAtKnot(1) ? 'E' : 'S';
        else
            frame->ferry = ferry->m_direction == PLATFORM_FORWARD ? 'O' : 'B';
        const CFTransform* at = ferry->fNextTransform ? ferry->fNextTransform : ferry->fTransform;
        for (int k = 0; k < 3 && at; k++)
            frame->ferryAt[k] = at->fPosition[k];
    }
    if (auto* spinner = dynamic_cast<CPropAdvancedMovingPlatform*>(level->FindNode("PitSpinner", nullptr, 1))) {
        frame->spinnerTurn = spinner->m_spinAngle[1];
        const CFTransform* at = spinner->fNextTransform ? spinner->fNextTransform : spinner->fTransform;
        frame->spinnerHeight = at ? at->fPosition[1] : 0.0f;
    }
    const char* const rooms[2] = {"Pit", "Tunnel"};
    for (int r = 0; r < 2; r++)
        if (auto* room = dynamic_cast<CRoom*>(level->FindNode(rooms[r], nullptr, 1)); room && room->m_pDotManager) {
            frame->roomDots[r] = room->m_pDotManager->m_dotCount;
            for (const CMunDotManager::SMunDot* dot = room->m_pDotManager->m_pActive; dot; dot = dot->next)
                frame->roomActive[r]++;
        }
    if (CMundotFountainManager* fountains = level->m_pMundotFountainManager)
        for (const _TBBody& body : fountains->m_bodies)
            frame->fountainDots += body.simulation != nullptr;
}

// The yard's slab, proximity platform, block and rev plate with its platform.
void ProbeYard(CGameMode_World* level, SRoadFrame* frame)
{
    if (auto* slab = dynamic_cast<CPropCrumblingPlatform*>(level->FindNode("YardSlab", nullptr, 1)))
        frame->slabState = slab->m_state;
    if (auto* ghost = dynamic_cast<CPropProximityPlatform*>(level->FindNode("YardGhost", nullptr, 1))) {
        frame->ghostState = ghost->m_state;
        frame->ghostOpacity = ghost->Opacity();
    }
    if (auto* block = dynamic_cast<CPropButtBouncePlatform*>(level->FindNode("YardBlock", nullptr, 1))) {
        frame->blockStage = block->m_stage;
        frame->blockTarget = block->m_targetStage;
        frame->blockTop = block->GetSafeTransform()->fPosition[1] + 100.0f;
    }
    if (auto* plate = dynamic_cast<CPropRevRollPlate*>(level->FindNode("YardPlate", nullptr, 1))) {
        frame->plateDriven = plate->m_driven;
        frame->wheelSpeed = plate->m_wheelSpeed;
    }
    if (auto* lift = dynamic_cast<CPropRevRollPlatform*>(level->FindNode("YardLift", nullptr, 1))) {
        frame->liftDistance = lift->m_distance;
        frame->liftWaiting = lift->m_waiting;
    }
    if (auto* heart = dynamic_cast<CCollectible*>(level->FindNode("YardHeart", nullptr, 1))) {
        frame->heartState = heart->m_state;
        frame->heartOpacity = heart->Opacity();
    }
    if (auto* cherry = dynamic_cast<CCollectible*>(level->FindNode("YardCherry", nullptr, 1)))
        frame->cherryTaken = cherry->m_collected != 0;
}

// The hero's chrome look, his chrome pill's glow and his celebration.
void ProbePickUps(CPropGulpo* hero, SRoadFrame* frame)
{
    frame->chromeLook = hero->m_chromeLookShown != 0;
    const CFWorldNode* glow = CPropGulpo::ms_numPillGlowElements[1] > 0 ? CPropGulpo::ms_pNewPillGlows[1][0] : nullptr;
    frame->pillGlow = glow && (glow->fFlags & FWORLDNODE_SHOWN) && (glow->fFlags & FWORLDNODE_ENABLED);
    if (auto* celebrate = dynamic_cast<CGulpoStateCelebrate*>(hero->m_pStateCelebrate);
        celebrate && hero->InState(celebrate)) {
        frame->celebrate = celebrate->m_phase;
        frame->prizeStage = celebrate->m_prizeStage;
        frame->prizeScale = celebrate->m_prizeScale;
    }
}

// The gauntlet's crate and the coin it holds.
void ProbeGauntlet(CGameMode_World* level, SRoadFrame* frame)
{
    if (auto* crate = dynamic_cast<CPropDestructableObject*>(level->FindNode("GauntletCrate", nullptr, 1))) {
        frame->crateHitPoints = crate->m_hitPoints;
        frame->crateStage = crate->m_damageStage;
        frame->crateDeath = crate->m_deathState;
        frame->crateShards = crate->m_numLiveShards;
    }
    if (auto* turret = dynamic_cast<CPropGunTurret*>(level->FindNode("GauntletTurret", nullptr, 1))) {
        frame->turretState = turret->m_firingState;
        frame->turretHitPoints = turret->m_hitPoints;
        frame->turretDeath = turret->m_deathState;
        frame->beamOn = turret->m_pProjectile != nullptr;
        if (const CProjectile* beam = turret->m_pProjectile) {
            TBVector forward;
            bmQuatToForwardVector(forward, beam->m_orientation);
            for (int k = 0; k < 3; k++)
                frame->beamEnd[k] = beam->m_position[k] + forward[k] * beam->m_beamLength;
        }
    }
    const char* const rocks[3] = {"ZpRockA", "ZpRockB", "ZpRockC"};
    for (int r = 0; r < 3; r++)
        if (auto* rock = dynamic_cast<CPropFallingObject*>(level->FindNode(rocks[r], nullptr, 1))) {
            frame->rockFall[r] = rock->m_fallState;
            frame->rockDeath[r] = rock->m_deathState;
            const CFWorldNodeEffect* dust = rock->m_pWarningEffect;
            frame->rockWarning[r] = dust && (dust->fFlags & FWORLDNODE_SHOWN) && !(dust->fEffectFlags & FEFFECT_IDLE);
        }
    if (auto* fence = dynamic_cast<CElectrifiedObject*>(level->FindNode("ZpFence", nullptr, 1)))
        frame->fencePhase = fence->m_phase;
    frame->crateHits = bsSampleStarts(bkStringCRC("s_demo_crate_hit.wav", 0));
    frame->breaks = bsSampleStarts(bkStringCRC("s_demo_crate_break.wav", 0));
    frame->beamHums = bsSampleStarts(bkStringCRC("s_demo_beam_loop.wav", 0));
    frame->beamHumming = int(ChannelsNamed("s_demo_beam_loop.wav").size());
    frame->crackles = int(ChannelsNamed("s_demo_fence_crackle_loop.wav").size());
    if (auto* coin = dynamic_cast<CCollectible*>(level->FindNode("GauntletCoin", nullptr, 1))) {
        frame->crateCoinOut = (coin->fFlags & FWORLDNODE_SHOWN) && (coin->fFlags & FWORLDNODE_ENABLED);
        frame->crateCoinTaken = coin->m_collected != 0;
    }
}

// Zarvos Pit's arrow, beacon and panel.
void ProbeProps(CGameMode_World* level, SRoadFrame* frame)
{
    if (auto* arrow = dynamic_cast<CPropBobbingArrow*>(level->FindNode("PitArrow", nullptr, 1))) {
        frame->arrowShown = arrow->fFlags & FWORLDNODE_SHOWN;
        frame->arrowHeight = arrow->GetSafeTransform()->fPosition[1];
    }
    if (auto* beacon = dynamic_cast<CSimpleAnimObject*>(level->FindNode("PitBeacon", nullptr, 1))) {
        frame->beaconState = beacon->m_state;
        frame->beaconOpacity = beacon->fActorResource ? beacon->fActorResource->fAlpha : -1.0f;
    }
    if (auto* panel = dynamic_cast<CPropUVShifter*>(level->FindNode("PitPanel", nullptr, 1)))
        frame->panelU = panel->m_u;
    ProbePlatforms(level, frame);
    ProbeYard(level, frame);
    ProbeGauntlet(level, frame);
}
// A string overlay's text as ASCII.
std::string TextOf(const CFWorldNode* node)
{
    auto* text = dynamic_cast<const CFWorldNodeStringOverlay*>(node);
    std::string out;
    for (const char16_t* c = text && text->fText ? text->fText : u""; *c; c++)
        out += char(*c);
    return out;
}

// The hero's move as "roll 1", "bounce 3", "punch 2", "kick" or "cling" (the wall kick's), "rev" (on the
// spot), "skid", "skid jump" or "celebrate", or "".
std::string MoveOf(CPropGulpo* hero)
{
    CState* state = hero->m_pStateManager->CurrentState();
    if (auto* roll = dynamic_cast<CGulpoStateRevRoll*>(state))
        return "roll " + std::to_string(roll->m_phase);
    if (auto* bounce = dynamic_cast<CGulpoStateButtBounce*>(state))
        return "bounce " + std::to_string(bounce->m_stage);
    if (auto* punch = dynamic_cast<CGulpoStatePunch*>(state))
        return "punch " + std::to_string(punch->m_phase);
    if (auto* wall = dynamic_cast<CGulpoStateWallKick*>(state))
        return wall->m_kicking ? "kick" : "cling";
    if (dynamic_cast<CGulpoStateStaticRevRoll*>(state))
        return "rev";
    if (dynamic_cast<CGulpoStateSkidRoll*>(state))
        return "skid";
    if (dynamic_cast<CGulpoStateJumpFromSlopeRoll*>(state))
        return "skid jump";
    if (dynamic_cast<CGulpoStateCelebrate*>(state))
        return "celebrate";
    return "";
}

// The engine's frame time after the level's update, a frame at a time.
std::vector<float> g_frameTimesAfterLevel;


class DemoRoadProbe : public CProbeMode {
public:
    DemoRoadProbe() : CProbeMode("DemoRoadProbe") {}
    void Update() override
    {
        SRoadFrame frame;
        CMode_Game* game = CMode_Game::Get();
        if (!game) {
            g_road.push_back(frame);
            return;
        }
        frame.gameState = game->m_gameState;
        for (int n = 0; game->m_pFrontEndManager && n < FRONTEND_COMPONENTS; n++)
            if (game->m_pFrontEndManager->IsActive(n))
                frame.screens |= 1u << n;
        frame.hudActive = game->m_pFrontEndManager && game->m_pFrontEndManager->IsActive(FRONTEND_HUD);
        frame.hudPointer = game->m_pHud != nullptr;
        frame.health = game->m_player.Health();
        frame.score = game->m_player.Score();
        frame.lives = game->m_player.Lives();
        if (CComponent_Hud* hud = game->m_pHud) {
            const SHudItemRecord& coins = hud->m_items[HUDITEM_VEXLOCOINS];
            frame.coinState = int(coins.state);
            if (auto* counter = dynamic_cast<CHud_VexloCoins*>(coins.controller))
                frame.coinText = TextOf(counter->m_pAmount);
            frame.popUps = HudStringsInFlight(hud);
            for (char16_t c : HudLatestString(hud))
                frame.popUp += char(c);
            for (const SHudMovingString& record : hud->m_movingStrings)
                if (record.remaining > 0.0f && record.node && HudTextOf(record.node) == HudLatestString(hud)) {
                    frame.popUpY = record.node->fProperties[FOVERLAYPROP_Y].value;
                    frame.popUpScale = record.node->fProperties[FOVERLAYPROP_SCALEX].value;
                }
            const SHudItemRecord& health = hud->m_items[HUDITEM_HEALTHLIVES];
            frame.healthState = int(health.state);
            if (auto* display = dynamic_cast<CHud_HealthLives*>(health.controller)) {
                frame.shownHealth = display->m_shownHealth;
                frame.shownLives = display->m_shownLives;
            }
        }
        if (game->m_pCollectiblesManager) {
            frame.coinsTaken = game->m_pCollectiblesManager->m_collected[COLLECTIBLETYPE_COIN];
            frame.dotsTaken = game->m_pCollectiblesManager->m_collected[COLLECTIBLETYPE_DOT];
            frame.dotsInLevel = game->m_pCollectiblesManager->m_totals[COLLECTIBLETYPE_DOT];
        }
        CGameMode_World* level = game->m_pLevelWorld;
        auto* hero = level ? dynamic_cast<CPropGulpo*>(level->FindNode("Gulpo", nullptr, 1)) : nullptr;
        if (hero && hero->m_pStateManager) {
            frame.hero = true;
            frame.move = MoveOf(hero);
            frame.pillType = hero->m_pillType;
            frame.pillTimer = hero->m_pillTimer;
            frame.eatingGhost = hero->InState(hero->m_pStateEatGhost);
            frame.revving = hero->InState(hero->m_pStateStaticRevRoll);
            frame.blinking = hero->m_hurtTimer > 0.0f;
            ProbePickUps(hero, &frame);
            for (int k = 0; k < 3; k++)
                frame.at[k] = hero->GetSafeTransform()->fPosition[k];
            frame.room = hero->fRoom ? hero->fRoom->fName : "";
            frame.viewRoom = level->fCurrentRoom ? level->fCurrentRoom->fName : "";
            ProbeProps(level, &frame);
            if (FP_CHintCamera* camera = LevelHintCamera()) {
                frame.fov = camera->fFov[0];
                frame.targetFov = camera->fTargetFov[0];
            }
        }
        frame.frameTime = CFSystem::deltaT60ths;
        ProbeFace(level, &frame);
        g_road.push_back(frame);
    }
};

// Item 3's slide state between the level's update and the HUD's: the probe
// polls in their update phase and keeps itself just below the HUD screen on
// the stack, a step a frame (the poll order within a phase is the stack's).
std::vector<int> g_coinStatesBeforeHud;

class DemoRoadHudProbe : public CFMode {
public:
    DemoRoadHudProbe() : CFMode("DemoRoadHudProbe")
    {
        SetPollFlags(fFocusBit(FMODEFOCUS_UPDATE), 0xFFFFFFFF);
        fBehaviour[FMODEFOCUS_UPDATE] = FMODEBEHAVIOUR_ALWAYS;
    }
    void Update() override
    {
        CMode_Game* game = CMode_Game::Get();
        CComponent_Hud* hud = game ? game->m_pHud : nullptr;
        if (!hud)
            return;
        fPhaseOrder[FMODEFOCUS_UPDATE] = hud->fPhaseOrder[FMODEFOCUS_UPDATE];
        const int here = Index(this), below = Index(hud) - 1;
        if (here != below) {
            feModeStack->MoveMode(here < below ? FMODEMOVE_UP : FMODEMOVE_DOWN, this, nullptr);
            return;
        }
        g_coinStatesBeforeHud.push_back(int(hud->m_items[HUDITEM_VEXLOCOINS].state));
        g_frameTimesAfterLevel.push_back(CFSystem::deltaT60ths);
    }

private:
    static int Index(const CFMode* mode)
    {
        for (int i = 0; i < feModeStack->fModeCount; i++)
            if (feModeStack->fModes[i] == mode)
                return i;
        return -1;
    }
};

struct DemoRoad : GameBoot {
    void SetUp() override
    {
        GameBoot::SetUp();
        g_road.clear();
        g_hurts.clear();
        frRegisterNodeFactory("CPropGulpo", [] { return static_cast<CFWorldNode*>(new ("File", 0, BALLOC_GAME) DemoRoadGulpo); });
        noofRegisteredClasses = 0;
        g_coinStatesBeforeHud.clear();
        g_frameTimesAfterLevel.clear();
        feRegisterClass("DemoRoadProbe",
                        [] { return static_cast<CFFactoryClass*>(new ("File", 0, BALLOC_GAME) DemoRoadProbe); });
        feRegisterClass("DemoRoadHudProbe",
                        [] { return static_cast<CFFactoryClass*>(new ("File", 0, BALLOC_GAME) DemoRoadHudProbe); });
        disc = DEMO_DISC_PATH;
        cardFolder = testing::TempDir() + "demoroad-card-" + std::to_string(getpid());
        std::filesystem::remove_all(cardFolder);
        std::filesystem::create_directories(cardFolder);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(cardFolder);
        GameBoot::TearDown();
    }
};

// Each value once in a row, as the frames show it.
template <typename T>
std::vector<T> Changes(T SRoadFrame::*field, size_t from = 0)
{
    std::vector<T> seen;
    for (size_t i = from; i < g_road.size(); i++)
        if (seen.empty() || seen.back() != g_road[i].*field)
            seen.push_back(g_road[i].*field);
    return seen;
}

// The first frame from `from` on that passes the test, or the road's end.
template <class Test>
size_t FirstFrame(size_t from, Test test)
{
    while (from < g_road.size() && !test(g_road[from]))
        from++;
    return from;
}

// The gauntlet south of the yard: four combos at the crate, each landing
// one hit, with the third punch's lunge, of 2: its hit points 8, 6, 4, 2,
// 0 and its looks whole, cracked, split and broken, each hit with the
// crate's knock; at the fourth it breaks with its crash and bursts
// into its six shards, which live 1 to 2 s, and its ten dots, which come
// out within 100 of him and are eaten at once (10 points each), and shows
// the coin it held, which he takes as he walks on over its place. Then the
// turret beyond the pillar, and the electric pill's bolts that destroy it.
void ExpectTheGauntlet(size_t from)
{
    EXPECT_EQ(Changes(&SRoadFrame::crateHitPoints, from), (std::vector<int>{8, 6, 4, 2, 0}));
    EXPECT_EQ(Changes(&SRoadFrame::crateStage, from), (std::vector<int>{0, 1, 2, 3}));
    size_t lastHit = from;
    for (size_t i = from; i < g_road.size(); i++)
        if (g_road[i].crateHitPoints < g_road[i - 1].crateHitPoints) {
            SCOPED_TRACE(i);
            bool lunged = false;
            for (size_t k = i - 15; k < i; k++)
                lunged |= g_road[k].move == "punch 4";
            EXPECT_TRUE(lunged) << "the third punch lands";
            const bool broken = g_road[i].crateHitPoints == 0;
            EXPECT_EQ(g_road[i].crateHits - g_road[i - 1].crateHits, broken ? 0u : 1u) << "its knock";
            EXPECT_EQ(g_road[i].breaks - g_road[i - 1].breaks, broken ? 1u : 0u) << "its crash";
            lastHit = i;
        }
    EXPECT_EQ(g_road[lastHit].crateHits - g_road[from].crateHits, 3u) << "no knock but the hits'";
    EXPECT_EQ(g_road.back().crateHits, g_road[lastHit].crateHits);
    EXPECT_EQ(g_road[lastHit].breaks - g_road[from].breaks, 1u) << "no crash but the break's";
    const size_t burst =
        FirstFrame(from, [](const SRoadFrame& f) { return f.crateDeath == DESTRUCTABLE_SHARDS; });
    ASSERT_LT(burst, g_road.size()) << "the crate never burst";
    const SRoadFrame &before = g_road[burst - 1], &after = g_road[burst];
    EXPECT_EQ(before.crateHitPoints, 0);
    EXPECT_EQ(after.crateShards, 6);
    EXPECT_TRUE(after.crateCoinOut);
    EXPECT_FALSE(before.crateCoinOut);
    EXPECT_EQ(after.dotsTaken - before.dotsTaken, 10);
    EXPECT_EQ(after.score - before.score, 100);
    EXPECT_EQ(g_road[burst + 59].crateShards, 6) << "none dies within its shortest life";
    EXPECT_EQ(g_road[burst + 121].crateShards, 0) << "all gone within the longest";
    const size_t coin = FirstFrame(burst, [](const SRoadFrame& f) { return f.crateCoinTaken; });
    ASSERT_LT(coin, g_road.size()) << "the crate's coin never taken";
    EXPECT_EQ(g_road[coin].coinsTaken, 5);
    EXPECT_LT(g_road[coin].at[2], -4450.0f) << "over the crate's place";

    // The turret notices him within 1,000 (standing behind the pillar, 830
    // away), warns for 2 s (120 frames) and fires its beam, which keeps on
    // him from then on. While he stands behind the pillar the beam ends on
    // its south face (z -5000 + 40); when he steps out west for the electric
    // pellet it swings onto him and hurts him once, as a projectile. With
    // the electric pill he shocks it: its 6 hit points go in the one attack
    // and it scores 500, and its beam goes out with it.
    const size_t noticed = FirstFrame(coin, [](const SRoadFrame& f) { return f.turretState == TURRET_WARNING; });
    ASSERT_LT(noticed, g_road.size()) << "the turret never noticed him";
    EXPECT_LT(std::hypot(g_road[noticed].at[0] + 157.0f, g_road[noticed].at[2] + 5700.0f), 1000.0f);
    const size_t firing = FirstFrame(noticed, [](const SRoadFrame& f) { return f.turretState == TURRET_FIRING; });
    EXPECT_NEAR(double(firing - noticed), 120.0, 2.0);
    EXPECT_TRUE(g_road[firing].beamOn);
    EXPECT_FALSE(g_road[firing - 1].beamOn);
    // Its hum starts with it, once, and plays while it burns.
    EXPECT_EQ(g_road[firing].beamHums - g_road[firing - 1].beamHums, 1u);
    EXPECT_EQ(g_road.back().beamHums - g_road[from].beamHums, 1u);
    EXPECT_EQ(Changes(&SRoadFrame::turretState, coin),
              (std::vector<int>{TURRET_TRACKING, TURRET_WARNING, TURRET_FIRING}));
    const size_t steppedOut = FirstFrame(firing, [](const SRoadFrame& f) { return f.at[0] < -167.0f; });
    ASSERT_LT(steppedOut, g_road.size());
    int onTheFace = 0;
    for (size_t i = firing; i < steppedOut; i++) {
        SCOPED_TRACE(i);
        ASSERT_LT(g_road[i].at[2], -4850.0f) << "behind the pillar";
        ASSERT_LE(g_road[i].beamEnd[2], -5039.9f) << "never through the pillar";
        onTheFace += std::fabs(g_road[i].beamEnd[2] + 5040.0f) < 0.5f;
    }
    EXPECT_GT(onTheFace, 30) << "grown to the pillar, it stays on its face";
    std::vector<SRoadHurt> beamHurts;
    for (const SRoadHurt& hurt : g_hurts)
        if (hurt.frame >= firing && hurt.frame < FirstFrame(coin, [](const SRoadFrame& f) { return f.turretHitPoints == 0; }))
            beamHurts.push_back(hurt);
    ASSERT_EQ(beamHurts.size(), 1u);
    EXPECT_EQ(beamHurts[0].cause, DAMAGEDBY_PROJECTILE) << "the beam manager's cause";
    const SRoadFrame& hit = g_road[beamHurts[0].frame];
    EXPECT_GT(beamHurts[0].frame, steppedOut);
    EXPECT_LT(std::hypot(hit.beamEnd[0] - hit.at[0], hit.beamEnd[2] - hit.at[2]), 60.0f) << "the beam ends on him";
    const size_t electric = FirstFrame(coin, [](const SRoadFrame& f) { return f.pillType == GULPO_PILL_ELECTRIC; });
    ASSERT_LT(electric, g_road.size()) << "the electric pill never taken";
    EXPECT_EQ(Changes(&SRoadFrame::turretHitPoints, coin), (std::vector<int>{6, 0}));
    const size_t shocked = FirstFrame(electric, [](const SRoadFrame& f) { return f.turretHitPoints == 0; });
    ASSERT_LT(shocked, g_road.size()) << "the turret never destroyed";
    EXPECT_EQ(g_road[shocked].score - g_road[shocked - 1].score, 500);
    EXPECT_EQ(g_road[shocked].popUps - g_road[shocked - 1].popUps, 1);
    EXPECT_EQ(g_road[shocked].popUp, "500") << "its pop-up";
    // The string rises and grows as it fades.
    ASSERT_LT(shocked + 20, g_road.size());
    EXPECT_EQ(g_road[shocked + 20].popUp, "500");
    EXPECT_GT(g_road[shocked + 20].popUpY, g_road[shocked + 1].popUpY) << "rising";
    EXPECT_GT(g_road[shocked + 20].popUpScale, g_road[shocked + 1].popUpScale) << "growing";
    EXPECT_EQ(g_road[shocked].turretDeath, DESTRUCTABLE_DEAD);
    EXPECT_EQ(g_road[shocked].pillType, GULPO_PILL_ELECTRIC);
    for (size_t i = firing; i < shocked; i++)
        ASSERT_EQ(g_road[i].beamHumming, 1) << i;
    for (size_t i = shocked; i < g_road.size(); i++) {
        ASSERT_FALSE(g_road[i].beamOn) << i;
        ASSERT_EQ(g_road[i].beamHumming, 0) << "its hum goes out with it: " << i;
    }
}

// At the gauntlet's far end: the three rocks before the fence, east of his
// way, warn with their dust as he comes within 400 of each in turn, fall
// once it has settled (at least 1 s) and break into shards on the floor
// ahead of him, missing him.
// Then the fence across the way at z -6000: its phases run 2 s warning,
// 3 s dangerous, 2 s off. He walks into its box in a dangerous phase and is
// hurt once, by electricity, backs off, and walks through in the off phase.
void ExpectTheFarEnd(size_t from)
{
    size_t warned[3] = {};
    for (int r = 0; r < 3; r++) {
        SCOPED_TRACE(r);
        const auto rock = [r](const SRoadFrame& f) { return f.rockFall[r]; };
        std::vector<int> states;
        for (size_t i = from; i < g_road.size(); i++)
            if (states.empty() || states.back() != rock(g_road[i]))
                states.push_back(rock(g_road[i]));
        EXPECT_EQ(states, (std::vector<int>{FALLING_HANGING, FALLING_WARNING, FALLING_FALLING, FALLING_LANDED}));
        warned[r] = FirstFrame(from, [&](const SRoadFrame& f) { return rock(f) == FALLING_WARNING; });
        const size_t falling = FirstFrame(warned[r], [&](const SRoadFrame& f) { return rock(f) == FALLING_FALLING; });
        ASSERT_LT(falling, g_road.size());
        EXPECT_GE(falling - warned[r], 60u);
        EXPECT_TRUE(g_road[warned[r] + 1].rockWarning[r]) << "its dust shows";
        EXPECT_FALSE(g_road[falling].rockWarning[r]) << "and has settled";
        const float rockX = -40.0f + 80.0f * float(r), rockZ = -5880.0f - 20.0f * float(r);
        EXPECT_LT(std::hypot(g_road[warned[r]].at[0] - rockX, g_road[warned[r]].at[2] - rockZ), 400.0f);
        EXPECT_EQ(g_road.back().rockDeath[r], DESTRUCTABLE_SHARDS) << "broken";
        const size_t landed = FirstFrame(falling, [&](const SRoadFrame& f) { return rock(f) == FALLING_LANDED; });
        ASSERT_LT(landed + 1, g_road.size());
        EXPECT_EQ(g_road[landed + 1].breaks - g_road[landed - 1].breaks, 1u) << "with a crash";
    }
    EXPECT_LT(warned[0], warned[1]);
    EXPECT_LT(warned[1], warned[2]);

    std::vector<size_t> turns;
    for (size_t i = from + 1; i < g_road.size(); i++)
        if (g_road[i].fencePhase != g_road[i - 1].fencePhase) {
            const int was = g_road[i - 1].fencePhase;
            EXPECT_EQ(g_road[i].fencePhase, (was + 1) % 3) << i;
            if (!turns.empty()) {
                const double length = was == ELECTRIFIED_DANGEROUS ? 180.0 : 120.0;
                EXPECT_NEAR(double(i - turns.back()), length, 1.0) << i;
            }
            turns.push_back(i);
        }
    EXPECT_GT(turns.size(), 6u);
    std::vector<SRoadHurt> shocks;
    for (const SRoadHurt& hurt : g_hurts)
        if (hurt.frame >= from && hurt.cause != DAMAGEDBY_PROJECTILE)
            shocks.push_back(hurt);
    ASSERT_EQ(shocks.size(), 1u) << "hurt once at the fence, by nothing else";
    EXPECT_EQ(shocks[0].cause, DAMAGEDBY_ELECTRICITY);
    EXPECT_EQ(g_road[shocks[0].frame].fencePhase, ELECTRIFIED_DANGEROUS);
    EXPECT_NEAR(g_road[shocks[0].frame].at[2], -6000.0f, 100.0f) << "at the fence";
    size_t crossing = 0;
    for (size_t i = from; i < g_road.size(); i++)
        if (std::fabs(g_road[i].at[2] + 6000.0f) < 30.0f) {
            ASSERT_EQ(g_road[i].fencePhase, ELECTRIFIED_OFF) << i;
            crossing++;
        }
    EXPECT_GT(crossing, 0u) << "through the box";
    EXPECT_LT(g_road.back().at[2], -6150.0f) << "beyond the fence";
    // Its crackle, heard within 1,200 of the post (by the listener, which
    // follows well behind him): never at the crate, always once he stands
    // before the fence.
    for (size_t i = from; i < g_road.size(); i++) {
        const float away = std::hypot(g_road[i].at[0] + 370.0f, g_road[i].at[2] + 6000.0f);
        if (away > 1800.0f || away < 500.0f) {
            ASSERT_EQ(g_road[i].crackles, away < 500.0f ? 1 : 0) << i;
        }
    }
}


// At the yard's end, along his walk south: the chrome pellet, the cherry,
// the health pick-up, the extra life and the coin.
void ExpectThePickUps(size_t from)
{
    // The chrome pill (type 1) runs its 720 sixtieths: he is drawn metal and
    // its glow shows until its last two seconds, when the glow flashes (on
    // and off by the pill's timer), then both go.
    const size_t chrome = FirstFrame(from, [](const SRoadFrame& f) { return f.pillType == 1; });
    const size_t plain = FirstFrame(chrome, [](const SRoadFrame& f) { return f.pillType != 1; });
    ASSERT_LT(plain, g_road.size()) << "the chrome pill never ended";
    EXPECT_NEAR(double(plain - chrome), 720.0, 2.0);
    EXPECT_NEAR(g_road[chrome].pillTimer, 720.0f, 1.0f);
    int flashes = 0;
    for (size_t i = chrome + 1; i < plain; i++) {
        SCOPED_TRACE(i);
        if (g_road[i].pillTimer > 121.0f) {
            ASSERT_TRUE(g_road[i].chromeLook);
            ASSERT_TRUE(g_road[i].pillGlow) << "the glow steady before the last two seconds";
        }
        flashes += g_road[i].pillGlow && !g_road[i - 1].pillGlow;
    }
    EXPECT_GE(flashes, 3) << "the glow flashing in the last two seconds";
    EXPECT_FALSE(g_road[plain + 1].chromeLook);

    // At full health the heart turns to its ghost as he nears, fading to
    // about 0.3, and is never taken.
    const size_t ghosted = FirstFrame(from, [](const SRoadFrame& f) { return f.heartState == 6; });
    ASSERT_LT(ghosted, g_road.size());
    float faintest = 1.0f;
    for (size_t i = ghosted; i < g_road.size(); i++)
        faintest = std::min(faintest, g_road[i].heartOpacity);
    EXPECT_GT(faintest, 0.2f);
    EXPECT_LT(faintest, 0.35f);
    for (size_t i = from; i < g_road.size() && (g_hurts.empty() || i < g_hurts.front().frame); i++)
        ASSERT_EQ(g_road[i].health, 3) << i;

    // The coin brings the celebration: he turns to the camera, starts, shows
    // the spinning coin, growing to half size over 0.5 s (a quarter after 15
    // frames), held to 1.5 s and shrinking to nothing at 2 s, and ends.
    EXPECT_EQ(Changes(&SRoadFrame::celebrate, from), (std::vector<int>{-1, 0, 1, 2, 3, -1}));
    EXPECT_EQ(Changes(&SRoadFrame::prizeStage, from), (std::vector<int>{-1, 0, 1, 2, -1}));
    const size_t showing = FirstFrame(from, [](const SRoadFrame& f) { return f.celebrate == 2; });
    const size_t ending = FirstFrame(showing, [](const SRoadFrame& f) { return f.celebrate == 3; });
    ASSERT_LT(ending, g_road.size());
    EXPECT_NEAR(g_road[showing + 15].prizeScale, 0.25f, 0.02f);
    EXPECT_NEAR(g_road[showing + 60].prizeScale, 0.5f, 1e-4f);
    EXPECT_NEAR(double(ending - showing), 120.0, 2.0);
}

// After the ferry he walks south off the near edge into the yard.
void ExpectTheYard(size_t from)
{
    // The proximity platform at (60, 120, -1000) fades in over 1 s once he
    // is within 300 of it, stays while he is, and fades out as he leaves. It
    // updates before him in a frame: it reads his place of the frame before.
    EXPECT_EQ(Changes(&SRoadFrame::ghostState, from), (std::vector<int>{2, 3, 4, 0, 1, 2}));
    auto distance = [](const SRoadFrame& f) { return std::hypot(f.at[0] - 60.0f, f.at[1] - 120.0f, f.at[2] + 1000.0f); };
    const size_t appearing = FirstFrame(from, [](const SRoadFrame& f) { return f.ghostState == 3; });
    ASSERT_LT(appearing + 30, g_road.size());
    EXPECT_LT(distance(g_road[appearing - 1]), 300.0f);
    EXPECT_GE(distance(g_road[appearing - 2]), 300.0f);
    EXPECT_NEAR(g_road[appearing + 30].ghostOpacity, 0.5f, 0.04f) << "half way through its second";

    // The slab over the hole: touched, crumbling 1 s later with him across
    // it (past z -1350), crumbled, reassembling and whole again.
    EXPECT_EQ(Changes(&SRoadFrame::slabState, from), (std::vector<int>{0, 1, 2, 3, 4, 0}));
    const size_t touched = FirstFrame(from, [](const SRoadFrame& f) { return f.slabState == 1; });
    const size_t crumbling = FirstFrame(touched, [](const SRoadFrame& f) { return f.slabState == 2; });
    ASSERT_LT(crumbling, g_road.size());
    EXPECT_NEAR(double(crumbling - touched), 60.0, 1.0);
    EXPECT_LT(g_road[crumbling].at[2], -1350.0f) << "across before it falls";

    // The block: each slam sends it a stage of 30 down, 1 a frame over its
    // 0.5 s, from its top at 100 to 70, 40 and 10, each while he bounces on
    // it; he ends standing on its top.
    EXPECT_EQ(Changes(&SRoadFrame::blockTarget, from), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(Changes(&SRoadFrame::blockStage, from), (std::vector<int>{0, 1, 2, 3}));
    for (size_t i = from + 1; i < g_road.size(); i++) {
        const SRoadFrame& f = g_road[i];
        const float step = g_road[i - 1].blockTop - f.blockTop;
        ASSERT_TRUE(step == 0.0f || std::fabs(step - 1.0f) < 1e-3f) << i << ": " << step;
        if (f.blockTarget != g_road[i - 1].blockTarget) {
            ASSERT_EQ(f.move.rfind("bounce", 0), 0u) << i;
        }
    }
    const size_t slammed = FirstFrame(from, [](const SRoadFrame& f) { return f.blockStage == 3 && f.move.empty(); });
    ASSERT_LT(slammed, g_road.size());
    EXPECT_NEAR(g_road[slammed].blockTop, 10.0f, 1e-3f);
    EXPECT_NEAR(g_road[slammed].at[1], 10.0f - 4.0f, 2.0f) << "standing on the block";

    // On the plate he revs on the spot: the wheel turns at 1,024 more 32 a
    // frame, up to 3,072, and the platform runs out to the end of its road of
    // 300 and waits there. Let go, the wheel runs down by 256 a frame and
    // the platform rolls back to its start, carrying him (he stands within
    // the plate's reach, 70, of its middle, 1,850 + distance south).
    const size_t revved = FirstFrame(from, [](const SRoadFrame& f) { return f.move == "rev"; });
    const size_t released = FirstFrame(revved, [](const SRoadFrame& f) { return f.move != "rev"; });
    ASSERT_LT(released, g_road.size());
    size_t driven = 0;
    for (size_t i = revved; i < released; i++)
        if (g_road[i].plateDriven) {
            ASSERT_EQ(std::fabs(g_road[i].wheelSpeed), std::fmin(1024.0f + 32.0f * float(driven), 3072.0f)) << i;
            driven++;
        }
    EXPECT_GT(driven, 100u);
    EXPECT_EQ(g_road[released - 1].liftDistance, 300.0f);
    EXPECT_TRUE(g_road[released - 1].liftWaiting) << "waiting at the end of its road";
    // The plate reads his rev as it updates: once he has changed rooms (into the Tunnel and back) he comes
    // after it in the Pit's order of updates, and it sees the rev end a frame later.
    const size_t letGo = FirstFrame(released - 1, [](const SRoadFrame& f) { return !f.plateDriven; });
    ASSERT_LE(letGo, released + 1);
    for (size_t i = letGo; i < letGo + 12; i++) {
        SCOPED_TRACE(i);
        ASSERT_EQ(std::fabs(g_road[i].wheelSpeed), std::fmax(std::fabs(g_road[i - 1].wheelSpeed) - 256.0f, 0.0f));
    }
    const size_t home = FirstFrame(released, [](const SRoadFrame& f) { return f.liftDistance == 0.0f; });
    ASSERT_LT(home, g_road.size());
    for (size_t i = revved; i <= home; i++) {
        SCOPED_TRACE(i);
        ASSERT_LE(g_road[i].liftDistance, 300.0f);
        if (i > released) {
            ASSERT_LE(g_road[i].liftDistance, g_road[i - 1].liftDistance) << "rolling back";
        }
        ASSERT_LT(std::hypot(g_road[i].at[0] + 100.0f, g_road[i].at[2] + 1850.0f + g_road[i].liftDistance), 70.0f);
        ASSERT_NEAR(g_road[i].at[1], 6.0f, 2.0f) << "on the plate";
    }

    // Off the perch he slides down the slope, past 350 a second into the
    // skid on it, onto the flat beyond its foot, where "Cross" jumps out of
    // it: a rise of at least 10 frames and 100 high.
    const size_t skid = FirstFrame(home, [](const SRoadFrame& f) { return f.move == "skid"; });
    const size_t jumped = FirstFrame(skid, [](const SRoadFrame& f) { return f.move == "skid jump"; });
    ASSERT_LT(jumped + 10, g_road.size());
    EXPECT_GT(g_road[skid].at[1], 100.0f) << "on the slope";
    EXPECT_LT(g_road[skid].at[2], -2550.0f);
    EXPECT_LT(g_road[jumped - 1].at[1], 0.0f) << "on the flat";
    EXPECT_LT(g_road[jumped - 1].at[2], -2750.0f);
    size_t rising = jumped;
    while (rising + 1 < g_road.size() && g_road[rising + 1].at[1] > g_road[rising].at[1])
        rising++;
    EXPECT_GE(rising - jumped, 10u);
    EXPECT_GT(g_road[rising].at[1] - g_road[jumped - 1].at[1], 100.0f);
    EXPECT_NEAR(g_road[jumped + 60].at[1], -4.0f, 2.0f) << "down on the yard's floor";

    ExpectThePickUps(jumped);
    ExpectTheGauntlet(jumped);
    ExpectTheFarEnd(jumped);
}

TEST_F(DemoRoad, TheDemoPlaysFromTheBootIntoZarvosPitWithTheHud)
{
    Run({"mode=DemoRoadProbe", "mode=DemoRoadHudProbe"}, kFrames, DEMO_ROAD_PAD_SCRIPT);
    EXPECT_EQ(plExitStatus(), 0);
    EXPECT_EQ(log.find("Memory leaks detected"), std::string::npos) << log;
    EXPECT_NE(log.find("Resource list is clean"), std::string::npos) << log;
    ASSERT_FALSE(g_road.empty());
    // The root mode's road: the front end's boot, title and menus, then the
    // level behind the loading screen, as the soak route has it with the menus.
    EXPECT_EQ(Changes(&SRoadFrame::gameState),
              (std::vector<int>{1, 2, 5, 3, 4, 6, 8, 9, 11, 12, 13, 14, 26, 25, 20, 21, 11, 12, 13, 14, 16, 17}));

    // The boot's screens as they open: the splash, the card check and the
    // options load, the main menu and over it the load question; the main
    // menu alone until the new game leaves the front end.
    std::vector<int> openings;
    size_t leaving = 0;
    for (size_t i = 0; i < g_road.size() && g_road[i].gameState != 20; i++) {
        const uint32_t opened = g_road[i].screens & ~(i ? g_road[i - 1].screens : 0u);
        for (int n = 0; n < FRONTEND_COMPONENTS; n++)
            if (opened & 1u << n)
                openings.push_back(n);
        leaving = i;
    }
    EXPECT_EQ(openings, (std::vector<int>{FRONTEND_SPLASH, FRONTEND_LOADSAVE, FRONTEND_LOADSAVE, FRONTEND_MAINMENU,
                                          FRONTEND_CONFIRM}));
    EXPECT_EQ(g_road[leaving].screens, 1u << FRONTEND_MAINMENU);

    // From the hero's first frame in play: screen 9 and the
    // root mode's HUD pointer from the first frame the HUD holds items.
    size_t inPlay = 0;
    while (inPlay < g_road.size() && !g_road[inPlay].hero)
        inPlay++;
    ASSERT_LT(inPlay, g_road.size()) << "the hero never came into play";
    size_t withHud = inPlay;
    while (withHud < g_road.size() && !g_road[withHud].hudPointer)
        withHud++;
    ASSERT_LT(withHud, g_road.size()) << "the root mode never pointed at the HUD";
    for (size_t i = inPlay; i < g_road.size(); i++) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(g_road[i].hero);
        if (i >= withHud) {
            ASSERT_TRUE(g_road[i].hudActive);
            ASSERT_TRUE(g_road[i].hudPointer);
        }
    }

    // The coins: item 3 slides in with the first pick-up, counts them as its
    // text while it stays, and slides out 5 s after the last. State 1 is set
    // and taken within the pick-up's frame: the probe polled first sees the
    // slide from state 2, the one between the level and the HUD from 1. The
    // coin at the yard's end brings it in again, and the crate's coin in the
    // gauntlet once more.
    EXPECT_EQ(Changes(&SRoadFrame::coinsTaken), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(Changes(&SRoadFrame::coinState, withHud),
              (std::vector<int>{0, 2, 3, 4, 5, 0, 2, 3, 4, 5, 0, 2, 3, 4, 5, 0}));
    std::vector<int> beforeHud;
    for (int state : g_coinStatesBeforeHud)
        if (beforeHud.empty() || beforeHud.back() != state)
            beforeHud.push_back(state);
    EXPECT_EQ(beforeHud, (std::vector<int>{0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 0}));
    EXPECT_EQ(Changes(&SRoadFrame::coinText, withHud),
              (std::vector<std::string>{"0\n", "1\n", "2\n", "3\n", "4\n", "5\n"}));
    size_t lastCoin = withHud, outAsked = withHud;
    while (lastCoin < g_road.size() && g_road[lastCoin].coinsTaken < 3)
        lastCoin++;
    while (outAsked < g_road.size() && g_road[outAsked].coinState != HUDSLIDE_OUTREQUESTED)
        outAsked++;
    ASSERT_LT(outAsked, g_road.size());
    EXPECT_NEAR(double(outAsked - lastCoin), 5.0 * 60, 2.0) << "5 s at 60 frames a second";

    // "Select" brings item 1 in, showing the player's health and lives; the
    // extra life at the yard's end brings it in again, and so do the beam's
    // and the fence's hurts in the gauntlet.
    EXPECT_EQ(Changes(&SRoadFrame::healthState, withHud),
              (std::vector<int>{0, 2, 3, 4, 5, 0, 2, 3, 4, 5, 0, 2, 3, 4, 5, 0, 2, 3, 4, 5, 0}));
    int shownFrames = 0;
    for (size_t i = withHud; i < g_road.size(); i++) {
        const SRoadFrame& f = g_road[i];
        if (f.healthState != HUDSLIDE_ON)
            continue;
        shownFrames++;
        EXPECT_EQ(f.shownHealth, f.health) << i;
        EXPECT_EQ(f.shownLives, f.lives) << i;
    }
    EXPECT_GT(shownFrames, 0);
    EXPECT_EQ(g_road.back().health, 1) << "the new game's full health, less the beam's hit and the fence's";
    EXPECT_EQ(Changes(&SRoadFrame::lives, inPlay), (std::vector<int>{3, 4})) << "the extra life";

    // Then the hero's moves: a charged roll (phase 0 charging, 1 rolling), a
    // jump out of it (3), three slams (stage 1 slamming, 2 bouncing up, 3
    // falling) chained by presses, the end (4), then a combo: the first
    // punch (0), the second (2) and the third (4), each queued by a press.
    // Later, between the two walls, a cling to the one, a kick off to the
    // other, a cling, a kick back and a cling.
    std::vector<std::string> moves;
    for (const std::string& move : Changes(&SRoadFrame::move, inPlay))
        if (!move.empty())
            moves.push_back(move);
    const std::vector<std::string> chain = {"roll 0",   "roll 1",   "roll 3",   "bounce 0", "bounce 1", "bounce 2",
                                            "bounce 3", "bounce 1", "bounce 2", "bounce 3", "bounce 1", "bounce 2",
                                            "bounce 3", "bounce 4", "punch 0",  "punch 2",  "punch 4",
                                            "cling",    "kick",     "cling",    "kick",     "cling",
                                            // In the yard: three slams on the block, the rev on the plate, the
                                            // skid down the slope and the jump out of it.
                                            "bounce 0", "bounce 1", "bounce 2", "bounce 3", "bounce 1", "bounce 2",
                                            "bounce 3", "bounce 1", "bounce 2", "bounce 3", "bounce 4", "rev",
                                            "skid",     "skid jump", "celebrate",
                                            // In the gauntlet: four combos at the crate.
                                            "punch 0",  "punch 2",  "punch 4",  "punch 0",  "punch 2",  "punch 4",
                                            "punch 0",  "punch 2",  "punch 4",  "punch 0",  "punch 2",  "punch 4"};
    EXPECT_EQ(moves, chain);
    // He keeps to the floor (its top at 0), the Tunnel's ground and the yard's all through.
    for (size_t i = inPlay; i < g_road.size(); i++)
        ASSERT_GT(g_road[i].at[1], -10.0f) << i;

    // The roll widens the hint camera's field of view from 70 to 110 degrees,
    // easing in over 20 frames: 70 + 40 (1 - cos(k pi / 40)) on the k-th frame
    // after the roll starts, through the jump out of it; the first slam eases
    // it back to 70.
    size_t rolling = inPlay;
    while (rolling < g_road.size() && g_road[rolling].move != "roll 1")
        rolling++;
    ASSERT_LT(rolling + 100, g_road.size());
    const struct {
        size_t k;
        float fov;
    } widening[] = {{0, 70.0f}, {1, 70.1233f}, {5, 73.0448f}, {10, 81.7157f}, {19, 106.8616f}, {20, 110.0f}};
    for (const auto& w : widening)
        EXPECT_NEAR(g_road[rolling + w.k].fov, w.fov, 0.01f) << w.k;
    for (size_t k = 0; k < 20; k++)
        EXPECT_EQ(g_road[rolling + k].targetFov, 110.0f) << k;
    EXPECT_EQ(g_road[rolling - 1].fov, 70.0f) << "charging keeps the normal view";
    EXPECT_EQ(g_road[rolling + 100].fov, 70.0f);
    // The engine's frame time is the same after the level's update, the
    // hero's among its nodes, as before it, on every frame of play.
    ASSERT_LE(g_frameTimesAfterLevel.size(), g_road.size());
    const size_t offset = g_road.size() - g_frameTimesAfterLevel.size();
    for (size_t i = 0; i < g_frameTimesAfterLevel.size(); i++)
        ASSERT_EQ(g_frameTimesAfterLevel[i], g_road[offset + i].frameTime) << i;

    // The hero's face: in Zarvos Pit the five parts follow the hero's nodes
    // from his first update on, shown (the mouth part gives way while the head
    // shows its own open mouth), as he walks, jumps and climbs.
    size_t following = inPlay;
    while (following < g_road.size() && g_road[following].faceOffset >= 0.5f)
        following++;
    // The level's first updates wait for the last of its package's four
    // loader reads, 12 frames after the hero is made.
    EXPECT_LE(following, inPlay + 12) << "the parts wait for the level's first updates";
    float lowest = 1e9f, highest = -1e9f;
    for (size_t i = following; i < g_road.size(); i++) {
        SCOPED_TRACE(i);
        const SRoadFrame& f = g_road[i];
        ASSERT_EQ(f.faceAttached, 5);
        // Hurt, he blinks: his face goes with him and comes back whole.
        const int whole = f.mouthOpen ? 4 : 5;
        ASSERT_TRUE(f.faceShown == whole || (f.blinking && f.faceShown == 0)) << f.faceShown;
        ASSERT_LT(f.faceOffset, 0.5f);
        lowest = std::min(lowest, f.at[1]);
        highest = std::max(highest, f.at[1]);
    }
    EXPECT_GT(highest - lowest, 200.0f) << "he climbs the block with his face on";

    // The arrow at (250, 250, -150) bobs until he first comes within 400 of
    // it across the floor, and then stays gone.
    size_t reached = inPlay;
    auto near = [](const SRoadFrame& f) { return std::hypot(f.at[0] - 250.0f, f.at[2] + 150.0f) < 400.0f; };
    while (reached < g_road.size() && !near(g_road[reached]))
        reached++;
    ASSERT_LT(reached, g_road.size()) << "he never reached the arrow";
    float low = 1e9f, high = -1e9f;
    for (size_t i = inPlay; i < reached; i++) {
        ASSERT_TRUE(g_road[i].arrowShown) << i;
        low = std::min(low, g_road[i].arrowHeight);
        high = std::max(high, g_road[i].arrowHeight);
    }
    // Its phase grows 0.05 a frame and its height 2 sin(phase) a frame: it
    // rises 2 (1 - cos t) / 0.05, up to 80, over the half turn of 63 frames.
    EXPECT_NEAR(high - low, 80.0f, 2.0f);
    for (size_t i = reached + 1; i < g_road.size(); i++)
        ASSERT_FALSE(g_road[i].arrowShown) << i;

    // The beacon plays its move once the last crate rests, fades over 1 s
    // and is gone; the panel's stripes move 0.5 / 60 a frame, wrapping at 1.
    EXPECT_EQ(Changes(&SRoadFrame::beaconState, inPlay), (std::vector<int>{0, 1, 2, 3}));
    size_t fading = inPlay;
    while (fading < g_road.size() && g_road[fading].beaconState != SIMPLEANIM_FADING)
        fading++;
    ASSERT_LT(fading + 30, g_road.size());
    EXPECT_NEAR(g_road[fading + 30].beaconOpacity, 0.5f, 0.05f) << "half way through its fade";
    EXPECT_EQ(g_road.back().beaconOpacity, 0.0f);
    for (size_t i = following + 1; i < g_road.size(); i++) {
        const float step = g_road[i].panelU - g_road[i - 1].panelU;
        ASSERT_NEAR(step < 0.0f ? step + 1.0f : step, 0.5f / 60.0f, 1e-4f) << i;
    }

    // The ferry runs its 700 out and back from the level's start, 4 s a leg,
    // resting 2 s at its far end and 1 s at its near one, round and round;
    // the spinner climbs its 200 and back while it turns about y.
    size_t levelStart = 0;
    while (levelStart < g_road.size() && g_road[levelStart].ferry == '-')
        levelStart++;
    ASSERT_LT(levelStart, g_road.size());
    const std::vector<char> ferry = Changes(&SRoadFrame::ferry, levelStart);
    ASSERT_GE(ferry.size(), 9u);
    EXPECT_EQ(std::string(ferry.begin(), ferry.begin() + 9), "OEBSOEBSO");
    std::vector<int> rests;   // each pause's frames, in order
    for (size_t i = levelStart; i < g_road.size(); i++) {
        const char state = g_road[i].ferry;
        if (state == 'E' || state == 'S') {
            if (g_road[i - 1].ferry != state)
                rests.push_back(0);
            rests.back()++;
        }
    }
    ASSERT_GE(rests.size(), 4u);
    for (size_t k = 0; k < 4; k++)
        EXPECT_NEAR(rests[k], k % 2 ? 60 : 120, 2) << "pause " << k;
    float farthest = -1e9f, nearest = 1e9f, bottom = 1e9f, top = -1e9f;
    bool turned = false;
    for (size_t i = levelStart; i < g_road.size(); i++) {
        const SRoadFrame& f = g_road[i];
        ASSERT_EQ(f.ferryAt[0], -730.0f) << i;
        farthest = std::max(farthest, f.ferryAt[2]);
        nearest = std::min(nearest, f.ferryAt[2]);
        bottom = std::min(bottom, f.spinnerHeight);
        top = std::max(top, f.spinnerHeight);
        turned |= f.spinnerTurn != 0.0f;
        if (f.ferry == 'E') {
            ASSERT_NEAR(f.ferryAt[2], 500.0f, 0.01f) << i;
        }
    }
    EXPECT_NEAR(nearest, -200.0f, 0.01f);
    EXPECT_NEAR(farthest, 500.0f, 0.01f);
    EXPECT_NEAR(bottom, 10.0f, 1.0f);
    EXPECT_NEAR(top, 210.0f, 1.0f);
    EXPECT_TRUE(turned);
    // The dot spline's 12, one every 200 along its 2,200: nine in the Pit, the last three past the Tunnel's mouth.
    EXPECT_EQ(g_road.back().dotsInLevel, 12);
    EXPECT_EQ(g_road[levelStart].roomDots[0], 9);
    EXPECT_EQ(g_road.back().roomDots[1], 3);

    // After the combo he walks round the crates to the far side and west
    // along it into the corner box (x -750 to -450, z 500 to 800, from 50
    // below the floor's top), where the fountain throws its 8 dots from the
    // spout at (-300, 50, 600). They land and slow on the floor and settle
    // as dots of the Pit, those that come within 100 of him at once. He
    // turns back east through them, eating some, north past the dot before
    // the mouth and on through it along the Tunnel's ground (the slab under
    // its floor), eating the Tunnel's three, to stand at its far end.
    size_t sprayed = inPlay;
    while (sprayed < g_road.size() && g_road[sprayed].fountainDots == 0)
        sprayed++;
    ASSERT_LT(sprayed, g_road.size()) << "the fountain never started";
    const SRoadFrame& spray = g_road[sprayed];
    EXPECT_EQ(spray.fountainDots, 8);
    EXPECT_TRUE(spray.at[0] > -750.0f && spray.at[0] < -450.0f && spray.at[2] > 500.0f && spray.at[2] < 800.0f)
        << spray.at[0] << ", " << spray.at[2];
    size_t settled = sprayed;
    while (settled < g_road.size() && g_road[settled].fountainDots > 0)
        settled++;
    ASSERT_LT(settled, g_road.size());
    EXPECT_LT(settled - sprayed, 60u) << "every dot at rest within a second";
    EXPECT_EQ(g_road[settled].roomDots[0], 9 + 8) << "all eight settled in the Pit";
    for (size_t i = settled; i < g_road.size(); i++)
        ASSERT_EQ(g_road[i].fountainDots, 0) << "the fountain sprays once, at " << i;

    // The count rises one dot at a time: the line's dots on the far side,
    // some of the fountain's, the one before the mouth and the Tunnel's
    // three. The fountain's dots left uneaten go 10 s of the Pit's time after
    // they settled (the Pit's updates wait while the camera looks on from the
    // Tunnel's room), and then the Pit keeps only the line's dots he did not
    // pass. Last, in the gauntlet, the crate's ten come out round him and he
    // eats them at once.
    const std::vector<int> taken = Changes(&SRoadFrame::dotsTaken, inPlay);
    ASSERT_GE(taken.size(), 2u);
    for (size_t k = 0; k + 1 < taken.size(); k++)
        ASSERT_EQ(taken[k], int(k)) << "one dot at a time";
    EXPECT_EQ(taken.back(), taken[taken.size() - 2] + 10);
    size_t farEnd = 0;   // his last frame at the Tunnel's far end
    for (size_t i = settled; i < g_road.size(); i++)
        if (g_road[i].at[2] > 1300.0f)
            farEnd = i;
    ASSERT_GT(farEnd, 0u) << "he never reached the Tunnel's far end";
    const SRoadFrame& inTunnel = g_road[farEnd];
    size_t vanished = settled + 1;   // the frame the uneaten fountain dots go
    while (vanished < g_road.size() && (g_road[vanished].roomActive[0] >= g_road[vanished - 1].roomActive[0] ||
                                         g_road[vanished].dotsTaken != g_road[vanished - 1].dotsTaken))
        vanished++;
    ASSERT_LT(vanished + 10, g_road.size()) << "the fountain's dots never went";
    EXPECT_GE(vanished - settled, 600u) << "10 s at the least";
    const SRoadFrame& gone = g_road[vanished + 10];
    EXPECT_EQ(gone.dotsTaken, inTunnel.dotsTaken) << "nothing eaten on the way to the walls";
    const int uneaten = g_road[vanished - 1].roomActive[0] - gone.roomActive[0];
    EXPECT_LE(uneaten, 5) << "at least three of the fountain's eaten";
    const int lineEaten = gone.dotsTaken - 3 - (8 - uneaten);
    EXPECT_GE(lineEaten, 4);
    EXPECT_EQ(gone.roomActive[0], 9 - lineEaten);
    EXPECT_EQ(inTunnel.roomActive[1], 0) << "the Tunnel's three eaten";
    EXPECT_NEAR(inTunnel.at[1], 0.0f, 10.0f) << "standing on the Tunnel's ground";
    // Past the mouth (z 800) he is in the Tunnel's room, and the camera follows him into it under the roof:
    // the mouth's crossing area reaches from below the floor to above the camera's highest.
    int viewedFromTunnel = 0;
    for (size_t i = settled; i <= farEnd; i++) {
        const SRoadFrame& f = g_road[i];
        if (f.at[2] > 810.0f) {
            EXPECT_EQ(f.room, "Tunnel") << i << " at z " << f.at[2];
        } else if (f.at[2] < 790.0f) {
            EXPECT_EQ(f.room, "Pit") << i << " at z " << f.at[2];
        }
        viewedFromTunnel += f.viewRoom == "Tunnel";
    }
    EXPECT_GT(viewedFromTunnel, 60) << "the camera in the Tunnel's room for over a second";

    // Back out through the mouth, east along the far edge and north between
    // the two walls beyond it (their faces at x 250 and 550), he jumps at the
    // west one and clings to it 49 out from its face, kicks off to the east
    // one, clings, kicks back and clings to the west one again, each cling
    // higher than the last. Each cling holds him still for 5 frames, then he
    // slides down, 7 a second faster each frame (each frame's fall 7 / 60
    // more than the last's), until he kicks; on the last he drops off once
    // the slide passes 280 a second, 46 frames in, and lands on the walls'
    // floor between them.
    std::vector<size_t> clings;   // the frames each cling starts and ends
    for (size_t i = farEnd; i < g_road.size(); i++)
        if ((g_road[i].move == "cling") != (g_road[i - 1].move == "cling"))
            clings.push_back(i);
    ASSERT_EQ(clings.size(), 6u);
    const float faces[3] = {250.0f + 49.0f, 550.0f - 49.0f, 250.0f + 49.0f};
    for (size_t k = 0; k < 3; k++) {
        SCOPED_TRACE(k);
        const size_t from = clings[2 * k], to = clings[2 * k + 1];
        ASSERT_GE(to, from + 10);
        const SRoadFrame& held = g_road[from + 4];   // still on the wall
        EXPECT_NEAR(held.at[0], faces[k], 0.5f);
        EXPECT_NEAR(g_road[to - 1].at[0], faces[k], 0.5f);
        if (k > 0) {
            EXPECT_GT(held.at[1], g_road[clings[2 * k - 2] + 4].at[1] + 200.0f) << "each kick takes him up";
        }
        for (size_t i = from + 8; i + 1 < to; i++) {
            const float fall = g_road[i - 1].at[1] - g_road[i].at[1];
            const float next = g_road[i].at[1] - g_road[i + 1].at[1];
            ASSERT_NEAR(next - fall, 7.0f / 60.0f, 0.01f) << i;
        }
    }
    EXPECT_NEAR(double(clings[5] - clings[4]), 47.0, 2.0) << "the last cling drops him";
    size_t landed = clings[5];
    while (landed < g_road.size() && (!g_road[landed].move.empty() || g_road[landed].at[1] > 10.0f))
        landed++;
    ASSERT_LT(landed, g_road.size()) << "he never came down";
    EXPECT_GT(g_road[landed].at[0], 250.0f);
    EXPECT_LT(g_road[landed].at[0], 550.0f);
    EXPECT_GT(g_road[landed].at[2], 800.0f) << "on the walls' floor beyond the Pit's edge";

    // Then he walks back west along the far side and jumps onto the ferry
    // while it rests at its far end. It carries him the length of its track,
    // rests a second at its near end with him on it, and starts out again
    // before he jumps off east onto the floor: aboard, he stands on its top
    // (20 up, his place about 4 below that) within its 200 by 200.
    auto aboard = [](const SRoadFrame& f) {
        return std::fabs(f.at[0] - f.ferryAt[0]) < 100.0f && std::fabs(f.at[2] - f.ferryAt[2]) < 100.0f &&
               f.at[1] > 5.0f && f.at[1] < 20.0f;
    };
    size_t boarded = landed;
    while (boarded < g_road.size() && !aboard(g_road[boarded]))
        boarded++;
    size_t left = boarded;
    while (left < g_road.size() && aboard(g_road[left]))
        left++;
    ASSERT_LT(left, g_road.size()) << "he never rode the ferry, or never left it";
    std::string states;
    for (size_t i = boarded; i < left; i++)
        if (states.empty() || states.back() != g_road[i].ferry)
            states += g_road[i].ferry;
    EXPECT_EQ(states, "EBSO") << "aboard at its far end, back, through its near pause and out again";
    EXPECT_GT(g_road[boarded].at[2] - g_road[left - 1].at[2], 650.0f) << "carried the track's 700";
    int paused = 0;
    for (size_t i = boarded; i < left; i++)
        if (g_road[i].ferry == 'S') {
            paused++;
            ASSERT_NEAR(g_road[i].at[2], g_road[i - 1].at[2], 1.0f) << "still with it through its pause, " << i;
        }
    EXPECT_NEAR(paused, 60, 2);
    EXPECT_GT(g_road[left + 60].at[0], -730.0f + 100.0f + 40.0f) << "off onto the floor east of it";
    EXPECT_NEAR(g_road[left + 60].at[1], 0.0f, 10.0f);

    // The classic pellet before the mouth flies into his mouth: 50 points
    // on top of 10 a dot, and the classic pill (type 0) for 720 sixtieths,
    // counted down a sixtieth a frame, then gone. The cherry in the yard
    // scores 100, the gauntlet's turret 500 once destroyed.
    size_t pill = inPlay;
    while (pill < g_road.size() && g_road[pill].pillType != 0)
        pill++;
    ASSERT_LT(pill + 730, g_road.size()) << "the pellet was never eaten";
    EXPECT_NEAR(g_road[pill].pillTimer, 720.0f, 1.0f);
    EXPECT_NEAR(g_road[pill + 100].pillTimer, 620.0f, 1.0f);
    size_t ended = pill;
    while (ended < g_road.size() && g_road[ended].pillType == 0)
        ended++;
    EXPECT_NEAR(double(ended - pill), 720.0, 2.0);
    // Out of the Tunnel, as he walks east to the kick walls, he walks into
    // the spectral hunter, turned blue by the pill, where it waits: he stops
    // and eats it, once, while the pill lasts, and its 200 points come in
    // while he eats (with his chomp).
    size_t eating = pill;
    while (eating < g_road.size() && !g_road[eating].eatingGhost)
        eating++;
    size_t eaten = eating;
    while (eaten < g_road.size() && g_road[eaten].eatingGhost)
        eaten++;
    ASSERT_LT(eaten, ended) << "no ghost eaten while the pill lasts";
    EXPECT_EQ(Changes(&SRoadFrame::eatingGhost, inPlay), (std::vector<bool>{false, true, false})) << "once";
    EXPECT_GT(g_road[eating].at[0], 200.0f) << "east of the mouth";
    EXPECT_GT(g_road[eating].at[2], 700.0f);
    EXPECT_EQ(g_road[eaten].score - g_road[eating - 1].score, 200);
    for (size_t i = inPlay; i < g_road.size(); i++)
        if (i < eating || i >= eaten) {
            ASSERT_EQ(g_road[i].score, 10 * g_road[i].dotsTaken + (i >= pill ? 50 : 0) + (i >= eaten ? 200 : 0) +
                                           (g_road[i].cherryTaken ? 100 : 0) +
                                           (g_road[i].turretDeath == DESTRUCTABLE_DEAD ? 500 : 0))
                << i;
        }
    EXPECT_EQ(Changes(&SRoadFrame::pillType, inPlay), (std::vector<int>{-1, 0, -1, 1, -1, GULPO_PILL_ELECTRIC, -1}))
        << "classic, then chrome, then electric";

    ExpectTheYard(left + 60);
}

// ---- The road on through the traversal stretch ----------------------------
// Past the fence the road goes on into the stretch: he wakes it at its gate,
// punches its crate (the road's second) through its stages until it bursts
// and lets out the heart it held, takes the heart, so that he, on his last
// health, lives through the spikes' hit; then he takes each prop in turn.

constexpr int kStretchFrames = 11441;

// What the stretch's probe saw on one frame.
struct SStretchFrame {
    std::string state;        // the hero's state among the stretch's moves, "" in others
    float at[3] = {};
    int health = -1;
    int spikes = -1;          // the strip's state
    float spikesY = 0.0f;
    int crateHitPoints = -1, crateStage = -1, crateDeath = -1, crateShards = 0;
    int heartState = -1;      // the heart's pick-up state
    bool heartTaken = false;
};
std::vector<SStretchFrame> g_stretch;

// The hero's state as one of the stretch's moves (or a punch), or "".
std::string StretchMoveOf(CPropGulpo* hero)
{
    const CState* state = hero->m_pStateManager->CurrentState();
    const struct {
        const CState* state;
        const char* name;
    } moves[] = {{hero->m_pStatePunch, "punch"},
                 {hero->m_pStatePoleSwing, "swing"},
                 {hero->m_pStatePoleJump, "pole jump"},
                 {hero->m_pStatePoleDrop, "pole drop"},
                 {hero->m_pStatePoleSlide, "slide"},
                 {hero->m_pStateFiremanPoleDrop, "slide drop"},
                 {hero->m_pStateClimbBreathe, "climb breathe"},
                 {hero->m_pStateClimbShuffle, "climb"},
                 {hero->m_pStateClimbDismount, "dismount"},
                 {hero->m_pStateLedgeGrab, "ledge"},
                 {hero->m_pStateBDoingJump, "pad jump"},
                 {hero->m_pStateBDoingJourney, "journey"},
                 {hero->m_pStateButtBounce, "bounce"}};
    for (const auto& move : moves)
        if (state && state == move.state)
            return move.name;
    return "";
}

class DemoStretchProbe : public CProbeMode {
public:
    DemoStretchProbe() : CProbeMode("DemoStretchProbe") {}
    void Update() override
    {
        SStretchFrame frame;
        CMode_Game* game = CMode_Game::Get();
        CGameMode_World* level = game ? game->m_pLevelWorld : nullptr;
        auto* hero = level ? dynamic_cast<CPropGulpo*>(level->FindNode("Gulpo", nullptr, 1)) : nullptr;
        if (hero && hero->m_pStateManager) {
            frame.state = StretchMoveOf(hero);
            for (int k = 0; k < 3; k++)
                frame.at[k] = hero->GetSafeTransform()->fPosition[k];
            frame.health = game->m_player.Health();
            if (auto* spikes = dynamic_cast<CPropAnimatingSpikes*>(level->FindNode("TrvSpikes", nullptr, 1))) {
                frame.spikes = spikes->m_state;
                frame.spikesY = spikes->GetSafeTransform()->fPosition[1];
            }
            if (auto* crate = dynamic_cast<CPropDestructableObject*>(level->FindNode("TrvCrate", nullptr, 1))) {
                frame.crateHitPoints = crate->m_hitPoints;
                frame.crateStage = crate->m_damageStage;
                frame.crateDeath = crate->m_deathState;
                frame.crateShards = crate->m_numLiveShards;
            }
            if (auto* heart = dynamic_cast<CCollectible*>(level->FindNode("TrvHeart", nullptr, 1))) {
                frame.heartState = heart->m_state;
                frame.heartTaken = heart->m_collected != 0;
            }
        }
        g_stretch.push_back(frame);
    }
};

// The first frame from `from` on that passes the test, or the run's end.
template <class Test>
size_t FirstStretchFrame(size_t from, Test test)
{
    while (from < g_stretch.size() && !test(g_stretch[from]))
        from++;
    return from;
}

TEST_F(DemoRoad, OnPastTheFenceHeTakesEachPropOfTheTraversalStretch)
{
    g_stretch.clear();
    feRegisterClass("DemoStretchProbe",
                    [] { return static_cast<CFFactoryClass*>(new ("File", 0, BALLOC_GAME) DemoStretchProbe); });
    Run({"mode=DemoRoadProbe", "mode=DemoStretchProbe"}, kStretchFrames, DEMO_ROAD_PAD_SCRIPT);
    EXPECT_EQ(plExitStatus(), 0);
    EXPECT_EQ(log.find("Memory leaks detected"), std::string::npos) << log;
    EXPECT_NE(log.find("Resource list is clean"), std::string::npos) << log;
    ASSERT_EQ(g_stretch.size(), g_road.size());

    // He comes from the fence on his last health with four lives, steps into
    // the gate, and never loses a life from then to the end.
    const size_t gate = FirstStretchFrame(0, [](const SStretchFrame& f) { return f.at[2] < -6200.0f; });
    ASSERT_LT(gate, g_stretch.size()) << "he never came to the stretch";
    EXPECT_EQ(g_stretch[gate].health, 1);
    for (size_t i = gate; i < g_stretch.size(); i++) {
        SCOPED_TRACE(i);
        ASSERT_EQ(g_road[i].lives, 4) << "he never loses a life";
    }

    // The crate: three combos, each landing one hit of 2 with the third
    // punch: its 6 hit points go 4 (cracked) and 2 (split), and at 0 it
    // bursts into its four shards.
    std::vector<int> hitPoints, stages;
    for (size_t i = gate; i < g_stretch.size(); i++) {
        const SStretchFrame& f = g_stretch[i];
        if (hitPoints.empty() || hitPoints.back() != f.crateHitPoints)
            hitPoints.push_back(f.crateHitPoints);
        if (stages.empty() || stages.back() != f.crateStage)
            stages.push_back(f.crateStage);
        if (i > gate && f.crateHitPoints < g_stretch[i - 1].crateHitPoints) {
            bool punching = false;
            for (size_t k = i - 15; k < i; k++)
                punching |= g_road[k].move == "punch 4";
            EXPECT_TRUE(punching) << "the third punch lands, at " << i;
        }
    }
    EXPECT_EQ(hitPoints, (std::vector<int>{6, 4, 2, 0}));
    EXPECT_EQ(stages, (std::vector<int>{0, 1, 2}));
    const size_t burst =
        FirstStretchFrame(gate, [](const SStretchFrame& f) { return f.crateDeath == DESTRUCTABLE_SHARDS; });
    ASSERT_LT(burst + 130, g_stretch.size()) << "the crate never burst";
    EXPECT_EQ(g_stretch[burst].crateShards, 4);
    EXPECT_EQ(g_stretch[burst + 130].crateShards, 0) << "the shards gone within their longest life";

    // The heart waits hidden in it until the burst, comes out, and gives him
    // his second health when he walks over it.
    for (size_t i = gate; i < burst; i++)
        ASSERT_EQ(g_stretch[i].heartState, COLLECTIBLE_HIDDEN) << i;
    EXPECT_NE(g_stretch[burst].heartState, COLLECTIBLE_HIDDEN);
    const size_t healed = FirstStretchFrame(burst, [](const SStretchFrame& f) { return f.heartTaken; });
    ASSERT_LT(healed, g_stretch.size()) << "the heart never taken";
    EXPECT_EQ(g_stretch[healed - 1].health, 1);
    EXPECT_EQ(g_stretch[healed].health, 2);

    // The spikes run their cycle, extending, extended, retracting and
    // retracted, the strip's body travelling the 60 of its root motion. He
    // runs into the strip while it is out and is hurt once, by the spikes
    // (cause 18, one health), held against it until it goes in.
    std::vector<int> cycle;
    float lowest = 1e9f, highest = -1e9f;
    for (size_t i = gate; i < g_stretch.size(); i++) {
        if (cycle.empty() || cycle.back() != g_stretch[i].spikes)
            cycle.push_back(g_stretch[i].spikes);
        lowest = std::min(lowest, g_stretch[i].spikesY);
        highest = std::max(highest, g_stretch[i].spikesY);
    }
    ASSERT_GT(cycle.size(), 8u);
    for (size_t k = 1; k < cycle.size(); k++)
        EXPECT_EQ(cycle[k], (cycle[k - 1] + 1) % 4) << k;
    EXPECT_NEAR(highest - lowest, 60.0f, 1.0f);
    std::vector<SRoadHurt> stretchHurts;
    for (const SRoadHurt& hurt : g_hurts)
        if (hurt.frame >= gate)
            stretchHurts.push_back(hurt);
    ASSERT_EQ(stretchHurts.size(), 1u) << "hurt once in the stretch";
    const size_t spiked = stretchHurts[0].frame;
    EXPECT_EQ(stretchHurts[0].cause, DAMAGEDBY_SPIKES);
    EXPECT_GT(spiked, healed) << "with the heart's health to spare";
    EXPECT_EQ(g_stretch[spiked].health, 1);
    EXPECT_NE(g_stretch[spiked].spikes, SPIKES_RETRACTED);
    EXPECT_NEAR(g_stretch[spiked].at[2], -6500.0f, 20.0f + 40.0f + 10.0f) << "against the strip (40 deep) at z -6500";
    EXPECT_GT(g_stretch[spiked].at[0], -200.0f);
    EXPECT_LT(g_stretch[spiked].at[0], 0.0f);

    // Then the stretch's moves in their order: he jumps into the bar and
    // swings round it, jumps off across it, jumps to the fireman's pole and
    // slides down it, drops off, grabs the wall and climbs it, takes its
    // ledge and pulls up, and butt-bounces onto the pad, which throws him
    // along its journey into a butt bounce on the raised block.
    std::vector<std::string> moves;
    for (size_t i = spiked; i < g_stretch.size(); i++)
        if (!g_stretch[i].state.empty() && (moves.empty() || moves.back() != g_stretch[i].state))
            moves.push_back(g_stretch[i].state);
    EXPECT_EQ(moves, (std::vector<std::string>{"swing", "pole jump", "slide", "slide drop", "climb breathe", "climb",
                                               "ledge", "bounce", "pad jump", "journey", "bounce"}));
    const auto first = [&](const char* move, size_t from) {
        return FirstStretchFrame(from, [move](const SStretchFrame& f) { return f.state == move; });
    };
    const size_t swing = first("swing", spiked), slide = first("slide", swing), grab = first("climb breathe", slide);
    const size_t journey = first("journey", grab), landing = first("bounce", journey);
    ASSERT_LT(landing + 5, g_stretch.size());
    // On the bar (along x from -250, 220 up, at z -6800); on the pole (x -100,
    // z -7600, up to 200) near its top; at the pit's floor (its top at -400)
    // climbing 49 out from the wall's face (z -7900); the journey's arch rising past 250 and
    // ending over the block (x -40, z -8600, its top at 100), where he stands.
    EXPECT_NEAR(g_stretch[swing + 10].at[1], 220.0f, 15.0f);
    EXPECT_NEAR(g_stretch[swing + 10].at[2], -6800.0f, 30.0f);
    EXPECT_NEAR(g_stretch[slide + 10].at[0], -100.0f, 1.0f);
    EXPECT_NEAR(g_stretch[slide + 10].at[2], -7600.0f, 1.0f);
    EXPECT_NEAR(g_stretch[grab].at[1], -400.0f, 10.0f);
    EXPECT_NEAR(g_stretch[first("climb", grab) + 20].at[2], -7851.0f, 8.0f) << "held 49 out from the face";
    float top = -1e9f;
    for (size_t i = journey; i < landing; i++)
        top = std::max(top, g_stretch[i].at[1]);
    EXPECT_GT(top, 250.0f);
    EXPECT_NEAR(g_stretch[landing].at[0], -40.0f, 5.0f);
    EXPECT_NEAR(g_stretch[landing].at[2], -8600.0f, 100.0f);
    const SStretchFrame& last = g_stretch.back();
    EXPECT_NEAR(last.at[1], 100.0f - 4.0f, 2.0f) << "standing on the block's top";
    EXPECT_TRUE(last.state.empty());
    EXPECT_EQ(last.health, 1);
}

}   // namespace
