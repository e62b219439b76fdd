// SPDX-License-Identifier: MIT
#include "characters/charactertable.h"

#include "store/fileutil.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <tuple>

namespace lexivo {

namespace {

constexpr std::string_view kMagic = "LEXIVO-CHARACTERS 1 ";

// Splits on every tab and keeps empty fields, so "a\t\tb" gives three fields with an empty middle
// one. The result always has at least one element (an empty line gives one empty field), so
// fields[0] can be read without a size check.
std::vector<std::string_view> Fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (true) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) {
            return fields;
        }
        start = tab + 1;
    }
}

// Accepts only a whole integer, because from_chars must end exactly at the end of the text. "85"
// gives 85, while "85x", " 85" and an empty field fail.
bool Number(std::string_view text, int &out)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

// The one character of a field, or 0.
char32_t OneCharacter(std::string_view text)
{
    bool ok = false;
    const std::u32string decoded = DecodeUtf8(text, &ok);
    // "水" gives 水, while an empty field, "氵氺" or bad UTF-8 give 0, which callers treat as no
    // character.
    return ok && decoded.size() == 1 ? decoded.front() : 0;
}

} // namespace

std::string CharacterTableHeader(std::string_view body)
{
    return TableHeader(kMagic, body);
}

std::unique_ptr<CharacterTable> CharacterTable::Load(const std::string &path, Status &status)
{
    // A missing file and one that cannot be read get different statuses. A null result always
    // comes with a status other than Loaded.
    if (!FileExists(path)) {
        status = Status::Missing;
        return nullptr;
    }
    std::string text;
    if (!ReadWholeFile(path, text)) {
        status = Status::Damaged;
        return nullptr;
    }
    return Parse(text, status);
}

std::unique_ptr<CharacterTable> CharacterTable::Parse(std::string_view text, Status &status)
{
    // Damaged is set first so that every early return below reports it; only reaching the end sets
    // Loaded.
    status = Status::Damaged;
    const size_t headerEnd = text.find('\n');
    // The magic test is a cheap check made before the header is rebuilt over the whole body.
    if (headerEnd == std::string_view::npos || !text.starts_with(kMagic)) {
        return nullptr;
    }
    const std::string_view body = text.substr(headerEnd + 1);
    // The first line must equal the header rebuilt from the rest, so any change to the body's
    // bytes or line count rejects the file. A non-empty body must also end in a newline, so the
    // loop below always finds one for the last line.
    if (text.substr(0, headerEnd + 1) != CharacterTableHeader(body) || (!body.empty() && !body.ends_with('\n'))) {
        return nullptr;
    }
    std::unique_ptr<CharacterTable> table(new CharacterTable());
    // One line per newline. The reservations are an upper bound, since R and A lines take no
    // character slot. The leading 0 in m_componentStart makes character i's parts run from
    // m_componentStart[i] to m_componentStart[i + 1].
    const size_t lines = static_cast<size_t>(std::count(body.begin(), body.end(), '\n'));
    table->m_characters.reserve(lines);
    table->m_componentStart.reserve(lines + 1);
    table->m_componentStart.push_back(0);
    for (size_t start = 0; start < body.size();) {
        const size_t end = body.find('\n', start);
        // A single malformed line rejects the whole table; no line is skipped.
        if (!table->AddLine(body.substr(start, end - start))) {
            return nullptr;
        }
        start = end + 1;
    }
    auto byCode = [](const CharacterStrokes &a, const CharacterStrokes &b) { return a.Character < b.Character; };
    auto byNumber = [](const Radical &a, const Radical &b) { return a.Number < b.Number; };
    // Find and RadicalNumbered search by binary search, so the file must already list characters
    // by code point and radicals by number. An unsorted file counts as damaged and is not sorted
    // here.
    if (!std::is_sorted(table->m_characters.begin(), table->m_characters.end(), byCode) ||
        !std::is_sorted(table->m_radicals.begin(), table->m_radicals.end(), byNumber)) {
        return nullptr;
    }
    // Aliases are sorted here for the lower_bound in Unified. Pairs compare by their first member,
    // the radical-block code point.
    std::sort(table->m_aliases.begin(), table->m_aliases.end());
    status = Status::Loaded;
    return table;
}

bool CharacterTable::AddLine(std::string_view line)
{
    const std::vector<std::string_view> fields = Fields(line);
    // Radical line: tag, number, form, strokes, variants, meaning. The push_back inside the &&
    // chain runs only when every earlier test has passed.
    if (fields[0] == "R" && fields.size() == 6) {
        Radical radical;
        bool ok = false;
        radical.Form = OneCharacter(fields[2]);
        radical.Variants = DecodeUtf8(fields[4], &ok);
        radical.Meaning = fields[5];
        return ok && radical.Form != 0 && Number(fields[1], radical.Number) && Number(fields[3], radical.Strokes) &&
               (m_radicals.push_back(std::move(radical)), true);
    }
    // Alias line: a form and the unified character it stands for.
    if (fields[0] == "A" && fields.size() == 3) {
        const char32_t form = OneCharacter(fields[1]), unified = OneCharacter(fields[2]);
        m_aliases.emplace_back(form, unified);
        return form != 0 && unified != 0;
    }
    // Character line: character, radical, remaining strokes, total strokes, parts. The parts go
    // onto the shared m_components, and their end offset is pushed, keeping m_componentStart one
    // longer than m_characters.
    if (fields[0] == "C" && fields.size() == 6) {
        CharacterStrokes c;
        bool ok = false;
        c.Character = OneCharacter(fields[1]);
        const std::u32string parts = DecodeUtf8(fields[5], &ok);
        if (!ok || c.Character == 0 || !Number(fields[2], c.Radical) || !Number(fields[3], c.Remaining) ||
            !Number(fields[4], c.Strokes)) {
            return false;
        }
        m_characters.push_back(c);
        m_components += parts;
        m_componentStart.push_back(static_cast<uint32_t>(m_components.size()));
        return true;
    }
    return false;
}

int CharacterTable::RadicalNamed(std::string_view utf8) const
{
    int number = 0;
    // A number counts only if the table has that radical: "85" returns 85 when it is listed, and
    // "300" returns 0.
    if (Number(utf8, number)) {
        return RadicalNumbered(number) != nullptr ? number : 0;
    }
    const char32_t c = OneCharacter(utf8);
    if (c == 0) {
        return 0;
    }
    // Radical-block code points are mapped first, so ⽔ behaves like 水. The scan then matches
    // either the main form or any variant, so 氵 returns the number of 水.
    const char32_t unified = Unified(c);
    for (const Radical &radical : m_radicals) {
        if (radical.Form == unified || radical.Variants.find(unified) != std::u32string::npos) {
            return radical.Number;
        }
    }
    return 0;
}

const Radical *CharacterTable::RadicalNumbered(int number) const
{
    // Relies on m_radicals being in number order, which Parse checks.
    auto it = std::lower_bound(m_radicals.begin(), m_radicals.end(), number,
                               [](const Radical &r, int n) { return r.Number < n; });
    return it != m_radicals.end() && it->Number == number ? &*it : nullptr;
}

void CharacterTable::Sort(std::vector<CharacterStrokes> &found, bool byRemaining, const CharacterRank &rank) const
{
    // Sort key: stroke count (remaining or total), then rank, then code point. Without a rank
    // every character ranks 0 and the code point alone breaks ties. Of two 4-stroke characters
    // ranked 10 and 3, the one ranked 3 comes first.
    auto key = [&](const CharacterStrokes &c) {
        return std::make_tuple(byRemaining ? c.Remaining : c.Strokes, rank ? rank(c.Character) : 0u, c.Character);
    };
    std::stable_sort(found.begin(), found.end(),
                     [&](const CharacterStrokes &a, const CharacterStrokes &b) { return key(a) < key(b); });
}

std::vector<CharacterStrokes> CharacterTable::CharactersOfRadical(int number, int remaining,
                                                                  const CharacterRank &rank) const
{
    std::vector<CharacterStrokes> found;
    for (const CharacterStrokes &c : m_characters) {
        // A negative remaining, the default -1, applies no stroke filter.
        if (c.Radical == number && (remaining < 0 || c.Remaining == remaining)) {
            found.push_back(c);
        }
    }
    Sort(found, true, rank);
    return found;
}

std::vector<CharacterStrokes> CharacterTable::WithComponents(const std::u32string &parts,
                                                             const CharacterRank &rank) const
{
    // Each part as the forms that stand for it.
    std::vector<std::u32string> wanted;
    for (char32_t part : parts) {
        // Radical-block forms are mapped to their unified ideographs before any comparison.
        part = Unified(part);
        std::u32string forms(1, part);
        // A part that is a radical's form or one of its variants becomes the form plus every
        // variant, so 水 and 氵 both yield the same set. When several radicals match, the last one
        // scanned wins.
        for (const Radical &radical : m_radicals) {
            if (radical.Form == part || radical.Variants.find(part) != std::u32string::npos) {
                forms = radical.Variants + radical.Form;
            }
        }
        // A part that is not a character of the table, not a radical and not in any decomposition
        // can match nothing, so the search ends at once.
        if (Find(part) == nullptr && forms.size() == 1 && m_components.find(part) == std::u32string::npos) {
            return {}; // a part no character has
        }
        // Identical sets are kept once, so "氵水" asks for a single water form and not two.
        if (std::find(wanted.begin(), wanted.end(), forms) == wanted.end()) {
            wanted.push_back(std::move(forms));
        }
    }
    std::vector<CharacterStrokes> found;
    // An empty parts string gives no characters rather than every character.
    if (wanted.empty()) {
        return found;
    }
    for (size_t i = 0; i < m_characters.size(); ++i) {
        const char32_t self = m_characters[i].Character;
        const std::u32string_view has(m_components.data() + m_componentStart[i],
                                      m_componentStart[i + 1] - m_componentStart[i]);
        // A character qualifies when, for each wanted set, either itself or one of its listed
        // parts is in that set. Asking for 水 finds 清 through 氵 among its parts, and 水 itself
        // through the self test.
        const bool all = std::all_of(wanted.begin(), wanted.end(), [&](const std::u32string &forms) {
            return forms.find(self) != std::u32string::npos || std::any_of(has.begin(), has.end(), [&](char32_t c) {
                       return forms.find(c) != std::u32string::npos;
                   });
        });
        if (all) {
            found.push_back(m_characters[i]);
        }
    }
    // The results are ordered by total strokes, unlike CharactersOfRadical, which orders by
    // remaining strokes.
    Sort(found, false, rank);
    return found;
}

const CharacterStrokes *CharacterTable::Find(char32_t character) const
{
    auto it = std::lower_bound(m_characters.begin(), m_characters.end(), character,
                               [](const CharacterStrokes &c, char32_t code) { return c.Character < code; });
    return it != m_characters.end() && it->Character == character ? &*it : nullptr;
}

std::u32string_view CharacterTable::ComponentsOf(char32_t character) const
{
    const CharacterStrokes *c = Find(character);
    if (c == nullptr) {
        return {};
    }
    // The pointer difference gives the index, which is valid because Find returns a pointer into
    // m_characters.
    const size_t i = static_cast<size_t>(c - m_characters.data());
    return std::u32string_view(m_components).substr(m_componentStart[i], m_componentStart[i + 1] - m_componentStart[i]);
}

char32_t CharacterTable::Unified(char32_t character) const
{
    // Pairing the code point with 0, the least second value, finds the first alias of that code
    // point.
    auto it = std::lower_bound(m_aliases.begin(), m_aliases.end(), std::make_pair(character, char32_t{0}));
    return it != m_aliases.end() && it->first == character ? it->second : character;
}

namespace msg {

std::string UnknownRadical(std::string_view word)
{
    return "no radical " + std::string(word) + ": give a radical, a variant form of one or its number, 1 to 214";
}

std::string CharacterFileMissing(std::string_view name)
{
    return "没有字表(" + std::string(name) + ")，不能按部首、部件或手写查字";
}

std::string CharacterFileDamaged(std::string_view name)
{
    return "字表(" + std::string(name) + ")已损坏，不能按部首、部件或手写查字";
}

std::string CharactersLeftOut(size_t found, size_t listed)
{
    return "共 " + std::to_string(found) + " 个字，只列出笔画最少的 " + std::to_string(listed) +
           " 个；再加一个部件可以缩小范围";
}

} // namespace msg

} // namespace lexivo
