// The HUD over the fixture world "tests\hudfixture", headless, pushed and
// started, with a character manager holding a test character as the
// hero and the current character.
#pragma once
#include "FrontEndFixtureEnv.h"

#include <string>

#include "Framework/Managers/CCharacterManager.h"
#include "FrontEnd/CComponent_Hud.h"
#include "FrontEnd/CHudBase.h"
#include "Game/Characters/TestPlayableCharacter.h"
#include "bKernel/heap/bHeap.h"

// A string overlay's text as UTF-8 (ASCII only).
inline std::string TextOf(const CFWorldNode* node)
{
    // A null node or one that is not a string overlay gives null here, and the loop then reads an
    // empty literal, so the result is an empty string.
    auto* text = dynamic_cast<const CFWorldNodeStringOverlay*>(node);
    std::string out;
    for (const char16_t* c = text && text->fText ? text->fText : u""; *c; c++)
        out += char(*c);
    return out;
}

struct Hud : FrontEndFixture {
    // Set in the constructor so that the name is there before SetUp runs the base fixture's.
    Hud() { worldName = "hudfixture"; }
    void SetUp() override
    {
        // Must come first: the screen, the game and the manager used below are the base fixture's.
        FrontEndFixture::SetUp();
        hud = static_cast<CComponent_Hud*>(Screen(FRONTEND_HUD));
        ASSERT_NE(hud, nullptr);
        characters = new ("File", 0, BALLOC_GAME) CCharacterManager;
        hero = new ("File", 0, BALLOC_GAME) CTestPlayableCharacter;
        hero->m_pPlayer = &game->m_player;
        characters->AddToList(hero);
        characters->m_pMainCharacter = characters->m_pCurrentCharacter = hero;
        manager->StartPanel(FRONTEND_HUD);
        feModeStack->fRunActionQueue();
    }
    void TearDown() override
    {
        // The manager goes before the hero it refers to, and both before the base fixture, whose
        // game holds the hero's player. If SetUp stopped at its assertion both are still null,
        // which delete accepts.
        delete characters;
        delete hero;
        FrontEndFixture::TearDown();
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; i++)
            Frame();
    }
    SHudItemRecord& Item(int i) { return hud->m_items[i]; }
    // Null for an item without a controller; X below does not check for that.
    CHudItem* Node(int i) { return hud->m_items[i].controller ? hud->m_items[i].controller->m_pItem : nullptr; }
    float X(int i) { return Node(i)->fProperties[FOVERLAYPROP_X].value; }

    CComponent_Hud* hud = nullptr;
    CCharacterManager* characters = nullptr;
    CTestPlayableCharacter* hero = nullptr;
};

