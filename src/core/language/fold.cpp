// SPDX-License-Identifier: MIT
#include "language/fold.h"

#include "language/openccmodule.h"
#include "store/encoding.h"
#include "store/gbtext.h"
#include "store/sharedlibrary.h"

#include <algorithm>
#include <mutex>
#include <unistd.h>

namespace lexivo {

namespace {

// The OpenCC module (openccmodule.h), loaded once and kept for the process.
struct OpenccModule
{
    decltype(&lexivo_opencc_open) Open = nullptr;
    decltype(&lexivo_opencc_each_change) EachChange = nullptr;
    decltype(&lexivo_opencc_convert) Convert = nullptr;
    decltype(&lexivo_opencc_free) Free = nullptr;

    // Beside the running program first, then in the build's program folder (where the tests,
    // built elsewhere, find it).
    bool Load()
    {
        std::string self(4096, '\0');
        const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size());
        self.resize(length > 0 ? static_cast<size_t>(length) : 0);
        const std::string beside = self.substr(0, self.rfind('/') + 1);
        for (const std::string &folder : {beside, std::string(LEXIVO_OPENCC_MODULE_DIR "/")}) {
            if (folder.empty() || folder == "/") {
                continue;
            }
            if (const SharedLibrary module(folder + "lexivo-opencc.so"); module) {
                return module.Bind(Open, "lexivo_opencc_open") &&
                       module.Bind(EachChange, "lexivo_opencc_each_change") &&
                       module.Bind(Convert, "lexivo_opencc_convert") && module.Bind(Free, "lexivo_opencc_free");
            }
        }
        return false;
    }
};

} // namespace

struct TraditionalFolder::Converter
{
    OpenccModule Module;
    void *Handle = nullptr; // kept for the process, as the folder is
};

namespace {

// GB18030 of U+FFFD, what ToUtf8 puts for a sequence that is not GB18030 once it comes back.
constexpr std::string_view kReplacement = "\x84\x31\xA4\x37";

// A text whose bytes do not all decode keeps them: its folded form would otherwise lose them.
std::string Keep(std::string_view original, std::string folded)
{
    if (folded.find(kReplacement) != std::string::npos && original.find(kReplacement) == std::string_view::npos) {
        return std::string(original);
    }
    return folded;
}

// Double-byte characters by code: (lead - 0x81) * 192 + (trail - 0x40).
constexpr size_t kDoubleByteCodes = 126 * 192;
constexpr size_t kNoCode = SIZE_MAX;
size_t DoubleByteCode(const char *character, size_t length)
{
    const auto *c = reinterpret_cast<const unsigned char *>(character);
    if (length != 2 || c[0] < 0x81 || c[0] > 0xFE || c[1] < 0x40) {
        return kNoCode;
    }
    return static_cast<size_t>(c[0] - 0x81) * 192 + (c[1] - 0x40);
}

// Code points in a UTF-8 text.
size_t Utf8Characters(std::string_view utf8)
{
    return static_cast<size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

} // namespace

TraditionalFolder::TraditionalFolder(std::unique_ptr<Converter> converter) : m_converter(std::move(converter)) {}

TraditionalFolder::~TraditionalFolder() = default;

TraditionalFolder *TraditionalFolder::Shared()
{
    static std::once_flag once;
    // Kept for the process and never taken apart: its end frees nothing it would need.
    static TraditionalFolder *shared = nullptr;
    std::call_once(once, [] {
        try {
            auto converter = std::make_unique<Converter>();
            if (!converter->Module.Load() || (converter->Handle = converter->Module.Open("t2s.json")) == nullptr) {
                return;
            }
            shared = new TraditionalFolder(std::move(converter));
        } catch (...) {
            // OpenCC's tables could not be loaded: no folding (the caller searches as stored).
        }
    });
    return shared;
}

const TraditionalFolder::Tables &TraditionalFolder::Keys() const
{
    std::call_once(m_tablesGathered, [this] {
        auto tables = std::make_unique<Tables>();
        tables->Changes.assign(kDoubleByteCodes, false);
        tables->StartsPhrase.assign(kDoubleByteCodes, false);
        // Every key the tables change, in one conversion to stored bytes: a single character
        // goes to the characters, a longer key to the phrases.
        struct Gathered
        {
            std::string Keys;
            Tables *Into;
        } gathered{{}, tables.get()};
        m_converter->Module.EachChange(
            m_converter->Handle,
            [](void *context, const char *key, const char *folded) {
                auto &into = *static_cast<Gathered *>(context);
                into.Keys += key;
                into.Keys += '\n';
                if (Utf8Characters(key) == 1 && Utf8Characters(folded) == 1) {
                    into.Into->CharacterFold.emplace(key, folded);
                }
            },
            &gathered);
        std::string &keys = gathered.Keys;
        // A character folds to the end of its chain in the table, so that it and what it folds
        // to fold alike.
        for (auto &[key, folded] : tables->CharacterFold) {
            for (int step = 0; step < 4; ++step) {
                const auto next = tables->CharacterFold.find(folded);
                if (next == tables->CharacterFold.end() || next->second == folded || next->first == key) {
                    break;
                }
                folded = next->second;
            }
        }
        for (const auto &[key, folded] : tables->CharacterFold) {
            if (key != folded) {
                tables->CharacterVariants[folded].push_back(key);
            }
        }
        for (auto &[folded, variants] : tables->CharacterVariants) {
            std::sort(variants.begin(), variants.end());
        }
        tables->PhraseText = FromUtf8(keys);
        const std::string &stored = tables->PhraseText;
        for (size_t at = 0; at < stored.size();) {
            const size_t end = stored.find('\n', at);
            const std::string_view key = std::string_view(stored).substr(at, end - at);
            at = end + 1;
            const size_t first = CharLength(key.data(), key.size());
            if (first == key.size()) {
                tables->Characters.insert(PackCharacter(key.data(), first));
                if (const size_t code = DoubleByteCode(key.data(), first); code != kNoCode) {
                    tables->Changes[code] = true;
                }
                continue;
            }
            if (const size_t code = DoubleByteCode(key.data(), first); code != kNoCode) {
                tables->StartsPhrase[code] = true;
            }
            const size_t second = CharLength(key.data() + first, key.size() - first);
            tables->PhraseStarts.insert(uint64_t{PackCharacter(key.data(), first)} << 32 |
                                        PackCharacter(key.data() + first, second));
            tables->Phrases.emplace(key);
            size_t characters = 0;
            for (size_t i = 0; i < key.size(); i += CharLength(key.data() + i, key.size() - i)) {
                ++characters;
            }
            tables->LongestPhrase = std::max(tables->LongestPhrase, characters);
        }
        m_tables = std::move(tables);
    });
    return *m_tables;
}

bool TraditionalFolder::MayChange(std::string_view stored) const
{
    const Tables &tables = Keys();
    size_t at = 0;
    size_t length = CharLength(stored.data(), stored.size());
    while (at < stored.size()) {
        const size_t next = at + length;
        const size_t nextLength = CharLength(stored.data() + next, stored.size() - next);
        const uint32_t character = PackCharacter(stored.data() + at, length);
        bool mayStartPhrase = true;
        if (const size_t code = DoubleByteCode(stored.data() + at, length); code != kNoCode) {
            if (tables.Changes[code]) {
                return true;
            }
            mayStartPhrase = tables.StartsPhrase[code];
        } else if (tables.Characters.contains(character)) {
            return true;
        }
        if (mayStartPhrase && nextLength > 0 &&
            tables.PhraseStarts.contains(uint64_t{character} << 32 | PackCharacter(stored.data() + next, nextLength))) {
            // A phrase of the tables may start here: look for each length of one.
            size_t end = next + nextLength;
            for (size_t characters = 2; characters <= tables.LongestPhrase; ++characters) {
                if (tables.Phrases.contains(stored.substr(at, end - at))) {
                    return true;
                }
                if (end >= stored.size()) {
                    break;
                }
                end += CharLength(stored.data() + end, stored.size() - end);
            }
        }
        at = next;
        length = nextLength;
    }
    return false;
}

std::string TraditionalFolder::Convert(std::string_view stored) const
{
    const std::string utf8 = ToUtf8(stored);
    size_t length = 0;
    char *converted = m_converter->Module.Convert(m_converter->Handle, utf8.data(), utf8.size(), &length);
    if (converted == nullptr) {
        return std::string(stored);
    }
    std::string out = FromUtf8(std::string_view(converted, length));
    m_converter->Module.Free(converted);
    return out;
}

std::string TraditionalFolder::Fold(std::string_view stored) const
{
    // What the conversion leaves as it is stays so either way; what it changes is taken only from
    // text holding a key the tables change, as always.
    std::string converted = Convert(stored);
    if (converted == stored || !MayChange(stored)) {
        return std::string(stored);
    }
    return Keep(stored, std::move(converted));
}

std::string TraditionalFolder::FoldCharacter(std::string_view utf8) const
{
    const Tables &tables = Keys();
    const auto found = tables.CharacterFold.find(std::string(utf8));
    return found != tables.CharacterFold.end() ? found->second : std::string(utf8);
}

std::vector<std::string> TraditionalFolder::CharacterVariants(std::string_view foldedUtf8) const
{
    std::vector<std::string> variants{std::string(foldedUtf8)};
    const Tables &tables = Keys();
    if (const auto found = tables.CharacterVariants.find(variants.front()); found != tables.CharacterVariants.end()) {
        variants.insert(variants.end(), found->second.begin(), found->second.end());
    }
    return variants;
}

std::vector<std::string> TraditionalFolder::FoldAll(const std::vector<std::string_view> &stored) const
{
    // The texts that may change go through one conversion, joined by line feeds, which no key
    // of the tables holds; a text holding a line feed itself is folded on its own.
    std::vector<std::string> out(stored.begin(), stored.end());
    std::vector<size_t> joinedAt;
    std::string joined;
    for (size_t i = 0; i < stored.size(); ++i) {
        if (!MayChange(stored[i])) {
            continue;
        }
        if (stored[i].find('\n') != std::string_view::npos) {
            out[i] = Fold(stored[i]);
            continue;
        }
        joinedAt.push_back(i);
        joined += stored[i];
        joined += '\n';
    }
    if (joinedAt.empty()) {
        return out;
    }
    const std::string folded = Convert(joined);
    size_t at = 0;
    for (size_t n = 0; n < joinedAt.size(); ++n) {
        const size_t end = folded.find('\n', at);
        if (end == std::string::npos) {
            // The conversion changed the number of lines: fold them one by one.
            for (size_t i : joinedAt) {
                out[i] = Fold(stored[i]);
            }
            return out;
        }
        out[joinedAt[n]] = Keep(stored[joinedAt[n]], folded.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

} // namespace lexivo
