// SPDX-License-Identifier: MIT
#include "search/splittree.h"

#include "search/derived.h"
#include "search/headwordindex.h"
#include "store/taggedtext.h"

#include <cstring>
#include <fcntl.h>

namespace lexivo {

namespace {

constexpr char kMagic[8] = {'L', 'X', 'S', 'P', 'L', 'I', 'T', '1'};

struct Head
{
    char Magic[8];
    uint64_t SourceSize;
    uint64_t NodeCount; // the nodes that follow: NodeCount + 1 of them
    double DefaultLogWeight;
    uint64_t NodesChecksum;
    uint64_t Unused;
};
static_assert(sizeof(Head) == 48);

// The nodes start at a multiple of their size after the head and the source.
size_t NodesOffset(size_t sourceSize)
{
    // Rounds up to the next multiple of the 16-byte node: a 100-byte source ends at 148 and puts
    // the nodes at 160.
    const size_t end = sizeof(Head) + sourceSize;
    return (end + sizeof(WordTree::Node) - 1) / sizeof(WordTree::Node) * sizeof(WordTree::Node);
}

// More nodes than any folder of dictionaries makes (20 slots of at most a few million headwords).
constexpr uint64_t kMostNodes = uint64_t{1} << 28;

} // namespace

// One line of text per input: a folding marker, then each dictionary's slot and file stamp in the
// order given, then the word table's stamp. A change to any file, to the slot choice or to folding
// gives a different text, so Read refuses the old tree.
std::string StoredWordTree::Source(const std::vector<std::pair<int32_t, DictionaryPaths>> &dictionaries,
                                   const std::string &wordTablePath, bool folded)
{
    std::string source = folded ? "folded\n" : "as stored\n";
    for (const auto &[slot, paths] : dictionaries) {
        source += std::to_string(slot) + " " + SourceStamp::Of(paths, kBuilderVersion).Serialise();
    }
    // The word table stamped as a dictionary of one file.
    DictionaryPaths table;
    // Only the index path is set, so the stamp covers the word table file alone.
    table.IndexPath = wordTablePath;
    source += "table " + SourceStamp::Of(table, kBuilderVersion).Serialise();
    return source;
}

std::unique_ptr<StoredWordTree> StoredWordTree::Read(const std::string &path, std::string_view source)
{
    const FileDescriptor file = OpenFile(path, O_RDONLY | O_CLOEXEC);
    int64_t size = 0;
    if (!file || !IsRegularFile(file.Get(), &size)) {
        return nullptr;
    }
    Head head{};
    // NodeCount is bounded before it is used, so the size product below cannot overflow and a
    // corrupt head cannot ask for a huge buffer.
    if (ReadAt(file.Get(), reinterpret_cast<char *>(&head), sizeof head, 0) != static_cast<int64_t>(sizeof head) ||
        std::memcmp(head.Magic, kMagic, sizeof kMagic) != 0 || head.SourceSize != source.size() ||
        head.NodeCount == 0 || head.NodeCount > kMostNodes) {
        return nullptr;
    }
    const size_t nodesAt = NodesOffset(source.size());
    const size_t nodesSize = (head.NodeCount + 1) * sizeof(WordTree::Node);
    // The file must be exactly head, source, padding and nodes, so a file cut short or grown is
    // rejected before anything is allocated.
    if (static_cast<uint64_t>(size) != nodesAt + nodesSize) {
        return nullptr;
    }
    std::unique_ptr<StoredWordTree> stored(new StoredWordTree);
    // Walked at random a character at a time: in large pages, it takes few TLB misses.
    stored->m_file = PageBuffer(static_cast<size_t>(size), PageBuffer::Pages::Large);
    char *bytes = stored->m_file.Data();
    // The head is compared again on the full read because the file may have changed since the
    // first read. The source must match byte for byte, and the nodes must match their checksum.
    if (!stored->m_file || ReadAt(file.Get(), bytes, static_cast<size_t>(size), 0) != size ||
        std::memcmp(bytes, &head, sizeof head) != 0 || std::string_view(bytes + sizeof head, source.size()) != source ||
        ChecksumBytes(std::string_view(bytes + nodesAt, nodesSize)) != head.NodesChecksum) {
        return nullptr;
    }
    // View rejects nodes that do not form a tree; on success the tree points into m_file, which
    // therefore lives as long as it does.
    auto tree = WordTree::View(reinterpret_cast<const WordTree::Node *>(bytes + nodesAt),
                               static_cast<size_t>(head.NodeCount), head.DefaultLogWeight);
    if (!tree) {
        return nullptr;
    }
    stored->m_tree = std::move(*tree);
    return stored;
}

bool StoredWordTree::Write(const std::string &path, std::string_view source, const WordTree &tree)
{
    // A tree has NodeCount + 1 nodes, matching what Read expects.
    const std::string_view nodes(reinterpret_cast<const char *>(tree.Nodes()),
                                 (tree.NodeCount() + 1) * sizeof(WordTree::Node));
    Head head{};
    std::memcpy(head.Magic, kMagic, sizeof kMagic);
    head.SourceSize = source.size();
    head.NodeCount = tree.NodeCount();
    head.DefaultLogWeight = tree.DefaultLogWeight();
    head.NodesChecksum = ChecksumBytes(nodes);
    std::string front(reinterpret_cast<const char *>(&head), sizeof head);
    front += source;
    // Zero-pads to the offset Read computes, so writer and reader agree on where the nodes start.
    front.resize(NodesOffset(source.size()), '\0');
    AtomicFile out(path, LinkPolicy::Replace);
    return out.Open() && out.Write(front) && out.Write(nodes) && out.Commit();
}

} // namespace lexivo
