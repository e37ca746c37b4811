// Placeholder until the fruit, smoothie, key, chat and ghost controllers are
// built: each is bound to its item like the others, shows and hides with the
// base's SetVisible, refreshes nothing and keeps only what the HUD's calls
// set, so that their effect can be read.
#pragma once
#include <cstdint>

#include "FrontEnd/CHudBase.h"

// Item 2: five smoothie bars.
class CHud_Smoothies : public CHudBase {
public:
    using CHudBase::CHudBase;
    void UpdateHud() override { m_updates++; }
    int32_t m_updates = 0;
};

// Item 4: key and lock slots.
class CHud_KeyDoor : public CHudBase {
public:
    using CHudBase::CHudBase;
    void UpdateHud() override {}
    void StartKeyPuzzle(unsigned char keys) { m_keys = keys; }
    void StopKeyPuzzle() { m_keys = 0; }
    void SetKeyActive(unsigned char slot, bool on)
    {
        if (slot < 8)
            m_active = on ? m_active | 1u << slot : m_active & ~(1u << slot);
    }
    void SetKeyTextureByKeyType(int type) { m_keyType = type; }
    uint8_t m_keys = 0;
    uint32_t m_active = 0;
    int32_t m_keyType = 0;
};

// Item 22: an NPC's chat line with a face icon.
class CHud_Vudor : public CHudBase {
public:
    using CHudBase::CHudBase;
    void UpdateHud() override {}
    void SetFaceIcon(unsigned int crc) { m_faceIconCrc = crc; }
    uint32_t m_faceIconCrc = 0;
};

// Item 23: the fruit rows.
class CHud_Fruit : public CHudBase {
public:
    using CHudBase::CHudBase;
    void UpdateHud() override {}
    using CHudBase::Init;
    void Init(const float*, float) {}
    void InitFruitCount() { m_countInits++; }
    void ActivateAll() { m_activations++; }
    void DeactivateAll() { m_deactivations++; }
    int32_t m_countInits = 0;
    int32_t m_activations = 0;
    int32_t m_deactivations = 0;
};

// Items 25 and 26: a ghost's health bar.
class CHud_GhostHealthPlaceholder : public CHudBase {
public:
    using CHudBase::CHudBase;
    void UpdateHud() override {}
    void SetHealth(float health) { m_health = health; }
    float m_health = 0.0f;
};
class CHud_Moxa : public CHud_GhostHealthPlaceholder {
public:
    using CHud_GhostHealthPlaceholder::CHud_GhostHealthPlaceholder;
};
class CHud_Dorran : public CHud_GhostHealthPlaceholder {
public:
    using CHud_GhostHealthPlaceholder::CHud_GhostHealthPlaceholder;
};

// Item 27: the pink ghost's three energy slots.
class CHud_MoxaEnergy : public CHudBase {
public:
    using CHudBase::CHudBase;
    void UpdateHud() override {}
    void SetEnergy(char slot, int state)
    {
        if (slot >= 0 && slot < 3)
            m_slots[int(slot)] = state;
    }
    int32_t m_slots[3] = {};
};

// Item 28: the orange ghost's energy.
class CHud_DorranEnergy : public CHudBase {
public:
    using CHudBase::CHudBase;
    void UpdateHud() override {}
    void SetEnergy(float energy) { m_energy = energy; }
    float m_energy = 0.0f;
};
