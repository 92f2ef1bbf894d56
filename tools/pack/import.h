// "vireskal-pack import": turns an open JSON ticket collection (one folder
// of ticket files per licence category plus its pictures) into a container
// the program reads.
#pragma once

#include <set>
#include <string>

// One import: where the collection is, where the container goes.
struct ImportJob {
    std::string dir;       // the collection's folder (for the set's default name)
    std::string category;  // the licence category (likewise)
    std::string tickets;   // the folder of "Билет 1.json" to "Билет 40.json"
    std::string images;    // the folder of the pictures
    std::string out;       // the container
    std::string name;      // the set's name; empty: made of the above
    std::string reference; // the root of signs/, markup/, penalties/; empty: none
    int width = 720;       // pictures at most this wide (three times the device's width)
    bool verbose = false;  // every warning, not one line per kind
    // See ImportOptions::heldPictures.
    bool checkHeldPictures = false;
    std::set<std::string> heldPictures;
    // When set, nothing is printed: the errors are put here instead.
    std::string* quietErrors = nullptr;
};

// Imports and writes the container; reports on stdout and stderr. Returns
// the process exit status: 0 when written, 1 on an error (nothing written).
int RunImportJob(const ImportJob& job);

// argv[0] is "import"; the rest are its arguments:
//   DIR --category NAME -o OUT [--width W] [--tickets DIR] [--images DIR]
//   [--name TEXT] [--verbose] [--reference DIR | --no-reference]
// Returns the process exit status: 0 when the container was written, 1 on
// an error (nothing written), 2 on a usage error.
int RunImport(int argc, char** argv);
