// Writes the seed corpus of the fuzz harnesses into DIR/<harness>/: small
// well-formed inputs and one of every kind of damage the tests name.
//   make_fuzz_corpus DIR REPLAY_SCRIPTS_DIR
#include <archive.h>
#include <archive_entry.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/container_writer.h"
#include "data/scramble.h"
#include "data/support.h"
#include "exercise/history.h"
#include "exercise/settings.h"

namespace {

namespace fs = std::filesystem;
using test::Bytes;

Bytes Of(const std::string& s) { return Bytes(s.begin(), s.end()); }

void Put(const fs::path& dir, const std::string& name, const Bytes& bytes) {
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

std::string QuestionFile(int tickets) {
    std::string text = "1\r\n" + std::to_string(tickets) + "\r\n";
    for (int t = 1; t <= tickets; ++t) {
        for (int q = 1; q <= 20; ++q) {
            text += std::to_string(t) + "|" + std::to_string(q) + "|" + (q == 3 ? "p1" : "") +
                    "|2|Подсказка.|Вопрос " + std::to_string(q) +
                    "?| Ответ один.|Ответ два|Три\r\n";
        }
    }
    return text;
}

// A tar.gz, zip or plain tar of (name, data) entries, in memory.
Bytes Archive(const std::vector<std::pair<std::string, std::string>>& entries, bool zip,
              bool gzip) {
    archive* a = archive_write_new();
    if (zip) {
        archive_write_set_format_zip(a);
    } else {
        if (gzip) archive_write_add_filter_gzip(a);
        archive_write_set_format_pax_restricted(a);
    }
    archive_write_set_bytes_per_block(a, 0);
    std::vector<char> buffer(1 << 20);
    std::size_t used = 0;
    archive_write_open_memory(a, buffer.data(), buffer.size(), &used);
    for (const auto& [name, data] : entries) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, name.c_str());
        archive_entry_set_size(e, static_cast<la_int64_t>(data.size()));
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_write_header(a, e);
        archive_write_data(a, data.data(), data.size());
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
    return Bytes(buffer.begin(), buffer.begin() + static_cast<long>(used));
}

// A ticket of 20 questions in the collection's JSON.
std::string WholeTicket() {
    std::string text = "[";
    for (int q = 1; q <= 20; ++q) {
        text += std::string(q > 1 ? "," : "") + R"({"title":"Вопрос )" + std::to_string(q) +
                R"(","image":")" + (q == 5 ? "./images/A_B/pic.jpg" : "./images/no_image.jpg") +
                R"(","question":"Что?","answers":[{"answer_text":"Да.","is_correct":true},)"
                R"({"answer_text":"Нет","is_correct":false}],"answer_tip":"Потому что.",)"
                R"("topic":["Тема"],"ticket_number":"Билет 1","correct_answer":"Правильный ответ: 1"})";
    }
    return text + "]";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    DeriveScrambleTable();
    const fs::path out = argv[1];
    const Bytes jpeg = test::MakeJpeg(24, 12);

    // Containers: one to run, then every damage the reader refuses or lets through.
    std::string error;
    const fs::path tmp = fs::temp_directory_path() / "vk-corpus.bin";
    WriteContainer(tmp.string(), {{"p1.j", jpeg}, {"exam.txt", Of(QuestionFile(1))}}, &error);
    Put(out / "container", "good", test::ReadBytes(tmp.string()));
    fs::remove(tmp);
    const Bytes five = {1, 2, 3, 4, 5};
    const std::string longName(420, 'n');
    const std::vector<std::pair<std::string, Bytes>> damaged = {
        {"empty", {}},
        {"wrong-magic", test::RawContainer("1\na;5\n", five, -1, -1, "FRUFRX")},
        {"ends-after-magic", test::RawContainer("1\na;5\n", five, -1, 6)},
        {"ends-inside-header", test::RawContainer("1\na;5\n", five, -1, 12)},
        {"directory-longer-than-file", test::RawContainer("1\na;0\n", {}, 60000)},
        {"count-larger-than-lines", test::RawContainer("3\na;1\nb;1\n", {1, 2})},
        {"count-in-millions", test::RawContainer("5000000\na;1\n", {1})},
        {"line-without-semicolon", test::RawContainer("2\na;1\nb1\n", {1, 2})},
        {"negative-size", test::RawContainer("2\na;-4\nb;1\n", {1, 2})},
        {"sizes-past-end", test::RawContainer("2\na;3\nb;3\n", five)},
        {"size-beyond-32-bits", test::RawContainer("1\na;99999999999\n", five)},
        {"line-longer-than-buffer", test::RawContainer("1\n" + longName + ";1\n", {1})},
        {"truncated-entry", test::RawContainer("1\na;5\n", five, -1, 16 + 6 + 3)},
        {"exam-cut-short", test::RawContainer("1\nexam.txt;40\n", Of("1\n1\n1|1||1|h|t|a|b\n"))},
    };
    for (const auto& [name, bytes] : damaged) Put(out / "container", name, bytes);

    // Question files: a whole bank, a partial one, and lines the parser skips.
    Put(out / "question_file", "full", Of(QuestionFile(40)));
    Put(out / "question_file", "partial", Of(QuestionFile(2)));
    Put(out / "question_file", "odd-lines",
        Of("1\n40\nno "
           "bar\n\n1|1|p|1|h|t|a\n41|1||1|h|t|a|b\n1|21||1|h|t|a|b\n1|2||7|h|t|.|\r\n|x\n" +
           std::string(3100, 'x') + "|\n1|3||1|h|t|1|2|3|4|5|6|tail\n"));

    // Settings: a fresh record, a used one, a short and a long file.
    SettingsRecord record{};
    record.installRandom = 12345;
    Bytes plain(reinterpret_cast<std::uint8_t*>(&record),
                reinterpret_cast<std::uint8_t*>(&record) + sizeof record);
    Bytes scrambled = plain;
    ScrambleBytes(scrambled.data(), static_cast<std::int32_t>(scrambled.size()), 0);
    Put(out / "settings", "fresh", scrambled);
    record.questionStats[226] = {5, 4};
    Bytes used(reinterpret_cast<std::uint8_t*>(&record),
               reinterpret_cast<std::uint8_t*>(&record) + sizeof record);
    ScrambleBytes(used.data(), static_cast<std::int32_t>(used.size()), 0);
    Put(out / "settings", "used", used);
    Put(out / "settings", "short", Bytes(used.begin(), used.begin() + 3223));
    Bytes longer = used;
    longer.resize(4000, 0xEE);
    Put(out / "settings", "long", longer);

    // Glyph file bodies (the harness puts the header and the check around
    // them): one face with an inked and a blank glyph.
    {
        Bytes body;
        auto put = [&body](std::uint32_t v) {
            for (int i = 0; i < 4; ++i) body.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        };
        for (std::uint32_t v : {1u, 15u, 0u, 12u, 2u, 0x41u, 9u, 0u, 11u, 2u, 2u}) put(v);
        for (std::uint8_t a : {0, 128, 255, 64}) body.push_back(a);
        for (std::uint32_t v : {0x20u, 5u, 0u, 0u, 0u, 0u}) put(v);
        Put(out / "glyph_file", "small-face", body);
    }

    // History: runs and days, a torn last record, a foreign header.
    History history;
    history.runs.push_back({1000, 2, 20, 19, true, RULE_AT_MOST_TWO, 18, 20});
    history.runs.push_back({2000, 8, 4, 2, false, RULE_TWO_IN_BLOCK, 18, 20});
    history.runs.push_back({3000, 10, 120, 104, true, RULE_LIST_DONE, 0, 800});
    history.days.push_back({155596, 40, 800});
    history.days.push_back({155598, 52, 800});
    const std::string file = EncodeHistory(history);
    Put(out / "history", "runs", Of(file));
    Put(out / "history", "torn", Of(file.substr(0, file.size() - 9)));
    Put(out / "history", "foreign", Of("VKHX" + file.substr(4)));

    // Update answers.
    for (const char* a :
         {"ANS|1.0|", "ANS|1.1|http://x|", "ANS|", "ANS|1.0", "HTTP/1.1 404", "ANS|10|"}) {
        Put(out / "update_answer", std::string("a") + std::to_string(std::string(a).size()), Of(a));
    }

    // Replay scripts: the tests' own.
    for (const auto& entry : fs::directory_iterator(argv[2])) {
        if (entry.path().extension() != ".replay") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        if (text.find("screenshot") == std::string::npos)
            Put(out / "replay_script", entry.path().filename(), Of(text));
    }
    Put(out / "replay_script", "run",
        Of("command 32771\nkey 1\nbox OK\nkey 2\nstate\nwidgets\nwait 5\ncommand 32772\nbox "
           "Yes\ntap 30 60\nkey 3\nquit\n"));
    // Lines of blanks of every kind, and a line without a word after one.
    Put(out / "replay_script", "blanks", Of("state\n \t\v\f\r\n\v\nkey 1\n\f\f\nstate\nquit\n"));

    // JPEG pictures: whole, cut in half, and with their end marker gone.
    const Bytes big = test::MakeJpeg(240, 100);
    for (const fs::path& dir : {out / "jpeg_imaging", out / "import_picture"}) {
        Put(dir, "small", jpeg);
        Put(dir, "wide", big);
        Put(dir, "half", Bytes(big.begin(), big.begin() + static_cast<long>(big.size() / 2)));
        Put(dir, "no-end-marker", Bytes(big.begin(), big.end() - 2));
    }
    Put(out / "import_picture", "wider", test::MakeJpeg(400, 90));

    // Texts for the question file.
    for (const char* t : {"Обычный текст.", "a|b\r\nc", "ёЁ «кавычки» — тире… €", "...", " .",
                          "\xff\xfe bad utf8", "𝄞 emoji 🚗"}) {
        Put(out / "import_text", "t" + std::to_string(std::string(t).size()), Of(t));
    }

    // Ticket files.
    Put(out / "import_json", "one",
        Of(R"([{"title":"Вопрос 1","ticket_number":"Билет 1","ticket_category":"A,B","image":"./images/no_image.jpg",)"
           R"("question":"Что?","answers":[{"answer_text":"Да","is_correct":true},{"answer_text":"Нет","is_correct":false}],)"
           R"("correct_answer":"Правильный ответ: 1","answer_tip":"Потому что.","topic":["x"],"id":"a1"}])"));
    Put(out / "import_json", "broken", Of(R"([{"question": 5, "answers": {}}, 3, "x"])"));

    // Reference indexes: one of each kind of record, and one with a record
    // the reader skips.
    const std::string refHeader = "vireskalen-reference 1\n";
    Put(out / "reference_index", "kinds",
        Of(refHeader + "items 3\nS\tЗапрещающие знаки\t3.24\tОграничение скорости\tref-sign-3.24.j\t"
                       "Запрещает.\\nВторой абзац \\\\ конец\n"
                       "M\tГоризонтальная разметка\t1.1\t\tref-mark-1.1.j\tСплошная.\n"
                       "F\tГлава 12 КоАП\t12.9 ч. 2\tПревышение\t\tштраф\n"));
    Put(out / "reference_index", "skipped",
        Of(refHeader + "items 2\nX\tg\t1\t\t\t\nS\tg\t1\t\tbad.jpg\t\n"));
    Put(out / "import_json", "whole", Of(WholeTicket()));

    // Archives for fetch's unpacking: one of each kind, one cut after its
    // first header, one with a name that tries to leave its folder.
    const std::string picture(jpeg.begin(), jpeg.end());
    const std::vector<std::pair<std::string, std::string>> collection = {
        {"top/README.md", "readme"},
        {"top/questions/A_B/tickets/Билет 1.json", WholeTicket()},
        {"top/questions/C_D/tickets/Билет 1.json", "[]"},
        {"top/images/A_B/pic.jpg", picture},
        {"top/questions/A_B/tickets/../../../../escape.json", "[]"}};
    const Bytes tar = Archive(collection, false, false);
    Put(out / "fetch_unpack", "tar", tar);
    Put(out / "fetch_unpack", "tar-gz", Archive(collection, false, true));
    Put(out / "fetch_unpack", "zip", Archive(collection, true, false));
    Put(out / "fetch_unpack", "tar-cut-after-header", Bytes(tar.begin(), tar.begin() + 512));
    return 0;
}
