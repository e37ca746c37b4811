// A progress bar or slider: a filled bar whose length shows a fraction from 0
// to 1, tapering from a start thickness to an end thickness and running from
// a start colour towards a full colour as it fills, over an optional darker
// background bar. A horizontal bar gets the two end arrows, which a slider
// fades in while it has the focus and which then follow the bar.
#pragma once
#include <cstdint>

#include "bDisplay/bPrimitive.h"
#include "frRuntime/CFWorldNodeTextureOverlay.h"

constexpr float PROGRESSBAR_ARROW_GAP = 16.0f;
constexpr float PROGRESSBAR_ARROW_FADE = 0.125f;

class CProgressBar : public CFWorldNodeTextureOverlay {
public:
    // The node's fix-up; after pass 0 the fields from the entity class, alphas at most 127.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The node's update; while the arrows show, the geometry follows the bar.
    void Update() override;
    // Background, then the bar.
    void Render() override;

    // No render matrix, the geometry, visible; the arrows of a horizontal bar.
    void Init();
    // The fraction clamped to 0 to 1; the geometry follows.
    void SetPercentage(float fraction);
    // value / maximum (a maximum of 0 counts as 1), clamped.
    void SetPercentageByValue(uint16_t value);
    void AddPercentage(float amount);
    void RemovePercentage(float amount);
    float GetCurrentPercentage() const { return m_fraction; }
    void SetVisible(bool visible);
    int GetID() const { return m_widgetId; }
    // Fades the arrows in (true) or out over 0.125 seconds; while in, they follow the bar.
    void SetEndVisible(bool visible);
    // The arrows beside the bar's two ends.
    void UpdateEndPositions();
    // A matrix drawn with instead of the overlay's (null to go back).
    void SetRenderMatrix(const float (*matrix)[4]) { m_renderMatrix = matrix; }
    void SetRenderOffset(const float* offset);
    // Deletes the arrows.
    void Shutdown();
    // The bar's and the background's vertices from the fraction.
    void BuildGeometry();

    int32_t m_vertical = 0;
    CFWorldNodeOverlay* m_pLeftEnd = nullptr;
    CFWorldNodeOverlay* m_pRightEnd = nullptr;
    int32_t m_widgetId = 0;
    float m_halfEndThickness = 5.0f;
    float m_halfStartThickness = 5.0f;
    float m_taper = 0.0f;   // the half thickness's growth per unit of length
    uint8_t m_background = 0;
    uint8_t m_startColour[4] = {};
    uint8_t m_fullColour[4] = {};
    uint8_t m_backStartColour[4] = {};
    uint8_t m_backEndColour[4] = {};
    float m_length = 10.0f;
    uint16_t m_maxValue = 100;
    float m_fraction = 0.0f;
    uint8_t m_visible = 0;
    uint8_t m_endVisible = 0;
    _TBPrimVertex m_bar[4] = {};
    _TBPrimVertex m_back[4] = {};
    const float (*m_renderMatrix)[4] = nullptr;
    float m_renderOffset[4] = {0.0f, 0.0f, 0.0f, 1.0f};

private:
    // The entity class's texture scales.
    float UScale() const;
    float VScale() const;
};
