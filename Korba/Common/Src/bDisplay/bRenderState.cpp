// The render-state machine: set, push, pop, locks, invalidation, blocks and
// restores. Only pairs that change, or keys marked invalid, reach the hardware.
#include "bDisplay/bRenderState.h"

// Decides which render-state changes reach the hardware. Set, push, pop and blocks go through one
// gate, which refuses locked keys and skips pairs that are already current unless the key is
// marked invalid; what passes goes to bSetRenderState, which stores and applies it.
// bdRestoreRenderStates makes its own comparison and lock check.
_TBRenderState bRenderState;

namespace {

// Indexed by key. Entry 13 names stage 7 with word 1, the same stage and word that applying a
// fresh block ends on.
const _TBRenderStatePair bBlockDefaults[BDRENDERSTATE_KEYS] = {
    {0, 0}, {2, 0}, {3, 0}, {0, 0}, {0, 0}, {1, 0},   {1, 0}, {3, 0}, {0, 0},
    {255, 0}, {0, 0}, {1, 0}, {0, 0}, {7, 1}, {0, 0}, {7, 0}, {1, 0},
};

bool bSamePair(const _TBRenderStatePair& a, uint32_t value, uint32_t param)
{
    return a.value == value && a.param == param;
}

// The common tail of set, push and pop.
int bApplyIfChanged(unsigned int key, uint32_t value, uint32_t param)
{
    _TBRenderState& rs = bRenderState;
    // A refused change leaves the invalid flag set, so the first set after unlocking still reaches
    // the hardware.
    if (rs.lockCount[key] != 0)
        return BDRS_LOCKED;
    if (!rs.invalid[key] && bSamePair(rs.current[key], value, param))
        return BDRS_UNCHANGED;
    rs.invalid[key] = 0;
    bSetRenderState(key, value, param);
    return BDRS_APPLIED;
}

}   // namespace

int bdSetRenderState(unsigned int key, unsigned int value, unsigned int param)
{
    if (key >= BDRENDERSTATE_KEYS) {
        bSetRenderState(key, value, param);   // reports the key
        return BDRS_APPLIED;
    }
    return bApplyIfChanged(key, value, param);
}

int bdPushRenderState(unsigned int key, unsigned int value, unsigned int param)
{
    if (key >= BDRENDERSTATE_KEYS) {
        bSetRenderState(key, value, param);
        return BDRS_APPLIED;
    }
    _TBRenderState& rs = bRenderState;
    uint32_t& depth = rs.stackDepth[key];
    // The pair is saved even when the key is locked. Depth counts on past the saved levels: a push
    // at depth 15 saves nothing, and its pop comes back to 15 and changes nothing.
    if (depth < BDRENDERSTATE_SAVED)
        rs.stacks[key][depth] = rs.current[key];
    ++depth;
    return bApplyIfChanged(key, value, param);
}

int bdPopRenderState(unsigned int key)
{
    if (key >= BDRENDERSTATE_KEYS)
        return BDRS_APPLIED;
    _TBRenderState& rs = bRenderState;
    uint32_t depth = --rs.stackDepth[key];
    if (depth >= BDRENDERSTATE_SAVED)
        return BDRS_APPLIED;   // an unsaved level, or a pop without a push
    // The level is used up even if the key is locked, in which case the current pair stays.
    const _TBRenderStatePair saved = rs.stacks[key][depth];
    return bApplyIfChanged(key, saved.value, saved.param);
}

void bdLockRenderState(int key)
{
    // Locks nest: two locks need two unlocks before the key can change again.
    if (key >= 0 && key < BDRENDERSTATE_KEYS)
        ++bRenderState.lockCount[key];
}

void bdUnlockRenderState(int key)
{
    if (key >= 0 && key < BDRENDERSTATE_KEYS)
        --bRenderState.lockCount[key];
}

void bInvalidateRenderState(unsigned int key)
{
    if (key < BDRENDERSTATE_KEYS)
        bRenderState.invalid[key] = 1;
}

void bdInitRenderStateBlock(TBRenderStateBlock* block)
{
    for (uint32_t& word : block->stageWords)
        word = 1;
    for (int key = 0; key < BDRENDERSTATE_KEYS; ++key)
        block->pairs[key] = bBlockDefaults[key];
}

void bdSetRenderStateBlockState(TBRenderStateBlock* block, unsigned int key, unsigned int value, unsigned int param)
{
    if (key >= BDRENDERSTATE_KEYS)
        return;
    block->pairs[key] = {value, param};
    // A pair can describe only one stage, so each stage's word is also kept separately.
    if (key == BDRENDERSTATE_TEXTUREENABLE && value < BDSTAGES)
        block->stageWords[value] = param;
}

void bdSetRenderStateBlock(TBRenderStateBlock* block)
{
    for (unsigned int key = 0; key < BDRENDERSTATE_KEYS; ++key)
        bApplyIfChanged(key, block->pairs[key].value, block->pairs[key].param);
    // Current holds just the last stage set, so successive stages differ from it and each gets
    // applied.
    for (uint32_t stage = 0; stage < BDSTAGES; ++stage)
        bApplyIfChanged(BDRENDERSTATE_TEXTUREENABLE, stage, block->stageWords[stage]);
}

void bdRestoreRenderStates(_TBSavedRenderStates* saved)
{
    _TBRenderState& rs = bRenderState;
    for (unsigned int key = 0; key < BDRENDERSTATE_KEYS; ++key) {
        const _TBRenderStatePair& pair = saved->pairs[key];
        if (bSamePair(rs.current[key], pair.value, pair.param) || rs.lockCount[key] != 0)
            continue;
        // The push stacks are left alone, so levels still open pop to the pairs they saved.
        rs.invalid[key] = 0;
        bSetRenderState(key, pair.value, pair.param);
    }
}
