// SPDX-License-Identifier: MIT
#include "search/frequency.h"

#include "search/headwordindex.h"
#include "store/encoding.h"
#include "store/gbtext.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace lexivo {

// Encodes the one character as UTF-8, converts it with FromUtf8 to the form the table's keys hold,
// and asks the table for its rank.
std::optional<size_t> CharacterFrequencyRank(const WordTable &characters, char32_t character)
{
    return characters.Rank(FromUtf8(EncodeUtf8(std::u32string(1, character))));
}

double HeadwordLogWeight(std::string_view storedHeadword, const WordTable &words, const WordTable &characters)
{
    if (storedHeadword.empty()) {
        return -std::numeric_limits<double>::infinity();
    }
    // Counts as one character when the first character's length spans the whole headword and its
    // first byte is 0x80 or above. A lone ASCII letter such as "a" therefore goes to the word
    // table.
    const bool oneCharacter = CharLength(storedHeadword.data(), storedHeadword.size()) == storedHeadword.size() &&
                              static_cast<unsigned char>(storedHeadword.front()) >= 0x80;
    const std::optional<double> weight =
        oneCharacter ? characters.LogWeight(storedHeadword) : words.LogWeight(storedHeadword);
    return weight.value_or(-std::numeric_limits<double>::infinity());
}

void OrderByWeight(std::vector<Hit> &hits, size_t first, size_t last, const std::vector<uint32_t> &codes,
                   std::vector<std::string_view> *headwords)
{
    // Bounds past the end of hits or codes shrink instead of overrunning. Fewer than two hits, or
    // codes already non-decreasing, leave everything as it is.
    last = std::min({last, hits.size(), codes.size()});
    if (first + 1 >= last || std::is_sorted(codes.begin() + static_cast<std::ptrdiff_t>(first),
                                            codes.begin() + static_cast<std::ptrdiff_t>(last))) {
        return; // already in order (every hit unlisted, say)
    }
    // A stable sort of the places by their codes, eleven bits at a time from the lowest, as far
    // as the greatest code reaches.
    const uint32_t greatest = *std::max_element(codes.begin() + static_cast<std::ptrdiff_t>(first),
                                                codes.begin() + static_cast<std::ptrdiff_t>(last));
    // Sorts indices into hits rather than the Hits themselves, so each Hit is moved only once, at
    // the end.
    std::vector<uint32_t> places(last - first), spare(last - first);
    for (size_t i = 0; i < places.size(); ++i) {
        places[i] = static_cast<uint32_t>(first + i);
    }
    constexpr unsigned kBits = 11;
    // Passes stop once the bits left in greatest are all zero. For a greatest code of 3000, two
    // passes run: 3000 >> 11 is 1, and 3000 >> 22 is 0. Thirty-two bits need at most three passes.
    for (unsigned shift = 0; shift < 32 && (greatest >> shift) != 0; shift += kBits) {
        // Counting sort on one 11-bit digit. starts[d + 1] counts digit d; the running sum then
        // makes starts[d] the first output place for that digit. Reading places in their current
        // order keeps equal digits in order, so each pass, and the whole sort, is stable.
        std::array<uint32_t, (1u << kBits) + 1> starts{};
        for (const uint32_t place : places) {
            ++starts[(codes[place] >> shift & ((1u << kBits) - 1)) + 1];
        }
        for (size_t d = 1; d < starts.size(); ++d) {
            starts[d] += starts[d - 1];
        }
        for (const uint32_t place : places) {
            spare[starts[codes[place] >> shift & ((1u << kBits) - 1)]++] = place;
        }
        // places now holds this pass's order; spare is reused as the next pass's output.
        places.swap(spare);
    }
    std::vector<Hit> ordered(places.size());
    for (size_t i = 0; i < places.size(); ++i) {
        ordered[i] = hits[places[i]];
    }
    std::copy(ordered.begin(), ordered.end(), hits.begin() + static_cast<std::ptrdiff_t>(first));
    // Headwords move only when the vector covers [first, last); a shorter one is left untouched.
    if (headwords != nullptr && headwords->size() >= last) {
        std::vector<std::string_view> words(places.size());
        for (size_t i = 0; i < places.size(); ++i) {
            words[i] = (*headwords)[places[i]];
        }
        std::copy(words.begin(), words.end(), headwords->begin() + static_cast<std::ptrdiff_t>(first));
    }
}

// Only pointers to the tables are kept, so the tables must outlive the codes. Words without a
// weight are skipped.
WeightCodes::WeightCodes(const WordTable &words, const WordTable &characters)
    : m_words(&words), m_characters(&characters)
{
    // The weights as HeadwordLogWeight gives them: the same function of the same counts, so that
    // each headword's weight is found here exactly.
    m_weights.reserve(words.Size() + characters.Size());
    for (const WordTable *table : {&words, &characters}) {
        table->ForEachWord([&](std::string_view word, uint32_t) {
            if (const std::optional<double> weight = table->LogWeight(word)) {
                m_weights.push_back(*weight);
            }
        });
    }
    std::sort(m_weights.begin(), m_weights.end(), std::greater<>());
    // Sorted descending and with duplicates removed, so a weight's index is its code: {-2, -5, -2,
    // -9} becomes {-2, -5, -9}, with codes 0, 1 and 2.
    m_weights.erase(std::unique(m_weights.begin(), m_weights.end()), m_weights.end());
}

uint32_t WeightCodes::Code(std::string_view storedHeadword) const
{
    // A default-constructed WeightCodes, or tables with no weights, gives every headword code 0.
    if (m_words == nullptr || m_weights.empty()) {
        return 0;
    }
    const double weight = HeadwordLogWeight(storedHeadword, *m_words, *m_characters);
    // With greater<>, lower_bound finds the first weight not above this one, which is its equal in
    // the list. In {-2, -5, -9}, -5 gives code 1, and -infinity gives 3.
    const auto at = std::lower_bound(m_weights.begin(), m_weights.end(), weight, std::greater<>());
    return static_cast<uint32_t>(at - m_weights.begin()); // unlisted (-infinity): after them all
}

FrequencyTableFiles::FrequencyTableFiles(const std::string &programFolder)
{
    // '/' is appended only to a non-empty folder; an empty programFolder leaves bare file names,
    // taken relative to the working folder.
    std::string folder = programFolder;
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    m_wordsPath = folder + std::string(kWordTableFile);
    m_charactersPath = folder + std::string(kCharacterTableFile);
}

FrequencyTableFiles::~FrequencyTableFiles() = default;

uint64_t FrequencyTableFiles::Stamp() const
{
    const uint64_t stamps[] = {FileStamp(m_wordsPath), FileStamp(m_charactersPath)};
    // Checksums the raw bytes of the two FileStamp values. OR-ing in 1 sets the lowest bit, so the
    // result is never 0, the value m_loadedStamp keeps for "nothing read".
    return ChecksumBytes(std::string_view(reinterpret_cast<const char *>(stamps), sizeof stamps)) | 1;
}

void FrequencyTableFiles::NoteLoaded()
{
    // Records the stamp only before the first table is read. The stamp is taken before the read,
    // so a file changed during or after loading makes a later Refresh see a difference.
    if (!m_words && !m_characters) {
        m_loadedStamp = Stamp();
    }
}

void FrequencyTableFiles::Refresh()
{
    // Nothing happens until a table has been read. m_codes goes with the tables because it points
    // into them, and references the getters gave before now dangle.
    if (m_loadedStamp != 0 && m_loadedStamp != Stamp()) {
        m_codes.reset();
        m_words.reset();
        m_characters.reset();
        m_loadedStamp = 0;
    }
}

const WordTable &FrequencyTableFiles::Words()
{
    if (!m_words) {
        NoteLoaded();
        // A missing or damaged table leaves it empty: every word then weighs the same.
        m_words = std::make_unique<WordTable>();
        // The result of Load is not checked: a table that fails to load stays empty.
        m_words->Load(m_wordsPath);
    }
    return *m_words;
}

const WordTable &FrequencyTableFiles::Characters()
{
    if (!m_characters) {
        NoteLoaded();
        m_characters = std::make_unique<WordTable>();
        m_characters->Load(m_charactersPath); // missing: no order by it
    }
    return *m_characters;
}

const WeightCodes &FrequencyTableFiles::Codes()
{
    if (!m_codes) {
        // Evaluating Words() and Characters() loads both tables, if needed, before the codes are
        // built from them.
        m_codes = std::make_unique<WeightCodes>(Words(), Characters());
    }
    return *m_codes;
}

} // namespace lexivo
