// The designer data of a node's elements (a spline's knots and segments, a
// cell array's cells): a class header names one template for all of them,
// and each element then shares that template, reads a private copy of it, or
// has none.
#pragma once

class CFEntityClass;
class CFWorldFileParser;

// A class header of a node's elements: the template it gives (a reference
// held), and whether it named a class the program does not know with a kind
// that gives each element data of its own.
struct TFElementClassHeader {
    CFEntityClass* templateClass = nullptr;
    bool unknownWithData = false;
};

// Reads an entity-class record header without its fields.
TFElementClassHeader fReadElementClassHeader(CFWorldFileParser& parser);

// One element's class: the shared template itself (a reference added), a
// copy of a private one reading its own data when its layout signature
// matches and taking its defaults otherwise, or none (an unknown class's data
// skipped).
CFEntityClass* fReadElementClass(CFWorldFileParser& parser, CFEntityClass* templateClass, bool unknownWithData);
