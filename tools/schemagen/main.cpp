// schemagen --out DIR --writer NAME [--report FILE] TABLE...: reads the
// schema table's files, checks them and writes the generated sources into
// DIR (a file whose text is unchanged is left as it is). The table format is
// in schema.h. A table that fails a check is refused, each error naming its
// row, and nothing is written.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "schemagen/schema.h"

namespace {

// Writes the text unless the file already holds it.
bool writeIfChanged(const std::filesystem::path& path, const std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::ostringstream old;
        old << in.rdbuf();
        if (old.str() == text)
            return true;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return bool(out.flush());
}

int usage()
{
    std::fprintf(stderr, "usage: schemagen --out DIR --writer NAME [--report FILE] TABLE...\n");
    return 2;
}

}   // namespace

int main(int argc, char** argv)
{
    std::string outDir, report;
    SgOptions options;
    std::vector<std::string> tables;
    for (int i = 1; i < argc; i++) {
        const bool hasValue = i + 1 < argc;
        if (!std::strcmp(argv[i], "--out") && hasValue)
            outDir = argv[++i];
        else if (!std::strcmp(argv[i], "--writer") && hasValue)
            options.writerName = argv[++i];
        else if (!std::strcmp(argv[i], "--report") && hasValue)
            report = argv[++i];
        else if (argv[i][0] == '-')
            return usage();
        else
            tables.push_back(argv[i]);
    }
    if (outDir.empty() || options.writerName.empty() || tables.empty())
        return usage();

    SgSchema schema;
    std::vector<std::string> errors;
    for (const std::string& table : tables)
        sgReadFile(table, &schema, &errors);
    if (errors.empty())
        sgCheck(&schema, &errors);
    if (!errors.empty()) {
        for (const std::string& error : errors)
            std::fprintf(stderr, "schemagen: %s\n", error.c_str());
        std::fprintf(stderr, "schemagen: the table is refused (%zu errors)\n", errors.size());
        return 1;
    }

    std::error_code code;
    std::filesystem::create_directories(outDir, code);
    for (const SgOutput& output : sgEmit(schema, options))
        if (!writeIfChanged(std::filesystem::path(outDir) / output.name, output.text)) {
            std::fprintf(stderr, "schemagen: cannot write %s in %s\n", output.name.c_str(), outDir.c_str());
            return 1;
        }
    if (!report.empty() && !writeIfChanged(report, sgReport(schema))) {
        std::fprintf(stderr, "schemagen: cannot write %s\n", report.c_str());
        return 1;
    }
    return 0;
}
