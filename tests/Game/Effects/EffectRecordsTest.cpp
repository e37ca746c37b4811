// The checkpoint records of the effect kinds that keep one (fire, portal,
// particle system), each burning, stopping and out: a checkpoint saved,
// loaded and saved again holds the same bytes, each node is shown and
// enabled as it was, and each fire's effect flags are those it wrote.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Effects/CFireEffect.h"
#include "Effects/CParticleSystem.h"
#include "Effects/CPortalEffect.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Saves/CLoadSave.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "Game/Generated/fGameClassesTestSupport.h"
#include "bKernel/bString.h"
#include "frRuntime/frRegistries.h"

namespace {

struct EffectRecords : ParticleTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ParticleTest::SetUp());
        frRegisterNodeFactory("CFireEffect", NodeFactory_CFireEffect);
        frRegisterNodeFactory("CPortalEffect", NodeFactory_CPortalEffect);
        frRegisterNodeFactory("CParticleSystem", NodeFactory_CParticleSystem);
    }
    // A node of the factory and class placed off: disabled, hidden and idle.
    static WsNodeRecord Off(const std::string& name, const std::string& factory, const std::string& display)
    {
        WsEffect effect = TemplateRecord(1.0f);
        effect.noTimeout = true;
        WsNodeRecord record = EffectNode(name, effect, "", factory);
        record.entityClass = ClassRecord(display, {}, 1);
        return record;
    }
    // Whether the stream holds a record of the node (its name CRC, big-endian).
    bool Recorded(const char* name) const
    {
        const uint32_t crc = bkStringLwrCRC(name, 0);
        const uint8_t word[4] = {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)};
        const char* stream = game->m_pLoadSave->m_pCurrent + CHECKPOINT_HEADER_SIZE;
        const char* end = game->m_pLoadSave->m_pCurrent + CHECKPOINT_STREAM_END;
        for (const char* at = stream; at + 4 <= end; at++)
            if (std::memcmp(at, word, 4) == 0)
                return true;
        return false;
    }
};

TEST_F(EffectRecords, ACheckpointSavedLoadedAndSavedAgainIsTheSame)
{
    const std::vector<std::pair<std::string, std::string>> kinds = {
        {"CFireEffect", "FireEffect"}, {"CPortalEffect", "PortalEffect"}, {"CParticleSystem", "ParticleSystem"}};
    std::vector<WsNodeRecord> records;
    std::vector<std::string> names;
    for (const auto& [factory, display] : kinds) {
        for (const char* state : {"On", "Stopping"}) {
            names.push_back(display + state);
            records.push_back(Record(names.back(), factory, display, {}));
        }
        names.push_back(display + "Out");
        records.push_back(Off(names.back(), factory, display));
    }
    LoadLevel(records);
    for (const auto& kind : kinds) {
        auto* stopping = dynamic_cast<CFWorldNodeEffect*>(Find(kind.second + "Stopping"));
        ASSERT_NE(stopping, nullptr) << kind.second;
        stopping->SwitchOff();
    }
    std::vector<uint32_t> effectFlags, nodeFlags;
    for (const std::string& name : names) {
        auto* effect = dynamic_cast<CFWorldNodeEffect*>(Find(name));
        ASSERT_NE(effect, nullptr) << name;
        effectFlags.push_back(effect->fEffectFlags);
        nodeFlags.push_back(effect->fFlags);
    }
    // The out fire is idle and disabled, the stopping ones stopping.
    EXPECT_TRUE(effectFlags[2] & FEFFECT_IDLE);
    EXPECT_FALSE(nodeFlags[2] & FWORLDNODE_ENABLED);
    EXPECT_TRUE(effectFlags[1] & FEFFECT_STOPPING);

    CLoadSave* saves = game->m_pLoadSave;
    saves->SaveCheckpoint(level, 0, false, 0);
    for (const std::string& name : names)
        EXPECT_TRUE(Recorded(name.c_str())) << name;
    const std::vector<char> first(saves->m_pCurrent, saves->m_pCurrent + CHECKPOINT_STREAM_END);
    saves->LoadCheckpoint(level, 0, 0, 0);
    for (size_t i = 0; i < names.size(); i++) {
        auto* effect = dynamic_cast<CFWorldNodeEffect*>(Find(names[i]));
        // A fire's record is its effect flags: it comes back as it was. A portal keeps whether it is on, a
        // particle system nothing of its own: their loads switch them on or off again by their node flags.
        if (dynamic_cast<CFireEffect*>(effect)) {
            EXPECT_EQ(effect->fEffectFlags, effectFlags[i]) << names[i];
        }
        EXPECT_EQ(effect->fFlags & (FWORLDNODE_ENABLED | FWORLDNODE_SHOWN),
                  nodeFlags[i] & (FWORLDNODE_ENABLED | FWORLDNODE_SHOWN))
            << names[i];
    }
    saves->SaveCheckpoint(level, 0, false, 0);
    const std::vector<char> second(saves->m_pCurrent, saves->m_pCurrent + CHECKPOINT_STREAM_END);
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); i++)
        ASSERT_EQ(first[i], second[i]) << "byte " << i;
}

}   // namespace
