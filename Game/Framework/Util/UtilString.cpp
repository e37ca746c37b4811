// String helpers.
#include "Framework/Util/UtilString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bActor/bActorInstance.h"
#include "frRuntime/CFWorldNode.h"

namespace {

// Bounded copy of characters of any width into any width.
template <class To, class From>
int BoundedCopy(To* dst, unsigned int size, const From* src)
{
    // With size 0 there is no room even for the zero, and size - 1 would wrap to a huge unsigned
    // bound.
    if (size == 0)
        return 0;
    unsigned int n = 0;
    // The bound is tested before the source is read, so at most size - 1 source characters are
    // looked at. Size 4 and "hello" give "hel" and a result of 3.
    for (; n < size - 1 && src[n]; n++)
        dst[n] = To(src[n]);
    dst[n] = 0;
    return int(n);
}

// The letters from..to and the Latin-1 range latinFrom..latinTo moved by the offset.
void ChangeCase(char16_t* s, char16_t from, char16_t to, char16_t latinFrom, char16_t latinTo, int offset)
{
    // The offset must carry each range onto its counterpart: with -32, 'a' (97) becomes 'A' (65)
    // and 233 becomes 201.
    for (; *s; s++) {
        if ((*s >= from && *s <= to) || (*s >= latinFrom && *s <= latinTo))
            *s = char16_t(*s + offset);
    }
}

}   // namespace

int StringCopy(char* dst, unsigned int size, const char* src) { return BoundedCopy(dst, size, src); }

int StringCopy16(char16_t* dst, unsigned int size, const char* src)
{
    // Bytes widen as unsigned, so Latin-1 text keeps its codes.
    return BoundedCopy(dst, size, reinterpret_cast<const unsigned char*>(src));
}

int StringCopy16(char16_t* dst, unsigned int size, const char16_t* src) { return BoundedCopy(dst, size, src); }

// With size 8 and "abc" in the buffer, 5 places remain, so at most 4 more characters and the zero
// are added.
void ConcatenateString(char16_t* dst, unsigned int size, const char* src)
{
    unsigned int length = 0;
    while (length < size && dst[length])
        length++;
    // If no zero is found within size, length equals size and the buffer is left as it is.
    if (size - length != 0)
        StringCopy16(dst + length, size - length, src);
}

void utilStringUpper16(char16_t* s) { ChangeCase(s, u'a', u'z', 224, 253, -32); }

void utilStringLower16(char16_t* s) { ChangeCase(s, u'A', u'Z', 192, 221, 32); }

// "1A2B 3 Step Left" gives handle 0x1A2B, node 3 and the text "step left". The result points into
// message, which must be writable and outlive it.
char* DecodeMessage(char* message, uint32_t* actorHandle, uint32_t* nodeNumber)
{
    // Cleared before any check, so a refused message can't leave old numbers in the outputs.
    if (actorHandle)
        *actorHandle = 0;
    if (nodeNumber)
        *nodeNumber = 0;
    if (!message)
        return nullptr;
    // Only the first two spaces separate fields; later ones belong to the text.
    char* first = std::strchr(message, ' ');
    char* text = first ? std::strchr(first + 1, ' ') : nullptr;
    if (!text)
        return nullptr;
    text++;
    unsigned int actor = 0, node = 0;
    std::sscanf(message, "%X %X", &actor, &node);
    for (char* c = text; *c; c++) {
        if (*c >= 'A' && *c <= 'Z')
            *c = char(*c - 'A' + 'a');
    }
    if (actorHandle)
        *actorHandle = actor;
    if (nodeNumber)
        *nodeNumber = node;
    return text;
}

void ResolveMessageHandles(uint32_t actorHandle, uint32_t nodeNumber, _TBActorInstance** actor,
                           _TBActorNodeInstance** node)
{
    // A node number means something only within its instance, so without the instance the node is
    // null as well.
    _TBActorInstance* instance = baFindActorInstanceByHandle(actorHandle);
    if (actor)
        *actor = instance;
    if (node)
        *node = instance ? baFindNodeInstanceByNumber(instance, nodeNumber) : nullptr;
}

void UtilCreateHostPath(char* dst, unsigned int size, const char* src) { StringCopy(dst, size, src); }

std::string UtilReplicaName(const char* owner, const char* suffix)
{
    // A null owner counts as empty and gives "_suffix"; suffix itself must not be null.
    std::string name = std::string(owner ? owner : "") + "_" + suffix;
    name.resize(std::min<size_t>(name.size(), FWORLDNODE_NAME_SIZE - 1));
    return name;
}

std::string UtilReplicaNameFormat(const char* owner, const char* suffix)
{
    // Doubling comes after the cut, so a pair of percent signs is never split: "50%_a" becomes
    // "50%%_a". The format may therefore be longer than a node name.
    std::string format;
    for (char c : UtilReplicaName(owner, suffix))
        format += c == '%' ? std::string("%%") : std::string(1, c);
    return format;
}
