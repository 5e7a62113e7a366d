/*
 * Carries out the commands that read and change saved projects, each through ProjectStore.
 * RunProjectCommand checks the operand count of each command and hands on to list, show, rename,
 * delete or the shared path of new and set. Settings cross between text and fields through the
 * ProjectField table: KEY=VALUE words become Assignments applied with SetFieldText, and show
 * renders each field with FieldText or, for --json, JsonValue. Store writes map to status 0 when
 * written and 2 otherwise; a LeafwrightError met in rename, new or set becomes a message on err
 * with status 2.
 */
#include "cli/ProjectCommands.h"

#include <ctime>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>

#include "base/FileIo.h"
#include "base/LeafwrightError.h"
#include "base/TextLines.h"
#include "builder/PageBuilder.h"
#include "cli/CliOutput.h"
#include "store/ProjectStore.h"

namespace leafwright {

namespace {

    // The exit statuses RunProjectCommand returns.
    constexpr int kDone = 0;
    constexpr int kNotConfirmed = 1;
    constexpr int kError = 2;

    // The text is put between quotes as it is, with no escaping of quotes inside it.
    std::string Quoted(const std::string& text)
    {
        return "\"" + text + "\"";
    }

    // Writes the bytes of text as they are, with nothing added after them.
    void Print(std::FILE* stream, const std::string& text)
    {
        std::fwrite(text.data(), 1, text.size(), stream);
    }

    std::string JsonValue(const ProjectSettings& settings, const ProjectField& field)
    {
        // Counts are picked by their check before their kind and read from their text member: "12"
        // prints 12, while "" or "abc" prints null.
        if (field.check == FieldCheck::CountFrom0 || field.check == FieldCheck::CountFrom1) {
            // A count is kept as text: one that is no whole number (blank, hand-edited) is null.
            long long number = 0;
            return ParseWholeNumber(settings.*field.text, number) ? std::to_string(number) : "null";
        }
        switch (field.kind) {
        case FieldKind::Integer:
            return std::to_string(settings.*field.number);
        case FieldKind::Feeds: {
            std::string out = "[";
            for (const auto& item : settings.*field.list) {
                // More than the "[" in out means an item is already there and needs a separator.
                if (out.size() > 1)
                    out.append(", ");
                out.append(cli::JsonString(item));
            }
            return out + "]";
        }
        // Line, optional-line and memo fields fall through to their text member as a JSON string,
        // line breaks as stored.
        case FieldKind::Line:
        case FieldKind::OptionalLine:
        case FieldKind::Memo:
            break;
        }
        return cli::JsonString(settings.*field.text);
    }

    // One "Key=value" entry of show: every line after the first begun with a TAB.
    std::string ShowEntry(const ProjectField& field, const std::string& text)
    {
        // "a\nb" becomes "Key=a\n\tb"; a memo ending in a line break leaves a last line holding
        // the TAB alone once show adds its '\n'.
        return std::string(field.key) + "=" + ReplaceAll(text, "\n", "\n\t");
    }

    // Splits KEY=VALUE arguments; an @FILE value of a memo or the feeds is read. Throws
    // LeafwrightError for an unknown key or a value that does not fit its key.
    struct Assignment {
        const ProjectField* field;
        // The text after the first '=', or the bytes of FILE for an @FILE value of a memo or the
        // feeds.
        std::string value;
    };

    std::vector<Assignment> ParseAssignments(const std::vector<std::string>& words)
    {
        std::vector<Assignment> out;
        for (const auto& word : words) {
            // The split is at the first '=', so "Key=a=b" gives the value "a=b" and "Key=" the
            // empty value; "=x" and a word with no '=' are refused.
            const std::size_t eq = word.find('=');
            if (eq == std::string::npos || eq == 0)
                throw LeafwrightError("Expected KEY=VALUE, got " + Quoted(word));
            const std::string key = word.substr(0, eq);
            const ProjectField* field = FindProjectField(key);
            if (field == nullptr) {
                std::string known;
                // The message lists the key of every entry of ProjectFields, in table order.
                for (const auto& f : ProjectFields())
                    known += std::string(known.empty() ? "" : ", ") + f.key;
                throw LeafwrightError("Unknown key " + Quoted(key) + ". The keys are: " + known);
            }
            std::string value = word.substr(eq + 1);
            const bool lines = field->kind == FieldKind::Memo || field->kind == FieldKind::Feeds;
            // Only memo and feeds values read a file; for any other key a leading '@' stays part
            // of the value.
            if (lines && !value.empty() && value[0] == '@')
                value = ReadFileBytes(value.substr(1));
            out.push_back({ field, std::move(value) });
        }
        return out;
    }

    void Apply(ProjectSettings& settings, const std::vector<Assignment>& assignments)
    {
        // Applied in the order given, so a key given twice is set twice, the later value last.
        for (const auto& a : assignments)
            SetFieldText(settings, *a.field, a.value);
    }

    int Fail(const CommandStreams& s, const std::string& text)
    {
        return cli::Fail(s.err, text);
    }

    int Outcome(SaveOutcome outcome)
    {
        // Every outcome other than Written is status 2.
        return outcome == SaveOutcome::Written ? kDone : kError;
    }

    // Lines gathered in one buffer, used again and again, and written 256 KB at a time: a long
    // list costs no memory of its own (memory fresh from the system has to be cleared first,
    // which costs as much as the reading), and a program reading the list from a pipe takes
    // the lines while the rest is read.
    class LineWriter {
    public:
        explicit LineWriter(std::FILE* out)
            : out_(out)
        {
            // The extra 4096 bytes let a line appended just under kChunk fit without the buffer
            // growing, unless the line is longer than that.
            buffer_.reserve(kChunk + 4096);
            // A pipe holds 64 KB unless asked for more: each chunk would then wait for the
            // reader four times. Asking may fail (a limit set by the system); it only costs time.
            struct stat st { };
            // Only a pipe is enlarged, and the result of fcntl is not checked: on failure the pipe
            // keeps its size and writing goes on.
            if (const int fd = ::fileno(out); fd >= 0 && ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode))
                ::fcntl(fd, F_SETPIPE_SZ, static_cast<int>(kPipeSize));
        }
        // Writes whatever is left, also while the stack unwinds from an exception, so lines made
        // before a failure still go out.
        ~LineWriter() { Flush(); }
        LineWriter(const LineWriter&) = delete;
        LineWriter& operator=(const LineWriter&) = delete;

        void Append(std::string_view text, char then)
        {
            // The size is checked after appending, so a chunk may pass kChunk by up to one line.
            buffer_.append(text).push_back(then);
            if (buffer_.size() >= kChunk)
                Flush();
        }
        void Flush()
        {
            std::fwrite(buffer_.data(), 1, buffer_.size(), out_);
            buffer_.clear();
        }

    private:
        static constexpr std::size_t kChunk = 256 * 1024;
        static constexpr std::size_t kPipeSize = 1024 * 1024; // what anyone may ask for
        std::FILE* out_;
        std::string buffer_;
    };

    // The lines go out as they are made; a file that fails to read part way prints the lines
    // before the failure and then its error (exit status 2). The JSON form is made whole first,
    // so it is never cut short.
    int List(ProjectStore& store, bool json, const CommandStreams& s)
    {
        if (!json) {
            LineWriter lines(s.out);
            // Each row is three fields: name and last run each followed by a TAB, the output
            // folder by a line break. If ForEachProject throws, the destructor of lines flushes
            // the rows already made before the error reaches the caller.
            store.ForEachProject([&lines](const ProjectRowView& row) {
                lines.Append(row.name, '\t');
                lines.Append(row.lastRun, '\t');
                lines.Append(row.outputLocation, '\n');
            });
            return kDone;
        }
        std::string out = "[";
        store.ForEachProject([&out](const ProjectRowView& row) {
            // The first object follows "[" after a line break, each later one after ",\n  "; with
            // no project the result is "[]", otherwise it closes with "\n]".
            out.append(out.size() > 1 ? ",\n  " : "\n  ");
            // lastRunUtc is null whenever LastRunUtc gives nothing, for "N/A" or a stamp that does
            // not parse.
            const std::optional<std::string> utc = LastRunUtc(std::string(row.lastRun));
            out.append("{\"Name\": " + cli::JsonString(row.name)
                + ", \"LastRun\": " + cli::JsonString(row.lastRun)
                + ", \"lastRunUtc\": " + (utc ? cli::JsonString(*utc) : std::string("null"))
                + ", \"OutputLocation\": " + cli::JsonString(row.outputLocation) + "}");
        });
        out.append(out.size() == 1 ? "]" : "\n]");
        cli::PrintLine(s.out, out);
        return kDone;
    }

    int Show(ProjectStore& store, const std::string& name, bool json, const CommandStreams& s)
    {
        // Checked before loading, so a missing name gets the same message as in every other
        // command.
        if (!store.HasProject(name))
            return Fail(s, NoProjectMessage(store, name));
        const ProjectSettings settings = store.LoadProject(name);
        std::string out;
        if (json) {
            out = "{";
            // Every field of ProjectFields is printed, in table order, both in JSON and as text.
            for (const auto& field : ProjectFields()) {
                out.append(out.size() > 1 ? ",\n  " : "\n  ");
                out.append(cli::JsonString(field.key) + ": " + JsonValue(settings, field));
            }
            out.append("\n}\n");
        } else {
            for (const auto& field : ProjectFields())
                out.append(ShowEntry(field, FieldText(settings, field))).push_back('\n');
        }
        Print(s.out, out);
        return kDone;
    }

    int New(ProjectStore& store, const std::string& name, const std::optional<std::string>& from,
        const std::vector<Assignment>& assignments, const CommandStreams& s)
    {
        ProjectSettings settings; // the window's start values
        if (from) {
            if (!store.HasProject(*from))
                return Fail(s, NoProjectMessage(store, *from));
            settings = store.LoadProject(*from);
        }
        // Taken before the assignments so as to tell afterwards whether PublishTo was changed. The
        // note is printed only when the project was copied with --from, was created, and still has
        // a non-empty copied address, which includes setting PublishTo to that same address.
        const std::string copiedAddress = settings.PublishTo;
        Apply(settings, assignments);
        // Set after the assignments, so NAME wins over any ProjectName given as KEY=VALUE.
        settings.ProjectName = name;
        const int status = Outcome(store.CreateProject(settings));
        if (status == kDone && from && !copiedAddress.empty() && settings.PublishTo == copiedAddress)
            cli::PrintMessage(s.err,
                "The new project " + Quoted(name) + " publishes to " + copiedAddress + ", as " + Quoted(*from)
                    + " does: give it another address (set " + Quoted(name)
                    + " PublishTo=...) unless both are to share it.");
        return status;
    }

    int Delete(ProjectStore& store, const std::string& name, bool yes, const CommandStreams& s)
    {
        // Checked before asking, so no question is put for a name that does not exist.
        if (!store.HasProject(name))
            return Fail(s, NoProjectMessage(store, name));
        if (!yes) {
            // Without a terminal and without --yes this is an error (status 2), not the
            // unconfirmed status 1.
            if (!s.inIsTerminal)
                return Fail(s,
                    "Not deleted: delete asks before it deletes " + Quoted(name)
                        + ", and standard input is no terminal. Give --yes to delete without asking.");
            Print(s.err,
                std::string(cli::kProgramName) + ": Are you sure you want to delete the project named "
                    + Quoted(name) + "? [y/N] ");
            // Flushed so the question shows before fgets waits for the answer.
            std::fflush(s.err);
            char answer[64] = {};
            const bool read = std::fgets(answer, sizeof answer, s.in) != nullptr;
            // End of input counts as an empty answer. Only the five exact forms below, after
            // trimming, confirm; "yES" or an empty line leaves the project and returns status 1.
            const std::string text = read ? std::string(Trim(answer)) : std::string();
            if (text != "y" && text != "Y" && text != "yes" && text != "Yes" && text != "YES") {
                cli::PrintMessage(s.err, "Not deleted.");
                return kNotConfirmed;
            }
        }
        return Outcome(store.DeleteProject(name));
    }

} // namespace

std::string NoProjectMessage(const ProjectStore& store, const std::string& name)
{
    return "No project named " + Quoted(name) + " in " + Quoted(store.FilePath().string());
}

std::optional<std::string> LastRunUtc(const std::string& lastRun)
{
    // LastRunTime does the parsing; gmtime_r then turns the time into UTC fields.
    const std::optional<std::time_t> time = LastRunTime(lastRun);
    if (!time)
        return std::nullopt;
    std::tm utc {};
    char text[32];
    // The formatted stamp is 20 characters, within the 32 of text; strftime returning 0 (nothing
    // written) gives nothing.
    if (gmtime_r(&*time, &utc) == nullptr
        || std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc) == 0)
        return std::nullopt;
    return text;
}

std::string FieldText(const ProjectSettings& settings, const ProjectField& field)
{
    // Feeds are joined with LF and no line break after the last; a memo's CR LF becomes LF so that
    // ShowEntry puts a TAB after every line break; lines come back as stored.
    switch (field.kind) {
    case FieldKind::Integer:
        return std::to_string(settings.*field.number);
    case FieldKind::Feeds: {
        std::string out;
        for (const auto& item : settings.*field.list)
            out.append(out.empty() ? "" : "\n").append(item);
        return out;
    }
    case FieldKind::Memo:
        return CrLfToLf(settings.*field.text);
    case FieldKind::Line:
    case FieldKind::OptionalLine:
        break;
    }
    return settings.*field.text;
}

namespace {

    // "new NAME [KEY=VALUE...]" and "set NAME KEY=VALUE...".
    int NewOrSet(const std::string& command, const std::vector<std::string>& args,
        const std::optional<std::string>& from, ProjectStore& store, const CommandStreams& s)
    {
        // new takes a name alone; set needs at least one KEY=VALUE after the name.
        if (args.empty())
            return cli::UsageError(s.err, command + " needs a project name");
        if (command == "set" && args.size() < 2)
            return cli::UsageError(s.err, "set needs KEY=VALUE after the project name");
        const std::string name = args[0];
        try {
            const std::vector<Assignment> assignments
                = ParseAssignments(std::vector<std::string>(args.begin() + 1, args.end()));
            // The values are checked before anything is written: a refused one leaves the file as it was.
            ProjectSettings checked;
            Apply(checked, assignments);
            if (command == "new")
                return New(store, name, from, assignments, s);
            return Outcome(
                store.UpdateProject(name, [&](ProjectSettings& settings) { Apply(settings, assignments); }));
        } catch (const LeafwrightError& e) {
            return Fail(s, e.what());
        }
    }

} // namespace

int RunProjectCommand(const std::string& command, const cli::CommandArguments& arguments, ProjectStore& store,
    const CommandStreams& s)
{
    const std::vector<std::string>& args = arguments.operands;
    // --json is read for every command, but the option table accepts it only for list and show
    // among these.
    const bool json = arguments.Has("--json");
    // Each wrong operand count returns through cli::UsageError with its reason.
    auto wrong = [&s](const std::string& why) { return cli::UsageError(s.err, why); };
    if (command == "list") {
        if (!args.empty())
            return wrong("list takes no argument");
        return List(store, json, s);
    }
    if (command == "show") {
        if (args.size() != 1)
            return wrong("show takes one project name");
        return Show(store, args[0], json, s);
    }
    if (command == "rename") {
        if (args.size() != 2)
            return wrong("rename takes the old and the new name");
        try {
            return Outcome(store.RenameProject(args[0], args[1]));
        } catch (const LeafwrightError& e) {
            return Fail(s, e.what());
        }
    }
    if (command == "delete") {
        if (args.size() != 1)
            return wrong("delete takes one project name");
        return Delete(store, args[0], arguments.Has("--yes"), s);
    }
    // from is left empty unless --from was given; "--from" with an empty word still gives an
    // engaged value holding "".
    std::optional<std::string> from;
    if (arguments.Has("--from"))
        from = arguments.Value("--from");
    // Every command not handled above reaches here; NewOrSet treats anything but "new" as set.
    return NewOrSet(command, args, from, store, s);
}

} // namespace leafwright
