// SPDX-License-Identifier: MIT
#include "search/frequency.h"

#include "store/encoding.h"
#include "store/gbtext.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace lexivo {

std::optional<size_t> CharacterFrequencyRank(const WordTable &characters, char32_t character)
{
    return characters.Rank(FromUtf8(EncodeUtf8(std::u32string(1, character))));
}

double HeadwordLogWeight(std::string_view storedHeadword, const WordTable &words, const WordTable &characters)
{
    if (storedHeadword.empty()) {
        return -std::numeric_limits<double>::infinity();
    }
    const bool oneCharacter = CharLength(storedHeadword.data(), storedHeadword.size()) == storedHeadword.size() &&
                              static_cast<unsigned char>(storedHeadword.front()) >= 0x80;
    const std::optional<double> weight =
        oneCharacter ? characters.LogWeight(storedHeadword) : words.LogWeight(storedHeadword);
    return weight.value_or(-std::numeric_limits<double>::infinity());
}

void OrderByWeight(std::vector<Hit> &hits, size_t first, size_t last, const std::vector<double> &weights)
{
    last = std::min({last, hits.size(), weights.size()});
    if (first + 1 >= last || std::is_sorted(weights.begin() + static_cast<std::ptrdiff_t>(first),
                                            weights.begin() + static_cast<std::ptrdiff_t>(last), std::greater<>())) {
        return; // already in order (every hit unlisted, say)
    }
    std::vector<std::pair<double, Hit>> weighed;
    weighed.reserve(last - first);
    for (size_t i = first; i < last; ++i) {
        weighed.emplace_back(weights[i], hits[i]);
    }
    std::stable_sort(weighed.begin(), weighed.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (size_t i = first; i < last; ++i) {
        hits[i] = weighed[i - first].second;
    }
}

void OrderByFrequency(std::vector<Hit> &hits, size_t first, size_t last,
                      const std::function<std::string_view(const Hit &)> &title, const WordTable &words,
                      const WordTable &characters)
{
    last = std::min(last, hits.size());
    if (first + 1 >= last || (words.Size() == 0 && characters.Size() == 0)) {
        return; // nothing to weigh by: the order stays
    }
    std::vector<double> weights(last);
    for (size_t i = first; i < last; ++i) {
        weights[i] = HeadwordLogWeight(title(hits[i]), words, characters);
    }
    OrderByWeight(hits, first, last, weights);
}

} // namespace lexivo
