// The world's default factories of the overlay-set and overlay keywords.
#pragma once

class CFWorldNode;

CFWorldNode* NodeFactory_CFWorldNodeOverlaySet();
CFWorldNode* NodeFactory_CFWorldNodeOverlay();
CFWorldNode* NodeFactory_CFWorldNodeTextureOverlay();
CFWorldNode* NodeFactory_CFWorldNodeStringOverlay();
CFWorldNode* NodeFactory_CFWorldNodeMeshOverlay();
CFWorldNode* NodeFactory_CFWorldNodeTextureBoxOverlay();
