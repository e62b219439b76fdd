// SPDX-License-Identifier: MIT
// lexivo-cli: the dictionaries of a program folder from the command line. It lists, searches,
// shows, browses, imports into, exports and creates dictionaries, and brings in dictionaries of
// other formats, with the same core, the same files and the same messages as the window program.
//
// Exit status: 0 done, 1 no hits, 2 bad usage, 3 the operation failed (its message printed).
// Bad usage is told in English, as the parser tells it and as the commands and --help are; what
// happened to the dictionaries is told by the outcome's Message(), the window's own sentences.
#include "characters/characterfacts.h"
#include "characters/charactertable.h"
#include "characters/handwriting.h"
#include "characters/strokeoutlines.h"
#include "characters/zinniamodels.h"
#include "formats/entrypage.h"
#include "language/speech.h"
#include "search/frequency.h"
#include "search/shelf.h"
#include "store/encoding.h"
#include "store/fileutil.h"
#include "store/gbtext.h"
#include "store/messages.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace lexivo;

namespace {

// The values main returns as the process status; a command's function returns one of the first
// three or throws, and main turns UsageError into kExitUsage and every other exception into
// kExitFailed.
enum ExitCode
{
    kExitDone = 0,
    kExitNoHits = 1,
    kExitUsage = 2,
    kExitFailed = 3,
};

// Thrown for a wrong argument found after parsing; main prints the usage text above its message
// and exits with kExitUsage.
class UsageError : public std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Thrown when an operation on the dictionaries fails; main prints only its message, the sentence
// the window program shows, and exits with kExitFailed.
class Failure : public std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Falls back to "./" when /proc/self/exe cannot be read, so the program folder becomes the working
// directory.
std::string ExecutableFolder()
{
    // readlink writes no NUL and returns the byte count, so the buffer is sized first and cut to n
    // below.
    std::string path(4096, '\0');
    ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0) {
        return "./";
    }
    path.resize(static_cast<size_t>(n));
    // Keeps the path up to and including its last slash: "/opt/lexivo/lexivo-cli" gives
    // "/opt/lexivo/" before NormaliseFolder.
    return NormaliseFolder(path.substr(0, path.rfind('/') + 1));
}

/// How text crosses the command line: UTF-8 both ways, or stored bytes unchanged with --raw.
class Terminal
{
public:
    // With raw set, text passes both ways unchanged; otherwise arguments are converted from UTF-8
    // and printed text is converted to UTF-8.
    explicit Terminal(bool raw) : m_raw(raw) {}

    /// Text from the command line as stored bytes.
    std::string Argument(const std::string &text) const
    {
        if (m_raw) {
            return text;
        }
        // A command-line argument that is not valid UTF-8 is a usage error rather than a failure,
        // so the usage text is printed with it.
        bool ok = true;
        std::string stored = FromUtf8(text, &ok);
        if (!ok) {
            throw UsageError(std::string(msg::kArgumentNotUtf8));
        }
        return stored;
    }

    /// Stored bytes as printed.
    std::string Shown(std::string_view stored) const { return m_raw ? std::string(stored) : ToUtf8(stored); }

    /// Shown at out, which has room for three bytes a stored byte; returns the end of it.
    char *WriteShown(std::string_view stored, char *out) const
    {
        return m_raw ? std::copy(stored.begin(), stored.end(), out) : ToUtf8Into(stored, out);
    }

private:
    // Fixed for the life of the object; every Argument, Shown and WriteShown call follows it.
    bool m_raw;
};

/// The slot a command names: its number, or the name of its dictionary (the one dictionary of
/// that name; a word of digits is always a number).
int32_t SlotNamed(const DictionaryShelf &shelf, const Terminal &terminal, const std::string &word)
{
    // A leading minus is stripped only to test for digits; stoll reads the whole word, so "-3"
    // gives -3 and is refused as no such slot.
    const std::string_view digits = std::string_view(word).substr(word.starts_with('-') ? 1 : 0);
    if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos) {
        // More than nine digits would not fit an int32, so such a word is turned into -1 and
        // refused; "12345678901" never reaches stoll.
        const int64_t slot = digits.size() > 9 ? -1 : std::stoll(word);
        if (slot < 0 || !shelf.HasSlot(static_cast<int32_t>(slot))) {
            throw UsageError(msg::NoSuchSlot(word, shelf.SlotCount()));
        }
        return static_cast<int32_t>(slot);
    }
    // A word that is not all digits is looked up by name, compared in stored bytes, so it passes
    // through the same conversion as any other argument.
    const std::string name = terminal.Argument(word);
    std::vector<int32_t> named;
    for (int32_t slot = 0; slot < shelf.SlotCount(); ++slot) {
        if (shelf.Name(slot) == name) {
            named.push_back(slot);
        }
    }
    // Both no match and several matches are refused, so a name only stands for a slot when exactly
    // one dictionary carries it.
    if (named.size() != 1) {
        throw UsageError(named.empty() ? msg::NoDictionaryNamed(word) : msg::SeveralDictionariesNamed(word));
    }
    return named.front();
}

std::vector<int32_t> SlotsNamed(const DictionaryShelf &shelf, const Terminal &terminal,
                                const std::vector<std::string> &words)
{
    // Resolved in argument order before the command runs, so a bad slot or name stops it before
    // any work; an empty list stays empty.
    std::vector<int32_t> slots;
    for (const std::string &word : words) {
        slots.push_back(SlotNamed(shelf, terminal, word));
    }
    return slots;
}

void Print(std::string_view text)
{
    // Standard output carries only results (hit lines, slots, entries), so a script can read it
    // apart from the messages.
    std::fwrite(text.data(), 1, text.size(), stdout);
}

// Messages go to standard error with a line end, keeping them out of the results on standard
// output.
void Message(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
}

/// One line per hit: slot, entry, headword, dictionary name.
void PrintHitLines(const DictionaryShelf &shelf, const Terminal &terminal, const std::vector<Hit> &hits)
{
    // Each line is written straight into one block of shown text, printed when full: the numbers
    // and tabs as they are, the headword converted in place, the dictionary's name converted once.
    // The same block serves any number of hits (a list of 5000 built whole took fresh pages,
    // faulted in one by one), and no piece is a string of its own.
    constexpr size_t kBlock = 32 * 1024;
    // Each dictionary name is converted once and cached by slot number with its line break; the
    // break keeps a filled cache entry non-empty, so an empty string marks a slot not yet seen.
    std::vector<std::string> names;
    std::string block(kBlock, '\0');
    char *write = block.data();
    for (const Hit &hit : hits) {
        const std::string_view headword = shelf.TitleView(hit);
        const auto slot = static_cast<size_t>(hit.Slot);
        if (slot >= names.size()) {
            names.resize(slot + 1);
        }
        if (names[slot].empty()) {
            names[slot] = terminal.Shown(shelf.Name(hit.Slot)) + '\n';
        }
        // Two numbers of at most 11 characters, two tabs, the headword shown (at most three bytes
        // a stored byte) and the name with its line break.
        const size_t longest = 24 + 3 * headword.size() + names[slot].size();
        // When the room left in the block is less than this line could take, the written part is
        // printed and writing starts again at the front.
        if (static_cast<size_t>(block.data() + block.size() - write) < longest) {
            const size_t written = static_cast<size_t>(write - block.data());
            Print(std::string_view(block.data(), written));
            // A single line longer than the block grows it: a 20000-byte headword needs at least
            // 60024 bytes, more than the 32 KiB block.
            if (block.size() < longest) {
                block.resize(longest);
            }
            write = block.data();
        }
        // Taken after any resize, since resizing may move the block's storage.
        char *const end = block.data() + block.size();
        // to_chars writes the number with no terminator and returns the end of what it wrote, so
        // the next byte follows it directly.
        write = std::to_chars(write, end, hit.Slot).ptr;
        *write++ = '\t';
        write = std::to_chars(write, end, hit.Entry).ptr;
        *write++ = '\t';
        write = terminal.WriteShown(headword, write);
        *write++ = '\t';
        write = std::copy(names[slot].begin(), names[slot].end(), write);
    }
    // Prints whatever the last block holds; for no hits this prints nothing.
    Print(std::string_view(block.data(), static_cast<size_t>(write - block.data())));
}

// A progress bar on standard error, drawn only when it is a terminal.
class ProgressBar
{
public:
    // Drawn only when standard error is a terminal, so redirected messages get no carriage-return
    // lines.
    explicit ProgressBar(std::string_view label) : m_label(label), m_enabled(::isatty(2) == 1) {}
    // Ending the line in the destructor keeps a following message off the bar's line even when an
    // exception leaves early.
    ~ProgressBar() { Finish(); }
    ProgressBar(const ProgressBar &) = delete;
    ProgressBar &operator=(const ProgressBar &) = delete;

    // A maximum of zero or less becomes 1, so Update never divides by zero; m_shown of -1 makes
    // the first Update draw.
    void Start(int64_t maximum)
    {
        m_maximum = maximum > 0 ? maximum : 1;
        m_shown = -1;
        m_active = m_enabled;
        Update(0);
    }

    // Does nothing before Start or after Finish, and on a non-terminal.
    void Update(int64_t position)
    {
        if (!m_active) {
            return;
        }
        // The percentage is clamped to 0-100 so a position past the maximum still draws a full
        // bar.
        const int percent = static_cast<int>(std::clamp<int64_t>(position * 100 / m_maximum, 0, 100));
        // Redrawn only when the whole percentage changes, so at most 101 draws happen between
        // Start and Finish.
        if (percent == m_shown) {
            return;
        }
        m_shown = percent;
        // 25 characters, one '#' for every 4 percent: 50% gives 12 '#' followed by 13 '.'.
        std::string bar(static_cast<size_t>(percent / 4), '#');
        bar.resize(25, '.');
        // The carriage return redraws over the same line until Finish ends it.
        std::fprintf(stderr, "\r%s [%s] %3d%%", m_label.c_str(), bar.c_str(), percent);
        std::fflush(stderr);
    }

    // Safe to call more than once: only the first call after Start writes the line end.
    void Finish()
    {
        if (m_active) {
            std::fputc('\n', stderr);
            m_active = false;
        }
    }

private:
    // Written before the bar on every redraw.
    std::string m_label;
    // Whether standard error is a terminal, fixed at construction.
    bool m_enabled;
    // True from Start until Finish, and only when enabled.
    bool m_active = false;
    // The value that counts as 100%, at least 1.
    int64_t m_maximum = 1;
    // The last percentage drawn; -1 forces the next draw.
    int m_shown = -1;
};

// The lines are gathered in one string and printed once; a dictionary that is not open is listed
// too, with whatever IndexedEntries gives for it.
int List(DictionaryShelf &shelf, const Terminal &terminal)
{
    std::string out;
    for (int32_t slot = 0; slot < shelf.SlotCount(); ++slot) {
        const int32_t entries = shelf.IndexedEntries(slot);
        out += std::to_string(slot) + '\t' + (shelf.IsOpen(slot) ? "open" : "closed") + '\t' +
               (shelf.IsTicked(slot) ? "ticked" : "unticked") + '\t' + std::to_string(entries) + '\t' +
               terminal.Shown(shelf.Name(slot)) + '\n';
    }
    Print(out);
    return kExitDone;
}

// Anything that is not one of the four names gives Normal; the parser only lets "normal" and these
// four through.
SearchMode ModeNamed(const std::string &mode)
{
    if (mode == "exact") {
        return SearchMode::Exact;
    }
    if (mode == "include") {
        return SearchMode::Include;
    }
    if (mode == "pinyin") {
        return SearchMode::Pinyin;
    }
    if (mode == "fulltext") {
        return SearchMode::FullText;
    }
    return SearchMode::Normal;
}

// Returns kExitNoHits for an empty list and kExitDone otherwise; a search that could not run
// throws Failure with the shelf's message.
int Search(DictionaryShelf &shelf, const Terminal &terminal, const std::string &mode, bool fold, bool autoWay,
           const std::vector<int32_t> &slots, int64_t limit, const std::string &queryArgument)
{
    SearchRequest request;
    // The query is converted from the command line and case-folded before the shelf sees it.
    request.Query = FoldCase(terminal.Argument(queryArgument));
    if (!request.Query.empty()) {
    }
    request.Mode = ModeNamed(mode);
    request.Slots = slots;
    request.Limit = limit;
    request.Fold = fold;
    request.Auto = autoWay;
    // A full-text index built at first need shows its progress; notices (an index kept in memory)
    // are always printed.
    std::unique_ptr<ProgressBar> bar;
    FullTextObserver observer;
    // Each slot whose full-text index is built gets a new bar; replacing the previous one destroys
    // it, and its destructor ends its line.
    observer.Started = [&](int32_t slot, int64_t entries) {
        bar =
            std::make_unique<ProgressBar>(std::string(msg::kFullTextIndexing) + " " + terminal.Shown(shelf.Name(slot)));
        bar->Start(entries);
    };
    observer.Progress = [&](int64_t done) {
        if (bar) {
            bar->Update(done);
        }
    };
    // Dropping the bar ends its line before any hit or message is printed.
    observer.Finished = [&] { bar.reset(); };
    observer.Notice = [](const std::string &message) { Message(message); };
    // The observer's callbacks refer to this function's locals, so they are only of use during the
    // Search call below.
    shelf.SetFullTextObserver(observer);
    const SearchOutcome outcome = shelf.Search(request);
    // Searched() false means nothing was searched; the message then says why.
    if (!outcome.Searched()) {
        throw Failure(outcome.Message());
    }
    if (outcome.FoundAs != request.Mode) {
        // --auto answered another way: said on the error stream, so the list stays as it is.
        const std::string_view way =
            outcome.FoundAs == SearchMode::Pinyin ? msg::kFoundByPinyinPrefix : msg::kFoundInExplanationsPrefix;
        Message(std::string(way) + std::to_string(outcome.Hits.size()) + std::string(msg::kSearchDoneSuffix));
    }
    // No hits is said by the exit status alone: the list is empty.
    PrintHitLines(shelf, terminal, outcome.Hits);
    return outcome.Hits.empty() ? kExitNoHits : kExitDone;
}

// Plain text unless html is asked for; an unopened dictionary is a failure with the shelf's reason
// when it gives one.
int Show(DictionaryShelf &shelf, const Terminal &terminal, int32_t slot, int32_t entry, bool html)
{
    if (shelf.Reader(slot) == nullptr) {
        std::string problem;
        // EntryHtml is called only for the reason it leaves in problem; its result is ignored.
        shelf.EntryHtml({slot, entry}, problem); // an MDict dictionary says why it is not open
        throw Failure(problem.empty() ? std::string(msg::kNotOpen) : problem);
    }
    if (html) {
        // An MDict entry comes back laid out; otherwise problem tells whether this was an error or
        // the dictionary simply has no page of its own.
        std::string problem;
        if (const auto laidOut = shelf.EntryHtml({slot, entry}, problem)) {
            Print(*laidOut); // UTF-8 as the dictionary's author wrote it
            Print("\n");
            return kExitDone;
        }
        if (!problem.empty()) {
            throw Failure(problem);
        }
        // The fallback page is built from the stored entry, its title converted to UTF-8 for the
        // document title.
        const auto shown = shelf.ReadEntry({slot, entry});
        if (!shown) {
            throw Failure(std::string(msg::kNoEntry));
        }
        // The window's page, as a document a browser shows the same way (UTF-8).
        const PageKind kind = PageKindOf(shelf.Slot(slot).IndexValue);
        Print(PageDocument(ToUtf8(shown->Title), EntryPageHtml(kind, shown->Title, shown->Content)));
        return kExitDone;
    }
    const auto shown = shelf.ReadEntry({slot, entry});
    if (!shown) {
        throw Failure(std::string(msg::kNoEntry));
    }
    // The entry as text, converted for the terminal unless --raw.
    Print(terminal.Shown(EntryText(shown->Title, shown->Content)));
    return kExitDone;
}

// The slot goes to standard output and the outcome's sentence to standard error, so a script can
// take the slot alone.
int AddMdict(DictionaryShelf &shelf, const Terminal &terminal, const std::string &file, const std::string &name)
{
    // An empty --name is passed on empty and not converted; the shelf then takes the title the
    // file gives.
    const MdictOutcome outcome = shelf.AddMdict(file, name.empty() ? std::string() : terminal.Argument(name));
    if (outcome.status != MdictOutcome::Status::Done) {
        throw Failure(outcome.Message());
    }
    Message(outcome.Message());
    Print(std::to_string(outcome.Slot) + "\n");
    return kExitDone;
}

int RemoveMdict(DictionaryShelf &shelf, int32_t slot)
{
    // Only MDict slots can be removed; any other dictionary is refused before the shelf is
    // touched.
    if (!shelf.Slot(slot).IsMdict()) {
        throw Failure(std::string(msg::kMdictOnlyRemoved));
    }
    if (!shelf.RemoveMdict(slot)) {
        // A failed removal is reported as the descriptor file that could not be written.
        throw Failure(msg::UnableToWrite(shelf.Slot(slot).DescriptorPath));
    }
    return kExitDone;
}

// Writes one file of the slot's .mdd files to out, replacing what is there.
int Resource(DictionaryShelf &shelf, int32_t slot, const std::string &name, const std::string &out)
{
    const MdictReader *reader = shelf.Mdict(slot);
    // Not an MDict, or not open: EntryHtml on entry 0 gives the reason, and its no-entry answer or
    // none at all become the plain no-resource message.
    if (reader == nullptr) {
        std::string problem;
        shelf.EntryHtml({slot, 0}, problem);
        throw Failure(problem.empty() || problem == msg::kNoEntry ? std::string(msg::kMdictNoResource) : problem);
    }
    std::string problem;
    const auto bytes = reader->Resource(name, problem);
    if (!bytes) {
        throw Failure(problem);
    }
    if (!ReplaceFile(out, *bytes)) {
        throw Failure(msg::UnableToWrite(out));
    }
    return kExitDone;
}

// Both ends come together or not at all; main refuses a single number.
int Browse(DictionaryShelf &shelf, const Terminal &terminal, int32_t slot, std::optional<int64_t> from,
           std::optional<int64_t> to)
{
    // Counted from 1 as the range chooser counts. A dictionary that is not open lists nothing.
    const int64_t first = from.value_or(1) - 1;
    // The 1-based inclusive end is the 0-based exclusive end: "browse 3 5" gives first 2 and end
    // 5, the 3rd to 5th entries.
    const int64_t end = to.value_or(shelf.EntryCount(slot));
    // The whole dictionary by default, from 0 to EntryCount.
    PrintHitLines(shelf, terminal, shelf.Browse(slot, first, end));
    return kExitDone;
}

// An encoding word the shelf does not know is a usage error.
TextEncoding EncodingOption(const std::string &word)
{
    const auto encoding = EncodingNamed(word);
    if (!encoding) {
        throw UsageError(msg::UnknownEncoding(word));
    }
    return *encoding;
}

// Returns kExitFailed rather than throwing, so the result's message is printed the same way
// whether or not the import succeeded.
int Import(DictionaryShelf &shelf, int32_t slot, const std::string &source, const std::string &encodingWord)
{
    ProgressBar bar(msg::kImportProgress);
    ImportObserver observer;
    observer.Started = [&](int64_t maximum) { bar.Start(maximum); };
    observer.Progress = [&](int64_t position) { bar.Update(position); };
    // EncodingOption may throw before the import starts; the bar is then destroyed without having
    // been started.
    const ImportResult result = shelf.Import(slot, source, observer, EncodingOption(encodingWord));
    // Ending the bar first puts the messages below on lines of their own.
    bar.Finish();
    // The encoding read is named whenever the text was converted or chosen between UTF-8 and
    // GB18030 by its characters, so a wrong guess shows.
    if (result.status == ImportResult::Status::Done &&
        (result.Encoding != TextEncoding::Gb18030 || result.EncodingChosen)) {
        // Printed whenever the text was not plain GB18030, or when the choice was made from its
        // characters.
        Message(msg::SourceEncoding(EncodingName(result.Encoding)));
    }
    Message(result.Message());
    return result.status == ImportResult::Status::Done ? kExitDone : kExitFailed;
}

int ImportDictionary(DictionaryShelf &shelf, const Terminal &terminal, const std::string &source,
                     const std::string &nameArgument, const std::string &formatWord)
{
    // The format word is checked here, although the parser already limits it to five names.
    const auto format = DictionaryFormatNamed(formatWord);
    if (!format) {
        throw UsageError(msg::UnknownFormat(formatWord));
    }
    ProgressBar bar(msg::kImportDictProgress);
    ImportObserver observer;
    observer.Started = [&](int64_t maximum) { bar.Start(maximum); };
    observer.Progress = [&](int64_t position) { bar.Update(position); };
    const DictionaryImportOutcome outcome =
        shelf.ImportDictionary(source, terminal.Argument(nameArgument), observer, *format);
    bar.Finish();
    // One line per slot made (those of a failed import too): slot, entries, name.
    std::string out;
    // One line per slot the import made, a failed import's included, printed before the outcome's
    // message.
    for (int32_t slot : outcome.Slots) {
        out += std::to_string(slot) + '\t' + std::to_string(shelf.IndexedEntries(slot)) + '\t' +
               terminal.Shown(shelf.Name(slot)) + '\n';
    }
    Print(out);
    Message(outcome.Message());
    return outcome.status == DictionaryImportOutcome::Status::Done ? kExitDone : kExitFailed;
}

// The encoding is resolved before the bar exists, so a bad word stops the command before anything
// is drawn.
int Export(DictionaryShelf &shelf, int32_t slot, const std::string &target, const std::string &encodingWord)
{
    const TextEncoding encoding = EncodingOption(encodingWord);
    ProgressBar bar(msg::kExportProgress);
    ExportObserver observer;
    observer.Started = [&](int64_t maximum) { bar.Start(maximum); };
    observer.Progress = [&](int64_t position) { bar.Update(position); };
    // Both the observer and the line after the export may end the bar; Finish writes the line end
    // only once.
    observer.Finished = [&] { bar.Finish(); };
    const ExportResult result = shelf.Export(slot, target, observer, encoding);
    bar.Finish();
    if (result.status != ExportResult::Status::Done) {
        throw Failure(result.Message());
    }
    return kExitDone;
}

int Create(DictionaryShelf &shelf, const Terminal &terminal, const std::string &nameArgument)
{
    // Prints the new slot on standard output; a refusal throws Failure with the outcome's
    // sentence.
    const CreateOutcome outcome = shelf.Create(terminal.Argument(nameArgument));
    if (outcome.status != CreateOutcome::Status::Done) {
        throw Failure(outcome.Message());
    }
    Print(std::to_string(outcome.Slot) + "\n");
    return kExitDone;
}

int Tick(DictionaryShelf &shelf, int32_t slot, const std::string &state)
{
    // Any state other than "on" unticks; the parser only allows "on" and "off".
    shelf.SetTicked(slot, state == "on");
    // The tick changes only the shelf in memory until the catalogue is saved; a failed save
    // returns its message.
    if (auto failure = shelf.SaveCatalogue()) {
        throw Failure(*failure);
    }
    return kExitDone;
}

/// The text of split: the argument, else the file ("-": standard input), at most 64 MiB; UTF-8,
/// or stored bytes with --raw.
std::string SplitText(const std::optional<std::string> &argument, const std::string &path)
{
    // Text given on the command line wins; the file is read only without it.
    if (argument) {
        return *argument;
    }
    // 64 MiB: the same ceiling for standard input and for a file.
    constexpr size_t kLimit = size_t{64} << 20;
    std::string text;
    if (path == "-") {
        char buffer[65536];
        size_t got = 0;
        // Standard input is read in 64 KiB pieces, checked after each, so at most one piece beyond
        // the limit is read before the refusal.
        while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
            text.append(buffer, got);
            if (text.size() > kLimit) {
                throw UsageError("standard input holds more than 64 MiB of text");
            }
        }
        // fread returning 0 means either the end or an error; ferror tells them apart.
        if (std::ferror(stdin)) {
            throw UsageError("cannot read standard input");
        }
        return text;
    }
    // ReadWholeFile is given the limit, so an oversize file and an unreadable one get the same
    // message.
    if (!ReadWholeFile(path, text, kLimit)) {
        throw UsageError("cannot read " + path + " (a text file of at most 64 MiB)");
    }
    return text;
}

// Prints one line per word piece: its text, then a tab and a name for each dictionary holding it.
int Split(DictionaryShelf &shelf, const Terminal &terminal, const std::vector<int32_t> &slots, bool fold,
          const std::string &textArgument)
{
    // The text is split as Unicode text: with --raw it arrives as stored bytes.
    const DictionaryShelf::SplitOutcome outcome = shelf.Split(ToUtf8(terminal.Argument(textArgument)), slots, fold);
    std::string out;
    for (size_t i = 0; i < outcome.Pieces.size(); ++i) {
        const SplitPiece &piece = outcome.Pieces[i];
        // Separators between words are left out of the listing.
        if (piece.PieceKind == SplitPiece::Kind::Separator) {
            continue;
        }
        out += terminal.Shown(FromUtf8(piece.Text));
        // Holders runs alongside Pieces: Holders[i] lists the slots holding piece i.
        for (int32_t slot : outcome.Holders[i]) {
            out += '\t';
            out += terminal.Shown(shelf.Name(slot));
        }
        out += '\n';
    }
    Print(out);
    return kExitDone;
}

/// The character table of the program folder, read at its first use; a missing or damaged
/// table is a failure with its message.
class CharacterFiles
{
public:
    // Nothing is read here; each of the four files is loaded at its first use, so a command reads
    // only the files it needs.
    explicit CharacterFiles(std::string folder) : m_folder(std::move(folder)) {}

    const StrokeData &Strokes()
    {
        // A failed load leaves the pointer null and throws, with the message chosen between
        // missing and damaged.
        if (!m_strokes) {
            StrokeData::Status status;
            m_strokes = StrokeData::Load(m_folder + std::string(kStrokeDataName), status);
            if (!m_strokes) {
                throw Failure(status == StrokeData::Status::Missing ? msg::CharacterFileMissing(kStrokeDataName)
                                                                    : msg::CharacterFileDamaged(kStrokeDataName));
            }
        }
        return *m_strokes;
    }

    const CharacterTable &Table()
    {
        if (!m_table) {
            CharacterTable::Status status;
            m_table = CharacterTable::Load(m_folder + std::string(kCharacterTableName), status);
            if (!m_table) {
                throw Failure(status == CharacterTable::Status::Missing
                                  ? msg::CharacterFileMissing(kCharacterTableName)
                                  : msg::CharacterFileDamaged(kCharacterTableName));
            }
        }
        return *m_table;
    }

    const OutlineData &Outlines()
    {
        if (!m_outlines) {
            OutlineData::Status status;
            m_outlines = OutlineData::Open(m_folder + std::string(kOutlineDataName), status);
            if (!m_outlines) {
                throw Failure(status == OutlineData::Status::Missing ? msg::CharacterFactsMissing(kOutlineDataName)
                                                                     : msg::CharacterFactsDamaged(kOutlineDataName));
            }
        }
        return *m_outlines;
    }

    const WordTable &Frequencies()
    {
        if (!m_frequencies) {
            // The table is made before loading it, because Load fills an existing WordTable and
            // returns a status.
            m_frequencies.emplace();
            const WordTable::LoadStatus status = m_frequencies->Load(m_folder + std::string(kCharacterTableFile));
            if (status != WordTable::LoadStatus::Loaded) {
                throw Failure(status == WordTable::LoadStatus::Missing
                                  ? msg::CharacterFactsMissing(kCharacterTableFile)
                                  : msg::CharacterFactsDamaged(kCharacterTableFile));
            }
        }
        return *m_frequencies;
    }

private:
    // The program folder, joined directly with each file name, so it ends in a slash.
    std::string m_folder;
    std::unique_ptr<CharacterTable> m_table;
    std::unique_ptr<StrokeData> m_strokes;
    std::unique_ptr<OutlineData> m_outlines;
    std::optional<WordTable> m_frequencies;
};

/// Characters one a line: the character, then its strokes (or remaining and all strokes).
int PrintCharacters(const Terminal &terminal, const std::vector<CharacterStrokes> &found, bool remaining)
{
    // Each character is encoded to UTF-8, to stored bytes, then shown, taking the same path as
    // every other printed text.
    std::string out;
    for (const CharacterStrokes &c : found) {
        out += terminal.Shown(FromUtf8(EncodeUtf8(std::u32string(1, c.Character))));
        out += '\t';
        out += remaining ? std::to_string(c.Remaining) + '\t' + std::to_string(c.Strokes) : std::to_string(c.Strokes);
        out += '\n';
    }
    Print(out);
    // An empty list prints nothing and exits kExitNoHits.
    return found.empty() ? kExitNoHits : kExitDone;
}

int RadicalCharacters(CharacterFiles &files, const Terminal &terminal, const std::string &word,
                      std::optional<int> remaining)
{
    const CharacterTable &table = files.Table();
    // RadicalNamed gives 0 for a word it does not know, which is a usage error.
    const int number = table.RadicalNamed(ToUtf8(terminal.Argument(word)));
    if (number == 0) {
        throw UsageError(msg::UnknownRadical(word));
    }
    // Without STROKES, -1 is passed; the output gives remaining and all strokes.
    return PrintCharacters(terminal, table.CharactersOfRadical(number, remaining.value_or(-1)), true);
}

// All PART words are joined into one set of parts; ordinary and ideographic spaces are dropped, so
// "口 木" and "口木" ask the same.
int ComponentCharacters(CharacterFiles &files, const Terminal &terminal, const std::vector<std::string> &words)
{
    std::u32string parts;
    for (const std::string &word : words) {
        for (char32_t c : DecodeUtf8(ToUtf8(terminal.Argument(word)))) {
            if (c != U' ' && c != U'\u3000') {
                parts += c;
            }
        }
    }
    return PrintCharacters(terminal, files.Table().WithComponents(parts), false);
}

/// The candidates for the strokes of a JSON file, best first (then Zinnia's for characters the
/// stroke data lacks), those the ticked dictionaries hold as a headword before the others.
int Handwriting(CharacterFiles &files, DictionaryShelf &shelf, const Terminal &terminal, const std::string &path,
                size_t count)
{
    std::string json;
    // The stroke file shares the 64 MiB ceiling with split's text file.
    if (!ReadWholeFile(path, json, size_t{64} << 20)) {
        throw UsageError("cannot read " + path);
    }
    std::vector<InkStroke> strokes;
    std::string error;
    if (!ParseInkJson(json, strokes, error)) {
        throw UsageError(path + ": " + error);
    }
    const StrokeData &data = files.Strokes();
    // A model that is missing is reported as a note and the search goes on.
    const ZinniaModels models;
    for (const std::string &missing : models.Missing()) {
        Message("note: no handwriting model " + missing +
                " (apt-get install tegaki-zinnia-simplified-chinese tegaki-zinnia-japanese)");
    }
    std::vector<HandwritingCandidate> candidates = Candidates(data, &models, strokes, count);
    // A candidate counts as held when an exact search, stopped at its first hit, finds it as a
    // headword in the searched dictionaries.
    HeldFirst(candidates, [&](char32_t c) {
        SearchRequest request;
        request.Query = FoldCase(FromUtf8(EncodeUtf8(std::u32string(1, c))));
        request.Mode = SearchMode::Exact;
        request.Limit = 1;
        const SearchOutcome outcome = shelf.Search(request);
        return !outcome.Hits.empty();
    });
    std::string out;
    for (const HandwritingCandidate &c : candidates) {
        out += terminal.Shown(FromUtf8(EncodeUtf8(std::u32string(1, c.Character)))) + '\n';
    }
    Print(out);
    return candidates.empty() ? kExitNoHits : kExitDone;
}

/// The character panel's facts, one "key TAB value" a line: radical (its form in the character and
/// its Kangxi number), strokes, parts, frequency (rank), order (strokes of the stroke order).
int CharacterInfo(CharacterFiles &files, const Terminal &terminal, const std::string &argument)
{
    // The argument must decode to exactly one code point, checked after conversion from the
    // command line.
    const std::u32string text = DecodeUtf8(ToUtf8(terminal.Argument(argument)));
    if (text.size() != 1) {
        throw UsageError(std::string(msg::kCharTakesOne));
    }
    const CharacterTable &table = files.Table();
    const WordTable &frequencies = files.Frequencies();
    const CharacterFacts facts = GatherCharacterFacts(
        text.front(), &table, [&](char32_t c) { return CharacterFrequencyRank(frequencies, c); }, &files.Outlines());
    const auto shown = [&](const std::u32string &characters) {
        return terminal.Shown(FromUtf8(EncodeUtf8(characters)));
    };
    // Optional facts print as an empty value when absent, so every key line is always printed.
    const auto number = [](auto value) { return value ? std::to_string(*value) : std::string(); };
    std::string out = "radical\t";
    if (facts.RadicalNumber != 0) {
        out += shown(std::u32string(1, facts.RadicalForm)) + ' ' + std::to_string(facts.RadicalNumber);
    }
    out += "\nstrokes\t" + (facts.Strokes > 0 ? std::to_string(facts.Strokes) : std::string());
    out += "\nparts\t" + shown(facts.Parts);
    out += "\nfrequency\t" + number(facts.Rank);
    out += "\norder\t" + number(facts.Order) + '\n';
    Print(out);
    // The facts are printed either way; only the exit status says none were known.
    return facts.Known() ? kExitDone : kExitNoHits;
}

/// The text spoken in Mandarin into a WAV file.
int Say(const Terminal &terminal, const std::string &textArgument, const std::string &out)
{
    std::vector<int16_t> samples;
    const MandarinSpeech::Status status =
        MandarinSpeech::Speak(ToUtf8(terminal.Argument(textArgument)), [&](const int16_t *piece, size_t count) {
            samples.insert(samples.end(), piece, piece + count);
            return true;
        });
    if (status != MandarinSpeech::Status::Ready) {
        throw Failure(std::string(msg::kSpeechUnavailable));
    }
    // Blanks or marks alone make silence, or nothing at all.
    if (std::all_of(samples.begin(), samples.end(), [](int16_t s) { return std::abs(s) < 64; })) {
        throw Failure(std::string(msg::kNothingToSpeak));
    }
    if (!ReplaceFile(out, WaveFile(samples, MandarinSpeech::SampleRate()))) {
        throw Failure(msg::UnableToWrite(out));
    }
    return kExitDone;
}

} // namespace

int main(int argc, char **argv)
{
    CLI::App app{"Lexivo dictionaries from the command line", "lexivo-cli"};
    // Exactly one command is required; the parser rejects none or several.
    app.require_subcommand(1);
    // Lets --folder and --raw be given after the command's name too.
    app.fallthrough();
    std::string folder;
    bool raw = false;
    app.add_option("--folder", folder, "program folder (default: the folder of this executable)");
    app.add_flag("--raw", raw, "print stored bytes unchanged and take arguments as bytes");

    auto *list = app.add_subcommand("list", "one line per dictionary: slot, open, ticked, entries, name");

    auto *search = app.add_subcommand("search", "search the ticked (or the given) dictionaries");
    std::string mode = "normal";
    std::vector<std::string> searchSlots;
    // The default limit is kMaxHits; 0 asks for every hit.
    int64_t limit = kMaxHits;
    std::string query;
    bool fold = false;
    bool autoWay = false;
    search->add_option("--mode", mode, "normal, exact, include, pinyin or fulltext (the explanations)")
        ->check(CLI::IsMember({"normal", "exact", "include", "pinyin", "fulltext"}));
    search->add_flag("--fold", fold, "traditional and simplified as one (简繁通查)");
    search->add_flag("--auto", autoWay,
                     "normal, exact, include: a query without Chinese characters that finds no headword is "
                     "tried as pinyin, then in the explanations");
    // One slot per --slot, so that the query after it is never taken for a second one.
    search->add_option("--slot", searchSlots, "search this dictionary, by slot or name (repeatable)")
        ->allow_extra_args(false);
    search->add_option("--limit", limit, "most hits listed, 0 for no limit")->check(CLI::NonNegativeNumber);
    search->add_option("QUERY", query, "the query")->required();

    auto *show = app.add_subcommand("show", "the entry as the display area shows it");
    std::string showSlot;
    int32_t showEntry = 0;
    show->add_option("SLOT", showSlot, "slot number or dictionary name")->required();
    show->add_option("ENTRY", showEntry)->required();
    std::string showFormat = "text";
    show->add_option("--format", showFormat,
                     "text (default) or html: the entry page (an MDict entry as its author laid it out)")
        ->check(CLI::IsMember({"text", "html"}));

    auto *addDict =
        app.add_subcommand("add-dict", "add an MDict dictionary (.mdx), read where it lies; prints its slot");
    std::string addFile, addName;
    addDict->add_option("FILE", addFile, "the .mdx file (its .mdd files beside it are found by name)")->required();
    addDict->add_option("--name", addName, "name of the dictionary (default: the title the file gives)");

    auto *removeDict =
        app.add_subcommand("remove-dict", "take an MDict dictionary off the list; its files are left as they are");
    std::string removeSlot;
    removeDict->add_option("SLOT", removeSlot, "slot number or dictionary name")->required();

    auto *resource = app.add_subcommand("resource", "write one file of an MDict dictionary's .mdd files");
    std::string resourceSlot, resourceName, resourceOut;
    resource->add_option("SLOT", resourceSlot, "slot number or dictionary name")->required();
    resource->add_option("NAME", resourceName, "the name the entry gives: pic.png or \\img\\pic.png")->required();
    resource->add_option("--out", resourceOut, "the file to write")->required();

    auto *browse = app.add_subcommand("browse", "entries FROM to TO, counted from 1");
    std::string browseSlot;
    std::vector<int64_t> range;
    browse->add_option("SLOT", browseSlot, "slot number or dictionary name")->required();
    browse->add_option("RANGE", range, "FROM TO")->expected(0, 2);

    auto *import = app.add_subcommand("import", "import a tagged text file into a dictionary");
    std::string importSlot;
    std::string source;
    std::string importEncoding = "auto";
    import->add_option("SLOT", importSlot, "slot number or dictionary name")->required();
    import->add_option("FILE", source)->required();
    import
        ->add_option("--encoding", importEncoding,
                     "the file's encoding: auto (default), gb18030, utf-8, utf-16 or utf-32")
        ->check(CLI::IsMember({"auto", "gb18030", "utf-8", "utf-16"}));

    auto *importDict = app.add_subcommand(
        "import-dict", "import a CC-CEDICT, StarDict or dictd dictionary into new dictionaries; prints their slots");
    std::string dictSource, dictName, dictFormat = "auto";
    importDict->add_option("FILE", dictSource, "the .ifo, .index or text file, or the folder holding it")->required();
    importDict->add_option("--name", dictName, "name of the new dictionary (default: the name the source gives)");
    importDict->add_option("--format", dictFormat, "auto (default), cedict, stardict, dictd or tagged")
        ->check(CLI::IsMember({"auto", "cedict", "stardict", "dictd", "tagged"}));

    auto *exportCommand = app.add_subcommand("export", "export a dictionary as tagged text");
    std::string exportSlot;
    std::string target;
    std::string exportEncoding = "gb18030";
    exportCommand->add_option("SLOT", exportSlot, "slot number or dictionary name")->required();
    exportCommand->add_option("FILE", target)->required();
    exportCommand->add_option("--encoding", exportEncoding, "gb18030 (default, the stored bytes) or utf-8")
        ->check(CLI::IsMember({"gb18030", "utf-8"}));

    auto *create = app.add_subcommand("create", "create an empty dictionary; prints its slot");
    std::string name;
    create->add_option("NAME", name)->required();

    auto *tick = app.add_subcommand("tick", "tick a dictionary on or off for searches");
    std::string tickSlot;
    std::string tickState;
    tick->add_option("SLOT", tickSlot, "slot number or dictionary name")->required();
    tick->add_option("STATE", tickState, "on or off")->required()->check(CLI::IsMember({"on", "off"}));

    auto *split = app.add_subcommand("split", "split a text into words, with the dictionaries holding each");
    std::vector<std::string> splitSlots;
    split->add_option("--slot", splitSlots, "read with this dictionary's headwords, by slot or name (repeatable)")
        ->allow_extra_args(false);
    bool splitFold = false;
    split->add_flag("--fold", splitFold, "traditional and simplified as one (简繁通查)");
    std::optional<std::string> splitArgument;
    std::string splitFile;
    auto *splitTextOption = split->add_option("TEXT", splitArgument, "the text");
    split->add_option("--file", splitFile, "read the text from FILE (- for standard input) instead")
        ->excludes(splitTextOption);
    // TEXT and --file exclude each other, and this callback demands one of them; its RequiredError
    // is a ParseError, handled with the other parse errors.
    split->callback([&] {
        if (!splitArgument && splitFile.empty()) {
            throw CLI::RequiredError("TEXT or --file");
        }
    });

    auto *radical = app.add_subcommand(
        "radical", "the characters of a radical, one a line: character, remaining strokes, all strokes");
    std::string radicalWord;
    std::optional<int> radicalStrokes;
    radical->add_option("RADICAL", radicalWord, "the radical, a variant form of it (氵) or its number (85)")
        ->required();
    radical->add_option("STROKES", radicalStrokes, "only the characters of this many strokes besides the radical")
        ->check(CLI::Range(0, 99));

    auto *components =
        app.add_subcommand("components", "the characters holding all the parts, one a line: character, strokes");
    std::vector<std::string> parts;
    components->add_option("PART", parts, "a part (口) or several (口木)")->required();

    auto *handwriting =
        app.add_subcommand("handwriting", "the characters the strokes of FILE may be, best first, one a line");
    std::string inkPath;
    size_t candidateCount = 10;
    handwriting
        ->add_option("FILE", inkPath,
                     "JSON: a list of strokes in writing order, each a list of [x, y] points in a 1000 x 1000 box, "
                     "y downwards")
        ->required();
    handwriting->add_option("--count", candidateCount, "most candidates (default 10)")->check(CLI::Range(1, 100));

    auto *character = app.add_subcommand(
        "char", "the facts of one character, one key TAB value a line: radical, strokes, parts, frequency, order");
    std::string characterText;
    character->add_option("CHARACTER", characterText, "one character")->required();

    auto *say = app.add_subcommand("say", "speak a text in Mandarin into a WAV file (espeak-ng)");
    std::string sayText, sayOut;
    say->add_option("TEXT", sayText, "the text, in Chinese characters")->required();
    say->add_option("--out", sayOut, "the WAV file to write")->required();

    const std::string usage(msg::kUsage);
    try {
        // Parse errors print the usage text and exit kExitUsage; --help is printed by app.exit.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        std::fprintf(stderr, "%s\n%s\n", usage.c_str(), e.what());
        return kExitUsage;
    }

    try {
        const Terminal terminal(raw);
        // Without --folder the program folder is the executable's.
        DictionaryShelf shelf(folder.empty() ? ExecutableFolder() : folder);
        // A command touches few dictionaries: each reader opens on first use.
        shelf.LoadCatalogueOnly();
        // A headword index built at first need (or after an import) shows its progress on a
        // terminal.
        ProgressBar indexBar(msg::kIndexProgress);
        // The callback opens the bar when done is 0 and closes it when done reaches total.
        shelf.SetIndexProgress([&indexBar](int32_t, int64_t done, int64_t total) {
            if (done == 0) {
                indexBar.Start(total);
            }
            indexBar.Update(done);
            if (done == total) {
                indexBar.Finish();
            }
        });
        // The commands that work on dictionaries are tried first; the character files are set up
        // only when none of them was chosen.
        if (*list) {
            return List(shelf, terminal);
        }
        if (*search) {
            return Search(shelf, terminal, mode, fold, autoWay, SlotsNamed(shelf, terminal, searchSlots), limit, query);
        }
        if (*show) {
            return Show(shelf, terminal, SlotNamed(shelf, terminal, showSlot), showEntry, showFormat == "html");
        }
        if (*addDict) {
            return AddMdict(shelf, terminal, addFile, addName);
        }
        if (*removeDict) {
            return RemoveMdict(shelf, SlotNamed(shelf, terminal, removeSlot));
        }
        if (*resource) {
            return Resource(shelf, SlotNamed(shelf, terminal, resourceSlot), resourceName, resourceOut);
        }
        if (*browse) {
            if (range.size() == 1) {
                throw UsageError(std::string(msg::kBrowseRange));
            }
            std::optional<int64_t> from, to;
            if (range.size() == 2) {
                from = range[0];
                to = range[1];
            }
            return Browse(shelf, terminal, SlotNamed(shelf, terminal, browseSlot), from, to);
        }
        if (*import) {
            return Import(shelf, SlotNamed(shelf, terminal, importSlot), source, importEncoding);
        }
        if (*importDict) {
            return ImportDictionary(shelf, terminal, dictSource, dictName, dictFormat);
        }
        if (*exportCommand) {
            return Export(shelf, SlotNamed(shelf, terminal, exportSlot), target, exportEncoding);
        }
        if (*create) {
            return Create(shelf, terminal, name);
        }
        if (*tick) {
            return Tick(shelf, SlotNamed(shelf, terminal, tickSlot), tickState);
        }
        if (*split) {
            return Split(shelf, terminal, SlotsNamed(shelf, terminal, splitSlots), splitFold,
                         SplitText(splitArgument, splitFile));
        }
        if (*say) {
            return Say(terminal, sayText, sayOut);
        }
        // Created only here, so the commands above never touch the character files.
        CharacterFiles characterFiles(folder.empty() ? ExecutableFolder() : NormaliseFolder(folder));
        if (*radical) {
            return RadicalCharacters(characterFiles, terminal, radicalWord, radicalStrokes);
        }
        if (*components) {
            return ComponentCharacters(characterFiles, terminal, parts);
        }
        if (*handwriting) {
            return Handwriting(characterFiles, shelf, terminal, inkPath, candidateCount);
        }
        if (*character) {
            return CharacterInfo(characterFiles, terminal, characterText);
        }
    } catch (const UsageError &e) {
        std::fprintf(stderr, "%s\n%s\n", usage.c_str(), e.what());
        return kExitUsage;
    } catch (const Failure &e) {
        Message(e.what());
        return kExitFailed;
    } catch (const std::exception &e) {
        Message(e.what());
        return kExitFailed;
    }
    // Reached only when no command's flag is set, which the required-subcommand rule prevents
    // after a successful parse.
    return kExitUsage;
}
