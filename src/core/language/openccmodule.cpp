// SPDX-License-Identifier: MIT
#include "language/openccmodule.h"

#include <cstdlib>
#include <cstring>
#include <opencc/Config.hpp>
#include <opencc/Conversion.hpp>
#include <opencc/ConversionChain.hpp>
#include <opencc/Converter.hpp>
#include <opencc/Dict.hpp>
#include <opencc/DictEntry.hpp>
#include <opencc/Lexicon.hpp>

namespace {

// Wraps an OpenCC converter in an opaque Handle, so only void pointers cross the C interface. The
// pointer from lexivo_opencc_open is what the change walk, the conversion and lexivo_opencc_close
// take, and close deletes it. Every entry point catches all exceptions, so a failure comes back as
// a null result or as a walk cut short. Converted text is allocated with malloc and goes back
// through lexivo_opencc_free.
struct Handle
{
    opencc::ConverterPtr Converter;
};

} // namespace

extern "C" {

__attribute__((visibility("default"))) void *lexivo_opencc_open(const char *config)
{
    try {
        opencc::Config reader;
        auto handle = new Handle{reader.NewFromFile(config)};
        return handle;
    } catch (...) {
        return nullptr;
    }
}

__attribute__((visibility("default"))) void lexivo_opencc_close(void *converter)
{
    delete static_cast<Handle *>(converter);
}

__attribute__((visibility("default"))) void
lexivo_opencc_each_change(void *converter, void (*each)(void *context, const char *key, const char *folded),
                          void *context)
{
    try {
        for (const auto &conversion :
             static_cast<Handle *>(converter)->Converter->GetConversionChain()->GetConversions()) {
            const opencc::LexiconPtr lexicon = conversion->GetDict()->GetLexicon();
            for (const auto &entry : *lexicon) {
                // Only entries whose default differs from their key reach the callback; an
                // exception midway ends the walk, and the calls already made stand.
                if (entry->GetDefault() != entry->Key()) {
                    each(context, entry->Key().c_str(), entry->GetDefault().c_str());
                }
            }
        }
    } catch (...) {
    }
}

__attribute__((visibility("default"))) char *lexivo_opencc_convert(void *converter, const char *text, size_t length,
                                                                   size_t *convertedLength)
{
    try {
        const std::string converted = static_cast<Handle *>(converter)->Converter->Convert(std::string(text, length));
        // One byte more than the size, so the copy keeps the terminating NUL; if allocation fails,
        // *convertedLength is left as it was.
        auto *out = static_cast<char *>(std::malloc(converted.size() + 1));
        if (out != nullptr) {
            std::memcpy(out, converted.c_str(), converted.size() + 1);
            *convertedLength = converted.size();
        }
        return out;
    } catch (...) {
        return nullptr;
    }
}

__attribute__((visibility("default"))) void lexivo_opencc_free(char *converted)
{
    std::free(converted);
}
}
