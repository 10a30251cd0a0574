// Text-level helpers of the outer-join optimisation: the correlation name of the
// first table of a FROM list, and the in-place rewrite that moves an
// outer-join escape to the front of the FROM list.
#pragma once

#include <cstddef>

namespace rz {

/// Reads the correlation name of the first table from the text that follows
/// FROM (`remaining` bytes at `from`): the first word, or the alias after it when
/// one stands before any comma. Leaves `out` empty when the text holds no
/// " WHERE ", the FROM list is empty or it starts with an escape.
void DetermineFirstTableName(const char* from, std::size_t remaining, char* out,
                             std::size_t outSize);

/// Moves the first outer-join escape of the FROM list that starts at `fromOffset`
/// to the front of the list, cutting it out together with the comma before it;
/// the text keeps its length. False (text unchanged) when the text has no
/// "ORDER BY", no {oj escape after a comma, or the escape already comes first.
bool RewriteOuterJoin(char* text, std::size_t length, std::size_t fromOffset);

}  // namespace rz
