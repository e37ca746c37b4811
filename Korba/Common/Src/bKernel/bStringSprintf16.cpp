// The 16-bit formatter: an 8-bit format with d, i, u, s, S, c, f, e and g
// conversions written as 16-bit code units. Floating-point arguments are used
// as single-precision values and their digits are truncated, never rounded.
#include <cmath>
#include <cstdio>

#include "bKernel/bString.h"

namespace {

// The output. Units past the limit are dropped, so the destination never
// receives more than BSTRING16_FORMAT_LIMIT units with the terminator.
struct TBFormat16 {
    char16_t* out;
    int count;
};

void bPut(TBFormat16& f, char16_t unit)
{
    if (f.count < BSTRING16_FORMAT_LIMIT - 1)
        f.out[f.count++] = unit;
}

void bPutRepeated(TBFormat16& f, char16_t unit, int times)
{
    for (int i = 0; i < times; i++)
        bPut(f, unit);
}

// 8-bit text, zero-extended; at most maxChars characters when maxChars >= 0.
void bPutText(TBFormat16& f, const char* text, int maxChars = -1)
{
    for (int i = 0; text[i] && (maxChars < 0 || i < maxChars); i++)
        bPut(f, char16_t(uint8_t(text[i])));
}

int bDigitCount(uint32_t value)
{
    int digits = 1;
    while (value >= 10) {
        value /= 10;
        digits++;
    }
    return digits;
}

// The decimal digits of value, with leading zeros up to minDigits.
void bPutDecimal(TBFormat16& f, uint32_t value, int minDigits)
{
    char digits[10];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value);
    bPutRepeated(f, u'0', minDigits - n);
    while (n)
        bPut(f, char16_t(digits[--n]));
}

void bPutInteger(TBFormat16& f, uint32_t magnitude, bool negative, char16_t pad, int width, int precision)
{
    if (negative)
        bPut(f, u'-');
    int digits = bDigitCount(magnitude);
    bPutRepeated(f, pad, width - digits);
    bPutRepeated(f, u'0', precision - digits);
    bPutDecimal(f, magnitude, 1);
}

// The float nearest to value times 10 to the power (positive or negative);
// computed in double so that powers beyond the float range still work.
float bScaleByPowerOf10(float value, int power)
{
    double scale = 1.0;
    for (int i = 0; i < (power < 0 ? -power : power); i++)
        scale *= 10.0;
    return float(power < 0 ? double(value) / scale : double(value) * scale);
}

// A finite value >= 0 as integer digits, "." and precision digits: the
// fraction times 10 to the precision, truncated. Taken nine digits at a time
// so that each step fits a 32-bit integer. Returns the output position of the
// "." (-1 when it was dropped at the limit).
int bPutFixed(TBFormat16& f, float value, int precision)
{
    float whole = std::trunc(value);
    char digits[48];
    std::snprintf(digits, sizeof digits, "%.0f", double(whole));
    bPutText(f, digits);
    int point = f.count;
    bPut(f, u'.');
    if (f.count == point)
        point = -1;
    float fraction = value - whole;
    while (precision > 0) {
        int step = precision < 9 ? precision : 9;
        uint32_t limit = 1;
        for (int i = 0; i < step; i++)
            limit *= 10;
        float scaled = bScaleByPowerOf10(fraction, step);
        uint32_t chunk = uint32_t(scaled);
        if (chunk >= limit)
            chunk = limit - 1;
        bPutDecimal(f, chunk, step);
        fraction = scaled - float(chunk);
        precision -= step;
    }
    return point;
}

// Removes trailing zero decimals after the "." at point, and the "." too when
// none remain.
void bTrimDecimals(TBFormat16& f, int point)
{
    if (point < 0)
        return;
    while (f.count > point + 1 && f.out[f.count - 1] == u'0')
        f.count--;
    if (f.count == point + 1)
        f.count--;
}

// Scales a value > 0 into [1, 10); returns the power of 10 taken out.
int bDecimalExponent(float& value)
{
    int exponent = 0;
    while (bScaleByPowerOf10(value, -exponent) >= 10.0f)
        exponent++;
    while (bScaleByPowerOf10(value, -exponent) < 1.0f)
        exponent--;
    value = bScaleByPowerOf10(value, -exponent);
    return exponent;
}

void bPutExponent(TBFormat16& f, char16_t letter, int exponent)
{
    bPut(f, letter);
    bPut(f, exponent < 0 ? u'-' : u'+');
    bPutDecimal(f, uint32_t(exponent < 0 ? -exponent : exponent), 3);
}

// f, e and g. Infinities and NaN are written as "inf" and "nan".
void bPutFloat(TBFormat16& f, char conversion, float value, int precision)
{
    if (value < 0.0f) {
        bPut(f, u'-');
        value = -value;
    }
    if (!std::isfinite(value)) {
        bPutText(f, std::isnan(value) ? "nan" : "inf");
        return;
    }
    if (precision < 0)
        precision = 6;
    switch (conversion) {
    case 'f':
        bPutFixed(f, value, precision);
        return;
    case 'e':
    case 'E': {
        int exponent = value == 0.0f ? 0 : bDecimalExponent(value);
        bPutFixed(f, value, precision);
        bPutExponent(f, char16_t(conversion), exponent);
        return;
    }
    default:   // g, G
        if (value == 0.0f) {
            bPut(f, u'0');
        } else if (value >= 1.0f && double(value) <= std::pow(10.0, precision)) {
            bTrimDecimals(f, bPutFixed(f, value, precision));
        } else {
            int exponent = bDecimalExponent(value);
            bTrimDecimals(f, bPutFixed(f, value, precision));
            bPutExponent(f, conversion == 'G' ? u'E' : u'e', exponent);
        }
    }
}

// Decimal digits of a width or precision; capped, since nothing longer than
// the output limit can be written anyway.
int bReadCount(const char*& p)
{
    int value = 0;
    while (*p >= '0' && *p <= '9') {
        if (value < BSTRING16_FORMAT_LIMIT)
            value = value * 10 + (*p - '0');
        p++;
    }
    return value;
}

}   // namespace

int bkStringSprintf16(char16_t* destination, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int count = bkStringVSprintf16(destination, format, args);
    va_end(args);
    return count;
}

int bkStringVSprintf16(char16_t* destination, const char* format, va_list args)
{
    TBFormat16 f{destination, 0};
    for (const char* p = format; *p; p++) {
        if (*p != '%') {
            bPut(f, char16_t(int16_t(int8_t(*p))));   // format bytes widen with their sign
            continue;
        }
        p++;
        char16_t pad = u' ';
        if (*p == '0') {
            pad = u'0';
            p++;
        }
        int width = bReadCount(p);
        int precision = -1;
        if (*p == '.') {
            p++;
            precision = bReadCount(p);
        }
        bool isLong = *p == 'l';
        if (isLong)
            p++;
        char conversion = *p;
        if (conversion == 's' && isLong)
            conversion = 'S';   // "%ls" is 16-bit text
        switch (conversion) {
        case '%':
            bPut(f, u'%');
            break;
        case 'd':
        case 'i': {
            int value = va_arg(args, int);
            uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
            bPutInteger(f, magnitude, value < 0, pad, width, precision < 0 ? 1 : precision);
            break;
        }
        case 'u':
            bPutInteger(f, va_arg(args, unsigned int), false, pad, width, precision < 0 ? 1 : precision);
            break;
        case 's': {
            const char* text = va_arg(args, const char*);
            if (text)
                bPutText(f, text, precision);
            break;
        }
        case 'S': {
            const char16_t* text = va_arg(args, const char16_t*);
            for (int i = 0; text && text[i] && (precision < 0 || i < precision); i++)
                bPut(f, text[i]);
            break;
        }
        case 'c':
        case 'C':
            bPut(f, char16_t(va_arg(args, int)));
            break;
        case 'f':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
            bPutFloat(f, conversion, float(va_arg(args, double)), precision);
            break;
        default:
            f.out[f.count] = 0;
            return 0;
        }
    }
    f.out[f.count] = 0;
    return f.count;
}
