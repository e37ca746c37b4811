// The start-up settings: name=value pairs from the command line, kept in the
// order given. A name given several times is a list read through a cursor.
#pragma once
#include <cstdint>

constexpr int FENVVAR_NAME_SIZE = 24;        // 23 characters and the terminator
constexpr int FENVVAR_SHORTVALUE_SIZE = 8;   // values of 7 characters or fewer live in the record
constexpr int FENVVAR_GROWTH = 256;          // records added when the array is full
constexpr int FENVVAR_ARGUMENT_SIZE = 512;   // an argument, joined or not, has at most 511 characters
constexpr char FENVVAR_SEPARATOR = char(0x95);   // between settings of one argument

struct TFEnvVar {
    char name[FENVVAR_NAME_SIZE];   // as written, cut to fit
    uint32_t nameKey;               // lower-case CRC of the whole name
    char* longValue;                // heap copy of a value of 8 or more characters, else null
    char shortValue[FENVVAR_SHORTVALUE_SIZE];
};

class CFEnvironmentVars {
public:
    CFEnvironmentVars();
    ~CFEnvironmentVars();

    // Stores a setting; with replace set, the first record of the name takes the value.
    void SetVar(const char* name, const char* value, int replace);
    // The first record of the name, or with a cursor the next one from the
    // cursor's index on (the cursor then moves past it).
    TFEnvVar* FindVar(const char* name, int* cursor);
    char* FindVarVal(const char* name, int* cursor);
    // Every setting of the command line, each occurrence a record of its own.
    void fFromCommandLine();
    void Free();

    TFEnvVar* fRecords;
    int32_t fCount;
    int32_t fCapacity;
};

extern CFEnvironmentVars* feEnvVars;

// A setting by long key, then short key, else the default (also when there is
// no settings list yet). Numbers are read with atoi.
int feEnvVarInt(const char* longKey, const char* shortKey, int defaultValue);
const char* feEnvVarString(const char* longKey, const char* shortKey, const char* defaultValue);

// The values the kernel is started with, settled by the early pass.
extern int32_t feHeapSize;   // kilobytes
extern uint32_t feInitFlags;

enum : uint32_t {
    FINITFLAG_NONEXCLUSIVE = 0x1,
    FINITFLAG_VERBOSERESOURCES = 0x2,
    FINITFLAG_NODEBUGOUTPUT = 0x8,
    FINITFLAG_NOARGUMENTS = 0x4000,   // the early pass reads no arguments
};

void GetInitInfoFromCommandLine();
void setInitInfoValue(const char* name, const char* value);
