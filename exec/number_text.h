// Conversion between text and double, shared by data conversion, parameter values,
// the evaluator and the scalar functions. Both directions ignore the process locale:
// the decimal point is always ".".
#pragma once

#include <cstddef>

#include "resources/messages.h"

namespace rz {

/// Parses [blanks][+|-]digits[.digits][(E|e)[+|-]digits][blanks] into *value; a text
/// that is empty after the sign is 0.0. length -3 (SQL_NTS) means NUL-terminated and
/// a NUL ends the text; other negative lengths count as 0. The mantissa is summed as
/// a double and scaled by repeated multiplication or division by 10.0.
/// Returns 0; kErrAssignment (value untouched) for any other character, a second ".",
/// or an exponent without digits or without mantissa digits before it;
/// kErrOutOfRange when the value lies outside [minimum, maximum]; with integerTarget,
/// kErrTruncated when the value has a fraction (a non-zero digit after the "." or a
/// fraction left after the exponent), the value itself kept.
/// Callers with no narrower range pass -1.7e308 and 1.7e308.
[[nodiscard]] ErrorCode ParseNumber(const char* text, std::ptrdiff_t length, bool integerTarget,
                                    double minimum, double maximum, double* value);

/// Formats value as "%lf" with the trailing fraction zeros (and a bare ".") dropped.
/// With exponentAllowed, a non-zero value that reads "0" or "-0", or a text that does
/// not fit in destSize - 1 characters, is written as "%lE" instead when that fits.
/// Returns 0 with a NUL-terminated text, or 1 when the text did not fit: then the
/// first destSize characters are copied without a NUL.
int FormatDouble(double value, bool exponentAllowed, char* dest, std::size_t destSize);

}  // namespace rz
