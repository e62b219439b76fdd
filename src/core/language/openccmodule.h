// SPDX-License-Identifier: MIT
// The few calls the folding makes of OpenCC, in a module of their own (lexivo-opencc.so) that is
// loaded at the first folding: linked into the programs, OpenCC and the trie library it brings
// cost every process's start about 2 ms, a search that folds nothing included. A C interface, so
// that no C++ object crosses the module's edge; nothing here throws.
#pragma once

#include <cstddef>

extern "C" {

/// OpenCC's converter of the named configuration ("t2s.json"); null when it cannot be loaded.
void *lexivo_opencc_open(const char *config);
void lexivo_opencc_close(void *converter);
/// Calls each(context, key, folded) for every key of the converter's tables that it changes (UTF-8).
void lexivo_opencc_each_change(void *converter, void (*each)(void *context, const char *key, const char *folded),
                               void *context);
/// The text (UTF-8) converted, in memory to give back to lexivo_opencc_free; null on failure.
char *lexivo_opencc_convert(void *converter, const char *text, size_t length, size_t *convertedLength);
void lexivo_opencc_free(char *converted);
}
