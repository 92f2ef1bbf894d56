#include "import_collection.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "import_image.h"
#include "import_json.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr int TICKETS = 40;
constexpr int QUESTIONS = 20;
constexpr int MIN_ANSWERS = 2;
constexpr int MAX_ANSWER_COUNT = 6;

std::string TicketFileName(int ticket) { return "Билет " + std::to_string(ticket) + ".json"; }

bool ReadWholeFile(const fs::path& path, std::vector<std::uint8_t>* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The number after a prefix such as "Вопрос " or "Билет "; 0 when the text
// is not of that form.
int NumberAfter(const std::string& text, const std::string& prefix) {
    if (text.compare(0, prefix.size(), prefix) != 0) return 0;
    std::size_t pos = prefix.size();
    while (pos < text.size() && text[pos] == ' ') ++pos;
    int value = 0;
    std::size_t digits = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 6) {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++digits;
    }
    while (pos < text.size() && text[pos] == ' ') ++pos;
    return digits > 0 && pos == text.size() ? value : 0;
}

std::uint64_t Fnv1a64(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t hash = 1469598103934665603ULL;
    for (std::uint8_t b : bytes) {
        hash ^= b;
        hash *= 1099511628211ULL;
    }
    return hash;
}

std::string Hex(std::uint64_t value, int digits) {
    static const char* hex = "0123456789abcdef";
    std::string out(std::size_t(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4) out[std::size_t(i)] = hex[value & 15];
    return out;
}

// One picture file's content, shared by every question that names a file
// with these bytes.
struct PictureSource {
    std::vector<std::uint8_t> bytes;
    std::string firstFile;   // the first file seen with these bytes
    std::string firstPlace;  // the first question that uses it
    std::string name;
    ConvertedPicture converted;
};

struct PictureRequest {
    std::size_t questionIndex;
    std::string baseName;
    std::string place;
};

class Reader {
public:
    Reader(const ImportOptions& options, ImportResult* result)
        : options_(options), result_(*result) {}

    void Run() {
        IndexImages();
        for (int ticket = 1; ticket <= TICKETS; ++ticket) ReadTicket(ticket);
        NoteStrayTicketFiles();
        if (!result_.errors.empty()) return;
        std::sort(result_.questions.begin(), result_.questions.end(),
                  [](const ImportedQuestion& a, const ImportedQuestion& b) {
                      return a.ticket != b.ticket ? a.ticket < b.ticket : a.number < b.number;
                  });
        ConvertPictures();
        result_.stats.questions = int(result_.questions.size());
        for (const ImportedQuestion& q : result_.questions)
            if (!q.pictureName.empty()) ++result_.stats.questionsWithPicture;
    }

private:
    void Error(const std::string& message) { result_.errors.push_back(message); }
    void Warning(const char* kind, const std::string& message) {
        result_.warnings.push_back({kind, message});
    }

    void IndexImages() {
        std::error_code ec;
        if (!fs::is_directory(options_.imagesDir, ec)) {
            Warning("picture folder not found", "picture folder " + options_.imagesDir +
                    " not found: every question goes in without a picture");
            return;
        }
        for (fs::directory_iterator it(options_.imagesDir, ec), end; !ec && it != end;
             it.increment(ec)) {
            if (it->is_regular_file(ec)) images_[it->path().filename().string()] = it->path();
        }
    }

    void NoteStrayTicketFiles() {
        std::error_code ec;
        for (fs::directory_iterator it(options_.ticketsDir, ec), end; !ec && it != end;
             it.increment(ec)) {
            std::string name = it->path().filename().string();
            if (name.size() < 5 || name.compare(name.size() - 5, 5, ".json") != 0) continue;
            int n = NumberAfter(name.substr(0, name.size() - 5), "Билет ");
            if (n < 1 || n > TICKETS)
                Warning("files that are not ticket files 1 to 40, ignored",
                        name + ": not a ticket file of 1 to 40; ignored");
        }
    }

    // A required string field; false (with an error) when absent or not text.
    bool StringField(const json& object, const char* key, const std::string& place,
                     std::string* out) {
        auto it = object.find(key);
        if (it == object.end() || !it->is_string()) {
            Error(place + ": field \"" + key + "\" is missing or not a text");
            return false;
        }
        *out = it->get<std::string>();
        return true;
    }

    std::string Convert(const std::string& utf8, const std::string& place) {
        return ToQuestionFileText(utf8, &result_.text, place);
    }

    void ReadTicket(int ticket) {
        const std::string fileName = TicketFileName(ticket);
        const fs::path path = fs::path(options_.ticketsDir) / fileName;
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) {
            Error(fileName + ": ticket file not found in " + options_.ticketsDir);
            return;
        }
        json document;
        std::string problem;
        if (!ReadJsonFile(path, &document, &problem)) {
            Error(fileName + ": " + problem);
            return;
        }
        if (!document.is_array()) {
            Error(fileName + ": the ticket is not an array of questions");
            return;
        }
        ++result_.stats.tickets;
        std::set<int> seen;
        for (std::size_t i = 0; i < document.size(); ++i) {
            const std::string entryPlace = fileName + ", entry " + std::to_string(i + 1);
            const json& item = document[i];
            if (!item.is_object()) {
                Error(entryPlace + ": not an object");
                continue;
            }
            std::string title;
            if (!StringField(item, "title", entryPlace, &title)) continue;
            int number = NumberAfter(title, "Вопрос ");
            if (number < 1 || number > QUESTIONS) {
                Error(entryPlace + ": title \"" + title +
                      "\" does not name a question from 1 to 20");
                continue;
            }
            const std::string place = fileName + ", question " + std::to_string(number);
            if (!seen.insert(number).second) {
                Error(place + ": the question appears twice");
                continue;
            }
            ReadQuestion(item, ticket, number, place);
        }
        std::string missing;
        for (int q = 1; q <= QUESTIONS; ++q)
            if (!seen.count(q)) missing += (missing.empty() ? "" : ", ") + std::to_string(q);
        if (!missing.empty()) Error(fileName + ": questions missing: " + missing);
    }

    void ReadQuestion(const json& item, int ticket, int number, const std::string& place) {
        ImportedQuestion q;
        q.ticket = ticket;
        q.number = number;
        std::string text, tip;
        bool ok = StringField(item, "question", place, &text);
        ok = StringField(item, "answer_tip", place, &tip) && ok;
        auto ticketNumber = item.find("ticket_number");
        if (ticketNumber != item.end() && ticketNumber->is_string() &&
            NumberAfter(ticketNumber->get<std::string>(), "Билет ") != ticket)
            Warning("ticket_number differs from the file's ticket",
                    place + ": ticket_number \"" + ticketNumber->get<std::string>() +
                    "\" differs from the file's ticket " + std::to_string(ticket));

        auto answers = item.find("answers");
        if (answers == item.end() || !answers->is_array()) {
            Error(place + ": field \"answers\" is missing or not an array");
            return;
        }
        if (answers->size() < MIN_ANSWERS || answers->size() > MAX_ANSWER_COUNT) {
            Error(place + ": " + std::to_string(answers->size()) +
                  " answers; a question has 2 to 6");
            ok = false;
        }
        std::vector<int> correct;
        std::vector<std::string> answerTexts;
        for (std::size_t k = 0; k < answers->size(); ++k) {
            const json& answer = (*answers)[k];
            const std::string answerPlace = place + ", answer " + std::to_string(k + 1);
            if (!answer.is_object()) {
                Error(answerPlace + ": not an object");
                ok = false;
                continue;
            }
            std::string answerText;
            if (!StringField(answer, "answer_text", answerPlace, &answerText)) {
                ok = false;
                continue;
            }
            auto isCorrect = answer.find("is_correct");
            if (isCorrect == answer.end() || !isCorrect->is_boolean()) {
                Error(answerPlace + ": field \"is_correct\" is missing or not true/false");
                ok = false;
                continue;
            }
            if (isCorrect->get<bool>()) correct.push_back(int(k + 1));
            answerTexts.push_back(answerText);
        }
        if (ok && correct.size() != 1) {
            Error(place + (correct.empty() ? ": no answer is marked correct"
                                           : ": " + std::to_string(correct.size()) +
                                                 " answers are marked correct"));
            ok = false;
        }
        if (!ok) return;
        q.correctAnswer = correct[0];

        auto stated = item.find("correct_answer");
        if (stated != item.end() && stated->is_string()) {
            int k = NumberAfter(stated->get<std::string>(), "Правильный ответ:");
            if (k != q.correctAnswer)
                Warning("correct_answer differs from the answer marked correct",
                        place + ": correct_answer \"" + stated->get<std::string>() +
                        "\" differs from the answer marked correct (" +
                        std::to_string(q.correctAnswer) + "); the marked one is used");
        }

        q.text = Convert(text, place);
        q.hint = Convert(tip, place);
        for (std::size_t k = 0; k < answerTexts.size(); ++k) {
            const std::string answerPlace = place + ", answer " + std::to_string(k + 1);
            std::string converted = Convert(answerTexts[k], answerPlace);
            if (converted.empty()) {
                Error(answerPlace + ": the answer is empty");
                return;
            }
            bool losesStops = false;
            std::string field = AnswerField(converted, &losesStops);
            if (losesStops)
                Warning("answers whose final full stops the program drops",
                        answerPlace + ": the program drops the answer's final full stops: shown as \"" +
                        Cp1251ToUtf8(TrimmedAnswer(field)) + "\"");
            q.answers.push_back(field);
        }

        std::string image;
        auto imageField = item.find("image");
        if (imageField != item.end() && imageField->is_string())
            image = imageField->get<std::string>();
        else if (imageField != item.end() && !imageField->is_null())
            Warning("\"image\" fields that are not a text (no picture)",
                    place + ": field \"image\" is not a text; no picture");
        std::string base = PictureBaseName(image);
        result_.questions.push_back(std::move(q));
        if (base == "." || base == "..") {
            Warning("pictures that name no file (no picture)",
                    place + ": picture \"" + image + "\" does not name a file; no picture");
        } else if (!base.empty()) {
            requests_.push_back({result_.questions.size() - 1, base, place});
        }
    }

    void ConvertPictures() {
        // Read every file named, then keep one copy of each distinct content.
        std::map<std::string, std::size_t> sourceOfFile;  // base name -> index in sources_
        std::multimap<std::uint64_t, std::size_t> byHash;
        std::vector<long> sourceOfRequest(requests_.size(), -1);
        for (std::size_t r = 0; r < requests_.size(); ++r) {
            const PictureRequest& request = requests_[r];
            auto known = sourceOfFile.find(request.baseName);
            if (known != sourceOfFile.end()) {
                sourceOfRequest[r] = long(known->second);
                continue;
            }
            auto found = images_.find(request.baseName);
            std::vector<std::uint8_t> bytes;
            const bool held =
                options_.checkHeldPictures && options_.heldPictures.count(request.baseName) > 0;
            if (found == images_.end() || !ReadWholeFile(found->second, &bytes)) {
                if (held) {
                    Error(request.place + ": picture \"" + request.baseName +
                          "\" is in the collection but did not reach " + options_.imagesDir);
                } else if (found == images_.end()) {
                    Warning("pictures not found (no picture)",
                            request.place + ": picture \"" + request.baseName +
                                "\" not found in " + options_.imagesDir + "; no picture");
                } else {
                    Warning("pictures that cannot be read (no picture)",
                            request.place + ": picture \"" + request.baseName +
                                "\" cannot be read; no picture");
                }
                continue;
            }
            ++result_.stats.pictureFiles;
            std::uint64_t hash = Fnv1a64(bytes);
            long same = -1;
            for (auto [it, end] = byHash.equal_range(hash); it != end; ++it)
                if (sources_[it->second].bytes == bytes) same = long(it->second);
            if (same < 0) {
                same = long(sources_.size());
                PictureSource source;
                source.bytes = std::move(bytes);
                source.firstFile = request.baseName;
                source.firstPlace = request.place;
                source.name = UniqueName(hash);
                sources_.push_back(std::move(source));
                byHash.emplace(hash, std::size_t(same));
            }
            sourceOfFile[request.baseName] = std::size_t(same);
            sourceOfRequest[r] = same;
        }
        result_.stats.distinctPictures = int(sources_.size());

        // Decode, scale and encode on a few threads; each picture is independent.
        std::atomic<std::size_t> next{0};
        auto work = [&] {
            for (std::size_t i = next++; i < sources_.size(); i = next++)
                sources_[i].converted = ConvertPicture(sources_[i].bytes.data(),
                                                       sources_[i].bytes.size(), options_.maxWidth);
        };
        int threads = std::max(1, std::min<int>(options_.workers, int(sources_.size())));
        std::vector<std::thread> pool;
        for (int t = 1; t < threads; ++t) pool.emplace_back(work);
        work();
        for (std::thread& t : pool) t.join();

        std::vector<bool> stored(sources_.size(), false);
        for (std::size_t i = 0; i < sources_.size(); ++i) {
            PictureSource& source = sources_[i];
            const ConvertedPicture& c = source.converted;
            if (!c.ok) {
                if (c.damaged) ++result_.stats.damagedPictures;
                Warning("pictures that cannot be used (no picture)",
                        source.firstPlace + ": picture \"" + source.firstFile + "\" (" +
                            PictureFormatName(c.source) + ") cannot be used: " + c.error +
                            "; no picture");
                continue;
            }
            if (c.limited)
                Warning("pictures made smaller to fit the program's limits (4096 pixels a side, "
                        "16 million pixels)",
                        source.firstPlace + ": picture \"" + source.firstFile + "\" is " +
                            std::to_string(c.sourceWidth) + " x " +
                            std::to_string(c.sourceHeight) + "; stored as " +
                            std::to_string(c.width) + " x " + std::to_string(c.height));
            stored[i] = true;
            ++result_.stats.pictures;
            if (c.reencoded) {
                ++result_.stats.converted;
                ++result_.stats.convertedFrom[int(c.source)];
            } else {
                ++result_.stats.keptAsIs;
            }
            if (c.scaled) ++result_.stats.scaled;
            result_.pictures.push_back({source.name, c.jpeg});
            source.bytes.clear();
            source.bytes.shrink_to_fit();
        }
        for (std::size_t r = 0; r < requests_.size(); ++r) {
            long s = sourceOfRequest[r];
            if (s >= 0 && stored[std::size_t(s)]) {
                result_.questions[requests_[r].questionIndex].pictureName =
                    sources_[std::size_t(s)].name;
            } else {
                ++result_.stats.missingPictures;
            }
        }
    }

    std::string UniqueName(std::uint64_t hash) {
        for (int digits = 10; digits <= 16; ++digits) {
            std::string name = "p" + Hex(hash, digits);
            if (usedNames_.insert(name).second) return name;
        }
        for (int suffix = 1;; ++suffix) {
            std::string name = "p" + Hex(hash, 16) + "_" + std::to_string(suffix);
            if (usedNames_.insert(name).second) return name;
        }
    }

    const ImportOptions& options_;
    ImportResult& result_;
    std::map<std::string, fs::path> images_;
    std::vector<PictureRequest> requests_;
    std::vector<PictureSource> sources_;
    std::set<std::string> usedNames_;
};

}  // namespace

std::string PictureBaseName(const std::string& imageField) {
    std::size_t slash = imageField.find_last_of("/\\");
    std::string base = slash == std::string::npos ? imageField : imageField.substr(slash + 1);
    if (base == "no_image.jpg") return {};
    return base;
}

void ImportCollection(const ImportOptions& options, ImportResult* result) {
    Reader reader(options, result);
    reader.Run();
}

std::string QuestionFileText(const std::vector<ImportedQuestion>& questions) {
    std::string out = "1\n40\n";
    for (const ImportedQuestion& q : questions) {
        std::string line = std::to_string(q.ticket) + "|" + std::to_string(q.number) + "|" +
                           q.pictureName + "|" + std::to_string(q.correctAnswer) + "|" + q.hint +
                           "|" + q.text;
        for (const std::string& answer : q.answers) line += "|" + answer;
        out += line + "\n";
    }
    return out;
}
