// SPDX-License-Identifier: MIT
#include "formats/mdictreader.h"

#include "store/encoding.h"
#include "store/gbtext.h"
#include "store/headwordscan.h"
#include "store/messages.h"

#include <algorithm>
#include <climits>

namespace lexivo {

namespace {

bool EndsWithNoCase(std::string_view text, std::string_view end)
{
    if (text.size() < end.size()) {
        return false;
    }
    for (size_t i = 0; i < end.size(); ++i) {
        const char c = text[text.size() - end.size() + i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != end[i]) {
            return false;
        }
    }
    return true;
}

constexpr std::string_view kLink = "@@@LINK=";

} // namespace

MdictReader::MdictReader(std::string mdxPath) : DictionaryReader(OtherKind{}), m_path(std::move(mdxPath))
{
    m_mdx = MdictFile::Open(m_path, m_problem);
    if (!m_mdx) {
        return;
    }
    if (m_mdx->IsResources()) {
        m_problem = msg::MdictNotRead(m_path, msg::kMdictNotMdx);
        m_mdx.reset();
        return;
    }
    const size_t count = m_mdx->KeyCount();
    if (count > static_cast<size_t>(INT32_MAX)) {
        m_problem = msg::MdictNotRead(m_path, msg::kMdictTooLarge);
        m_mdx.reset();
        return;
    }
    // Every key converted at once: one conversion, NULs between the keys.
    std::string joined;
    for (size_t i = 0; i < count; ++i) {
        joined += m_mdx->Key(i);
        joined += '\0';
    }
    m_titles = FromUtf8(joined);
    if (m_titles.size() > static_cast<size_t>(INT32_MAX)) {
        m_problem = msg::MdictNotRead(m_path, msg::kMdictTooLarge);
        m_mdx.reset();
        return;
    }
    m_offsets.reserve(count);
    for (size_t start = 0; start < m_titles.size();) {
        m_offsets.push_back(static_cast<int32_t>(start));
        start = m_titles.find('\0', start) + 1;
    }
    if (m_offsets.size() != count) {
        m_problem = msg::MdictNotRead(m_path, msg::kMdictEncoding);
        m_mdx.reset();
        return;
    }
    m_upper = FoldCase(m_titles);
    m_counts = SampleByteCounts(m_upper);

    // The numbered styles: lines of number, opening text, closing text.
    const std::string styles = m_mdx->Attribute("StyleSheet");
    std::vector<std::string> lines;
    for (size_t start = 0; start <= styles.size();) {
        size_t end = styles.find('\n', start);
        end = end == std::string::npos ? styles.size() : end;
        std::string line = styles.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(std::move(line));
        start = end + 1;
    }
    for (size_t i = 0; i + 2 < lines.size(); i += 3) {
        if (!lines[i].empty()) {
            m_styles.push_back({lines[i], {lines[i + 1], lines[i + 2]}});
        }
    }
    SetOpen(true, static_cast<int32_t>(count));
}

MdictReader::~MdictReader() = default;

std::string MdictReader::Title() const
{
    return m_mdx ? m_mdx->Attribute("Title") : std::string();
}

int32_t MdictReader::FindFirst(std::string_view pattern, uint8_t mode)
{
    if (!IsOpen()) {
        return kNotOpen;
    }
    m_hits.clear();
    m_nextHit = 0;
    pattern = pattern.substr(0, std::min(pattern.size(), pattern.find('\0')));
    if (mode > kModeInclude) {
        return kNoMatch;
    }
    if (pattern.empty()) {
        for (int32_t entry = 0; entry < EntryCount(); ++entry) {
            if (mode != kModeExact || TitleView(entry).empty()) {
                m_hits.push_back(entry);
            }
        }
    } else {
        FindInLaidOutTitles(m_upper, m_offsets, pattern, mode, m_counts, m_hits);
    }
    return FindNext();
}

int32_t MdictReader::FindNext()
{
    if (!IsOpen()) {
        return kNotOpen;
    }
    return m_nextHit < m_hits.size() ? m_hits[m_nextHit++] : kNoMatch;
}

std::string_view MdictReader::TitleView(int32_t entry) const
{
    if (!IsOpen() || entry < 0 || entry >= EntryCount()) {
        return {};
    }
    const auto start = static_cast<size_t>(m_offsets[static_cast<size_t>(entry)]);
    return std::string_view(m_titles).substr(start, m_titles.find('\0', start) - start);
}

std::string MdictReader::GetTitle(int32_t entry) const
{
    return std::string(TitleView(entry));
}

int32_t MdictReader::FindKey(std::string_view utf8Key) const
{
    if (!IsOpen()) {
        return -1;
    }
    const std::string stored = FromUtf8(utf8Key);
    if (stored.empty() || stored.find('\0') != std::string::npos) {
        return -1;
    }
    std::vector<int32_t> hits;
    FindInLaidOutTitles(m_upper, m_offsets, FoldCase(stored), kModeExact, m_counts, hits);
    for (const int32_t entry : hits) {
        if (TitleView(entry) == stored) {
            return entry;
        }
    }
    return hits.empty() ? -1 : hits.front();
}

std::string MdictReader::RawText(int32_t entry, std::string &problem) const
{
    const auto text = m_mdx->Text(static_cast<size_t>(entry), problem);
    return text ? *text : std::string();
}

std::optional<std::string> MdictReader::Html(int32_t entry, std::string &problem) const
{
    if (!IsOpen() || entry < 0 || entry >= EntryCount()) {
        problem = msg::kNoEntry;
        return std::nullopt;
    }
    for (int links = 0; links <= kMdictMaxLinks; ++links) {
        problem.clear();
        std::string text = RawText(entry, problem);
        if (!problem.empty()) {
            return std::nullopt;
        }
        if (!text.starts_with(kLink)) {
            return ApplyStyles(text);
        }
        std::string_view target = std::string_view(text).substr(kLink.size());
        target = target.substr(0, target.find_first_of("\r\n"));
        while (!target.empty() && (target.back() == ' ' || target.back() == '\t')) {
            target.remove_suffix(1);
        }
        entry = FindKey(target);
        if (entry < 0) {
            problem = msg::kNoEntry;
            return std::nullopt;
        }
    }
    problem = msg::MdictNotRead(m_path, msg::kMdictLinkLoop);
    return std::nullopt;
}

std::string MdictReader::ApplyStyles(std::string_view html) const
{
    if (m_styles.empty()) {
        return std::string(html);
    }
    std::string out;
    out.reserve(html.size());
    std::string closing;
    for (size_t i = 0; i < html.size(); ++i) {
        if (html[i] == '`') {
            const size_t end = html.find('`', i + 1);
            if (end != std::string_view::npos && end > i + 1 && end - i <= 4) {
                const std::string_view number = html.substr(i + 1, end - i - 1);
                const auto style =
                    std::find_if(m_styles.begin(), m_styles.end(), [&](const auto &s) { return s.first == number; });
                if (style != m_styles.end()) {
                    out += closing;
                    out += style->second.first;
                    closing = style->second.second;
                    i = end;
                    continue;
                }
            }
        }
        out += html[i];
    }
    out += closing;
    return out;
}

std::string MdictReader::GetContent(int32_t entry) const
{
    std::string problem;
    const auto html = Html(entry, problem);
    if (!html) {
        return {};
    }
    const std::string plain = MdictPlainText(*html);
    std::string text;
    text.reserve(plain.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        if (plain.compare(i, 4, "</P>") == 0) {
            text += "\r\n\r\n";
            i += 3;
        } else if (plain[i] == '\r') {
            continue;
        } else if (plain[i] == '\n') {
            text += "\r\n";
        } else {
            text += plain[i];
        }
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    return FromUtf8(text);
}

void MdictReader::GetPaths(std::string &indexPath, std::string &titlePath, std::string &contentPath) const
{
    indexPath = m_path;
    titlePath.clear();
    contentPath.clear();
}

bool MdictReader::FilesChanged() const
{
    const FileIdentity now = IdentityOf(m_path);
    if (!m_mdx) {
        return now.Exists; // a file now there may open
    }
    if (now != m_mdx->Seen()) {
        return true;
    }
    for (const auto &resource : m_resources) {
        if (IdentityOf(resource->Path()) != resource->Seen()) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> MdictReader::ResourceFiles(const std::string &mdxPath)
{
    std::vector<std::string> files;
    if (!EndsWithNoCase(mdxPath, ".mdx")) {
        return files;
    }
    const std::string stem = mdxPath.substr(0, mdxPath.size() - 4);
    const char *ext = mdxPath.compare(mdxPath.size() - 4, 4, ".MDX") == 0 ? ".MDD" : ".mdd";
    if (FileExists(stem + ext)) {
        files.push_back(stem + ext);
    }
    for (int n = 1; n < 100; ++n) {
        const std::string path = stem + "." + std::to_string(n) + ext;
        if (!FileExists(path)) {
            break;
        }
        files.push_back(path);
    }
    return files;
}

void MdictReader::OpenResources() const
{
    if (m_resourcesOpened) {
        return;
    }
    m_resourcesOpened = true;
    for (const std::string &path : ResourceFiles(m_path)) {
        std::string problem;
        if (auto file = MdictFile::Open(path, problem)) {
            m_resources.push_back(std::move(file));
        } else {
            m_resourceProblems.push_back(std::move(problem));
        }
    }
}

std::optional<std::string> MdictReader::Resource(std::string_view name, std::string &problem) const
{
    OpenResources();
    problem.clear();
    for (const auto &resource : m_resources) {
        if (const auto key = resource->FindResource(name)) {
            std::string bytes;
            if (!resource->ReadRecord(*key, bytes, problem)) {
                return std::nullopt;
            }
            return bytes;
        }
    }
    problem = m_resourceProblems.empty() ? std::string(msg::kMdictNoResource) : m_resourceProblems.front();
    return std::nullopt;
}

} // namespace lexivo
