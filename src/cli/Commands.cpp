/*
 * Holds one table of commands, each with the options it accepts, its synopsis and its description,
 * and drives both the reading of arguments and the help text from it. ReadCommandArguments looks
 * the command up and sorts the words after it into operands and the options found in that
 * command's list, taking the next word as the value where an option asks for one. FullHelp and
 * TopicHelp build their text from the same entries: usage lines from the synopses, entries aligned
 * at one column, and a keys section from ProjectFields. Nothing changes after start; every
 * function only reads the constant tables.
 */
#include "cli/Commands.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "store/ProjectFields.h"

namespace leafwright::cli {

namespace {

    // An option whose value is non-null takes the next word, and that text names what it expects
    // in the usage error, as in "--to needs an address".
    struct Option {
        const char* name;
        const char* value = nullptr; // what follows it, for an option that takes the next word
    };

    constexpr const char* kAddress = "an address";
    constexpr const char* kFingerprint = "a fingerprint (SHA256:...)";
    // build repeats every publish option and adds --offline and --publish, so that build NAME
    // --publish accepts what publish accepts; lookup is by name, so the order within a list does
    // not matter.
    constexpr Option kPublishOptions[] = { { "--to", kAddress }, { "--dry-run" },
        { "--accept-host-key", kFingerprint }, { "--verify" }, { "--share-destination" }, { "--json" } };
    constexpr Option kBuildOptions[] = { { "--offline" }, { "--publish" }, { "--to", kAddress },
        { "--dry-run" }, { "--accept-host-key", kFingerprint }, { "--verify" }, { "--share-destination" },
        { "--json" } };
    constexpr Option kJson[] = { { "--json" } };
    constexpr Option kFrom[] = { { "--from", "the name of a project" } };
    constexpr Option kYes[] = { { "--yes" } };

    // One command: its synopsis after "leafwright-cli [--app-folder DIR] ", what it does (lines
    // of the help, each indented to the description's column), and whether the keys of set and
    // new belong to its help.
    struct Command {
        const char* name;
        // An empty span means any word of two or more characters beginning with '-' (before "--")
        // is an unknown option for that command.
        std::span<const Option> options;
        const char* synopsis;
        const char* description;
        // When set, TopicHelp appends the keys text after the command's entry.
        bool keys = false;
    };

    // The order here is the order of the usage lines and entries in FullHelp. A '\n' in a synopsis
    // or description starts a continuation line, indented by UsageLine or CommandEntry.
    const Command kCommands[] = {
        { "list", kJson, "list [--json]",
            "one line a saved project: name, TAB, last run, TAB, output folder; with --json an\n"
            "array of objects: Name, LastRun (as stored), lastRunUtc (ISO 8601 UTC, null when\n"
            "never built or not readable), OutputLocation" },
        { "build", kBuildOptions, "build [--offline] NAME [--json]\n[--publish [PUBLISH OPTIONS]]",
            "build the saved project NAME and stamp its last run; --offline fills the feed boxes\n"
            "from the feed cache only, downloading nothing; --publish then publishes it, as\n"
            "publish NAME does, and takes publish's options. --json prints one object: project,\n"
            "built (false when a check stopped it), pages, unchanged, filesWritten, filesRemoved,\n"
            "warnings (an array) and, with --publish, publish (publish's object, null when it\n"
            "failed)" },
        { "publish", kPublishOptions,
            "publish NAME [--to ADDRESS] [--dry-run]\n[--accept-host-key FINGERPRINT] [--verify]\n"
            "[--share-destination] [--json]",
            "send what changed in the built site of NAME to its address, or once to --to ADDRESS:\n"
            "sftp://user@host[:port]/folder, ftps://..., ftp://... or a folder; --dry-run lists\n"
            "what would be sent and removed. SFTP logs in with the SSH agent (SSH_AUTH_SOCK) or\n"
            "~/.ssh/id_ed25519, id_ecdsa, id_rsa and checks the host in ~/.ssh/known_hosts\n"
            "(--accept-host-key adds a new host with that key). --verify compares every file on\n"
            "the server and sends again what differs; --share-destination publishes where another\n"
            "project publishes too. FTP and FTPS passwords come from LEAFWRIGHT_PASSWORD or\n"
            "~/.netrc; SSL_CERT_FILE adds certificates for FTPS. --json prints one object:\n"
            "project, to, dryRun, filesSent, bytesSent, filesRemoved, filesUnchanged, warnings\n"
            "and, with --dry-run, send and remove (the paths)" },
        { "show", kJson, "show NAME [--json]",
            "every setting of NAME as KEY=VALUE, in the order of Projects.ini; the lines of a memo\n"
            "or of the feeds after the first begin with a TAB. --json prints one object, whole\n"
            "numbers as numbers (null for a count that is no number), FeedsList an array" },
        { "new", kFrom, "new NAME [--from OTHER] [KEY=VALUE ...]",
            "a new project with the window's start values, or a copy of --from OTHER, then the\n"
            "KEY=VALUE settings given",
            true },
        { "set", {}, "set NAME KEY=VALUE ...", "change settings of NAME", true },
        { "rename", {}, "rename OLD NEW", "give the project OLD the name NEW" },
        { "delete", kYes, "delete NAME [--yes]",
            "delete the project NAME; asks first on a terminal, --yes deletes without asking" },
        { "help", {}, "help [COMMAND | keys]",
            "this text, or that of one command; help keys lists the keys of set and new" },
    };

    // Exact, case-sensitive match against the table; nullptr for any other name.
    const Command* FindCommand(const std::string& name)
    {
        for (const Command& command : kCommands)
            if (name == command.name)
                return &command;
        return nullptr;
    }

    // Exact match only, so a word like "--to=x" is not found and becomes an unknown option.
    const Option* FindOption(const Command& command, const std::string& name)
    {
        for (const Option& option : command.options)
            if (name == option.name)
                return &option;
        return nullptr;
    }

    // `text` with every line after the first indented by `indent` spaces.
    std::string Indented(const std::string& text, std::size_t indent)
    {
        std::string out;
        for (const char c : text) {
            out.push_back(c);
            if (c == '\n')
                out.append(indent, ' ');
        }
        return out;
    }

    // The same column as the option descriptions in kOptionsText, so both sections line up.
    constexpr std::size_t kColumn = 15; // where descriptions begin

    // "  build NAME   build the saved ...": the command and the operands it always takes (the
    // words of capitals alone in its synopsis), then what it does.
    std::string CommandEntry(const Command& command)
    {
        std::string head = "  " + std::string(command.name);
        const std::string_view synopsis = command.synopsis;
        // Splits the synopsis at spaces and line breaks and keeps words made only of capitals. For
        // build, "[--offline]", "[--json]" and "OPTIONS]]" are dropped and NAME kept, giving "
        // build NAME".
        for (std::size_t start = 0; start < synopsis.size();) {
            // find_first_of gives npos after the last word; min clamps it so the substring stops
            // at the end, and start = end + 1 then passes the size and ends the loop. Two
            // separators in a row give an empty word, skipped below.
            const std::size_t end = std::min(synopsis.find_first_of(" \n", start), synopsis.size());
            const std::string_view word = synopsis.substr(start, end - start);
            if (!word.empty()
                && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string_view::npos)
                head += " " + std::string(word);
            start = end + 1;
        }
        // A head reaching the column puts the description on the next line: "  rename OLD NEW" is
        // 16 characters, so rename's text starts below it at column 15, while "  build NAME" (12)
        // is padded with 3 spaces.
        head += head.size() < kColumn ? std::string(kColumn - head.size(), ' ')
                                      : "\n" + std::string(kColumn, ' ');
        return head + Indented(command.description, kColumn) + "\n";
    }

    // "Usage: leafwright-cli [--app-folder DIR] build ...", the lines that continue it indented
    // to its arguments.
    std::string UsageLine(const Command& command, bool first)
    {
        // Only the length of head is used: continuation lines of the synopsis line up under the
        // word after the command name. "Usage: " and the seven spaces are the same width, so this
        // holds for the first line and the rest.
        const std::string head
            = "       leafwright-cli [--app-folder DIR] " + std::string(command.name) + " ";
        return std::string(first ? "Usage: " : "       ") + "leafwright-cli [--app-folder DIR] "
            + Indented(command.synopsis, head.size()) + "\n";
    }

    std::string KeysText()
    {
        std::string text
            = "Keys of set and new (in any letter case), and what each takes; a value of several\n"
              "lines may be given as KEY=@FILE to read it from FILE:\n";
        // Fields checked as Renamed are left out of the list. Each key is padded to 16 characters,
        // with a single space when the key is 16 or longer.
        for (const ProjectField& field : ProjectFields()) {
            if (field.check == FieldCheck::Renamed)
                continue;
            const std::string key = field.key;
            text += "  " + key + std::string(key.size() < 16 ? 16 - key.size() : 1, ' ')
                + FieldValueText(field) + "\n";
        }
        return text;
    }

    const char* const kOptionsText
        = "  --app-folder DIR\n"
          "               the folder of Projects.ini, RSS.INI, Themes and Temp (default: the\n"
          "               program's folder when it holds Themes and is writable, else\n"
          "               $XDG_DATA_HOME/leafwright, ~/.local/share/leafwright when unset)\n"
          "  --           ends the options: the words after it are names and values\n"
          "  -h, --help   this text;  -V, --version  the version\n";

    const char* const kExitText
        = "A feed that cannot be read is a warning on standard error; the build goes on. Every\n"
          "message begins with \"leafwright-cli:\".\n"
          "Exit status: 0 done (built, listed, changed, published or nothing to publish), 1 a check\n"
          "of the build stopped it (or a delete was not confirmed), 2 an error.\n";

} // namespace

// A flag that was given also yields "", so Has is the way to tell a given flag from an absent
// option.
std::string CommandArguments::Value(const std::string& option) const
{
    const auto it = options.find(option);
    return it == options.end() ? std::string() : it->second;
}

// "help" is in the table too, so it counts as a command.
bool IsCommand(const std::string& name)
{
    return FindCommand(name) != nullptr;
}

std::optional<std::string> ReadCommandArguments(const std::string& name,
    const std::vector<std::string>& words, std::size_t operandsFrom, CommandArguments& arguments)
{
    const Command* command = FindCommand(name);
    if (command == nullptr)
        return "unknown command \"" + name + "\"";
    // A word is an operand when it lies at or after operandsFrom, is shorter than two characters
    // (a lone "-"), or does not begin with '-'; anything else must be an option of this command.
    // Operands and options are appended to `arguments`, which is not cleared first.
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (i >= operandsFrom || word.size() < 2 || word[0] != '-') {
            arguments.operands.push_back(word);
            continue;
        }
        const Option* option = FindOption(*command, word);
        if (option == nullptr)
            return name + ": unknown option \"" + word + "\"";
        if (arguments.Has(word))
            return name + ": " + word + " given twice";
        // The value must come before operandsFrom. With words {"site", "--to", "x"} and
        // operandsFrom 3, --to gets "x"; with operandsFrom 2 ("x" after "--") it is the error
        // "--to needs an address".
        if (option->value && (i + 1 >= words.size() || i + 1 >= operandsFrom))
            return name + ": " + word + " needs " + option->value;
        // The value word is taken as it is, even one that begins with '-'; ++i skips it so it is
        // not read again as an operand.
        arguments.options[word] = option->value ? words[++i] : std::string();
    }
    return std::nullopt;
}

std::string FullHelp()
{
    std::string text;
    for (const Command& command : kCommands)
        text += UsageLine(command, text.empty());
    text += "       leafwright-cli --help | -V | --version\n\n";
    for (const Command& command : kCommands)
        text += CommandEntry(command);
    return text + "\n" + KeysText() + "\n" + kOptionsText + "\n" + kExitText;
}

std::optional<std::string> TopicHelp(const std::string& topic)
{
    // "keys" is checked before the table; no command has that name, so nothing is hidden.
    if (topic == "keys")
        return KeysText();
    const Command* command = FindCommand(topic);
    // Nothing for an unknown topic, leaving the message to the caller.
    if (command == nullptr)
        return std::nullopt;
    std::string text = UsageLine(*command, true) + "\n" + CommandEntry(*command);
    if (command->keys)
        text += "\n" + KeysText();
    return text;
}

} // namespace leafwright::cli
