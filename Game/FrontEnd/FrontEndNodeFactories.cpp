// The node factories of the front end's widgets.
#include "Framework/Main/GameNodeFactories.h"
#include "FrontEnd/CButton.h"
#include "FrontEnd/CCheckbox.h"
#include "FrontEnd/CFrontEndComponent.h"
#include "FrontEnd/CFrontEnd_Mesh.h"
#include "FrontEnd/CFrontEnd_SplashScreen.h"
#include "FrontEnd/CFrontEnd_TextureBox.h"
#include "FrontEnd/CHudItem.h"
#include "FrontEnd/CIcon.h"
#include "FrontEnd/CIconScrollBox.h"
#include "FrontEnd/CItemRing.h"
#include "FrontEnd/CMenu.h"
#include "FrontEnd/CMeshScrollBox.h"
#include "FrontEnd/CMultiStringOverlay.h"
#include "FrontEnd/CPanel.h"
#include "FrontEnd/CProgressBar.h"
#include "FrontEnd/CTextScrollBox.h"
#include "bKernel/heap/bHeap.h"

// Token pasting builds the function's name, so FRONTEND_NODE_FACTORY(CPanel) defines
// NodeFactory_CPanel(). The class must derive from CFWorldNode and be constructible without
// arguments. The extra arguments of new select an overloaded operator new that is given the
// BALLOC_GAME heap. The caller receives the new node as a plain CFWorldNode pointer.
#define FRONTEND_NODE_FACTORY(nodeClass) \
    CFWorldNode* NodeFactory_##nodeClass() { return new ("File", 0, BALLOC_GAME) nodeClass; }

// A class listed here needs its header included above, since the macro constructs it and needs the
// complete type.
FRONTEND_NODE_FACTORY(CFrontEndComponent)
FRONTEND_NODE_FACTORY(CPanel)
FRONTEND_NODE_FACTORY(CMenu)
FRONTEND_NODE_FACTORY(CButton)
FRONTEND_NODE_FACTORY(CCheckbox)
FRONTEND_NODE_FACTORY(CMultiStringOverlay)
FRONTEND_NODE_FACTORY(CProgressBar)
FRONTEND_NODE_FACTORY(CFrontEnd_TextureBox)
FRONTEND_NODE_FACTORY(CHudItem)
FRONTEND_NODE_FACTORY(CFrontEnd_SplashScreen)
FRONTEND_NODE_FACTORY(CIcon)
FRONTEND_NODE_FACTORY(CShopItem)
FRONTEND_NODE_FACTORY(CIconScrollBox)
FRONTEND_NODE_FACTORY(CFrontEnd_Mesh)
FRONTEND_NODE_FACTORY(CCollectibleMesh)
FRONTEND_NODE_FACTORY(CCollectorsCard)
FRONTEND_NODE_FACTORY(CItemRing)
FRONTEND_NODE_FACTORY(CTextScrollBox)
FRONTEND_NODE_FACTORY(CBriefingScrollBox)
FRONTEND_NODE_FACTORY(CMeshScrollBox)
FRONTEND_NODE_FACTORY(CShopScrollBox)
