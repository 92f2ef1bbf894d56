// The importer's JSON: any text as a ticket file of a collection. The
// import reports what is wrong, and whatever it accepts is a question the
// question file can carry.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "import_collection.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
    const std::string dir = fuzz::Scratch() + "collection/";
    static const bool made =
        (fs::create_directories(dir + "tickets"), fs::create_directories(dir + "images"), true);
    (void)made;
    if (!fuzz::WriteInput(dir + "tickets/Билет 1.json", data, size)) return 0;
    ImportOptions options;
    options.ticketsDir = dir + "tickets";
    options.imagesDir = dir + "images";
    options.workers = 1;
    ImportResult result;
    ImportCollection(options, &result);
    fuzz::Check(!result.errors.empty(), "39 missing ticket files are errors");
    for (const ImportedQuestion& q : result.questions) {
        fuzz::Check(q.ticket == 1, "questions only from the one ticket file");
        for (const std::string* text : {&q.text, &q.hint, &q.pictureName}) {
            fuzz::Check(text->find_first_of("|\n") == std::string::npos,
                        "fields the file can carry");
        }
    }
    (void)QuestionFileText(result.questions);
    return 0;
}
