// The importer's JSON: any text as ticket 1 of a collection whose other 39
// ticket files are sound, with topics and a picture to convert. The import
// reports what is wrong; whatever it accepts is a whole set the question
// file can carry, with its pictures converted and its topics entry made.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz_support.h"
#include "import_collection.h"
#include "import_image.h"
#include "import_topics.h"

namespace {

namespace fs = std::filesystem;

// Tickets 2 to 40, each question with a topic and every fifth with the one
// picture (wider than the screen, so that it is scaled and encoded anew).
void WriteSoundTickets(const std::string& dir) {
    fs::create_directories(dir + "tickets");
    fs::create_directories(dir + "images");
    RgbImage image;
    image.width = 300;
    image.height = 90;
    image.pixels.assign(std::size_t(image.width) * image.height * 3, 0);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = std::uint8_t(i * 7);
    std::vector<std::uint8_t> jpeg;
    std::string error;
    EncodeBaselineJpeg(image, 80, &jpeg, &error);
    fuzz::WriteInput(dir + "images/pic.jpg", jpeg.data(), jpeg.size());
    for (int t = 2; t <= 40; ++t) {
        nlohmann::json ticket = nlohmann::json::array();
        for (int q = 1; q <= 20; ++q)
            ticket.push_back(
                {{"title", "Вопрос " + std::to_string(q)},
                 {"image", q % 5 == 0 ? "./images/A_B/pic.jpg" : "./images/no_image.jpg"},
                 {"question", "Вопрос?"},
                 {"answers",
                  {{{"answer_text", "Да"}, {"is_correct", true}},
                   {{"answer_text", "Нет"}, {"is_correct", false}}}},
                 {"answer_tip", "Потому что."},
                 {"topic", {"Тема " + std::to_string(q % 3)}}});
        const std::string text = ticket.dump();
        fuzz::WriteInput(dir + "tickets/Билет " + std::to_string(t) + ".json",
                         reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string dir = fuzz::Scratch() + "collection/";
    static const bool made = (WriteSoundTickets(dir), true);
    (void)made;
    if (!fuzz::WriteInput(dir + "tickets/Билет 1.json", data, size)) return 0;
    ImportOptions options;
    options.ticketsDir = dir + "tickets";
    options.imagesDir = dir + "images";
    options.workers = 1;
    ImportResult result;
    ImportCollection(options, &result);
    if (result.errors.empty()) {
        fuzz::Check(result.questions.size() == 800, "an accepted set is whole");
        fuzz::Check(!result.pictures.empty(), "the sound tickets' picture is stored");
        for (const ImportedPicture& p : result.pictures) {
            JpegFrame frame;
            fuzz::Check(ReadJpegFrame(p.jpeg.data(), p.jpeg.size(), &frame) &&
                            frame.marker == 0xC0 && frame.width <= 240 &&
                            frame.height <= PROGRAM_MAX_SIDE,
                        "stored pictures are baseline and fit");
        }
    }
    for (const ImportedQuestion& q : result.questions)
        for (const std::string* text : {&q.text, &q.hint, &q.pictureName})
            fuzz::Check(text->find_first_of("|\n") == std::string::npos,
                        "fields the file can carry");
    (void)QuestionFileText(result.questions);
    std::vector<std::string> warnings;
    const std::string topics = TopicsFileText(options.ticketsDir, &warnings);
    std::size_t lineStart = 0;
    while (lineStart < topics.size()) {
        const std::size_t end = topics.find('\n', lineStart);
        fuzz::Check(end != std::string::npos, "topic lines end with a line feed");
        const std::string line = topics.substr(lineStart, end - lineStart);
        const std::size_t first = line.find('|'), second = line.find('|', first + 1);
        fuzz::Check(first != std::string::npos && second != std::string::npos &&
                        line.find('|', second + 1) == std::string::npos && second + 1 < line.size(),
                    "ticket|question|topic");
        lineStart = end + 1;
    }
    return 0;
}
