// Whole world scripts written by the world-script writer and read by the
// fixture's world, in either form; the world is freed again before the
// node fixture checks that nothing is left.
#pragma once
#include <string>
#include <vector>

#include "frWorldNodeTestEnv.h"
#include "worldscript/worldscriptNodeKinds.h"
#include "worldscript/worldscriptWorld.h"

// A node record of the keyword with its data and children.
WsNodeRecord Record(const std::string& keyword, const std::string& name, WsTokens data = {},
                    std::vector<WsNodeRecord> children = {});
// The record of a plain node ("node"), of an advanced one ("refpoint").
WsNodeRecord PlainRecord(const std::string& name, std::vector<WsNodeRecord> children = {});
WsNodeRecord RefPointRecord(const std::string& name, std::vector<WsNodeRecord> children = {});
// A condition record: every frame, group 1, testing again, with the actions.
WsNodeRecord ConditionRecord(const std::string& name, WsCondition condition);
// The test schema's "Log" action with the tag.
WsAction LogAction(const char* tag, int amount = 1);
// A world of one global sector "World" holding the nodes.
WsWorld OneSectorWorld(std::vector<WsNodeRecord> nodes = {});
// A sector of the name holding the nodes.
WsSector NamedSector(const std::string& name, std::vector<WsNodeRecord> nodes = {});

class WorldScriptTest : public WorldNodeTest {
protected:
    void TearDown() override;

    // The script of the world in the form.
    static std::vector<uint8_t> Encode(const WsWorld& script, WsForm form);
    static std::vector<uint8_t> Encode(const WsTokens& tokens, WsForm form);
    // The fixture's world reads the script (kept alive); ParseFETData's result.
    int Parse(const WsWorld& script, WsForm form = WsForm::Text);
    int Parse(const WsTokens& tokens, WsForm form = WsForm::Text);
    int ParseBytes(std::vector<uint8_t> bytes);
    // The world's node of the name (nodes only), or null.
    CFWorldNode* Node(const char* name) const;

    std::vector<uint8_t> worldScript;
};
