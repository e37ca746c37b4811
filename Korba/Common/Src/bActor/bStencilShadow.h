// Stencil shadows, as far as the actor module's start-up reaches them.
#pragma once

// Whether actors cast stencil shadows; off at start-up.
extern int bStencilShadowsOn;
