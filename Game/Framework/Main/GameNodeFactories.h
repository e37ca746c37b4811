// The game's node classes that world files name, in their order of
// registration: GAME_NODE_CLASSES(X) calls X with each class name. Each
// class's factory, NodeFactory_ plus the name, is defined with the class.
#pragma once

// Holds the node class names once, as a macro that takes another macro, so that one list can be
// turned into several pieces of code that cannot drift apart. Each group macro applies X to its
// own names and GAME_NODE_CLASSES chains the groups. The header expands the list itself into the
// factory declarations; feClient.cpp expands it again into a table of names and factories, which
// it walks at start-up to register them. A static_assert there compares the table's length with
// GAME_NODE_CLASS_COUNT, so adding or removing a name here means changing that constant too.
class CFWorldNode;

// Game framework.
#define GAME_FRAMEWORK_NODE_CLASSES(X) \
    X(CCloth) X(CDirMergeLight) X(CRandomPulseGen) X(CChallengeManager) X(CSimpleAnimObject) X(CPropScenic) \
    X(CPropMekkoTarget) X(CCountdown) X(CTimer) X(CCounter) X(CPropBobbingArrow) X(CMekkoTargetManager) \
    X(CBrokenPartsManager) X(CWind) X(CPropAttachment) X(CPropEyeAttachment) X(CHintCameraBox) \
    X(CElectrifiedTriggerPlane) X(CPromptAndTriggerBox) X(CMoxaPuzzle) X(CDeathDropTriggerPlane) \
    X(CPropBrokenPart) X(CPropUVShifter) X(CPropCameraCollision)

// Audio, cameras, cutscenes and dialogue.
#define GAME_PRESENTATION_NODE_CLASSES(X) \
    X(CAmbientManager) X(CGulpoAttachmentManager) X(CGhostAttachmentManager) X(CMusicEmitter) X(CSoundEmitter) \
    X(CCameraTargetSpline) X(CCameraPositionSpline) X(CWorldNodeSplineCamera) X(CWorldNodeFixedCamera) \
    X(CWorldNodeSlideCamera) X(CPropNPC) X(CCameraFocusRef) X(CNPCTask) X(CCutsceneLocator) X(CCutsceneCamera) \
    X(CConversationCamera) X(CCinematicCamera) X(CWorldNodeIntroCamera)

// Player characters.
#define GAME_CHARACTER_NODE_CLASSES(X) \
    X(CPropGulpo) X(CPropGhost) X(CPropDorran) X(CPropMoxa) X(CPropHenchMan) X(CPropMekko)

// Props, platforms, hazards and collectibles.
#define GAME_PROP_NODE_CLASSES(X) \
    X(CMunDotSpline) X(CKeyCollectible) X(CPropSwitch) X(CProphint) X(CAvoidanceSpline) X(CPropMovingPlatform) \
    X(CPropPole) X(CPropFiremanPole) X(CPropBDoing) X(CPropProximityPlatform) X(CVexloCoinCollectible) \
    X(CFruitCollectible) X(CMazeFruitCollectible) X(CMazePowerUp) X(CHealthCollectible) X(CCollectible) \
    X(CPropMunChainMachine) X(CPropDestructableObject) X(CPropDamagingDestructableObject) \
    X(CPropAnimatingSpikes) X(CPropRotatingPlatform) X(CPropGunTurret) X(CPropGhostCallerPoint) \
    X(CPropRevRollPlate) X(CPropRevRollPlatform) X(CPropDoors) X(CPropFallingObject) X(CPropCrumblingPlatform) \
    X(CPropRetractingPlatform) X(CPropAxisAlignedPlatform) X(CPropFungusEmitter) X(CPropMunShop) \
    X(CPropSavePoint) X(CPropSyphonControlPoint) X(CWallSpline) X(CProjectileManager) X(CFallingObjectManager) \
    X(CPropKeypad) X(CPropBigHealthCollectible) X(CPropExtraLifeCollectible) X(CPropPowerPellet) \
    X(CPropRedCrystal) X(CPropDangerousObject) X(CPropBlinker) X(CElectrifiedObject) \
    X(CPropSimpleRotatingPlatform) X(CPropEnergyFountain) X(CPropWithHazardPlane) X(CPropKeyCollectible) \
    X(CPropLock) X(CPropAdvancedMovingPlatform) X(CPropStarwispCollectible) X(CMovingPlatformAudio) \
    X(CPropRevRollRotatingPlatform) X(CPropTreasureChestCollectible) X(CPropButtBouncePlatform) \
    X(CPropSimpleRotatingSkybox) X(CPropTimedCollectible) X(CPropElectrifiedTimedCollectible) \
    X(CPropRibbonPuzzle) X(CPropCardCollectible) X(CPropGulpoTrophy)

// Enemies, AI and bosses.
#define GAME_ENEMY_NODE_CLASSES(X) \
    X(CFloorBug) X(CScrutter) X(CSpinner) X(CSpectralHunter) X(CSpectralEffect) X(CHenchman) X(CAncientDefender) \
    X(CBomberDrone) X(CGunnerDrone) X(COneOffSpawner) X(CGenericSpawner) X(CScrutterSpawner) X(CFloorBugSpawner) \
    X(CPropEndBossCrystalPillar) X(CPropMidGameBoss) X(CPropEndGameBoss) X(CPropMortarRocket) \
    X(CMidGameBossCrystalEffect) X(CMightyVidovi) X(CWallBug) X(CCrumpetMonster) X(CRoboticGrunt) X(CTestEnemy)

// Mini-games: the mazes' classes, then the race's.
#define GAME_MAZE_NODE_CLASSES(X) \
    X(CPropMazeClassicPowerPellet) X(CPropMazeMesh) X(CPropMazeGulpo) X(CPropMazeGhost) X(CPropMazeMunDotRobot) \
    X(CPropMazeDashStrip) X(CMazeCellArray) X(C2DMazeManager)
// Only spaces stand between the entries, here as in the other groups, so the macro passed as X
// must bring its own separator: a semicolon for declarations, a comma for table rows.
#define GAME_RACE_NODE_CLASSES(X) X(CRaceManager) X(CPropRaceGulpo) X(CPropRaceGhost) X(CPropRaceFiend)
// X is handed on by its bare name. A function-like macro is not expanded until parentheses follow
// it, which first happens inside the two inner lists.
#define GAME_MINIGAME_NODE_CLASSES(X) GAME_MAZE_NODE_CLASSES(X) GAME_RACE_NODE_CLASSES(X)

// Front end and HUD.
#define GAME_FRONTEND_NODE_CLASSES(X) \
    X(CFrontEndComponent) X(CButton) X(CPanel) X(CCheckbox) X(CMenu) X(CMultiStringOverlay) X(CTextScrollBox) \
    X(CBriefingScrollBox) X(CIcon) X(CIconScrollBox) X(CItemRing) X(CShopItem) X(CHudItem) X(CFrontEnd_Mesh) \
    X(CCollectibleMesh) X(CProgressBar) X(CMeshScrollBox) X(CShopScrollBox) X(CFrontEnd_SplashScreen) \
    X(CFrontEnd_TextureBox) X(CCollectorsCard)

// Visual effects.
#define GAME_EFFECT_NODE_CLASSES(X) \
    X(CParticleArea) X(CLensFlareEffect) X(CMoths) X(CExplosionRingEffect) X(CRocketTargetPoint) \
    X(FP_CLightningEffect) X(CBlastWallEffect) X(CBossShieldEffect) X(CHeatHazeParticleEffect) \
    X(CShockwaveEffect) X(CCharacterPunchEffect) X(CSuperNovaEffect) X(CGasEmitter) X(CGasCloud) X(CGhostGlow) \
    X(CBirdAreaEffect) X(CFlareGlowEffect) X(CParticleMeshEmitter) X(CSimpleLaserBeamEffect) \
    X(CSingleSpriteEffect) X(CDorranGunMuzzleEffect) X(CDorranGunBulletEffect) X(CDorranBombEffect) \
    X(CDorranBombExplodeEffect) X(CSpinnerElectricityEffect) X(CEnemyElectricityEffect) X(CParticleSystem) \
    X(CDripEffect) X(CFireEffect) X(CSmokeEffect) X(CRibbonTrailEffect) X(CCrystalEffect) X(CStompEffect) \
    X(CPortalEffect) X(CDriftEffect) X(CBooEffect) X(CShredEffect) X(CGasJet) X(CAuroraEffect) \
    X(CLightningSkyEffect) X(CNewGlowEffect) X(CLaserEffect) X(CExplosionEffect) X(CTeleportEffect) \
    X(CCounterRotatingTextureEffect)

// The order of the groups is the order of the rows in feClient.cpp's table, and so the order of
// registration. A new group must be added here as well, or its classes get neither a declaration
// nor a row. A name listed twice would still declare its factory without complaint, but it would
// add a second row and trip the count check.
#define GAME_NODE_CLASSES(X)             \
    GAME_FRAMEWORK_NODE_CLASSES(X)       \
    GAME_PRESENTATION_NODE_CLASSES(X)    \
    GAME_CHARACTER_NODE_CLASSES(X)       \
    GAME_PROP_NODE_CLASSES(X)            \
    GAME_ENEMY_NODE_CLASSES(X)           \
    GAME_MINIGAME_NODE_CLASSES(X)        \
    GAME_FRONTEND_NODE_CLASSES(X)        \
    GAME_EFFECT_NODE_CLASSES(X)

// The ## joins the prefix and the class name into one identifier: CButton gives CFWorldNode*
// NodeFactory_CButton(); and FP_CLightningEffect gives NodeFactory_FP_CLightningEffect. The
// forward declaration of CFWorldNode is enough, since a factory returns only a pointer.
#define GAME_DECLARE_NODE_FACTORY(nodeClass) CFWorldNode* NodeFactory_##nodeClass();
// Each name in the list becomes a promise that some source file defines its factory. The table in
// feClient.cpp takes the address of every one, so a listed class without a factory fails at link
// time. The helper macro is undefined straight after, so that it does not reach the files that
// include this header.
GAME_NODE_CLASSES(GAME_DECLARE_NODE_FACTORY)
#undef GAME_DECLARE_NODE_FACTORY
