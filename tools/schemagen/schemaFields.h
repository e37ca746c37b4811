// The lines of C++ that generated operations hold for a field of each kind.
#pragma once
#include <string>
#include <vector>

#include "schemagen/schema.h"

// Whether the field is a member of its own (a bool lives in its word, a deploy line in its resource).
bool sgHasMember(const SgField& field);
// "type name[N] = {};": zero, as a bare instance starts (a vector's w 1, a state its constant).
std::string sgMemberDeclaration(const SgField& field);
// Member declarations with their notes, the notes in one column.
std::vector<std::string> sgMemberLines(const std::vector<std::pair<std::string, std::string>>& members);
// Reading the field's tokens in Parse.
std::vector<std::string> sgParseLines(const SgField& field);
// Setting the field to the defaults given (none: zero).
std::vector<std::string> sgInitLines(const SgField& field, const std::vector<std::string>& defaults);
// Copying the field from the same member of `from`.
std::vector<std::string> sgCopyLines(const SgField& field, const std::string& from);
// Blending a field marked lerp from `from` and `to` with s and t.
std::vector<std::string> sgBlendLines(const SgField& field, bool fused);
// Resolving the field's references, or fixing up its action list.
std::vector<std::string> sgFixupLines(const SgField& field);
// The name and the definition of the TFResourceForm constant of a resource field.
std::string sgResourceFormName(const SgField& field);
std::string sgResourceFormDefinition(const SgField& field);
