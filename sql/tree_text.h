// A compact one-line text form of a parse tree, for tests and trace output. It
// shows what the parser built: statements, lists in order, operators with their
// operands, literal types, parameter numbers and join links. Examples:
//   (select list=(a (COUNT *)) from=(t) where=(= t.a ?1))
//   (select from=(t1 (LEFT t2 on=(= t1.a t2.a) left=t1)) order=(2 DESC))
#pragma once

#include <string>

#include "sql/parse_tree.h"

namespace rz {

/// Text form of the subtree at `node` (the root statement when node is 0).
std::string TreeText(const ParseTree& tree, NodeIndex node = 0);

}  // namespace rz
