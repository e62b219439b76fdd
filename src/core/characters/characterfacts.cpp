// SPDX-License-Identifier: MIT
#include "characters/characterfacts.h"

#include "characters/charactertable.h"
#include "characters/strokeoutlines.h"

namespace lexivo {

CharacterFacts GatherCharacterFacts(char32_t character, const CharacterTable *table, const FrequencyRank &rank,
                                    const OutlineData *outlines)
{
    // Every field starts at its default, so a null table, an empty rank or null outlines simply
    // leave their fields unset. Known() then answers only from the fields that were filled.
    CharacterFacts facts;
    facts.Character = character;
    if (table) {
        if (const CharacterStrokes *found = table->Find(character)) {
            facts.RadicalNumber = found->Radical;
            facts.Strokes = found->Strokes;
            // The view the table returns is copied into the owned string Parts, so the facts stay
            // valid after the table is gone.
            facts.Parts = table->ComponentsOf(character);
            if (const Radical *radical = table->RadicalNumbered(found->Radical)) {
                facts.RadicalForm = radical->Form;
                facts.RadicalMeaning = radical->Meaning;
                // 清 holds 水 as 氵: the form among its parts is the one its reader sees.
                for (char32_t variant : radical->Variants) {
                    // The first variant found among the parts wins. When no variant is among them,
                    // the radical's own form stays.
                    if (facts.Parts.find(variant) != std::u32string::npos) {
                        facts.RadicalForm = variant;
                        break;
                    }
                }
            }
        }
    }
    if (rank) {
        facts.Rank = rank(character);
    }
    if (outlines) {
        const size_t strokes = outlines->StrokesOf(character).size();
        // A character the stroke data lacks gives no strokes, so Order stays nullopt rather than
        // becoming 0.
        if (strokes > 0) {
            facts.Order = strokes;
        }
    }
    return facts;
}

} // namespace lexivo
