// SPDX-License-Identifier: MIT
// Zinnia with the Tegaki models of simplified Chinese and Japanese (Debian packages
// tegaki-zinnia-simplified-chinese and tegaki-zinnia-japanese): a second source of candidates,
// for the characters the stroke medians do not hold (traditional forms among them).
#pragma once

#include "characters/handwriting.h"

#include <memory>
#include <string>
#include <vector>

namespace lexivo {

/// Where Debian installs the two models.
inline constexpr std::string_view kZinniaChineseModel = "/usr/share/tegaki/models/zinnia/handwriting-zh_CN.model";
inline constexpr std::string_view kZinniaJapaneseModel = "/usr/share/tegaki/models/zinnia/handwriting-ja.model";

class ZinniaModels
{
public:
    /// Opens the models that are there; Missing() names those that are not.
    explicit ZinniaModels(std::vector<std::string> paths = {std::string(kZinniaChineseModel),
                                                            std::string(kZinniaJapaneseModel)});
    ~ZinniaModels();
    ZinniaModels(const ZinniaModels &) = delete;
    ZinniaModels &operator=(const ZinniaModels &) = delete;

    const std::vector<std::string> &Missing() const { return m_missing; }
    bool Usable() const { return !m_models.empty(); }

    /// The Han characters each model takes the strokes for, best first, the first model's before
    /// the second's, each once, at most count from each model.
    std::vector<char32_t> Classify(const std::vector<InkStroke> &strokes, size_t count) const;

private:
    struct Model;
    std::vector<std::unique_ptr<Model>> m_models;
    std::vector<std::string> m_missing;
};

/// The recogniser's candidates (at most count, best first), then those of Zinnia for characters
/// the stroke data does not hold; models may be null.
std::vector<HandwritingCandidate> Candidates(const StrokeData &data, const ZinniaModels *models,
                                             const std::vector<InkStroke> &strokes, size_t count);

} // namespace lexivo
