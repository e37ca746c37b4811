// A texture box: a frame or background of any size from one texture, cut
// into a three-by-three grid whose corner cells keep their size on screen
// (the border size) and their share of the texture (the corner share) while
// the edges and the middle stretch. Its 24 vertices are three vertical strips
// of eight (the left, middle and right columns, each four rows from the
// bottom edge up), rebuilt as the overlay's dirty flags ask.
#pragma once
#include <cstdint>

#include "bDisplay/bPrimitive.h"
#include "frRuntime/CFWorldNodeTextureOverlay.h"

constexpr int TEXTUREBOX_STRIP_VERTICES = 8;

class CFrontEnd_TextureBox : public CFWorldNodeTextureOverlay {
public:
    // The node's fix-up; after pass 0 the three fields.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The node's update only.
    void Update() override;
    // The three strips (see the .cpp).
    void Render() override;

    // Not visible; the vertices built.
    virtual void Init();
    // Rebuilds the colours, texture coordinates and positions the dirty flags ask for.
    void GenerateVertices();
    void SetVisible(bool visible);
    int GetID() const { return m_widgetId; }

    _TBPrimVertex m_strips[3][TEXTUREBOX_STRIP_VERTICES] = {};
    float m_cornerShare = 0.0f;
    float m_borderSize = 0.0f;
    int32_t m_visible = 0;
    int32_t m_widgetId = 0;
    _TBPrimVertex* m_stripPointers[3] = {};
};
