#include "cli/ProjectCommands.h"

#include <optional>

#include <fcntl.h>
#include <sys/stat.h>

#include "base/FileIo.h"
#include "base/LeafwrightError.h"
#include "base/TextLines.h"
#include "base/Utf8.h"
#include "store/ProjectStore.h"

namespace leafwright {

namespace {

    constexpr int kDone = 0;
    constexpr int kNotConfirmed = 1;
    constexpr int kError = 2;

    std::string Quoted(const std::string& text)
    {
        return "\"" + text + "\"";
    }

    void Print(std::FILE* stream, const std::string& text)
    {
        std::fwrite(text.data(), 1, text.size(), stream);
    }

    void PrintLine(std::FILE* stream, const std::string& text)
    {
        Print(stream, text);
        std::fputc('\n', stream);
    }

    std::string JsonString(std::string_view text)
    {
        std::string out = "\"";
        for (std::size_t i = 0; i < text.size();) {
            const char c = text[i];
            const CodePoint cp = DecodeUtf8(text, i);
            if (cp.value < 0) {
                out.append("\\ufffd");
                ++i;
                continue;
            }
            if (const std::size_t n = cp.length; n > 1) {
                out.append(text.substr(i, n));
                i += n;
                continue;
            }
            switch (c) {
            case '"':
                out.append("\\\"");
                break;
            case '\\':
                out.append("\\\\");
                break;
            case '\n':
                out.append("\\n");
                break;
            case '\r':
                out.append("\\r");
                break;
            case '\t':
                out.append("\\t");
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned char>(c));
                    out.append(buffer);
                } else {
                    out.push_back(c);
                }
            }
            ++i;
        }
        out.push_back('"');
        return out;
    }

    std::string JsonValue(const ProjectSettings& settings, const ProjectField& field)
    {
        switch (field.kind) {
        case FieldKind::Integer:
            return std::to_string(settings.*field.number);
        case FieldKind::Feeds: {
            std::string out = "[";
            for (const auto& item : settings.*field.list) {
                if (out.size() > 1)
                    out.append(", ");
                out.append(JsonString(item));
            }
            return out + "]";
        }
        case FieldKind::Line:
        case FieldKind::OptionalLine:
        case FieldKind::Memo:
            break;
        }
        return JsonString(settings.*field.text);
    }

    // One "Key=value" entry of show: every line after the first begun with a TAB.
    std::string ShowEntry(const ProjectField& field, const std::string& text)
    {
        return std::string(field.key) + "=" + ReplaceAll(text, "\n", "\n\t");
    }

    // Splits KEY=VALUE arguments; an @FILE value of a memo or the feeds is read. Throws
    // LeafwrightError for an unknown key or a value that does not fit its key.
    struct Assignment {
        const ProjectField* field;
        std::string value;
    };

    std::vector<Assignment> ParseAssignments(const std::vector<std::string>& words)
    {
        std::vector<Assignment> out;
        for (const auto& word : words) {
            const std::size_t eq = word.find('=');
            if (eq == std::string::npos || eq == 0)
                throw LeafwrightError("Expected KEY=VALUE, got " + Quoted(word));
            const std::string key = word.substr(0, eq);
            const ProjectField* field = FindProjectField(key);
            if (field == nullptr) {
                std::string known;
                for (const auto& f : ProjectFields())
                    known += std::string(known.empty() ? "" : ", ") + f.key;
                throw LeafwrightError("Unknown key " + Quoted(key) + ". The keys are: " + known);
            }
            std::string value = word.substr(eq + 1);
            const bool lines = field->kind == FieldKind::Memo || field->kind == FieldKind::Feeds;
            if (lines && !value.empty() && value[0] == '@')
                value = ReadFileBytes(value.substr(1));
            out.push_back({ field, std::move(value) });
        }
        return out;
    }

    void Apply(ProjectSettings& settings, const std::vector<Assignment>& assignments)
    {
        for (const auto& a : assignments)
            SetFieldText(settings, *a.field, a.value);
    }

    int Fail(const CommandStreams& s, const std::string& text)
    {
        PrintLine(s.err, text);
        return kError;
    }

    int Outcome(SaveOutcome outcome)
    {
        return outcome == SaveOutcome::Written ? kDone : kError;
    }

    // Takes `flag` out of `args`; whether it was there.
    bool TakeFlag(std::vector<std::string>& args, const std::string& flag)
    {
        bool found = false;
        for (auto it = args.begin(); it != args.end();) {
            if (*it == flag) {
                found = true;
                it = args.erase(it);
            } else {
                ++it;
            }
        }
        return found;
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
            buffer_.reserve(kChunk + 4096);
            // A pipe holds 64 KB unless asked for more: each chunk would then wait for the
            // reader four times. Asking may fail (a limit set by the system); it only costs time.
            struct stat st { };
            if (const int fd = ::fileno(out); fd >= 0 && ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode))
                ::fcntl(fd, F_SETPIPE_SZ, static_cast<int>(kPipeSize));
        }
        ~LineWriter() { Flush(); }
        LineWriter(const LineWriter&) = delete;
        LineWriter& operator=(const LineWriter&) = delete;

        void Append(std::string_view text, char then)
        {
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
            store.ForEachProject([&lines](const ProjectRowView& row) {
                lines.Append(row.name, '\t');
                lines.Append(row.lastRun, '\t');
                lines.Append(row.outputLocation, '\n');
            });
            return kDone;
        }
        std::string out = "[";
        store.ForEachProject([&out](const ProjectRowView& row) {
            out.append(out.size() > 1 ? ",\n  " : "\n  ");
            out.append("{\"Name\": " + JsonString(row.name) + ", \"LastRun\": " + JsonString(row.lastRun)
                + ", \"OutputLocation\": " + JsonString(row.outputLocation) + "}");
        });
        out.append(out.size() == 1 ? "]" : "\n]");
        PrintLine(s.out, out);
        return kDone;
    }

    int Show(ProjectStore& store, const std::string& name, bool json, const CommandStreams& s)
    {
        if (!store.HasProject(name))
            return Fail(s, "No project named " + Quoted(name) + " in " + Quoted(store.FilePath().string()));
        const ProjectSettings settings = store.LoadProject(name);
        std::string out;
        if (json) {
            out = "{";
            for (const auto& field : ProjectFields()) {
                out.append(out.size() > 1 ? ",\n  " : "\n  ");
                out.append(JsonString(field.key) + ": " + JsonValue(settings, field));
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
                return Fail(
                    s, "No project named " + Quoted(*from) + " in " + Quoted(store.FilePath().string()));
            settings = store.LoadProject(*from);
        }
        const std::string copiedAddress = settings.PublishTo;
        Apply(settings, assignments);
        settings.ProjectName = name;
        const int status = Outcome(store.CreateProject(settings));
        if (status == kDone && from && !copiedAddress.empty() && settings.PublishTo == copiedAddress)
            PrintLine(s.err,
                "The new project " + Quoted(name) + " publishes to " + copiedAddress + ", as " + Quoted(*from)
                    + " does: give it another address (set " + Quoted(name)
                    + " PublishTo=...) unless both are to share it.");
        return status;
    }

    int Delete(ProjectStore& store, const std::string& name, bool yes, const CommandStreams& s)
    {
        if (!store.HasProject(name))
            return Fail(s, "No project named " + Quoted(name) + " in " + Quoted(store.FilePath().string()));
        if (!yes) {
            if (!s.inIsTerminal)
                return Fail(s,
                    "Not deleted: delete asks before it deletes " + Quoted(name)
                        + ", and standard input is no terminal. Give --yes to delete without asking.");
            Print(s.err, "Are you sure you want to delete the project named " + Quoted(name) + "? [y/N] ");
            std::fflush(s.err);
            char answer[64] = {};
            const bool read = std::fgets(answer, sizeof answer, s.in) != nullptr;
            const std::string text = read ? std::string(Trim(answer)) : std::string();
            if (text != "y" && text != "Y" && text != "yes" && text != "Yes" && text != "YES") {
                PrintLine(s.err, "Not deleted.");
                return kNotConfirmed;
            }
        }
        return Outcome(store.DeleteProject(name));
    }

} // namespace

bool IsProjectCommand(const std::string& command)
{
    for (const char* c : { "list", "show", "new", "set", "rename", "delete" })
        if (command == c)
            return true;
    return false;
}

std::string FieldText(const ProjectSettings& settings, const ProjectField& field)
{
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

    // Takes the first "--from OTHER" out of `args` into `from`; false when it has no value.
    bool TakeFromOption(std::vector<std::string>& args, std::optional<std::string>& from)
    {
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (args[i] != "--from")
                continue;
            if (from || i + 1 >= args.size())
                return false;
            from = args[i + 1];
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
            break;
        }
        return true;
    }

    // "new NAME [KEY=VALUE...]" and "set NAME KEY=VALUE...".
    int NewOrSet(const std::string& command, const std::vector<std::string>& args,
        const std::optional<std::string>& from, ProjectStore& store, const CommandStreams& s,
        const std::function<int(const std::string&)>& wrongArguments)
    {
        if (args.empty())
            return wrongArguments(command + " needs a project name");
        if (command == "set" && args.size() < 2)
            return wrongArguments("set needs KEY=VALUE after the project name");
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

int RunProjectCommand(const std::string& command, const std::vector<std::string>& argsGiven,
    ProjectStore& store, const CommandStreams& s,
    const std::function<int(const std::string&)>& wrongArguments)
{
    std::vector<std::string> args = argsGiven;
    const bool json = (command == "list" || command == "show") && TakeFlag(args, "--json");
    const bool yes = command == "delete" && TakeFlag(args, "--yes");
    std::optional<std::string> from;
    if (command == "new" && !TakeFromOption(args, from))
        return wrongArguments("new takes one --from OTHER");
    for (const auto& a : args)
        if (a.size() > 1 && a[0] == '-' && a[1] == '-')
            return wrongArguments(command + ": unknown option " + Quoted(a));

    if (command == "list") {
        if (!args.empty())
            return wrongArguments("list takes no argument");
        return List(store, json, s);
    }
    if (command == "show") {
        if (args.size() != 1)
            return wrongArguments("show takes one project name");
        return Show(store, args[0], json, s);
    }
    if (command == "rename") {
        if (args.size() != 2)
            return wrongArguments("rename takes the old and the new name");
        try {
            return Outcome(store.RenameProject(args[0], args[1]));
        } catch (const LeafwrightError& e) {
            return Fail(s, e.what());
        }
    }
    if (command == "delete") {
        if (args.size() != 1)
            return wrongArguments("delete takes one project name");
        return Delete(store, args[0], yes, s);
    }
    return NewOrSet(command, args, from, store, s, wrongArguments);
}

} // namespace leafwright
