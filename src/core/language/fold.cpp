// SPDX-License-Identifier: MIT
#include "language/fold.h"

#include "language/openccmodule.h"
#include "store/encoding.h"
#include "store/fileutil.h"
#include "store/gbtext.h"
#include "store/rawbytes.h"
#include "store/sharedlibrary.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <optional>
#include <unistd.h>
#include <xxhash.h>

namespace lexivo {

namespace {

// Where the OpenCC module is looked for: beside the running program first, then in the build's
// program folder (where the tests, built elsewhere, find it).
std::vector<std::string> ModulePlaces()
{
    std::string self(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size());
    self.resize(length > 0 ? static_cast<size_t>(length) : 0);
    std::vector<std::string> places;
    for (const std::string &folder : {self.substr(0, self.rfind('/') + 1), std::string(LEXIVO_OPENCC_MODULE_DIR "/")}) {
        if (!folder.empty() && folder != "/") {
            places.push_back(folder + "lexivo-opencc.so");
        }
    }
    return places;
}

// The OpenCC module (openccmodule.h), loaded once and kept for the process.
struct OpenccModule
{
    decltype(&lexivo_opencc_open) Open = nullptr;
    decltype(&lexivo_opencc_each_change) EachChange = nullptr;
    decltype(&lexivo_opencc_convert) Convert = nullptr;
    decltype(&lexivo_opencc_free) Free = nullptr;

    bool Load()
    {
        for (const std::string &place : ModulePlaces()) {
            if (const SharedLibrary module(place); module) {
                return module.Bind(Open, "lexivo_opencc_open") &&
                       module.Bind(EachChange, "lexivo_opencc_each_change") &&
                       module.Bind(Convert, "lexivo_opencc_convert") && module.Bind(Free, "lexivo_opencc_free");
            }
        }
        return false;
    }
};

} // namespace

// OpenCC's converter, loaded at its first use: at once for a folder without kept tables (to know
// whether it can fold at all), else by the first text that may change.
struct TraditionalFolder::Converter
{
    std::string Config;
    OpenccModule Module;
    void *Handle = nullptr; // kept for the process, as the folder is
    std::once_flag Opened;

    bool Ready()
    {
        std::call_once(Opened, [this] {
            try {
                if (Module.Load()) {
                    Handle = Module.Open(Config.c_str());
                }
            } catch (...) {
                // OpenCC's tables could not be loaded: nothing converts.
            }
        });
        return Handle != nullptr;
    }
};

struct TraditionalFolder::Tables
{
    // For double-byte characters, looked up most, two facts as bits by code: t2s changes the
    // character; a phrase of the tables starts with it.
    std::vector<bool> Changes, StartsPhrase;
    std::unordered_set<uint32_t> Characters;      // other characters t2s changes, stored bytes packed
    std::string KeyText;                          // the stored bytes of every key, one a line
    std::unordered_set<std::string_view> Phrases; // phrases t2s changes: lines of KeyText
    std::unordered_set<uint64_t> PhraseStarts;    // their first two characters, packed
    size_t LongestPhrase = 0;                     // in characters
};

// t2s's single characters (UTF-8): each changed one to its folded form, and each folded form to
// the characters that fold to it. Gathered at their first use (the full-text search's).
struct TraditionalFolder::CharacterTables
{
    std::unordered_map<std::string, std::string> Fold;
    std::unordered_map<std::string, std::vector<std::string>> Variants;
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

// The file of kept tables: the tag; one line per file the tables come from, its version (device,
// inode, size, modification and change time, 16 hex digits each) and its path, the configuration
// first, then the module, then the dictionaries the configuration names; an empty line; the
// size (8 bytes) and the text of the keys, in stored bytes, one a line; every change the tables
// make as "key\0folded\0" (UTF-8), in OpenCC's order; the XXH3 of all that before it (8 bytes).
constexpr const char *kConfigName = "t2s.json";
constexpr std::string_view kTablesTag = "LEXIVO-T2S-TABLES-1\n";
constexpr size_t kVersionWidth = 5 * 17;

FileVersion VersionOfPath(const std::string &path)
{
    const FileDescriptor file = OpenFile(path, O_RDONLY);
    return file ? VersionOf(file.Get()) : FileVersion{};
}

std::string VersionLine(const FileVersion &version, const std::string &path)
{
    char buffer[kVersionWidth + 1];
    std::snprintf(buffer, sizeof buffer, "%016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64 " ",
                  static_cast<uint64_t>(version.Identity.Device), static_cast<uint64_t>(version.Identity.Inode),
                  static_cast<uint64_t>(version.Identity.Size), static_cast<uint64_t>(version.ModifiedNs),
                  static_cast<uint64_t>(version.ChangedNs));
    return buffer + path + "\n";
}

// The files whose versions the kept tables name, as the conversion reads them: the configuration
// and the dictionaries it names ("file": "…", beside it), with the module between them. Empty when
// one of them is missing or the configuration cannot be read: such tables are not kept.
std::vector<std::string> SourcesOf(const std::string &config)
{
    std::string text;
    const std::vector<std::string> modules = ModulePlaces();
    const auto module = std::find_if(modules.begin(), modules.end(), FileExists);
    if (config.empty() || config.front() != '/' || module == modules.end() || !ReadWholeFile(config, text, 1 << 20)) {
        return {};
    }
    std::vector<std::string> sources{config, *module};
    const std::string folder = config.substr(0, config.rfind('/') + 1);
    for (size_t at = text.find("\"file\""); at != std::string::npos; at = text.find("\"file\"", at)) {
        at = text.find_first_not_of(" \t\r\n:", at + 6);
        const size_t end = at != std::string::npos && text[at] == '"' ? text.find('"', at + 1) : std::string::npos;
        if (end == std::string::npos) {
            return {};
        }
        const std::string name = text.substr(at + 1, end - at - 1);
        if (!name.starts_with('/') && FileExists(name)) {
            return {}; // OpenCC reads the one in the working folder
        }
        const std::string path = name.starts_with('/') ? name : folder + name;
        if (std::find(sources.begin(), sources.end(), path) == sources.end()) {
            sources.push_back(path);
        }
        at = end;
    }
    for (const std::string &source : sources) {
        if (source.find('\n') != std::string::npos || !VersionOfPath(source).Identity.Exists) {
            return {}; // a path that cannot stand on a line, or a file that is not there
        }
    }
    return sources.size() > 2 ? sources : std::vector<std::string>{};
}

struct KeptTables
{
    std::string_view KeyText, Changes;
};

// The tables kept in a file that is whole and names the files as they are now (the given
// configuration, the module the process would load); nullopt for any other file.
std::optional<KeptTables> KeptTablesOf(std::string_view bytes, const std::string &config)
{
    if (bytes.size() < kTablesTag.size() + sizeof(uint64_t) || !bytes.starts_with(kTablesTag) ||
        XXH3_64bits(bytes.data(), bytes.size() - sizeof(uint64_t)) !=
            ReadRaw<uint64_t>(bytes, bytes.size() - sizeof(uint64_t))) {
        return std::nullopt;
    }
    bytes.remove_suffix(sizeof(uint64_t));
    bytes.remove_prefix(kTablesTag.size());
    std::vector<std::string> modules;
    for (size_t line = 0;; ++line) {
        const size_t end = bytes.find('\n');
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view text = bytes.substr(0, end);
        bytes.remove_prefix(end + 1);
        if (text.empty()) {
            if (line < 3) {
                return std::nullopt;
            }
            break;
        }
        if (text.size() <= kVersionWidth) {
            return std::nullopt;
        }
        const std::string path(text.substr(kVersionWidth));
        if (line == 0 && path != config) {
            return std::nullopt;
        }
        if (line == 1) {
            modules = ModulePlaces();
            const auto module = std::find_if(modules.begin(), modules.end(), FileExists);
            if (module == modules.end() || path != *module) {
                return std::nullopt;
            }
        }
        if (line >= 2 && FileExists(path.substr(path.rfind('/') + 1))) {
            return std::nullopt; // OpenCC would read the one in the working folder
        }
        const FileVersion version = VersionOfPath(path);
        if (!version.Identity.Exists || VersionLine(version, path) != std::string(text) + "\n") {
            return std::nullopt;
        }
    }
    // The keys, one a line; then pairs of texts, each ended by a NUL.
    if (bytes.size() < sizeof(uint64_t) || ReadRaw<uint64_t>(bytes, 0) > bytes.size() - sizeof(uint64_t)) {
        return std::nullopt;
    }
    const KeptTables kept{bytes.substr(sizeof(uint64_t), ReadRaw<uint64_t>(bytes, 0)),
                          bytes.substr(sizeof(uint64_t) + ReadRaw<uint64_t>(bytes, 0))};
    if (kept.KeyText.empty() || kept.KeyText.back() != '\n' || kept.Changes.empty() || kept.Changes.back() != '\0' ||
        std::count(kept.Changes.begin(), kept.Changes.end(), '\0') % 2 != 0) {
        return std::nullopt;
    }
    return kept;
}

} // namespace

TraditionalFolder::TraditionalFolder(std::unique_ptr<Converter> converter) : m_converter(std::move(converter)) {}

TraditionalFolder::~TraditionalFolder() = default;

std::string TraditionalFolder::DefaultConfig()
{
    // OpenCC reads a configuration in the working folder before its own.
    if (std::error_code error; FileExists(kConfigName)) {
        if (std::filesystem::path here = std::filesystem::absolute(kConfigName, error); !error) {
            return here.string();
        }
    }
    return LEXIVO_OPENCC_DATA_DIR "/" + std::string(kConfigName);
}

TraditionalFolder *TraditionalFolder::Shared(const std::string &tablesFile)
{
    static std::once_flag once;
    // Kept for the process and never taken apart: its end frees nothing it would need.
    static TraditionalFolder *shared = nullptr;
    std::call_once(once, [&tablesFile] {
        try {
            shared = Open(DefaultConfig(), tablesFile).release();
        } catch (...) {
            // OpenCC's tables could not be loaded: no folding (the caller searches as stored).
        }
    });
    return shared;
}

std::unique_ptr<TraditionalFolder> TraditionalFolder::Open(const std::string &config, const std::string &tablesFile)
{
    auto converter = std::make_unique<Converter>();
    converter->Config = config;
    std::unique_ptr<TraditionalFolder> folder(new TraditionalFolder(std::move(converter)));
    std::string bytes;
    if (!tablesFile.empty() && ReadWholeFile(tablesFile, bytes, size_t{1} << 26)) {
        if (const std::optional<KeptTables> kept = KeptTablesOf(bytes, config)) {
            folder->m_changes = kept->Changes;
            folder->m_tables = TablesOf(std::string(kept->KeyText));
            folder->m_tablesKept = true;
            return folder;
        }
    }
    // The versions of the files before OpenCC reads them: a file changed meanwhile is then seen as
    // changed by the next process.
    const std::vector<std::string> sources = tablesFile.empty() ? std::vector<std::string>{} : SourcesOf(config);
    std::string kept(kTablesTag);
    for (const std::string &source : sources) {
        kept += VersionLine(VersionOfPath(source), source);
    }
    if (!folder->m_converter->Ready()) {
        return nullptr;
    }
    if (!sources.empty()) {
        const Tables &tables = folder->Keys();
        kept += '\n';
        AppendRaw<uint64_t>(kept, tables.KeyText.size());
        kept += tables.KeyText;
        kept += folder->m_changes;
        AppendRaw<uint64_t>(kept, XXH3_64bits(kept.data(), kept.size()));
        ReplaceFile(tablesFile, kept, LinkPolicy::Replace);
    }
    return folder;
}

std::string TraditionalFolder::GatherChanges() const
{
    std::string changes;
    m_converter->Module.EachChange(
        m_converter->Handle,
        [](void *context, const char *key, const char *folded) {
            auto &into = *static_cast<std::string *>(context);
            into.append(key, std::strlen(key) + 1);
            into.append(folded, std::strlen(folded) + 1);
        },
        &changes);
    return changes;
}

// The keys of the changes, one a line, in stored bytes.
std::string TraditionalFolder::KeyTextOf(std::string_view changes)
{
    std::string keys;
    for (size_t at = 0; at < changes.size();) {
        const std::string_view key = changes.substr(at, changes.find('\0', at) - at);
        keys += key;
        keys += '\n';
        at += key.size() + 1;
        at = changes.find('\0', at) + 1; // the folded text
    }
    return FromUtf8(keys);
}

std::unique_ptr<TraditionalFolder::Tables> TraditionalFolder::TablesOf(std::string keyText)
{
    auto tables = std::make_unique<Tables>();
    tables->Changes.assign(kDoubleByteCodes, false);
    tables->StartsPhrase.assign(kDoubleByteCodes, false);
    // A single character goes to the characters, a longer key to the phrases.
    tables->KeyText = std::move(keyText);
    const std::string &stored = tables->KeyText;
    for (size_t at = 0; at < stored.size();) {
        const size_t end = stored.find('\n', at);
        const std::string_view key = std::string_view(stored).substr(at, end - at);
        at = end + 1;
        const size_t first = CharLength(key.data(), key.size());
        if (first == key.size()) {
            if (const size_t code = DoubleByteCode(key.data(), first); code != kNoCode) {
                tables->Changes[code] = true;
            } else {
                tables->Characters.insert(PackCharacter(key.data(), first));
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
    return tables;
}

const TraditionalFolder::Tables &TraditionalFolder::Keys() const
{
    std::call_once(m_tablesGathered, [this] {
        if (m_tables == nullptr) {
            m_changes = GatherChanges();
            m_tables = TablesOf(KeyTextOf(m_changes));
        }
    });
    return *m_tables;
}

const TraditionalFolder::CharacterTables &TraditionalFolder::Characters() const
{
    std::call_once(m_charactersGathered, [this] {
        Keys(); // the changes with them
        auto characters = std::make_unique<CharacterTables>();
        const std::string_view changes = m_changes;
        for (size_t at = 0; at < changes.size();) {
            const std::string_view key = changes.substr(at, changes.find('\0', at) - at);
            at += key.size() + 1;
            const std::string_view folded = changes.substr(at, changes.find('\0', at) - at);
            at += folded.size() + 1;
            if (Utf8Characters(key) == 1 && Utf8Characters(folded) == 1) {
                characters->Fold.emplace(key, folded);
            }
        }
        // A character folds to the end of its chain in the table, so that it and what it folds
        // to fold alike.
        for (auto &[key, folded] : characters->Fold) {
            for (int step = 0; step < 4; ++step) {
                const auto next = characters->Fold.find(folded);
                if (next == characters->Fold.end() || next->second == folded || next->first == key) {
                    break;
                }
                folded = next->second;
            }
        }
        for (const auto &[key, folded] : characters->Fold) {
            if (key != folded) {
                characters->Variants[folded].push_back(key);
            }
        }
        for (auto &[folded, variants] : characters->Variants) {
            std::sort(variants.begin(), variants.end());
        }
        m_characters = std::move(characters);
    });
    return *m_characters;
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
    if (!m_converter->Ready()) {
        return std::string(stored); // OpenCC could not be loaded after all: nothing converts
    }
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
    // text holding a key the tables change, as always. Kept tables answer that first, without
    // OpenCC.
    if (m_tablesKept && !MayChange(stored)) {
        return std::string(stored);
    }
    std::string converted = Convert(stored);
    if (converted == stored || !MayChange(stored)) {
        return std::string(stored);
    }
    return Keep(stored, std::move(converted));
}

std::string TraditionalFolder::FoldCharacter(std::string_view utf8) const
{
    const CharacterTables &characters = Characters();
    const auto found = characters.Fold.find(std::string(utf8));
    return found != characters.Fold.end() ? found->second : std::string(utf8);
}

std::vector<std::string> TraditionalFolder::CharacterVariants(std::string_view foldedUtf8) const
{
    std::vector<std::string> variants{std::string(foldedUtf8)};
    const CharacterTables &characters = Characters();
    if (const auto found = characters.Variants.find(variants.front()); found != characters.Variants.end()) {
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
