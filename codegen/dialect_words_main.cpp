// SPDX-License-Identifier: GPL-2.0-or-later
// tobz_dialect_words: prints every word of the dialect, one a line: the text, a tab, its kind
// (statement, function, statement,function or operator), a tab, and the number of values it
// takes, or "-" when its operands are something else. Editor grammars and highlighters are
// generated from this output instead of keeping their own word lists.
#include <cstdio>

#include "codegen/dialect_words.h"

int main() {
    for (const tobz::DialectWord& word : tobz::dialect_words()) {
        const std::string_view kind = tobz::kind_name(word.kinds);
        if (word.operands == tobz::not_a_count) {
            std::printf("%.*s\t%.*s\t-\n", static_cast<int>(word.text.size()), word.text.data(),
                        static_cast<int>(kind.size()), kind.data());
        } else {
            std::printf("%.*s\t%.*s\t%d\n", static_cast<int>(word.text.size()), word.text.data(),
                        static_cast<int>(kind.size()), kind.data(), word.operands);
        }
    }
    return 0;
}
