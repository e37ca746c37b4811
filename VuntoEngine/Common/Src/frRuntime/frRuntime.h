// The world runtime's script machinery: how the words of a world file become
// designer data, conditions and actions.
//
// A world script, and the script text of an animation event, is a stream of
// tokens in one of two forms: text (words, quoted strings and # comments) or
// typed binary (a type byte and a little-endian payload per token). The
// tokenizer, CFWorldFileParser, hands out tokens of the kind a reader asks
// for, so one piece of reading code serves both forms; it knows where its
// data ends, bounds every copy by the caller's buffer and marks the stream
// failed when a read runs into the end, so that its owner gives up.
//
// Three kinds of record are read from it here:
//  - entity-class records: designer data. The class is found by the CRC of
//    its name in the global class table (CFEntityClass.h), either as the one
//    shared instance of its class or as a private copy, and parses its own
//    fields;
//  - action-list records: rings of parameter blocks (CFActionListEntry.h),
//    each made by the factory of its identifier's row in the action registry
//    and run by that row's implementation, on a timed schedule step by step
//    or all at once;
//  - expression records: trees of logical operators over conditions, each a
//    row of the condition registry with its own parameter block
//    (frExpression.h).
//
// The registries (frRegistries.h) are tables the schema generator writes:
// the classes' factories and key hash table, the condition, action and
// compound-function rows sorted by key. The node factories are registered by
// class name at start-up. Animation events of actors hold action lists made
// from their text when the actor loads, run when an animation passes them
// inside a world mode (frAnimEvents.h).
//
// frInitRuntimeEx creates the shared entity classes and registers the
// engine's node factories; frShutdownRuntime releases them again.
#pragma once
#include "bKernel/heap/bHeap.h"

// What the runtime's objects (entity classes, parameter blocks, nodes) and
// its direct heap calls are allocated with.
constexpr unsigned short FALLOC_RUNTIME = BHEAP_KIND_NEW | BMODULE_USER;          // 0x1001
constexpr unsigned short FALLOC_RUNTIME_HEAP = BHEAP_KIND_MALLOC | BMODULE_USER;  // 0x2001

// Starts the runtime with an entity-class table of that many classes: the
// shared classes, then the engine's node factories; the last registration's result.
int frInitRuntimeEx(int entityClassCount);
// Releases the shared entity classes and forgets the node factories.
void frShutdownRuntime();
