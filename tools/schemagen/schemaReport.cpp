// The listed values that the names the table holds do not give, and the whole emission.
#include <algorithm>

#include "schemagen/schemaText.h"

namespace {

// The rows out of key order as listed: those outside a longest run of the
// listed order whose keys ascend, which is the fewest that moved.
std::vector<const SgIdentifier*> movedRows(std::vector<const SgIdentifier*> listed)
{
    // listed was passed by value, so sorting it leaves the caller's key order alone.
    std::sort(listed.begin(), listed.end(), [](auto* a, auto* b) { return a->listed < b->listed; });
    const size_t n = listed.size();
    // length[i] is the longest ascending run that ends at row i, and previous[i] the row before it
    // in that run, with n for none. Keys 10, 50, 20, 30 give lengths 1, 2, 2, 3; the run 10, 20,
    // 30 is kept and 50 is the row that moved.
    std::vector<size_t> length(n, 1), previous(n, n);
    size_t best = 0;
    for (size_t i = 0; i < n; i++) {
        for (size_t j = 0; j < i; j++)
            if (listed[j]->key < listed[i]->key && length[j] + 1 > length[i]) {
                length[i] = length[j] + 1;
                previous[i] = j;
            }
        // The strict test keeps the first of equally long runs: for 10, 30, 20 the run 10, 30
        // stays and 20 is reported.
        if (length[i] > length[best])
            best = i;
    }
    std::vector<bool> kept(n);
    for (size_t i = best; n && i < n; i = previous[i])
        kept[i] = true;
    std::vector<const SgIdentifier*> moved;
    for (size_t i = 0; i < n; i++)
        if (!kept[i])
            moved.push_back(listed[i]);
    return moved;
}

}   // namespace

// Compares values that are already in the schema and computes no CRC itself, so the keys must be
// filled in first. The text is empty when the given values and the order agree.
std::string sgReport(const SgSchema& schema)
{
    std::string report;
    for (const SgClass& c : schema.classes) {
        if (c.givenKey && *c.givenKey != c.key)
            report += "class " + c.name + ": key listed as " + sgHex(*c.givenKey) + ", the CRC of " +
                      sgCString(c.display) + " is " + sgHex(c.key) + "\n";
        if (c.givenNodeCrc && *c.givenNodeCrc != c.nodeClassCrc)
            report += "class " + c.name + ": node-class CRC listed as " + sgHex(*c.givenNodeCrc) + ", the CRC of " +
                      sgCString(c.nodeClass) + " is " + sgHex(c.nodeClassCrc) + "\n";
    }
    for (bool conditions : {true, false}) {
        const std::string kind = conditions ? "condition " : "action ";
        const std::vector<const SgIdentifier*> rows = sgRegistryRows(schema, conditions);
        for (const SgIdentifier* id : rows)
            if (id->givenKey && *id->givenKey != id->key)
                report += kind + id->name + ": key listed as " + sgHex(*id->givenKey) + ", computed " +
                          sgHex(id->key) + "\n";
        for (const SgIdentifier* id : movedRows(rows)) {
            // The find succeeds because movedRows returns pointers taken from rows. Adding 1 makes
            // the row count from 1.
            const size_t row = size_t(std::find(rows.begin(), rows.end(), id) - rows.begin()) + 1;
            report += kind + id->name + ": listed at row " + std::to_string(id->listed) + ", at row " +
                      std::to_string(row) + " by its key " + sgHex(id->key) + "\n";
        }
    }
    return report;
}

std::vector<SgOutput> sgEmit(const SgSchema& schema, const SgOptions& options)
{
    // The order of the outputs is fixed: classes, class table, settings header, scripts, writer
    // schema.
    std::vector<SgOutput> outputs = sgEmitClasses(schema, options);
    outputs.push_back(sgEmitClassTable(schema, options));
    outputs.push_back(sgEmitFirstSettingsHeader());
    for (SgOutput& script : sgEmitScripts(schema, options))
        outputs.push_back(script);
    outputs.push_back(sgEmitWriterSchema(schema, options));
    return outputs;
}
