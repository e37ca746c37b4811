// The gas jet: a flat, soft-edged sheet of gas flaring out from a nozzle,
// drawn by the gas emitters and the smoke along their own direction with
// their own texture scroll. The sheet is four rings of four points along
// the jet, joined into one triangle strip; its update only makes it flicker.
#pragma once
#include "Framework/Nodes/CRefPoint.h"
#include "bDisplay/bPrimitive.h"

class CECGasJet;
class CFWorldNodeParticleSystem;

// The jet's vertices: three sections of four vertex pairs and two joins of two.
constexpr int GASJET_VERTICES = 28;

class CGasJet : public CRefPoint {
public:
    // Paused while hidden (node flag 0x100000).
    CGasJet();
    ~CGasJet() override;
    // The advanced node's; on the first pass the vertices of the shape.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // A new width and length flicker.
    void Update() override;

    // Fills the vertices with the jet's shape in jet space.
    void InitVerts();
    // Draws the jet through the matrix (third row its direction, fourth the
    // nozzle), turned to face the camera, its texture scrolled sideways by u;
    // the matrix becomes the drawing matrix.
    void Draw(const CFWorldNodeParticleSystem* system, float u, float matrix[4][4]);

    float m_widthFlicker = 1.0f;
    float m_lengthFlicker = 1.0f;
    _TBPrimVertex* m_pVerts = nullptr;
};
