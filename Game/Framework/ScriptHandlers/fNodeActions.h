// The game's script actions on sectors and world nodes: showing and hiding
// sectors, the sectors a room needs, moving nodes into another sector,
// showing, enabling, activating and attaching nodes, making single bodies
// collide or not, animating props, and the retired and debug actions.
//
// The action runner calls each handler (declared with its block in the
// generated fScriptHandlers.h) when its entry fires. A handler whose node is
// missing, or of another kind than it works on, does nothing; "ShowNode" and
// "EnableNode" first look a node that did not resolve up by name in the
// level world at call time, and "AttachNodeAtCurrentPosition" in the world
// the mode stack pushed last, keeping what it finds. Messages go to the
// game's DebugMessage, which prints nothing.
//
// Walks below a node go round each sibling ring from the first child,
// stopping at the ring's start or at a null link, and leave the node itself
// to the handler: "ShowNodeChildren" visits a child before its descendants,
// the recursive "ShowNode" a child's descendants before the child, and the
// child forms of "EnableNode" and "EnableCollision" only the direct
// children ("EnableNode" sets their enabled flag without their own
// EnableNode). "ActivateNode" runs "EnableCollision", "EnableNode" and
// "ShowNode" on blocks of its own that carry its node reference whole, so
// that the call-time lookup of the last two finds the node as their own
// blocks would.
#pragma once
