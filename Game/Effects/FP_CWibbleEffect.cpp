// The full-screen wibble's slots, blends and warp grid.
#include "Effects/FP_CWibbleEffect.h"

#include <cmath>

#include "Framework/Modes/CMode_Game.h"
#include "bDisplay/bRenderTarget.h"
#include "bDisplay/bVertexBuffer.h"
#include "bMaths/bMathsTypes.h"
#include "feCore/CFSystem.h"

namespace {

// Strength the overall value loses per sixtieth once a slot is done.
constexpr float WIBBLE_DONE_FADE = 10.0f;

// The fraction of a fade; a fade of no time is at its end at once.
float FadeFraction(float elapsed, float time) { return time == 0.0f ? 1.0f : elapsed / time; }

// How much of the wave a coordinate (0 to 1 across the screen) gets: it
// rises over the edge width from each edge and falls again within the inner
// margin of the middle.
float EdgeWeight(float c, const FP_CWibbleEffectData& data)
{
    // The distance to the nearer edge, 0 to 0.5. With an edge width of 0.1 and an inner margin of
    // 0.2, c = 0.05 gives 0.5, c = 0.25 gives 1, c = 0.4 gives 0.5 and the centre gives 0. A zero
    // edge width skips the division, as m is not below 0 on the screen.
    const float m = std::fmin(c, 1.0f - c);
    if (m < data.m_edgeWidth)
        return m / data.m_edgeWidth;
    if (m >= 0.5f - data.m_innerMargin) {
        const float inverse = data.m_innerMargin == 0.0f ? 1.0f : 1.0f / data.m_innerMargin;
        return 1.0f - ((m - 0.5f) + data.m_innerMargin) * inverse;
    }
    return 1.0f;
}

}   // namespace

const FP_CWibbleEffectData s_noWibbleData;

float FP_CWibbleEffectData::InterpolateValue(float from, float to, float t, int jump, int takeFrom)
{
    // A jump does not blend: the value holds one side's setting for the whole fade, and takeFrom
    // picks which side.
    if (!jump)
        return from * (1.0f - t) + to * t;
    return takeFrom ? from : to;
}

// The waves' m_phase is left alone, so a fade changes their shape without making the running
// motion skip. A jump flag of 0 means the value is blended whatever the flags say.
void FP_CWibbleEffectData::Interpolate(const FP_CWibbleEffectData* from, const FP_CWibbleEffectData* to, float t,
                                       uint32_t flags)
{
    const int takeFrom = flags & WIBBLE_TAKEFROM ? 1 : 0;
    const auto blend = [&](float a, float b, uint32_t jumpFlag) {
        return InterpolateValue(a, b, t, flags & jumpFlag ? 1 : 0, takeFrom);
    };
    for (int k = 0; k < 2; k++) {
        FP_CWibbleCoordData& wave = m_coords[k];
        wave.m_frequency = blend(from->m_coords[k].m_frequency, to->m_coords[k].m_frequency, WIBBLE_JUMPFREQUENCY);
        wave.m_phaseSpeed = blend(from->m_coords[k].m_phaseSpeed, to->m_coords[k].m_phaseSpeed, 0);
        wave.m_amplitude = blend(from->m_coords[k].m_amplitude, to->m_coords[k].m_amplitude, 0);
    }
    if (!(flags & WIBBLE_KEEPSTRENGTHS))
        for (int k = 0; k < 3; k++)
            m_strength[k] = blend(from->m_strength[k], to->m_strength[k], 0);
    m_strength[3] = blend(from->m_strength[3], to->m_strength[3], WIBBLE_JUMPOVERALL);
    m_edgeWidth = blend(from->m_edgeWidth, to->m_edgeWidth, 0);
    m_innerMargin = blend(from->m_innerMargin, to->m_innerMargin, 0);
}

FP_CWibbleEffect::FP_CWibbleEffect() : m_current(s_noWibbleData) {}

FP_CWibbleEffect::~FP_CWibbleEffect()
{
    if (m_pVertexBuffer)
        bdVertexBufferDestroy(m_pVertexBuffer);
    m_pVertexBuffer = nullptr;
    bdEndScreenAsTexture();
}

int FP_CWibbleEffect::StartWibble(float hold, float fadeIn, float fadeOut, const FP_CWibbleEffectData* data,
                                  uint32_t flags)
{
    if (!m_enabled)
        return -1;
    // m_slotCount is the index of the running slot, -1 for none, and not a count. A new wibble
    // goes on top of the stack; when the stack is full it replaces the top one.
    const int slot = m_slotCount + 1 < WIBBLE_SLOTS ? m_slotCount + 1 : WIBBLE_SLOTS - 1;
    SSlot& s = m_slots[slot];
    s.m_timer = 0.0f;
    s.m_hold = hold;
    s.m_fadeIn = fadeIn;
    s.m_fadeOut = fadeOut;
    s.m_target = *data;
    // Fading starts from what is showing now, and the same snapshot is what the slot returns to
    // when it ends.
    s.m_from = m_current;
    m_slotCount = slot;
    s.m_flags = flags;
    s.m_done = 0;
    // With no frequency to start from, the fade would sweep the waves up from 0; the jump gives
    // them the target frequency at once.
    if ((flags & WIBBLE_FULLFREQUENCY) &&
        (m_current.m_coords[0].m_frequency == 0.0f || m_current.m_coords[1].m_frequency == 0.0f))
        s.m_flags |= WIBBLE_JUMPFREQUENCY;
    return slot;
}

void FP_CWibbleEffect::StopWibble(int slot, float fadeOut)
{
    if (slot >= WIBBLE_SLOTS)
        return;
    // A negative slot drops the whole stack without a fade.
    if (slot < 0) {
        m_slotCount = -1;
        m_current = s_noWibbleData;
        return;
    }
    SSlot& s = m_slots[slot];
    // Zero timer, hold and fade-in send the next update of this slot straight into its fade-out,
    // even if its hold was endless.
    s.m_timer = 0.0f;
    s.m_hold = 0.0f;
    s.m_fadeIn = 0.0f;
    s.m_fadeOut = fadeOut;
    // The fade goes from the picture as it is back to the slot's from data.
    s.m_target = m_current;
}

void FP_CWibbleEffect::Update()
{
    if (m_slotCount < 0)
        return;
    SSlot& s = m_slots[m_slotCount];
    const float dt = CFSystem::deltaT60ths;
    if (s.m_done) {
        float& overall = m_current.m_strength[3];
        // An overall strength of 50 is gone after 5 sixtieths, and only then is the slot removed.
        overall -= dt * WIBBLE_DONE_FADE;
        if (overall <= 0.0f) {
            overall = 0.0f;
            m_slotCount--;
        }
        return;
    }
    // A negative hold keeps the wibble running until StopWibble.
    if (s.m_hold < 0.0f || s.m_timer < s.m_fadeIn + s.m_hold) {
        // Tested before the timer moves, so the update that crosses the end of the fade still
        // blends. With a fade-in of 10, a timer of 9 and a dt of 2, the fraction 1.1 is cut to 1
        // and lands exactly on the target.
        const bool fadingIn = s.m_timer <= s.m_fadeIn;
        s.m_timer += dt;
        if (fadingIn)
            m_current.Interpolate(&s.m_from, &s.m_target, std::fmin(FadeFraction(s.m_timer, s.m_fadeIn), 1.0f),
                                  s.m_flags);
    } else {
        s.m_timer += dt;
        const float out = s.m_timer - s.m_fadeIn - s.m_hold;
        if (out <= s.m_fadeOut) {
            // The blend now runs from the target to the old picture, so WIBBLE_TAKEFROM makes
            // jumping values hold the target's setting until the fade is over.
            m_current.Interpolate(&s.m_target, &s.m_from, FadeFraction(out, s.m_fadeOut), s.m_flags | WIBBLE_TAKEFROM);
        } else {
            // The final blend, without WIBBLE_TAKEFROM, moves jumping values to the old picture
            // too. It also overwrites the overall strength, so that is saved and put back for the
            // done branch to wear down.
            const float overall = m_current.m_strength[3];
            m_current.Interpolate(&s.m_target, &s.m_from, 1.0f, s.m_flags);
            if (s.m_from.m_strength[3] != 0.0f) {
                // An older wibble lies beneath: it goes on.
                m_slotCount--;
                return;
            }
            s.m_done = 1;
            m_current.m_strength[3] = overall;
            return;
        }
    }
    UpdateWarpGrid(dt);
}

void FP_CWibbleEffect::UpdateWarpGrid(float dt)
{
    // Phase builds up in the current data from frame to frame, which keeps the waves moving while
    // the other values stand still.
    for (FP_CWibbleCoordData& wave : m_current.m_coords)
        wave.m_phase += wave.m_phaseSpeed * dt;
    const FP_CWibbleCoordData& across = m_current.m_coords[0];
    const FP_CWibbleCoordData& down = m_current.m_coords[1];
    for (int j = 0; j < WIBBLE_GRID_ROWS; j++) {
        const float v = float(j) / float(WIBBLE_GRID_ROWS - 1);
        // Depends on the row alone, so it is worked out once per row.
        const float vertical = std::sin(v * down.m_frequency * BM_TWOPI + down.m_phase) * down.m_amplitude;
        for (int i = 0; i < WIBBLE_GRID_COLUMNS; i++) {
            const float u = float(i) * 0.05f;
            const float horizontal = std::cos(u * across.m_frequency * BM_TWOPI + across.m_phase) * across.m_amplitude;
            // Each offset is weighted along the other axis from its wave: the wave running down
            // the rows fades by column, and the one running across fades by row.
            m_warpGrid[j][i][0] = vertical * EdgeWeight(u, m_current);
            m_warpGrid[j][i][1] = horizontal * EdgeWeight(v, m_current);
        }
    }
}

void FP_CWibbleEffect::Render() {}

void RenderFullScreenEffects()
{
    CMode_Game* const game = CMode_Game::Get();
    if (!game || !game->m_pWibble || (game->m_gameFlags & GAMEFLAG_CUTSCENE))
        return;
    game->m_pWibble->Render();
}
