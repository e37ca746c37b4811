// String helpers on caller-owned buffers: bounded copies of 8- and 16-bit
// text (sizes count characters and include the terminating zero), appending
// 8-bit text to 16-bit text, case changes of 16-bit text, the decoding of
// animation-event messages and host paths.
//
// An animation event's message names its actor instance and node by two
// hexadecimal numbers before the event's text: the actor layer's handle of
// the live instance and the node's index + 1, never addresses. DecodeMessage
// hands those numbers back as handles; ResolveMessageHandles turns them into
// the live instances, or null when they are unknown or stale.
#pragma once
#include <cstdint>
#include <string>

struct _TBActorInstance;
struct _TBActorNodeInstance;

// Copies at most size - 1 characters and a zero (nothing for size 0); the characters copied.
int StringCopy(char* dst, unsigned int size, const char* src);
int StringCopy16(char16_t* dst, unsigned int size, const char* src);
int StringCopy16(char16_t* dst, unsigned int size, const char16_t* src);
// Appends the 8-bit text to the 16-bit text in a buffer of size characters.
void ConcatenateString(char16_t* dst, unsigned int size, const char* src);
// Latin-1 letters to capitals or small letters, in place.
void utilStringUpper16(char16_t* s);
void utilStringLower16(char16_t* s);
// Splits "ACTOR NODE text": the text, lower-cased in place, with the two
// numbers in the outputs that are given; null (outputs 0) for a null message
// or one without two spaces.
char* DecodeMessage(char* message, uint32_t* actorHandle, uint32_t* nodeNumber);
// The live actor instance and its node that a message's numbers name; null
// for either when unknown or stale.
void ResolveMessageHandles(uint32_t actorHandle, uint32_t nodeNumber, _TBActorInstance** actor,
                           _TBActorNodeInstance** node);
// The host path of a file name, of at most size - 1 characters: the name itself.
void UtilCreateHostPath(char* dst, unsigned int size, const char* src);
// The name of a node copy "<owner>_<suffix>", cut to a node name's room.
std::string UtilReplicaName(const char* owner, const char* suffix);
// The name format of a node copy named "<owner>_<suffix>": the name cut to a node name's room, then every
// percent sign doubled, so that formatting it gives the name back as it is.
std::string UtilReplicaNameFormat(const char* owner, const char* suffix);
