// The INI store reads arbitrary bytes, takes a series of changes, writes the file and reads it
// back. Checked against a model written here from the file-form rules:
// - what is read equals the reference reader's sections and lines;
// - after the changes the store holds exactly what the model holds;
// - the written file is byte for byte the model's file image, followed by the sections that
//   reading set aside (later sections of a name already held): no rewrite drops a section;
// - read again, it gives what the reference reader gives for the written bytes, the model's
//   non-empty sections first, and written again it has the same form;
// - the list reader (TIniSectionReader), reading the same bytes a block at a time, gives the
//   model's sections with the first value of each key asked for, at every block size.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "base/TextCase.h"
#include "store/TBigIniFile.h"
#include "store/TIniSectionReader.h"

using namespace leafwright;

namespace {

struct Section {
    std::string name;
    std::vector<std::string> lines;
};
using Model = std::vector<Section>;

constexpr char CtrlZ = 26;

// The sections held, in order; `aside`, when given, receives the later sections of names
// already held, which every rewrite carries after the held ones.
Model ReferenceRead(std::string_view bytes, Model* aside = nullptr)
{
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    if (const std::size_t z = bytes.find(CtrlZ); z != std::string_view::npos)
        bytes = bytes.substr(0, z);
    Model model;
    bool inSection = false;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t end = bytes.find('\n', pos);
        if (end == std::string_view::npos)
            end = bytes.size();
        std::string line;
        for (std::size_t i = pos; i < end; ++i)
            if (bytes[i] != '\r') // the CR of CR LF and every lone CR alike
                line.push_back(bytes[i]);
        pos = end + 1;
        if (line.empty())
            continue;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            model.push_back({ line.substr(1, line.size() - 2), {} });
            inSection = true;
        } else if (inSection && line.find('=') != std::string::npos) {
            model.back().lines.push_back(line);
        }
    }
    // Of sections with equal names (letter case aside) the first stays.
    Model kept;
    for (auto& s : model) {
        bool seen = false;
        for (const auto& k : kept)
            seen = seen || SameText(k.name, s.name);
        if (!seen)
            kept.push_back(std::move(s));
        else if (aside)
            aside->push_back(std::move(s));
    }
    return kept;
}

std::string FileImage(const Model& model)
{
    std::string out;
    for (const auto& s : model) {
        if (s.lines.empty())
            continue;
        out += "[" + s.name + "]\r\n";
        for (const auto& l : s.lines)
            out += l + "\r\n";
        out += "\r\n";
    }
    return out;
}

Model StoreContents(TBigIniFile& ini)
{
    Model model;
    TSectionList& list = ini.Sections();
    for (int i = 0; i < list.Count(); ++i) {
        Section s { std::string(list.Name(i)), {} };
        for (const std::string_view l : list.Lines(i))
            s.lines.emplace_back(l);
        model.push_back(std::move(s));
    }
    return model;
}

Model NonEmpty(const Model& model)
{
    Model out;
    for (const auto& s : model)
        if (!s.lines.empty())
            out.push_back(s);
    return out;
}

bool Same(const Model& a, const Model& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].lines != b[i].lines)
            return false;
    return true;
}

void Dump(const char* title, const Model& m)
{
    std::fprintf(stderr, "%s:\n", title);
    for (const auto& s : m) {
        std::fprintf(stderr, "  [%s]\n", fuzz::Printable(s.name).c_str());
        for (const auto& l : s.lines)
            std::fprintf(stderr, "    %s\n", fuzz::Printable(l).c_str());
    }
}

void ExpectSame(const Model& expected, const Model& actual, const char* what)
{
    if (!Same(expected, actual)) {
        Dump("expected", expected);
        Dump("actual", actual);
        FUZZ_CHECK(false, what);
    }
}

// Text that a line of the file can carry: no line break and no Ctrl-Z.
std::string LineSafe(std::string text)
{
    for (char& c : text)
        if (c == '\r' || c == '\n' || c == CtrlZ)
            c = '_';
    return text;
}

// A key that reads back as the key of a line: no "=", not empty, and not "[" at its start
// (a line "[k=v]" reads back as a header).
std::string KeySafe(std::string text)
{
    text = LineSafe(std::move(text));
    for (char& c : text)
        if (c == '=')
            c = '_';
    if (text.empty() || text[0] == '[')
        text.insert(0, "k");
    return text;
}

int FindSection(const Model& m, std::string_view name)
{
    for (std::size_t i = 0; i < m.size(); ++i)
        if (SameText(m[i].name, name))
            return static_cast<int>(i);
    return -1;
}

long FindLine(const Section& s, std::string_view key)
{
    for (std::size_t i = 0; i < s.lines.size(); ++i) {
        const std::size_t eq = s.lines[i].find('=');
        if (eq != std::string::npos && SameText(std::string_view(s.lines[i]).substr(0, eq), key))
            return static_cast<long>(i);
    }
    return -1;
}

// Each section's name and the value of each of `keys` (or "\x01none" for a missing one), as
// the model holds them.
std::vector<std::string> ModelRows(const Model& model, const std::vector<std::string>& keys)
{
    std::vector<std::string> rows;
    for (const auto& s : model) {
        std::string row = s.name;
        for (const auto& key : keys) {
            const long li = FindLine(s, key);
            row += '\t';
            row += li < 0 ? std::string("\x01none")
                          : s.lines[static_cast<std::size_t>(li)].substr(
                              s.lines[static_cast<std::size_t>(li)].find('=') + 1);
        }
        rows.push_back(row);
    }
    return rows;
}

void ExpectListRows(const Model& model, const std::filesystem::path& file, std::size_t blockSize)
{
    // The list's own keys, and the key of the file's first line, whatever it holds.
    std::vector<std::string> keys { "LastRun", "OutputLocation" };
    for (const auto& s : model)
        if (!s.lines.empty()) {
            keys.push_back(s.lines[0].substr(0, s.lines[0].find('=')));
            break;
        }
    std::vector<std::string> rows;
    TIniSectionReader reader(keys, blockSize);
    reader.Read(file, [&rows](const TIniSectionReader::Section& section) {
        std::string row(section.name);
        for (const auto& value : section.values) {
            row += '\t';
            row += value ? std::string(*value) : std::string("\x01none");
        }
        rows.push_back(row);
    });
    const std::vector<std::string> expected = ModelRows(model, keys);
    if (rows != expected) {
        for (const auto& r : expected)
            std::fprintf(stderr, "expected: %s\n", fuzz::Printable(r).c_str());
        for (const auto& r : rows)
            std::fprintf(stderr, "actual:   %s\n", fuzz::Printable(r).c_str());
        std::fprintf(stderr, "blocks of %zu\n", blockSize);
        FUZZ_CHECK(false, "the list reader gives the model's sections and values");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const int operations = in.ConsumeIntegralInRange<int>(0, 8);
    std::vector<std::string> names; // section names seen, so changes hit existing sections too
    const std::string bytes = in.ConsumeRandomLengthString(size);
    const std::filesystem::path file = fuzz::ScratchFolder() / "Projects.ini";
    fuzz::WriteFile(file, bytes);

    int warnings = 0;
    auto sink = [&warnings](const std::string&) { ++warnings; };
    {
        TBigIniFile ini(file, sink);
        Model aside;
        Model model = ReferenceRead(bytes, &aside);
        ExpectSame(model, StoreContents(ini), "read as the reference reads");
        ExpectListRows(model, file, TIniSectionReader::DefaultBlockSize);
        ExpectListRows(model, file, 1 + bytes.size() % 67);
        FUZZ_CHECK(!ini.Modified(), "a store that has just read its file is unchanged");
        for (const auto& s : model)
            names.push_back(s.name);

        for (int op = 0; op < operations && in.remaining_bytes() > 0; ++op) {
            const int kind = in.ConsumeIntegralInRange<int>(0, 3);
            std::string section = (!names.empty() && in.ConsumeBool())
                ? names[in.ConsumeIntegralInRange<std::size_t>(0, names.size() - 1)]
                : LineSafe(in.ConsumeRandomLengthString(16));
            if (in.ConsumeBool()) // the same name in another letter case
                for (char& c : section)
                    if (c >= 'a' && c <= 'z')
                        c = static_cast<char>(c - 32);
            const std::string key = KeySafe(in.ConsumeRandomLengthString(12));
            const std::string value = LineSafe(in.ConsumeRandomLengthString(24));
            const int si = FindSection(model, section);
            switch (kind) {
            case 0: { // WriteString
                ini.WriteString(section, key, value);
                const int at
                    = si >= 0 ? si : (model.push_back({ section, {} }), static_cast<int>(model.size()) - 1);
                auto& s = model[static_cast<std::size_t>(at)];
                const long li = FindLine(s, key);
                if (li < 0)
                    s.lines.push_back(key + "=" + value);
                else
                    s.lines[static_cast<std::size_t>(li)] = key + "=" + value;
                break;
            }
            case 1: { // DeleteKey
                ini.DeleteKey(section, key);
                if (si < 0) {
                    model.push_back({ section, {} });
                } else {
                    auto& s = model[static_cast<std::size_t>(si)];
                    const long li = FindLine(s, key);
                    if (li >= 0)
                        s.lines.erase(s.lines.begin() + li);
                }
                break;
            }
            case 2: // EraseSection
                ini.EraseSection(section);
                if (si >= 0)
                    model.erase(model.begin() + si);
                break;
            default: { // ReadString
                const std::string got = ini.ReadString(section, key,
                    "\x01"
                    "default");
                std::string want = "\x01"
                                   "default";
                if (si >= 0) {
                    const auto& s = model[static_cast<std::size_t>(si)];
                    const long li = FindLine(s, key);
                    if (li >= 0)
                        want = s.lines[static_cast<std::size_t>(li)].substr(
                            s.lines[static_cast<std::size_t>(li)].find('=') + 1);
                }
                FUZZ_CHECK(got == want, "ReadString gives the first line's value");
                break;
            }
            }
            ExpectSame(model, StoreContents(ini), "the store holds what the model holds");
        }

        // Make sure there is something to write: a section no file can hold (its name has a
        // line break), added and erased again.
        ini.WriteString("probe\n", "k", "v");
        ini.EraseSection("probe\n");
        ini.Flush();
        FUZZ_CHECK(!ini.Modified() && warnings == 0, "the write succeeded");
        const std::string written = fuzz::ReadFile(file);
        if (written != FileImage(model) + FileImage(aside)) {
            std::fprintf(stderr, "written:  %s\nexpected: %s\n", fuzz::Printable(written).c_str(),
                fuzz::Printable(FileImage(model) + FileImage(aside)).c_str());
            FUZZ_CHECK(false, "the file is the model's image, then the sections set aside");
        }

        // Read back, a section set aside shows once no held section bears its name.
        TBigIniFile again(file, sink);
        Model asideAgain;
        const Model readBack = ReferenceRead(written, &asideAgain);
        ExpectSame(readBack, StoreContents(again), "read back: the same sections and lines");
        const Model held = NonEmpty(model);
        const std::size_t first = std::min(held.size(), readBack.size());
        ExpectSame(held, Model(readBack.begin(), readBack.begin() + static_cast<long>(first)),
            "read back: the sections held come first");
        again.WriteString("probe\n", "k", "v");
        again.EraseSection("probe\n");
        again.Flush();
        FUZZ_CHECK(fuzz::ReadFile(file) == FileImage(readBack) + FileImage(asideAgain),
            "written again: the same form");
    }
    FUZZ_CHECK(warnings == 0, "no write-failure warning");
    return 0;
}
