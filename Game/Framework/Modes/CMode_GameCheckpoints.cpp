// The root game mode's checkpoint requests: the request word served once a
// frame, and the reset point of the level-start checkpoint.
//
// A load is served behind a fade to black: the first frame starts the fade,
// and the request stays until the frame the fade has covered the screen,
// when the checkpoint is read back. A save is written on the frame it is
// seen; if a load's fade was still up, the screen fades back.
#include <limits>

#include "Cameras/FP_CHintCamera.h"
#include "Framework/Props/CPropCharacter.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CLoadingScreen.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Player/DebugMessage.h"
#include "Framework/Saves/CLoadSave.h"
#include "GameSchema/fEntityClasses.h"
#include "bKernel/bDebug.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFEntityClass.h"
#include "frRuntime/CFWorldSector.h"

namespace {

constexpr float CHECKPOINT_FADE_SECONDS = 0.5f;

// Where the node stands: its committed transform's position, or the origin.
const float* NodePosition(const CFWorldNode* node)
{
    static const TBVector origin = {0.0f, 0.0f, 0.0f, 1.0f};
    const CFTransform* transform = node ? node->GetSafeTransform() : nullptr;
    return transform ? transform->fPosition : origin;
}

bool IsResetPoint(const CFWorldNode* node)
{
    return node->fEntityClass && node->fEntityClass->HasClass(FENTITYCLASSID_RESETPOINT);
}

// The name of the world's node of the name CRC, or "?".
const char* NodeName(CGameMode_World* world, unsigned int crc)
{
    const CFWorldNode* node = world ? world->FindNodeByCrc(crc, nullptr, 1) : nullptr;
    return node ? node->fName : "?";
}

}   // namespace

void CMode_Game::UpdateCheckpoints()
{
    if ((m_gameFlags & GAMEFLAG_MUSEUM) || !m_pLevelWorld || m_pLevelWorld->m_loaded != 1)
        return;
    switch (m_checkpointRequest) {
    case CHECKPOINT_LOAD:
    case CHECKPOINT_LOADNOHEADER:
    case CHECKPOINT_LOADLEVELSTART:
        if (!m_checkpointFading) {
            m_checkpointFading = 1;
            FadeDown(CHECKPOINT_FADE_SECONDS, 0, 0, 0);
        } else if (FadeFinished()) {
            if (m_checkpointRequest == CHECKPOINT_LOADNOHEADER)
                m_pLoadSave->LoadCheckpoint(m_pLevelWorld, 0, 0, m_checkpointArgument);
            else
                m_pLoadSave->LoadCheckpoint(m_pLevelWorld, m_checkpointRequest == CHECKPOINT_LOADLEVELSTART, 1,
                                            m_checkpointArgument);
            LogCheckpointLoaded();
            m_checkpointFading = 0;
            m_checkpointArgument = 0;
            m_gameFlags |= GAMEFLAG_FADEUPWHENREADY;
            if (m_pLevelWorld->m_pHintCamera)
                m_pLevelWorld->m_pHintCamera->ResetCamera();
            if (!(m_gameFlags & GAMEFLAG_LOADINGSAVEDGAME))
                m_pLoadingScreen->Stop();
        }
        break;
    case CHECKPOINT_SAVE: {
        const int levelStart = (m_gameFlags & GAMEFLAG_MEMCARDGAME) ? 0 : m_levelStartCheckpoint;
        m_pLoadSave->SaveCheckpoint(m_pLevelWorld, levelStart, false, m_checkpointArgument);
        bkPrintf("Checkpoint saved at %s\n", NodeName(m_pLevelWorld, m_resetPointCRC));
        m_checkpointArgument = 0;
        if (m_checkpointFading) {
            m_checkpointFading = 0;
            FadeUp(CHECKPOINT_FADE_SECONDS, 0);
        }
        break;
    }
    default:
        break;
    }
    // A load keeps its request through the frames of its fade.
    if (m_checkpointFading || m_checkpointRequest == CHECKPOINT_NONE)
        return;
    m_checkpointRequest = CHECKPOINT_NONE;
    m_levelStartCheckpoint = 0;
}

void CMode_Game::CancelCheckpointLoad()
{
    if (m_checkpointRequest != CHECKPOINT_LOAD && m_checkpointRequest != CHECKPOINT_LOADNOHEADER &&
        m_checkpointRequest != CHECKPOINT_LOADLEVELSTART)
        return;
    m_checkpointRequest = CHECKPOINT_NONE;
    if (m_checkpointFading) {
        m_checkpointFading = 0;
        FadeUp(CHECKPOINT_FADE_SECONDS, 0);
    }
    if (m_pLoadingScreen)
        m_pLoadingScreen->Stop();
}

void CMode_Game::LogCheckpointLoaded()
{
    CCharacterManager* characters = m_pLevelWorld ? m_pLevelWorld->GetCharacterManager() : nullptr;
    const CPropCharacter* character = characters ? characters->m_pCurrentCharacter : nullptr;
    if (!character)
        return;
    const float* at = NodePosition(character);
    bkPrintf("Checkpoint loaded: %s at %.0f %.0f %.0f, lives %d\n", character->fName, double(at[0]), double(at[1]),
             double(at[2]), int(m_player.Lives()));
}

void CMode_Game::SetupCheckPointData(bool fromSavedGame)
{
    if (m_gameFlags & GAMEFLAG_MUSEUM)
        return;
    if (m_currentLevelInfo.m_levelId == LEVEL_OUTCASTS_MEKKO)
        return;
    // A saved game brings its own checkpoint; the level start is asked for once.
    if (fromSavedGame || (m_gameFlags & GAMEFLAG_LEVELSTARTCHECKPOINT))
        return;
    // Without a current character (a level without its hero) every reset
    // point measures 0 and the first one is kept.
    CCharacterManager* characters = m_pLevelWorld ? m_pLevelWorld->GetCharacterManager() : nullptr;
    const CPropCharacter* character = characters ? characters->m_pCurrentCharacter : nullptr;
    const float* from = character ? NodePosition(character) : nullptr;
    const CFWorldNode* nearest = nullptr;
    float nearestDistance = std::numeric_limits<float>::max();
    for (int i = 0; m_pLevelWorld && i < m_pLevelWorld->fSectorCount; i++) {
        CFWorldSector* sector = m_pLevelWorld->fSectors[i];
        if (!sector)
            continue;
        sector->fWalkType(FWORLDNODETYPE_REFPOINT, [&](CFWorldNode* node) {
            if (!IsResetPoint(node))
                return;
            const float distance = from ? bmVectorSquaredDistance(from, NodePosition(node)) : 0.0f;
            if (!nearest || distance < nearestDistance) {
                nearest = node;
                nearestDistance = distance;
            }
        });
    }
    if (!nearest) {
        DebugMessage("There is no default RESET point for gulpo to spawn on");
        return;
    }
    m_checkpointRequest = CHECKPOINT_SAVE;
    m_gameFlags |= GAMEFLAG_LEVELSTARTCHECKPOINT;
    m_resetPointCRC = nearest->fNameCRC;
}
