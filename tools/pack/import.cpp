#include "import.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "data/container_writer.h"
#include "data/question_checks.h"
#include "data/scramble.h"
#include "import_collection.h"
#include "import_image.h"
#include "import_reference.h"
#include "import_topics.h"
#include "set_name.h"

namespace fs = std::filesystem;

namespace {

// Pictures keep up to three times the device's width: the program shows them
// at the device's resolution, scaled down on the device itself and from
// their own pixels in a desktop window drawn at a higher factor.
constexpr int DEVICE_WIDTH = 240;
constexpr int DEFAULT_WIDTH = 3 * DEVICE_WIDTH;
// --no-reference while the arguments are read: no folder has this name.
constexpr char NO_REFERENCE[] = "\n";

void Usage(std::FILE* out) {
    std::fputs(
        "usage: vireskal-pack import DIR --category NAME -o OUT [--width W]\n"
        "                            [--tickets DIR] [--images DIR] [--name TEXT] [--verbose]\n"
        "                            [--reference DIR | --no-reference]\n"
        "Reads the JSON ticket collection in DIR (tickets in DIR/questions/NAME/tickets,\n"
        "pictures in DIR/images/NAME) and writes a container for the program to OUT.\n"
        "  --width W      scale pictures down to at most W pixels wide (default 720)\n"
        "  --tickets DIR  the folder holding \"Билет 1.json\" to \"Билет 40.json\"\n"
        "  --images DIR   the folder holding the pictures\n"
        "  --name TEXT    the question set's name (default: the category, the folder's\n"
        "                 name and the date of the newest ticket file)\n"
        "  --verbose      list every warning (otherwise one line per kind, with a count)\n"
        "  --reference DIR  the folder holding signs/, markup/ and penalties/ with\n"
        "                 their pictures in images/signs and images/markup (default: DIR)\n"
        "  --no-reference leave the reference of signs, markings and fines out\n"
        "With both --tickets and --images, DIR and --category may be left out.\n",
        out);
}

// 0 when parsed; otherwise the exit status (0 after --help is reported as -1).
int ParseArguments(int argc, char** argv, ImportJob* args) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string* into) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "vireskal-pack import: %s needs a value\n", a.c_str());
                return false;
            }
            *into = argv[++i];
            return true;
        };
        if (a == "--help" || a == "-h") {
            Usage(stdout);
            return -1;
        } else if (a == "--category") {
            if (!value(&args->category)) return 2;
        } else if (a == "-o" || a == "--output") {
            if (!value(&args->out)) return 2;
        } else if (a == "--tickets") {
            if (!value(&args->tickets)) return 2;
        } else if (a == "--images") {
            if (!value(&args->images)) return 2;
        } else if (a == "--name") {
            if (!value(&args->name)) return 2;
        } else if (a == "--reference") {
            if (!value(&args->reference)) return 2;
        } else if (a == "--no-reference") {
            args->reference = NO_REFERENCE;
        } else if (a == "--verbose" || a == "-v") {
            args->verbose = true;
        } else if (a == "--width") {
            std::string w;
            if (!value(&w)) return 2;
            char* end = nullptr;
            long n = std::strtol(w.c_str(), &end, 10);
            if (w.empty() || *end != '\0' || n < 16 || n > 4096) {
                std::fprintf(
                    stderr,
                    "vireskal-pack import: --width takes a number of pixels from 16 to 4096\n");
                return 2;
            }
            args->width = int(n);
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "vireskal-pack import: unknown option %s\n", a.c_str());
            return 2;
        } else if (args->dir.empty()) {
            args->dir = a;
        } else {
            std::fprintf(stderr, "vireskal-pack import: more than one collection folder given\n");
            return 2;
        }
    }
    bool folders = !args->tickets.empty() && !args->images.empty();
    if (args->out.empty() || (!folders && (args->dir.empty() || args->category.empty()))) {
        Usage(stderr);
        return 2;
    }
    if (args->category.find('/') != std::string::npos || args->category == "..") {
        std::fprintf(stderr, "vireskal-pack import: --category names a folder, not a path\n");
        return 2;
    }
    if (args->tickets.empty())
        args->tickets = args->dir + "/questions/" + args->category + "/tickets";
    if (args->images.empty()) args->images = args->dir + "/images/" + args->category;
    if (args->reference.empty()) args->reference = args->dir;
    if (args->reference == NO_REFERENCE) args->reference.clear();
    return 0;
}

// "Билет T.json, question Q" for line L of the question file (lines 1 and
// 2 hold the ticket range, questions follow in order).
std::string PlaceOfLine(const std::vector<ImportedQuestion>& questions, int line) {
    if (line < 3 || std::size_t(line - 3) >= questions.size())
        return line == 0 ? std::string("question file")
                         : "question file, line " + std::to_string(line);
    const ImportedQuestion& q = questions[std::size_t(line - 3)];
    return "Билет " + std::to_string(q.ticket) + ".json, question " + std::to_string(q.number);
}

void PrintSummary(const ImportResult& r, int width) {
    const ImportStats& s = r.stats;
    std::printf("questions: %d in %d tickets, %d with a picture\n", s.questions, s.tickets,
                s.questionsWithPicture);
    std::printf(
        "pictures: %d stored from %d files (%d with the same content as another), %d converted",
        s.pictures, s.pictureFiles, s.pictureFiles - s.distinctPictures, s.converted);
    const char* names[] = {"other", "JPEG", "PNG", "WebP"};
    bool first = true;
    for (int f = 0; f < 4; ++f)
        if (s.convertedFrom[f]) {
            std::printf("%s%d from %s", first ? " (" : ", ", s.convertedFrom[f], names[f]);
            first = false;
        }
    if (!first) std::printf(")");
    std::printf(", %d scaled down to at most %d pixels wide, %d kept as they were\n", s.scaled,
                width, s.keptAsIs);
    if (s.missingPictures)
        std::printf("questions whose picture is missing or unusable: %d\n", s.missingPictures);
    if (s.damagedPictures) {
        std::printf("damaged pictures left out (cut short or reported by the JPEG decoder): %d\n",
                    s.damagedPictures);
    }
    std::printf(
        "text: %zu characters replaced by an equivalent, %zu written as \"?\", %zu line breaks and "
        "%zu \"|\" replaced\n",
        r.text.replaced, r.text.unknown, r.text.lineBreaks, r.text.bars);
}

std::string CodePointName(char32_t c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", unsigned(c));
    return buffer;
}

// The name entry: the given name, or one made of the category, the
// collection folder's name and the date of its newest ticket file.
ContainerInput ImportedSetNameEntry(const std::string& name, const std::string& dir,
                                    const std::string& category, const std::string& ticketsDir) {
    if (!name.empty()) return QuestionSetNameEntry(name);
    fs::path folder = dir.empty() ? fs::path() : fs::absolute(dir).lexically_normal();
    if (!folder.empty() && folder.filename().empty()) folder = folder.parent_path();
    const std::string label = folder.filename().string();
    return QuestionSetNameEntry(CollectionSetName(category, label, NewestTicketTime(ticketsDir)));
}

// The warnings: each one with --verbose, otherwise one line per kind with
// its count, in the order the kinds first came.
void PrintWarnings(const std::vector<ImportWarning>& warnings, bool verbose, std::FILE* out) {
    if (warnings.empty()) return;
    if (verbose) {
        std::fprintf(out, "warnings: %zu\n", warnings.size());
        for (const ImportWarning& w : warnings) std::fprintf(out, "warning: %s\n", w.text.c_str());
        return;
    }
    std::vector<std::pair<std::string, std::size_t>> kinds;
    for (const ImportWarning& w : warnings) {
        auto it = std::find_if(kinds.begin(), kinds.end(),
                               [&](const auto& k) { return k.first == w.kind; });
        if (it == kinds.end()) kinds.emplace_back(w.kind, 1);
        else ++it->second;
    }
    for (const auto& [kind, count] : kinds)
        std::fprintf(out, "warning: %s: %zu\n", kind.c_str(), count);
    std::fprintf(out, "(--verbose lists each warning)\n");
}

}  // namespace

int RunImport(int argc, char** argv) {
    ImportJob args;
    args.width = DEFAULT_WIDTH;
    if (int rc = ParseArguments(argc, argv, &args); rc != 0) return rc < 0 ? 0 : rc;
    return RunImportJob(args);
}

int RunImportJob(const ImportJob& args) {
    ImportOptions options;
    options.ticketsDir = args.tickets;
    options.imagesDir = args.images;
    options.maxWidth = args.width;
    options.workers = int(std::max(1u, std::thread::hardware_concurrency()));
    options.checkHeldPictures = args.checkHeldPictures;
    options.heldPictures = args.heldPictures;

    ImportResult result;
    ImportCollection(options, &result);
    ReferenceImport reference;

    std::vector<ContainerInput> entries;
    if (result.errors.empty()) {
        std::string exam = QuestionFileText(result.questions);
        entries.push_back({"exam.txt", std::vector<std::uint8_t>(exam.begin(), exam.end())});
        std::set<std::string> names;
        for (const ImportedPicture& p : result.pictures) {
            names.insert(p.name + ".j");
            entries.push_back({p.name + ".j", p.jpeg});
        }
        entries.push_back(ImportedSetNameEntry(args.name, args.dir, args.category, args.tickets));
        for (const QuestionDiagnostic& d : CheckQuestionFile(entries[0].bytes, names)) {
            const std::string text = PlaceOfLine(result.questions, d.line) + ": " + d.message;
            if (d.error) result.errors.push_back(text);
            else result.warnings.push_back({"remarks of the question file's check", text});
        }
        std::vector<std::string> topicWarnings;
        const std::string topics = TopicsFileText(options.ticketsDir, &topicWarnings);
        for (std::string& w : topicWarnings)
            result.warnings.push_back({"topics that are not a text, or empty (left out)", w});
        if (!topics.empty())
            entries.push_back(
                {TOPICS_ENTRY_NAME, std::vector<std::uint8_t>(topics.begin(), topics.end())});
        if (!args.reference.empty()) {
            std::vector<std::string> taken;
            for (const ContainerInput& e : entries) taken.push_back(e.name);
            ImportReference(args.reference, args.width, taken, &reference, options.workers);
            for (ContainerInput& e : ReferenceEntries(reference)) entries.push_back(std::move(e));
            for (const ReferenceWarning& w : reference.warnings)
                result.warnings.push_back({w.kind, w.text});
        }
    }

    for (const auto& [code, change] : result.text.changes) {
        std::string what = change.replacement == "?"
                               ? " has no form in code page 1251: written as \"?\""
                               : " written as \"" + change.replacement + "\"";
        result.warnings.push_back(
            {change.replacement == "?" ? "characters without a form in code page 1251 (\"?\")"
                                       : "characters written as an equivalent in code page 1251",
             CodePointName(code) + what + " (" + std::to_string(change.count) +
                                  (change.count == 1 ? " time" : " times") + ", first in " +
                                  change.firstPlace + ")"});
    }

    if (!result.errors.empty() && args.quietErrors) {
        for (const std::string& e : result.errors) *args.quietErrors += e + "\n";
        return 1;
    }
    if (!result.errors.empty()) {
        PrintWarnings(result.warnings, args.verbose, stderr);
        for (const std::string& e : result.errors) std::fprintf(stderr, "error: %s\n", e.c_str());
        std::fprintf(stderr, "vireskal-pack import: %zu error(s); no container written\n",
                     result.errors.size());
        return 1;
    }

    DeriveScrambleTable();
    std::string error;
    if (!WriteContainer(args.out, entries, &error)) {
        if (args.quietErrors) {
            *args.quietErrors = args.out + ": " + error;
            return 1;
        }
        std::fprintf(stderr, "error: %s: %s\nvireskal-pack import: no container written\n",
                     args.out.c_str(), error.c_str());
        return 1;
    }
    if (args.quietErrors) return 0;
    PrintSummary(result, args.width);
    if (reference.found) std::printf("%s\n", ReferenceSummary(reference).c_str());
    PrintWarnings(result.warnings, args.verbose, stdout);
    std::printf("wrote %s: %zu entries\n", args.out.c_str(), entries.size());
    return 0;
}
