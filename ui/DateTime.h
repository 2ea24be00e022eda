// The class library's date-time: a TDateTime counts days since 30 December 1899, the
// fraction being the time of day. Encoding, decoding and the local clock.
#pragma once

#include <cstdint>

#include "ui/SysUtils.h"

using TDateTime = double;

// Raises EConvertError "Invalid argument to date encode" for a day that does not exist
// (years 1-9999).
TDateTime EncodeDate(std::uint16_t Year, std::uint16_t Month, std::uint16_t Day);
// Raises EConvertError "Invalid argument to time encode" out of 0-23:0-59:0-59.0-999.
TDateTime EncodeTime(std::uint16_t Hour, std::uint16_t Min, std::uint16_t Sec, std::uint16_t MSec);
void DecodeDate(TDateTime DateTime, std::uint16_t& Year, std::uint16_t& Month, std::uint16_t& Day);
void DecodeTime(TDateTime DateTime, std::uint16_t& Hour, std::uint16_t& Min, std::uint16_t& Sec,
                std::uint16_t& MSec);

// The local date and time now; Date() without the time of day.
TDateTime Now();
TDateTime Date();
