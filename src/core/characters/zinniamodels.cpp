// SPDX-License-Identifier: MIT
#include "characters/zinniamodels.h"

#include "characters/charactertable.h"

#include <algorithm>
#include <zinnia.h>

namespace lexivo {

namespace {

// A Han character: the Japanese model also knows kana, Latin letters and digits.
bool IsHan(char32_t c)
{
    // Covers CJK Unified Ideographs with Extension A, the compatibility ideographs, planes 2 and
    // 3, and U+3007.
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0x20000 && c <= 0x3FFFF) || c == 0x3007;
}

} // namespace

struct ZinniaModels::Model
{
    zinnia_recognizer_t *Recognizer = nullptr;
    ~Model() { zinnia_recognizer_destroy(Recognizer); }
};

// A model is kept only when its recognizer is created and opening the path answers nonzero.
// Otherwise the path goes to m_missing, and the dropped Model's destructor releases whatever
// recognizer was created.
ZinniaModels::ZinniaModels(std::vector<std::string> paths)
{
    for (const std::string &path : paths) {
        auto model = std::make_unique<Model>();
        model->Recognizer = zinnia_recognizer_new();
        if (model->Recognizer != nullptr && zinnia_recognizer_open(model->Recognizer, path.c_str()) != 0) {
            m_models.push_back(std::move(model));
        } else {
            m_missing.push_back(path);
        }
    }
}

ZinniaModels::~ZinniaModels() = default;

std::vector<char32_t> ZinniaModels::Classify(const std::vector<InkStroke> &strokes, size_t count) const
{
    std::vector<char32_t> found;
    if (strokes.empty() || m_models.empty()) {
        return found;
    }
    zinnia_character_t *character = zinnia_character_new();
    // Points are clamped to this 1000 by 1000 canvas.
    zinnia_character_set_width(character, 1000);
    zinnia_character_set_height(character, 1000);
    size_t id = 0;
    for (const InkStroke &stroke : strokes) {
        // Empty strokes are skipped without using up a stroke number, and strokes from
        // kMaxDrawnStrokes on are dropped, so the numbers stay consecutive from 0.
        if (stroke.empty() || id >= kMaxDrawnStrokes) {
            continue;
        }
        for (const InkPoint &p : stroke) {
            zinnia_character_add(character, id, static_cast<int>(std::clamp(p.X, 0.0f, 1000.0f)),
                                 static_cast<int>(std::clamp(p.Y, 0.0f, 1000.0f)));
        }
        ++id;
    }
    for (const auto &model : m_models) {
        // If no stroke was added, id stays 0 and no model is asked.
        zinnia_result_t *result = id == 0 ? nullptr : zinnia_recognizer_classify(model->Recognizer, character, count);
        for (size_t i = 0; result != nullptr && i < zinnia_result_size(result); ++i) {
            const std::u32string value = DecodeUtf8(zinnia_result_value(result, i));
            // Only single-character Han results are kept, each once, so a character the first
            // model gave keeps the first model's rank.
            if (value.size() == 1 && IsHan(value.front()) &&
                std::find(found.begin(), found.end(), value.front()) == found.end()) {
                found.push_back(value.front());
            }
        }
        if (result != nullptr) {
            zinnia_result_destroy(result);
        }
    }
    zinnia_character_destroy(character);
    return found;
}

std::vector<HandwritingCandidate> Candidates(const StrokeData &data, const ZinniaModels *models,
                                             const std::vector<InkStroke> &strokes, size_t count)
{
    std::vector<HandwritingCandidate> candidates = data.Recognise(strokes, count);
    if (models != nullptr) {
        // Zinnia's characters get the cost of the recogniser's last candidate, or 0 when it has
        // none, so they tie with its worst candidate rather than outrank its best.
        const float last = candidates.empty() ? 0 : candidates.back().Cost;
        for (char32_t c : models->Classify(strokes, count)) {
            // Characters the stroke data holds are left to the recogniser's own list.
            if (data.StrokesOf(c).empty()) {
                candidates.push_back({c, last});
            }
        }
    }
    return candidates;
}

} // namespace lexivo
