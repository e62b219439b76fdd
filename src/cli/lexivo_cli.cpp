// SPDX-License-Identifier: MIT
// lexivo-cli: the dictionaries of a program folder from the command line. It lists, searches,
// shows, browses, imports into, exports and creates dictionaries with the same core, the same
// files and the same messages as the window program.
//
// Exit status: 0 done, 1 no hits, 2 bad usage, 3 the operation failed (its message printed).
#include "catalogue.h"
#include "messages.h"
#include "encoding.h"
#include "dictionaryreader.h"
#include "gbtext.h"
#include "taggedtext.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace lexivo;

namespace {

enum ExitCode
{
    kExitDone = 0,
    kExitNoHits = 1,
    kExitUsage = 2,
    kExitFailed = 3,
};

constexpr int32_t kResultLimit = 5000;
constexpr std::string_view kMsgEmptyQuery = "请输入查询词条!";
constexpr std::string_view kMsgNoDictionary = "请选择一个词典";
constexpr std::string_view kMsgTooMany = "不能再增加了";
constexpr std::string_view kMsgNotOpen = "词典未打开";
constexpr std::string_view kMsgNoEntry = "没有这个词条";
constexpr std::string_view kMsgNotUtf8 = "参数不是有效的UTF-8文本";

class UsageError : public std::runtime_error
{
    using std::runtime_error::runtime_error;
};

class Failure : public std::runtime_error
{
    using std::runtime_error::runtime_error;
};

std::string ExecutableFolder()
{
    std::string path(4096, '\0');
    ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0) {
        return "./";
    }
    path.resize(static_cast<size_t>(n));
    return NormaliseFolder(path.substr(0, path.rfind('/') + 1));
}

class Session
{
public:
    Session(std::string folder, bool raw) : Folder(NormaliseFolder(folder)), Raw(raw) {}

    // Text from the command line as stored bytes.
    std::string Argument(const std::string &text) const
    {
        if (Raw) {
            return text;
        }
        bool ok = true;
        std::string stored = FromUtf8(text, &ok);
        if (!ok) {
            throw UsageError(std::string(kMsgNotUtf8));
        }
        return stored;
    }

    // Stored bytes as printed.
    std::string Shown(std::string_view stored) const { return Raw ? std::string(stored) : ToUtf8(stored); }

    std::vector<DictionarySlot> &Slots()
    {
        if (!Loaded) {
            Catalogue = LoadCatalogue(Folder);
            Loaded = true;
        }
        return Catalogue;
    }

    int32_t CheckSlot(int32_t slot)
    {
        if (slot < 0 || slot >= static_cast<int32_t>(Slots().size())) {
            throw UsageError("no dictionary in slot " + std::to_string(slot) + " (there are " +
                             std::to_string(Slots().size()) + ")");
        }
        return slot;
    }

    DictionaryReader &Reader(int32_t slot)
    {
        CheckSlot(slot);
        if (Readers.size() < Slots().size()) {
            Readers.resize(Slots().size());
        }
        if (!Readers[slot]) {
            const auto &s = Slots()[slot];
            Readers[slot] = std::make_unique<DictionaryReader>(s.IndexPath, s.TitlePath, s.ContentPath);
        }
        return *Readers[slot];
    }

    void Release(int32_t slot)
    {
        if (slot < static_cast<int32_t>(Readers.size())) {
            Readers[slot].reset();
        }
    }

    std::string Folder;
    bool Raw;

private:
    bool Loaded = false;
    std::vector<DictionarySlot> Catalogue;
    std::vector<std::unique_ptr<DictionaryReader>> Readers;
};

void AppendHitLine(std::string &out, Session &session, int32_t slot, int32_t entry)
{
    out += std::to_string(slot);
    out += '\t';
    out += std::to_string(entry);
    out += '\t';
    out += session.Shown(session.Reader(slot).TitleView(entry));
    out += '\t';
    out += session.Shown(session.Slots()[slot].Name);
    out += '\n';
}

void Print(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
}

void Message(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
}

// A progress bar on standard error, drawn only when it is a terminal.
class ProgressBar
{
public:
    explicit ProgressBar(std::string label) : Label(std::move(label)), Enabled(::isatty(2) == 1) {}
    ~ProgressBar() { Finish(); }

    void Start(int64_t maximum)
    {
        Maximum = maximum > 0 ? maximum : 1;
        Shown = -1;
        Active = Enabled;
        Update(0);
    }

    void Update(int64_t position)
    {
        if (!Active) {
            return;
        }
        int percent = static_cast<int>(std::clamp<int64_t>(position * 100 / Maximum, 0, 100));
        if (percent == Shown) {
            return;
        }
        Shown = percent;
        std::string bar(static_cast<size_t>(percent / 4), '#');
        bar.resize(25, '.');
        std::fprintf(stderr, "\r%s [%s] %3d%%", Label.c_str(), bar.c_str(), percent);
        std::fflush(stderr);
    }

    void Finish()
    {
        if (Active) {
            std::fputc('\n', stderr);
            Active = false;
        }
    }

private:
    std::string Label;
    bool Enabled;
    bool Active = false;
    int64_t Maximum = 1;
    int Shown = -1;
};

int List(Session &session)
{
    std::string out;
    for (int32_t slot = 0; slot < static_cast<int32_t>(session.Slots().size()); ++slot) {
        const auto &s = session.Slots()[slot];
        DictionaryReader &reader = session.Reader(slot);
        out += std::to_string(slot) + '\t' + (reader.IsOpen() ? "open" : "closed") + '\t' +
               (s.Selected ? "ticked" : "unticked") + '\t' + std::to_string(reader.EntryCount()) + '\t' +
               session.Shown(s.Name) + '\n';
        session.Release(slot);
    }
    Print(out);
    return kExitDone;
}

uint8_t ModeValue(const std::string &mode)
{
    if (mode == "exact") {
        return kModeExact;
    }
    if (mode == "include") {
        return kModeInclude;
    }
    return kModeNormal;
}

int Search(Session &session, const std::string &mode, const std::vector<int32_t> &requested, int64_t limit,
           const std::string &queryArgument)
{
    std::string query = session.Argument(queryArgument);
    if (query.empty()) {
        throw Failure(std::string(kMsgEmptyQuery));
    }
    query = UpperCaseQuery(query);
    std::vector<int32_t> slots;
    if (requested.empty()) {
        for (int32_t slot = 0; slot < static_cast<int32_t>(session.Slots().size()); ++slot) {
            if (session.Slots()[slot].Selected) {
                slots.push_back(slot);
            }
        }
    } else {
        for (int32_t slot : requested) {
            slots.push_back(session.CheckSlot(slot));
        }
    }
    if (slots.empty()) {
        throw Failure(std::string(kMsgNoDictionary));
    }
    const uint8_t modeValue = ModeValue(mode);
    std::string out;
    int64_t hits = 0;
    for (int32_t slot : slots) {
        if (limit > 0 && hits >= limit) {
            break;
        }
        DictionaryReader &reader = session.Reader(slot);
        for (int32_t entry = reader.FindFirst(query, modeValue); entry >= 0; entry = reader.FindNext()) {
            AppendHitLine(out, session, slot, entry);
            if (++hits == limit) {
                break;
            }
        }
    }
    Print(out);
    return hits > 0 ? kExitDone : kExitNoHits;
}

int Show(Session &session, int32_t slot, int32_t entry)
{
    DictionaryReader &reader = session.Reader(slot);
    if (!reader.IsOpen()) {
        throw Failure(std::string(kMsgNotOpen));
    }
    if (entry < 0 || entry >= reader.EntryCount()) {
        throw Failure(std::string(kMsgNoEntry));
    }
    // As the display area shows it: 【headword】, CR LF, explanation, CR LF.
    std::string text = "\xA1\xBE" + reader.GetTitle(entry) + "\xA1\xBF\r\n" + reader.GetContent(entry) + "\r\n";
    Print(session.Shown(text));
    return kExitDone;
}

int Browse(Session &session, int32_t slot, std::optional<int64_t> from, std::optional<int64_t> to)
{
    DictionaryReader &reader = session.Reader(slot);
    if (!reader.IsOpen()) {
        return kExitDone; // no headword can be read: nothing is listed
    }
    // Counted from 1 as the range chooser counts; only entries of the dictionary are asked for.
    int64_t first = std::max<int64_t>(from.value_or(1) - 1, 0);
    int64_t end = std::min<int64_t>(to.value_or(reader.EntryCount()), reader.EntryCount());
    std::string out;
    for (int64_t entry = first; entry < end && entry - first < kResultLimit; ++entry) {
        AppendHitLine(out, session, slot, static_cast<int32_t>(entry));
    }
    Print(out);
    return kExitDone;
}

int Import(Session &session, int32_t slot, const std::string &source)
{
    const auto &s = session.Slots()[session.CheckSlot(slot)];
    ProgressBar bar("导入进度");
    ImportObserver observer;
    observer.Started = [&](int64_t maximum) { bar.Start(maximum); };
    observer.Progress = [&](int64_t position) { bar.Update(position); };
    ImportResult result = ImportTaggedText(source, {s.IndexPath, s.TitlePath, s.ContentPath}, observer);
    bar.Finish();
    Message(result.Message());
    return result.status == ImportResult::Status::Done ? kExitDone : kExitFailed;
}

int Export(Session &session, int32_t slot, const std::string &target)
{
    DictionaryReader &reader = session.Reader(slot);
    ProgressBar bar("导出进度");
    ExportObserver observer;
    observer.Started = [&](int64_t maximum) { bar.Start(maximum); };
    observer.Progress = [&](int64_t position) { bar.Update(position); };
    observer.Finished = [&] { bar.Finish(); };
    ExportResult result = ExportTaggedText(reader, target, observer);
    bar.Finish();
    if (result.status != ExportResult::Status::Done) {
        throw Failure(result.Message(target));
    }
    return kExitDone;
}

int Create(Session &session, const std::string &nameArgument)
{
    std::string name = session.Argument(nameArgument);
    auto &slots = session.Slots();
    if (static_cast<int32_t>(slots.size()) >= kMaxSlots) {
        throw Failure(std::string(kMsgTooMany));
    }
    const auto slot = static_cast<int32_t>(slots.size());
    slots.push_back(CreateDictionaryFiles(session.Folder, slot, name));
    if (int failed = SaveCatalogue(slots); failed >= 0) {
        throw Failure(msg::UnableToWrite(slots[failed].DescriptorPath));
    }
    Print(std::to_string(slot) + "\n");
    return kExitDone;
}

} // namespace

int main(int argc, char **argv)
{
    CLI::App app{"Lexivo dictionaries from the command line", "lexivo-cli"};
    app.require_subcommand(1);
    app.fallthrough();
    std::string folder;
    bool raw = false;
    app.add_option("--folder", folder, "program folder (default: the folder of this executable)");
    app.add_flag("--raw", raw, "print stored bytes unchanged and take arguments as bytes");

    auto *list = app.add_subcommand("list", "one line per dictionary: slot, open, ticked, entries, name");

    auto *search = app.add_subcommand("search", "search the ticked (or the given) dictionaries");
    std::string mode = "normal";
    std::vector<int32_t> searchSlots;
    int64_t limit = kResultLimit;
    std::string query;
    search->add_option("--mode", mode, "normal, exact or include")->check(CLI::IsMember({"normal", "exact", "include"}));
    search->add_option("--slot", searchSlots, "search this slot (repeatable)");
    search->add_option("--limit", limit, "most hits listed, 0 for no limit")->check(CLI::NonNegativeNumber);
    search->add_option("QUERY", query, "the query")->required();

    auto *show = app.add_subcommand("show", "the entry as the display area shows it");
    int32_t showSlot = 0, showEntry = 0;
    show->add_option("SLOT", showSlot)->required();
    show->add_option("ENTRY", showEntry)->required();

    auto *browse = app.add_subcommand("browse", "entries FROM to TO, counted from 1");
    int32_t browseSlot = 0;
    std::vector<int64_t> range;
    browse->add_option("SLOT", browseSlot)->required();
    browse->add_option("RANGE", range, "FROM TO")->expected(0, 2);

    auto *import = app.add_subcommand("import", "import a tagged text file into a dictionary");
    int32_t importSlot = 0;
    std::string source;
    import->add_option("SLOT", importSlot)->required();
    import->add_option("FILE", source)->required();

    auto *exportCommand = app.add_subcommand("export", "export a dictionary as tagged text");
    int32_t exportSlot = 0;
    std::string target;
    exportCommand->add_option("SLOT", exportSlot)->required();
    exportCommand->add_option("FILE", target)->required();

    auto *create = app.add_subcommand("create", "create an empty dictionary; prints its slot");
    std::string name;
    create->add_option("NAME", name)->required();

    const std::string usage = "usage: lexivo-cli [--folder DIR] [--raw] list|search|show|browse|import|export|create ...";
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        std::fprintf(stderr, "%s\n%s\n", usage.c_str(), e.what());
        return kExitUsage;
    }

    try {
        Session session(folder.empty() ? ExecutableFolder() : folder, raw);
        if (*list) {
            return List(session);
        }
        if (*search) {
            return Search(session, mode, searchSlots, limit, query);
        }
        if (*show) {
            return Show(session, showSlot, showEntry);
        }
        if (*browse) {
            if (range.size() == 1) {
                throw UsageError("browse takes both FROM and TO, or neither");
            }
            std::optional<int64_t> from, to;
            if (range.size() == 2) {
                from = range[0];
                to = range[1];
            }
            return Browse(session, browseSlot, from, to);
        }
        if (*import) {
            return Import(session, importSlot, source);
        }
        if (*exportCommand) {
            return Export(session, exportSlot, target);
        }
        if (*create) {
            return Create(session, name);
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
    return kExitUsage;
}
