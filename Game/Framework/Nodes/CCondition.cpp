/*
 * Extends the engine's condition node with checks at load time and with checkpoint saving.
 * SaveNode and LoadNode walk the action entries in the same order and must agree field by field,
 * because the record holds no names or counts. LoadNode therefore measures the record against this
 * condition's entries before it reads anything, then resets the condition and clears the crossing
 * memory in its expression.
 */
#include "Framework/Nodes/CCondition.h"

#include "Framework/Player/DebugMessage.h"
#include "Framework/Util/UtilStream.h"
#include "GameSchema/fScriptBlocks.h"

namespace {

// Calls the operation on each action entry in ring order.
template <class Operation>
void ForEachEntry(CFActionListEntry* first, int count, Operation operation)
{
    // A ring has no null end, so the count is what stops the walk.
    CFActionListEntry* entry = first;
    for (int i = 0; i < count && entry; i++, entry = entry->fNext)
        operation(entry);
}

// Clears what a crossing condition remembered, for each condition operand below the operator.
void ForgetCrossings(TFExpressionOperator& op)
{
    // Operands lie packed one after another with a size that depends on their kind, so they can't
    // be indexed as an array. The pointer moves on before the kind is tested, which keeps the
    // `continue` paths from staying on the same operand.
    char* at = reinterpret_cast<char*>(op.operands);
    for (int i = 0; at && i < op.operandCount; i++) {
        auto* operand = reinterpret_cast<TFExpressionOperand*>(at);
        at += fOperandSize(operand->kind);
        if (operand->kind == FOPERAND_OPERATOR) {
            // An operator may hold further operators, so nested conditions are reached by
            // recursion.
            ForgetCrossings(operand->nested);
            continue;
        }
        if (operand->kind != FOPERAND_CONDITION)
            continue;
        CFFunctionActionParms* block = operand->condition.block;
        if (auto* node = dynamic_cast<CFDidNodeCrossTriggerPlane*>(block))
            node->fLastPositionValid = 0;
        else if (auto* front = dynamic_cast<CFDidNodeCrossTriggerPlaneToFront*>(block))
            front->fLastPositionValid = 0;
        else if (auto* back = dynamic_cast<CFDidNodeCrossTriggerPlaneToBack*>(block))
            back->fLastPositionValid = 0;
        else if (auto* camera = dynamic_cast<CFDidCameraCrossTriggerPlane*>(block))
            camera->fLastPositionValid = 0;
    }
}

}   // namespace

void CCondition::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeCondition::PostLoadFixup(world, pass);
    if (pass != 1)
        return;
    if (fDeleteWhenDone == 1)
        FatalError("Delete on Termination flag used on condition '%s'.  This is \xC3\xBC" "ber bad!", fName);
    ForEachEntry(fActions, fActionCount, [this](CFActionListEntry* entry) {
        if (entry->fFlags & FACTION_DELETEWHENFINISHED)
            FatalError("Delete When Finished flag used on condition '%s'.  This is \xC3\xBC" "ber bad!", fName);
    });
}

int CCondition::SaveNode(char** cursor)
{
    UtilWriteShort(cursor, short(fState));
    ForEachEntry(fActions, fActionCount, [cursor](CFActionListEntry* entry) {
        UtilWriteUint32(cursor, entry->fFlags);
        UtilWriteUint32(cursor, entry->fCountdown.frames);
        UtilWriteShort(cursor, short(entry->fRunsLeft));
    });
    UtilWriteInt(cursor, fRepeatsLeft);
    UtilWriteUint32(cursor, fWaitCounter.frames);
    UtilWriteUint32(cursor, uint32_t(fExpression.lastValue));
    return 1;
}

void CCondition::LoadNode(char** cursor)
{
    // The record must hold exactly this condition's entries (up to the flag word's padding).
    CStreamExtent extent(*cursor);
    // Counts the same fields that SaveNode writes. Two entries, for example, come to three shorts
    // and seven words.
    extent.Short();
    ForEachEntry(fActions, fActionCount, [&extent](CFActionListEntry*) {
        extent.Word();
        extent.Word();
        extent.Short();
    });
    extent.Word();
    extent.Word();
    extent.Word();
    const ptrdiff_t left = CheckpointBytesLeft(*cursor);
    // A record that is too short is refused, and so is one with 4 or more bytes left over: 3 spare
    // bytes pass as padding, while one extra entry would leave at least 10. Nothing in the
    // condition has changed at this point.
    if (extent.Size() > left || left - extent.Size() >= 4)
        return;
    short state;
    UtilReadShort(cursor, &state);   // a loaded condition is idle whatever it was
    ForEachEntry(fActions, fActionCount, [cursor](CFActionListEntry* entry) {
        unsigned int flags, time;
        short runs;
        UtilReadUint32(cursor, &flags);
        UtilReadUint32(cursor, &time);
        UtilReadShort(cursor, &runs);
        entry->fFlags = flags;
        entry->fCountdown.frames = time;
        entry->fRunsLeft = uint16_t(runs);
    });
    int repeats;
    unsigned int wait, last;
    UtilReadInt(cursor, &repeats);
    UtilReadUint32(cursor, &wait);
    UtilReadUint32(cursor, &last);
    fRepeatsLeft = repeats;
    fWaitCounter.frames = wait;
    fExpression.lastValue = int32_t(last);
    Reset();
    // The node or camera may stand elsewhere after a load, and a side remembered from before could
    // then pass for a crossing.
    CheckForTriggerConditions();
}

void CCondition::CheckForTriggerConditions() { ForgetCrossings(fExpression); }
