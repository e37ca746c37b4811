// The records of entity classes, action lists, expressions and event texts.
#include "worldscript/worldscript.h"

// Writes the parts that other records are built from: entity classes, action lists and
// expressions, plus the text form of an action list. Actions and expression operands share one
// parameter block, which states its own length. The writers append to the caller's list, while
// wsAnimEventText builds a list of its own and encodes it.
void wsEntityClass(WsTokens* out, const WsEntityClass& record)
{
    out->push_back(wsString(record.name));
    out->push_back(wsInt(record.kind));
    out->push_back(wsHex(record.nodeClassCrc));
    out->push_back(wsHex(record.signature));
    // The fields are tokens already and are copied unchanged after their count.
    out->push_back(wsInt(int32_t(record.fields.size())));
    out->insert(out->end(), record.fields.begin(), record.fields.end());
}

void wsNoEntityClass(WsTokens* out) { out->push_back(wsString(WS_NOENTITYCLASS)); }

// A parameter block: the token count (the signature included), the signature, the parameters.
static void wsParameterBlock(WsTokens* out, uint32_t signature, const WsTokens& parameters)
{
    // Three parameters give a count of 4, and an empty block gives 1 followed by the signature.
    out->push_back(wsInt(int32_t(parameters.size() + 1)));
    out->push_back(wsHex(signature));
    out->insert(out->end(), parameters.begin(), parameters.end());
}

void wsActionList(WsTokens* out, const std::vector<WsAction>& actions)
{
    // No count is written here; wsNode and wsAnimEventText each put it ahead of the call, and a
    // new caller must do likewise if its record needs one.
    for (const WsAction& action : actions) {
        out->push_back(wsHex(action.key));
        for (int32_t field : {int32_t(action.delayInFrames), action.delay, int32_t(action.intervalInFrames),
                              action.interval, action.runCount, int32_t(action.repeatForEver), int32_t(action.wait),
                              int32_t(action.deleteWhenFinished)})
            out->push_back(wsInt(field));
        wsParameterBlock(out, action.signature, action.parameters);
    }
}

void wsExpression(WsTokens* out, const WsOperator& op)
{
    out->push_back(wsInt(op.kind));
    // Kinds 4 to 6 carry a threshold; for any other kind the modifier comes straight after the
    // kind, and op.threshold is ignored.
    if (op.kind >= 4 && op.kind <= 6)
        out->push_back(wsInt(op.threshold));
    out->push_back(wsInt(op.modifier));
    out->push_back(wsInt(int32_t(op.operands.size())));
    for (const WsOperand& operand : op.operands) {
        out->push_back(wsInt(operand.kind));
        // An operand of kind 2 is itself an expression, written by recursion in place of a key and
        // parameter block. Its own modifier still follows below, after everything nested.
        if (operand.kind == 2) {
            for (const WsOperator& nested : operand.nested)
                wsExpression(out, nested);
        } else {
            out->push_back(wsHex(operand.key));
            wsParameterBlock(out, operand.signature, operand.parameters);
        }
        out->push_back(wsInt(operand.modifier));
    }
}

bool wsAnimEventText(const std::vector<WsAction>& actions, std::string* text, std::string* error)
{
    // The version and the action count must lead, since wsActionList adds neither. The result of
    // the encoding is returned as it is.
    WsTokens tokens{wsInt(WS_VERSION), wsInt(int32_t(actions.size()))};
    wsActionList(&tokens, actions);
    return wsEncodeText(tokens, false, text, error);
}
