// SPDX-License-Identifier: Zlib
// A text's share of its font's cell sizes: the engine's own.
#pragma once
#include <memory>
#include "foundation/Variable.h"

struct Variable::CharSizes::Share {
    std::shared_ptr<CharSizeTable> table;
};

// The text's cell sizes become the table's, which it shares with every text of that font.
void ShareCharSizes(Variable::CharSizes& sizes, std::shared_ptr<Variable::CharSizeTable> table);
