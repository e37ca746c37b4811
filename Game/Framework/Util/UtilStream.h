// Byte streams: the one encoding of the game's checkpoint state.
//
// A stream is a cursor (char**) into a buffer its caller owns. Each helper
// writes or reads one value at the cursor and moves the cursor past it.
// Values are big-endian whatever the host, floats as IEEE single precision,
// so a stream is the same bytes on every machine. Most helpers first align
// the cursor's address to 4 bytes; the bytes skipped are never written and
// keep what the buffer held. Buffers start on a 4-byte boundary, so an
// aligned address is an aligned offset.
//
// Nothing is checked: not the bounds, not the cursor, not the order. A reader
// calls the same helpers with the same flags, in the same order, as the
// writer did; its callers keep the budget and compare record sizes.
//
// The results are byte counts for that budget: padding plus the value's
// size, except for the vector (16), short-vector (8) and quaternion (8)
// helpers, which give fixed figures whatever they moved. Exact sizes are
// differences of two cursor positions.
#pragma once

// Moves the cursor up to a multiple of 4; the bytes skipped (0 to 3).
int UtilEnsureDataAlignment(char** cursor);

// Aligned: the byte; padding + 1.
int UtilWriteChar(char** cursor, char value);
int UtilReadChar(char** cursor, char* value);
// Not aligned: 16 bits; 2.
int UtilWriteShort(char** cursor, short value);
int UtilReadShort(char** cursor, short* value);
// Aligned: 32 bits; padding + 4.
int UtilWriteInt(char** cursor, int value);
int UtilReadInt(char** cursor, int* value);
int UtilWriteUint32(char** cursor, unsigned int value);
int UtilReadUint32(char** cursor, unsigned int* value);
int UtilWriteFloat(char** cursor, float value);
int UtilReadFloat(char** cursor, float* value);
// Aligned before x: x, y, z, and w when withW is non-zero; 16. A vector read
// without w has w = 1.
int UtilWriteVector(char** cursor, const float* v, int withW);
int UtilReadVector(char** cursor, float* v, int withW);
// Not aligned: a 16-bit scale and x, y, z as 16-bit multiples of it (8 bytes);
// 8. Precise to a unit below 32,000; reads back with w = 1.
int UtilWriteShortVector(char** cursor, const float* v);
int UtilReadShortVector(char** cursor, float* v);
// Not aligned: a unit quaternion's x, y, z as 16-bit 32000ths, signs turned
// so that w is not negative (6 bytes); 8. w is rebuilt on reading.
int UtilWriteQuaternion(char** cursor, const float* q);
int UtilReadQuaternion(char** cursor, float* q);
