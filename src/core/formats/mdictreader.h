// SPDX-License-Identifier: MIT
// An MDict dictionary as one more reader behind the shelf: the .mdx read in place, its keys the
// headwords (in file order, entry i is key i), its records the explanations, and the .mdd files
// beside it ("name.mdd", "name.1.mdd", "name.2.mdd", …) its pictures, sounds and style sheets.
//
// Headwords are held as stored bytes (GB18030, converted once from the file's encoding) laid out
// one after another with a NUL each, and once more upper-cased the way the search box upper-cases
// a query (ASCII a-z to A-Z). The three headword modes compare the query with the upper-cased
// keys by the reader's own rules (store/headwordscan.h), so "apple" in a dictionary is found by
// the query APPLE, Apple or apple alike; the result list shows the keys as stored.
//
// GetContent gives the entry's text with tags, styles and scripts removed (for the full-text
// index, printing, saving and `show`); Html gives the HTML as the author laid it out. A record
// that is "@@@LINK=other key" stands for that key's record: followed up to kMdictMaxLinks times.
#pragma once

#include "formats/mdictfile.h"
#include "store/dictionaryreader.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lexivo {

/// Most "@@@LINK=" redirects followed from one entry.
inline constexpr int kMdictMaxLinks = 8;

class MdictReader : public DictionaryReader
{
public:
    /// Opens the .mdx and reads its keys. Never fails: read IsOpen and Problem afterwards.
    explicit MdictReader(std::string mdxPath);
    ~MdictReader() override;

    /// Why the dictionary is not open (a sentence naming the file); empty when it is.
    const std::string &Problem() const { return m_problem; }

    int32_t FindFirst(std::string_view pattern, uint8_t mode) override;
    int32_t FindNext() override;
    std::string GetTitle(int32_t entry) const override;
    std::string_view TitleView(int32_t entry) const override;
    /// The entry's text, tags removed, paragraphs and line breaks as CR LF, stored bytes.
    std::string GetContent(int32_t entry) const override;
    /// The .mdx as the index path (derived indexes are named and stamped after it); no others.
    void GetPaths(std::string &indexPath, std::string &titlePath, std::string &contentPath) const override;
    /// The .mdx (or a .mdd already opened) replaced, grown, shrunk or removed.
    bool FilesChanged() const override;

    /// The entry's HTML (UTF-8), links followed and the header's numbered styles applied.
    /// nullopt with problem set when it cannot be read.
    std::optional<std::string> Html(int32_t entry, std::string &problem) const;
    /// The bytes of a resource of the .mdd files, by the name an entry gives ("pic.png",
    /// "img/pic.png", "\img\pic.png"). nullopt with problem set when there is none.
    std::optional<std::string> Resource(std::string_view name, std::string &problem) const;
    /// The entry a key names exactly (letters as stored first, then without case); -1 for none.
    int32_t FindKey(std::string_view utf8Key) const;
    /// The header's title and description (UTF-8).
    std::string Title() const;

    /// The .mdd files that belong to a .mdx, by name, in order: "name.mdd", then "name.1.mdd",
    /// "name.2.mdd", … up to the first number missing.
    static std::vector<std::string> ResourceFiles(const std::string &mdxPath);

private:
    std::string RawText(int32_t entry, std::string &problem) const;
    std::string ApplyStyles(std::string_view html) const;
    void OpenResources() const;

    std::string m_path;
    std::string m_problem;
    std::unique_ptr<MdictFile> m_mdx;
    std::string m_titles;           // stored bytes, a NUL after each
    std::string m_upper;            // the same upper-cased
    std::vector<int32_t> m_offsets; // where each headword starts in both
    ByteCounts m_counts{};
    std::vector<std::pair<std::string, std::pair<std::string, std::string>>> m_styles; // number, begin, end
    mutable bool m_resourcesOpened = false;
    mutable std::vector<std::unique_ptr<MdictFile>> m_resources;
    mutable std::vector<std::string> m_resourceProblems;

    std::vector<int32_t> m_hits;
    size_t m_nextHit = 0;
};

} // namespace lexivo
