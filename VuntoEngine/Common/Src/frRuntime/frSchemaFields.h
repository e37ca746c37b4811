// The field kinds of the generated schema.
//
// The schema generator (tools/schemagen) writes every entity class and every
// parameter block from one table. What generated code does with a field of
// each kind is written here once, so that a generated operation is a plain
// list of calls, one per field:
//  - reading: each kind takes a fixed number of tokens from the world file
//    (an integer keeps the low bits of its token, a bool one bit of its
//    class's bools word, a bit set its token reversed bit for bit, a string
//    at most its buffer, an action list a count and that many records);
//  - references: a node or sector reference is a name CRC and a pointer,
//    null when read and resolved by name on fix-up; a resource reference is
//    a name CRC, a client and a deploy location, the client made and
//    registered with the world's resources, shared or private;
//  - blending keyframes: a = a * s + b * t with s = 1 - t, in one of two
//    forms: plain (both products rounded, then the sum; vectors through
//    bmVectorCombine) or fused (the second product rounded, then one fused
//    multiply-add, vectors too). Integers blend in float and are truncated
//    toward zero to their width;
//  - copying and owning: an action list belongs to its field; replacing or
//    freeing the field deletes the list it held.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "bMaths/bMathsTypes.h"
#include "feCore/CFResourceClient.h"
#include "frRuntime/CFWorldFileParser.h"

class CFActionListEntry;
class CFEntityClass;
class CFMode_World;
class CFWorldNode;
class CFWorldSector;

struct TFNodeReference {
    uint32_t crc;        // the node's name CRC
    CFWorldNode* node;   // null until fixed up, or when no node has the name
};

struct TFSectorReference {
    uint32_t crc;
    CFWorldSector* sector;
};

struct TFResourceReference {
    uint32_t crc;               // the resource's name CRC; 0 for none
    CFResourceClient* client;   // null until registered
    int32_t deploy;             // EFDeployLocation
};

// A registered instance's reference to its class's class-wide client.
struct TFClassResourceHold {
    CFResourceClient* client;    // the reference this instance holds; null while unregistered
    TFClassResourceHold* next;   // the next registered instance's
};

// A class-wide resource reference: one name, deploy location and client for
// every instance of a class, which no record carries. Each registered
// instance holds a reference of its own; the client the nodes draw with is
// one a registered instance holds, null once the last has unregistered.
struct TFClassResource : TFResourceReference {
    TFClassResourceHold* holds;   // the registered instances' references
};

// How a resource reference gets its client.
struct TFResourceForm {
    EFResourceClientType type;   // the client type a search asks for
    unsigned int plain;          // the plain-resource mark a search asks for
    bool shared;                 // found or registered shareable; else a private client
    // A new unregistered client of the reference's class for the name CRC.
    CFResourceClient* (*make)(unsigned int crc, EFResourceClientType type);
};

// The client classes references are made with.
CFResourceClient* fMakePlainResource(unsigned int crc, EFResourceClientType type);
CFResourceClient* fMakeStringTableResource(unsigned int crc, EFResourceClientType type);
CFResourceClient* fMakeTextureResource(unsigned int crc, EFResourceClientType type);
CFResourceClient* fMakeDataResource(unsigned int crc, EFResourceClientType type);
// An actor client of the name in any package, its queue of that length, with the actor flags.
CFResourceClient* fMakeActorResource(unsigned int crc, int queueLength, int flags);

// ------------------------------------------------------------ reading
// An integer token stored at the field's width.
template <class T>
void fParseInt(CFWorldFileParser* parser, T& field)
{
    field = static_cast<T>(parser->fGetNextInt());
}
inline void fParseHex(CFWorldFileParser* parser, uint32_t& field) { field = parser->fGetNextHex8(0); }
// The editor's bit i stored as bit 31 - i.
inline void fParseBitSet(CFWorldFileParser* parser, uint32_t& field) { field = parser->fGetNextHex8(1); }
inline void fParseFloat(CFWorldFileParser* parser, float& field) { field = parser->fGetNextFloat(); }
// Bit 0 of the token into the bit of the bools word (cleared beforehand by the class's Parse).
inline void fParseBool(CFWorldFileParser* parser, uint32_t& word, int bit)
{
    word |= (uint32_t(parser->fGetNextInt()) & 1u) << bit;
}
// Three floats; the fourth component is 1.
void fParseVector(CFWorldFileParser* parser, TBVector vector);
// At most the buffer less its terminator; a longer token is cut.
template <int N>
void fParseString(CFWorldFileParser* parser, char (&buffer)[N])
{
    parser->fGetNextToken(buffer, N);
}
void fParseNode(CFWorldFileParser* parser, TFNodeReference& reference);
void fParseSector(CFWorldFileParser* parser, TFSectorReference& reference);
// The name CRC then the deploy location; the client is cleared.
void fParseResource(CFWorldFileParser* parser, TFResourceReference& reference);
// A reference read in two places: the name CRC (the client cleared), and later its deploy location.
void fParseResourceName(CFWorldFileParser* parser, TFResourceReference& reference);
void fParseResourceDeploy(CFWorldFileParser* parser, TFResourceReference& reference);
// A count and that many action records; the field's previous list is deleted.
void fParseActionList(CFWorldFileParser* parser, CFActionListEntry*& list);

// ------------------------------------------------------------ references
// The node of the reference's name in the world; null without a world.
void fFixupNode(TFNodeReference& reference, CFMode_World* world);
void fFixupSector(TFSectorReference& reference, CFMode_World* world);
// Gives a reference with a name its client: a shared one found or
// registered, or a private one registered.
void fRegisterResource(TFResourceReference& reference, const TFResourceForm& form, CFMode_World* world,
                       unsigned int ownPackage, unsigned int otherPackage);
// Releases the reference's client, if any.
void fUnregisterResource(TFResourceReference& reference);
// Sets a class-wide reference's name and deploy location; a client in use stays.
void fInitClassResource(TFClassResource& resource, uint32_t crc, int32_t deploy);
// The instance takes its own reference to the class-wide client (none for
// CRC 0), which the nodes draw with unless they already have one.
void fRegisterClassResource(TFClassResource& resource, TFClassResourceHold& hold, const TFResourceForm& form,
                            CFMode_World* world, unsigned int ownPackage, unsigned int otherPackage);
// Releases the instance's reference, if it holds one; the nodes then draw
// with another registered instance's client, or none after the last.
void fUnregisterClassResource(TFClassResource& resource, TFClassResourceHold& hold);

// ------------------------------------------------------------ owning action lists
// Makes the list the field's, deleting the one it held.
void fSetActionList(CFActionListEntry*& field, CFActionListEntry* list);
// The field takes a deep copy of the source's list.
void fCopyActionList(CFActionListEntry*& field, CFActionListEntry* source);
inline void fFreeActionList(CFActionListEntry*& field) { fSetActionList(field, nullptr); }

// ------------------------------------------------------------ values
// x, y and z, and w 1.
void fSetVector(TBVector vector, float x, float y, float z);
// x, y and z; w as it was.
void fCopyVector(TBVector field, const TBVector source);
// At most the buffer less its terminator.
template <int N>
void fSetString(char (&buffer)[N], const char* text)
{
    const size_t length = strnlen(text, N - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = 0;
}
template <int N>
void fCopyString(char (&buffer)[N], const char (&source)[N])
{
    fSetString(buffer, source);
}
template <class T, int N>
void fCopyArray(T (&field)[N], const T (&source)[N])
{
    for (int i = 0; i < N; i++)
        field[i] = source[i];
}
// A copied resource reference shares the source's client without a
// reference of its own: noted, so that the source's unregistering can tell.
void fBorrowResource(TFResourceReference& field, const TFResourceReference& source, CFEntityClass* copy,
                     CFEntityClass* from);

// ------------------------------------------------------------ blending
// s * a + t * b, each product rounded.
inline float fLerpPlain(float a, float b, float s, float t) { return s * a + t * b; }
// s * a + (t * b) with one rounding of the sum.
inline float fLerpFused(float a, float b, float s, float t) { return std::fmaf(s, a, t * b); }

// Truncated toward zero through 64 bits, saturated outside them (NaN the lowest).
inline int64_t fFloatToInt64(float value)
{
    if (value >= 9223372036854775808.0f)
        return INT64_MAX;
    if (!(value > -9223372036854775808.0f))
        return INT64_MIN;
    return int64_t(value);
}

// A float field as the form's lerp gives it, or an integer blended in float
// and truncated toward zero to its width.
template <float (*Lerp)(float, float, float, float), class T>
void fBlendWith(T& field, T a, T b, float s, float t)
{
    const float value = Lerp(float(a), float(b), s, t);
    if constexpr (std::is_floating_point_v<T>)
        field = value;
    else
        field = static_cast<T>(fFloatToInt64(value));
}
template <class T>
void fBlendPlain(T& field, T a, T b, float s, float t)
{
    fBlendWith<fLerpPlain>(field, a, b, s, t);
}
template <class T>
void fBlendFused(T& field, T a, T b, float s, float t)
{
    fBlendWith<fLerpFused>(field, a, b, s, t);
}
// x, y and z; w kept.
void fBlendVectorPlain(TBVector field, const TBVector a, const TBVector b, float s, float t);
void fBlendVectorFused(TBVector field, const TBVector a, const TBVector b, float s, float t);
