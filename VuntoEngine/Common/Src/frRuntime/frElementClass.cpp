// The element class reading that splines and cell arrays share.
#include "frRuntime/frElementClass.h"

#include <cstdlib>
#include <cstring>

#include "frRuntime/CFEntityClass.h"
#include "frRuntime/CFWorldFileParser.h"

// Reads element classes in two steps: the header once, then one call per element with the header's
// two fields passed back in. Those fields decide whether an element has a record in the stream at
// all, so they must reach each call unchanged.
TFElementClassHeader fReadElementClassHeader(CFWorldFileParser& parser)
{
    TFElementClassHeader header;
    char name[FPARSER_NAME_SIZE];
    char kind[FPARSER_NUMBER_SIZE];
    parser.fPeekToken(name, sizeof name, 0);
    const bool named = std::strcmp(name, FPARSER_NOENTITYCLASS) != 0;
    // kind is filled only for a named class; the test of named below keeps it from being read
    // otherwise.
    if (named)
        parser.fPeekToken(kind, sizeof kind, 1);
    header.templateClass = parser.fGetNextEntityClass(0);
    header.unknownWithData = named && !header.templateClass && std::atoi(kind) != 0;
    return header;
}

CFEntityClass* fReadElementClass(CFWorldFileParser& parser, CFEntityClass* templateClass, bool unknownWithData)
{
    if (templateClass && (templateClass->fFlags & FENTITYCLASS_SHARED)) {
        templateClass->AddRef();
        return templateClass;
    }
    if (!templateClass && !unknownWithData)
        return nullptr;
    // Read even for an unknown class, since the token count is what lets its data be skipped.
    const uint32_t nodeClass = parser.fGetNextHex8(0);
    const uint32_t signature = parser.fGetNextHex8(0);
    const int tokens = parser.fGetNextInt();
    CFEntityClass* copy = templateClass ? templateClass->ReplicateEntityClass() : nullptr;
    if (!copy) {
        parser.fSkipTokens(tokens);
        return nullptr;
    }
    copy->fNodeClassCRC = nodeClass;
    // Fields are parsed only under a matching signature. If Parse fails, the copy is still
    // returned, without FENTITYCLASS_PARSED being set here.
    if (signature == copy->fLayoutSignature) {
        if (copy->Parse(&parser))
            copy->fFlags |= FENTITYCLASS_PARSED;
    } else {
        copy->InitEntityClass();
        parser.fSkipTokens(tokens);
    }
    return copy;
}
