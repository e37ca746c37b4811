// The simple prop base: a prop that shows an actor but has no rigid body
// (attachments, UV shifters, sky boxes, hints). It stands on the engine prop
// and adds the checkpoint's two record operations, which save nothing here,
// and the animation helpers of the simulated prop base (PropAnims.h); on a
// tree actor PlayAnimOfType clears the tree's other layers over 0.3 s.
#pragma once

#include "Framework/Saves/CSaveableNode.h"
#include "frRuntime/CFWorldNodeProp.h"

enum EFAnimLoopStyle : int;
enum EFAnimIgnore : int;
struct _TFAnimCallbackOverideData;

class CPropBase : public CFWorldNodeProp, public CSaveableNode {
public:
    using CFWorldNodeProp::CFWorldNodeProp;

    // The engine prop's mid-ground draw.
    void Render_Midground(TFRoomViewInfo* view) override;
    // Blend mode 0, then the engine prop's foreground draw.
    void Render_Foreground(TFRoomViewInfo* view) override;
    // Reads nothing.
    void LoadNode(char** cursor) override;
    // Writes nothing; 0.
    int SaveNode(char** cursor) override;

    // Animation helpers: nothing (0) without an animated actor.
    int PlayAnimOfType(unsigned int type, EFAnimLoopStyle loop, EFAnimIgnore ignore, unsigned int flags, int variant,
                       float blend, float speed, float start, _TFAnimCallbackOverideData* override);
    int SetDefaultAnim(unsigned int crc, int loop, float blend);
    int ClearDefaultAnim(int n, float blend);
    int IsAnimPlaying();
};
