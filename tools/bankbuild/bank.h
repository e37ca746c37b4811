// The sound-bank builder: a text source into an "SBNK" resource.
//
// One statement a line, '#' starts a comment; words after the first are
// "key value" pairs or single flags. Names are made lower case, so that the
// case-sensitive and the lower-case CRC of each agree.
//   group N
//   patch NAME parts|sequence [priority N] [exclusivity 0-4] [noreverb]
//   part SAMPLE [volume N] [pitch TENTHS] [pan N] [vary VOL PITCH PAN]
//        [direction VOL PITCH PAN] [semitones] [random BITS] [range SEMITONES]
//        [length MS] [frequency HZ]           (length and rate from the sample unless given)
//   envelope volume|pitch|pan [rate HZ] [depth F] [delay MS]
//        [wave sine|square|saw|triangle] [reversed] [negated] [rectified]
//        [oscillator] [points X Y X Y ...]   (points switch the curve on)
//   track [start MS] [volume 0-256]
//   step [delay MIN MAX]
//   event TIME [silent N] [choices NAME ...]
// A choice may name a patch of this bank before it, or of a bank loaded
// before. A part belongs to the last part patch, an envelope to the last part, a
// track to the last sequence, a step to the last track, an event to the last step.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A sample's length in milliseconds and its rate; false when unknown.
using BankSampleInfo = std::function<bool(const std::string& name, float* lengthMs, uint32_t* frequency)>;

// The bank's bytes, or empty with "line N: reason" in `error`.
std::vector<uint8_t> bankBuild(const std::string& source, const BankSampleInfo& samples, std::string* error);
