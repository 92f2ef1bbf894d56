// vireskal-pack: the data container tool.
//
//   build --questions FILE --pictures DIR -o OUT [--force] [--name TEXT]
//   list FILE
//   extract FILE NAME -o OUT
//   dump FILE
//   import ...            (when the importer is built in)
//   fetch ...             (likewise)
//
// Exit status: 0 done, 1 an error (message on stderr), 2 wrong usage.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/paths.h"
#include "core/question_set_name.h"
#include "data/container.h"
#include "data/container_writer.h"
#include "data/question_bank.h"
#include "data/question_checks.h"
#include "data/scramble.h"
#include "jpeg_check.h"
#include "platform/system.h"

#include "fetch.h"
#include "import.h"
#include "set_name.h"

namespace fs = std::filesystem;

namespace {

const char USAGE[] =
    "usage: vireskal-pack build --questions FILE --pictures DIR -o OUT [--force] [--name TEXT]\n"
    "       vireskal-pack list FILE\n"
    "       vireskal-pack extract FILE NAME -o OUT\n"
    "       vireskal-pack dump FILE\n"
    "       vireskal-pack import DIR --category NAME -o OUT [options]\n"
    "       vireskal-pack fetch [--category A_B|C_D] [--from URL|DIR|FILE] [-o OUT]\n"
    "                           [--max-time SECONDS] [--verbose]\n"
    "\n"
    "build    makes a container of the question file FILE (code page 1251) as\n"
    "         \"exam.txt\" and every NAME.jpg of DIR as \"NAME.j\"; it checks them\n"
    "         first and writes nothing while errors remain, unless --force;\n"
    "         --name gives the question set's name (default: FILE's name).\n"
    "list     shows the question set's name and the entries of a container:\n"
    "         offset, size and name.\n"
    "extract  writes the plain bytes of entry NAME to OUT.\n"
    "dump     shows the question bank as the program loads it, as JSON lines.\n"
    "import   makes a container of a JSON ticket collection (import --help).\n"
    "fetch    downloads the open collection of the official tickets and imports\n"
    "         it where the program finds it (fetch --help).\n"
    "\n"
    "list and dump name on standard error every entry that runs past the end of\n"
    "the file (a copy cut short) and then exit with status 1.\n";

// The name entry of build: the tool's own cleaning, so the entry reads back
// as written.
ContainerInput BuildSetNameEntry(const std::string& name) {
    const std::string clean = CleanQuestionSetName(name);
    return {QUESTION_SET_NAME_ENTRY, std::vector<std::uint8_t>(clean.begin(), clean.end())};
}

int Usage() {
    std::fputs(USAGE, stderr);
    return 2;
}

std::string Utf8(const hh::WCHAR* text) {
    if (!text) return {};
    const int n = static_cast<int>(hh::WideLength(text));
    std::string out(static_cast<std::size_t>(n) * 3, '\0');
    out.resize(static_cast<std::size_t>(hh::WideCharToMultiByte(hh::CP_UTF8, 0, text, n, out.data(),
                                                                static_cast<int>(out.size()))));
    return out;
}

std::u16string Wide(const std::string& utf8) {
    std::u16string out(utf8.size(), u'\0');
    out.resize(static_cast<std::size_t>(
        hh::MultiByteToWideChar(hh::CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                out.data(), static_cast<int>(out.size()))));
    return out;
}

WideText WideCopy(const std::string& utf8) { return DuplicateString(Wide(utf8).c_str()); }

bool ReadFile(const std::string& path, std::vector<std::uint8_t>* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Names on stderr the entries that run past the end of the file (a copy
// cut short); the number of them.
int ReportCutEntries(const DataContainer& container, const char* path) {
    int cut = 0;
    for (int i = 0; i < container.entryCount; ++i) {
        const ContainerEntry& e = container.entries[i];
        if (EntryComplete(container, e)) continue;
        const long long have = std::max(0LL, container.fileSize - e.offset);
        std::fprintf(stderr,
                     "vireskal-pack: %s: entry \"%s\" is cut short: %lld of %d bytes in the file\n",
                     path, Utf8(e.name.get()).c_str(), have, e.size);
        ++cut;
    }
    return cut;
}

// Opens a container for list and extract; reports on stderr when it fails.
bool Open(DataContainer& container, const std::string& path) {
    if (!fs::is_regular_file(path)) {
        std::fprintf(stderr, "vireskal-pack: %s: no such file\n", path.c_str());
        return false;
    }
    if (!OpenContainer(container)) {
        std::fprintf(stderr,
                     "vireskal-pack: %s: not a container, or a damaged one (magic, header or "
                     "directory)\n",
                     path.c_str());
        return false;
    }
    return true;
}

int Build(int argc, char** argv) {
    std::string questions, pictures, out, name;
    bool force = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--force") {
            force = true;
        } else if (arg == "--name" && i + 1 < argc) {
            name = argv[++i];
        } else if ((arg == "--questions" || arg == "--pictures" || arg == "-o") && i + 1 < argc) {
            (arg == "--questions" ? questions : arg == "--pictures" ? pictures : out) = argv[++i];
        } else {
            return Usage();
        }
    }
    if (questions.empty() || pictures.empty() || out.empty()) return Usage();

    std::vector<ContainerInput> entries(1);
    entries[0].name = "exam.txt";
    if (!ReadFile(questions, &entries[0].bytes)) {
        std::fprintf(stderr, "vireskal-pack: %s: cannot read\n", questions.c_str());
        return 1;
    }
    std::error_code ec;
    if (!fs::is_directory(pictures, ec)) {
        std::fprintf(stderr, "vireskal-pack: %s: not a directory\n", pictures.c_str());
        return 1;
    }
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(pictures, ec)) {
        const std::string name = e.path().filename().string();
        if (e.is_regular_file() && name.size() > 4 &&
            name.compare(name.size() - 4, 4, ".jpg") == 0) {
            files.push_back(e.path());
        }
    }
    if (ec) {
        std::fprintf(stderr, "vireskal-pack: %s: %s\n", pictures.c_str(), ec.message().c_str());
        return 1;
    }
    std::sort(files.begin(), files.end());

    int errors = 0, warnings = 0;
    std::set<std::string> names;
    for (const fs::path& file : files) {
        const std::string base = file.filename().string();
        ContainerInput entry;
        entry.name = base.substr(0, base.size() - 4) + ".j";
        if (!ReadFile(file.string(), &entry.bytes)) {
            std::fprintf(stderr, "%s: error: cannot read\n", file.string().c_str());
            ++errors;
            continue;
        }
        const std::string problem = CheckJpeg(entry.bytes);
        if (!problem.empty()) {
            std::fprintf(stderr, "%s: error: %s\n", file.string().c_str(), problem.c_str());
            ++errors;
        }
        if (!ContainerNameFits(entry.name)) {
            std::fprintf(stderr,
                         "%s: error: the entry name must be printable ASCII without \";\"\n",
                         file.string().c_str());
            ++errors;
            continue;
        }
        names.insert(entry.name);
        entries.push_back(std::move(entry));
    }
    for (const QuestionDiagnostic& d : CheckQuestionFile(entries[0].bytes, names)) {
        if (d.line > 0) {
            std::fprintf(stderr, "%s:%d: %s: %s\n", questions.c_str(), d.line,
                         d.error ? "error" : "warning", d.message.c_str());
        } else {
            std::fprintf(stderr, "%s: %s: %s\n", questions.c_str(), d.error ? "error" : "warning",
                         d.message.c_str());
        }
        ++(d.error ? errors : warnings);
    }
    if (errors > 0 && !force) {
        std::fprintf(stderr,
                     "vireskal-pack: %d error(s), %d warning(s): %s not written (--force writes it "
                     "anyway)\n",
                     errors, warnings, out.c_str());
        return 1;
    }
    entries.push_back(BuildSetNameEntry(name.empty() ? fs::path(questions).stem().string() : name));
    std::string error;
    if (!WriteContainer(out, entries, &error)) {
        std::fprintf(stderr, "vireskal-pack: %s\n", error.c_str());
        return 1;
    }
    std::fprintf(stderr, "vireskal-pack: %s: %zu entries, %d error(s), %d warning(s)\n",
                 out.c_str(), entries.size(), errors, warnings);
    return 0;
}

int List(int argc, char** argv) {
    if (argc != 3) return Usage();
    DataContainer container(WideCopy(argv[2]));
    if (!Open(container, argv[2])) return 1;
    const std::string setName = ReadQuestionSetName(container);
    std::printf("question set: %s\n", setName.empty() ? "(no name)" : setName.c_str());
    std::printf("%10s %10s  %s\n", "offset", "size", "name");
    for (int i = 0; i < container.entryCount; ++i) {
        const ContainerEntry& e = container.entries[i];
        std::printf("%10d %10d  %s\n", e.offset, e.size, Utf8(e.name.get()).c_str());
    }
    return ReportCutEntries(container, argv[2]) == 0 ? 0 : 1;
}

int Extract(int argc, char** argv) {
    if (argc != 6 || std::strcmp(argv[4], "-o") != 0) return Usage();
    DataContainer container(WideCopy(argv[2]));
    if (!Open(container, argv[2])) return 1;
    ContainerEntry* entry = FindEntry(container, Wide(argv[3]).c_str());
    if (!entry) {
        std::fprintf(stderr, "vireskal-pack: %s: no entry \"%s\"\n", argv[2], argv[3]);
        return 1;
    }
    ExtractEntry(*entry, Wide(argv[5]).c_str());
    std::error_code ec;
    const auto size = fs::file_size(argv[5], ec);
    if (ec || size != static_cast<std::uintmax_t>(entry->size)) {
        std::fprintf(stderr, "vireskal-pack: %s: the entry could not be extracted in full\n",
                     argv[5]);
        return 1;
    }
    return 0;
}

int Dump(int argc, char** argv) {
    if (argc != 3) return Usage();
    if (!fs::is_regular_file(argv[2])) {
        std::fprintf(stderr, "vireskal-pack: %s: no such file\n", argv[2]);
        return 1;
    }
    auto bank = std::make_unique<QuestionBank>();
    if (!LoadBank(*bank, WideCopy(argv[2]))) {
        std::fprintf(stderr,
                     "vireskal-pack: %s: the program cannot load it (not a container, damaged, "
                     "or without \"exam.txt\")\n",
                     argv[2]);
        return 1;
    }
    using Json = nlohmann::ordered_json;
    auto line = [](const Json& j) {
        const std::string text = j.dump(-1, ' ', false, Json::error_handler_t::replace);
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
    };
    line(Json{{"firstTicket", bank->firstTicket}, {"lastTicket", bank->lastTicket}});
    for (const Ticket& ticket : bank->tickets) {
        for (const Question& q : ticket.questions) {
            if (q.ticket == 0) continue;
            const std::u16string entryName =
                std::u16string(q.pictureName ? q.pictureName.get() : u"") + u".j";
            Json answers = Json::array();
            for (const auto& a : q.answers) {
                if (!a) break;
                answers.push_back(Utf8(a.get()));
            }
            line(Json{{"ticket", q.ticket},
                      {"number", q.number},
                      {"picture", Utf8(q.pictureName.get())},
                      {"pictureEntry", FindEntry(*bank->container, entryName.c_str()) != nullptr},
                      {"correct", q.correctAnswer},
                      {"hint", Utf8(q.hint.get())},
                      {"text", Utf8(q.text.get())},
                      {"answers", answers}});
        }
    }
    const bool flushed = std::fflush(stdout) == 0;
    return ReportCutEntries(*bank->container, argv[2]) == 0 && flushed ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    DeriveScrambleTable();
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (command == "--version") {
        std::printf("vireskal-pack %s\n", VK_VERSION);
        return 0;
    }
    if (command == "build") return Build(argc, argv);
    if (command == "list") return List(argc, argv);
    if (command == "extract") return Extract(argc, argv);
    if (command == "dump") return Dump(argc, argv);
    if (command == "import") return RunImport(argc - 1, argv + 1);
    if (command == "fetch") return RunFetch(argc - 1, argv + 1);
    return Usage();
}
