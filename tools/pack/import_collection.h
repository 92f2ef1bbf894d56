// Reading an open JSON ticket collection into questions and pictures ready
// for the container: texts in code page 1251, pictures as baseline JPEGs.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "import_text.h"

struct ImportOptions {
    std::string ticketsDir;  // holds "Билет 1.json" to "Билет 40.json"
    std::string imagesDir;   // holds the pictures, found by base name
    int maxWidth = 240;      // pictures are scaled down to at most this width
    int workers = 2;         // threads that decode, scale and encode pictures
    // The picture files the collection's source holds (fetch knows them from
    // the archive): a question whose picture is among them and yet cannot be
    // read from imagesDir is an error, not a picture the collection lacks.
    bool checkHeldPictures = false;
    std::set<std::string> heldPictures;
};

// A warning of the import, of one kind (a short description shared by all
// warnings of that kind, shown with their count) and with its details.
struct ImportWarning {
    std::string kind;
    std::string text;
};

// One question as the question file carries it (texts in code page 1251,
// answers as they are meant to come back from the program's trimming).
struct ImportedQuestion {
    int ticket = 0;
    int number = 0;
    std::string pictureName;  // empty: no picture
    int correctAnswer = 0;    // 1-based
    std::string hint;
    std::string text;
    std::vector<std::string> answers;
};

struct ImportedPicture {
    std::string name;  // the entry is name + ".j"
    std::vector<std::uint8_t> jpeg;
};

struct ImportStats {
    int tickets = 0;
    int questions = 0;
    int questionsWithPicture = 0;
    int pictureFiles = 0;       // distinct files referred to and found
    int distinctPictures = 0;   // distinct contents among those files
    int pictures = 0;           // stored pictures (distinct contents that could be used)
    int converted = 0;          // decoded and encoded anew
    int convertedFrom[4] = {};  // by PictureFormat
    int scaled = 0;             // made smaller (narrower, or to the program's limits)
    int keptAsIs = 0;           // baseline JPEGs that already fitted
    int missingPictures = 0;    // questions whose picture is missing or unusable
    int damagedPictures = 0;    // picture files refused as damaged (cut short, decoder warnings)
};

struct ImportResult {
    std::vector<ImportedQuestion> questions;  // by ticket, then number
    std::vector<ImportedPicture> pictures;    // in order of first use
    std::vector<ImportWarning> warnings;
    std::vector<std::string> errors;  // any error: nothing may be written
    ImportStats stats;
    TextReport text;
};

// Reads the 40 ticket files and converts the pictures they name. Problems
// are gathered in result->errors and result->warnings; each names the file
// and the question.
void ImportCollection(const ImportOptions& options, ImportResult* result);

// The question file "exam.txt": tickets 1 to 40, one line per question.
std::string QuestionFileText(const std::vector<ImportedQuestion>& questions);

// The picture file name a ticket file's "image" field names, or empty for
// "no picture" (no_image.jpg or an empty field).
std::string PictureBaseName(const std::string& imageField);
