// Importing the collection's reference of road signs, road markings and
// fines (signs/signs.json, markup/markup.json, penalties/penalties.json and
// the pictures they name) into container entries: the index
// (data/reference_index.h) and one baseline JPEG per picture. SVG pictures
// are rasterised with librsvg; GIF pictures are decoded with gdk-pixbuf.
// Nothing here fails an import: a reference file that cannot be read is
// reported and left out, a picture that cannot be used is reported and its
// entry kept without it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/container_writer.h"
#include "data/reference_index.h"

struct ReferenceImportStats {
    int signs = 0;
    int markings = 0;
    int fines = 0;
    int pictures = 0;    // pictures stored
    int rasterised = 0;  // of those, drawn from SVG
    int refused = 0;     // pictures that could not be used (entry kept without)
    int missing = 0;     // entries naming a picture file that is not there
    int skipped = 0;     // entries left out (no number, malformed)
};

struct ReferenceWarning {
    std::string kind;  // what kind of problem, for the one-line-per-kind summary
    std::string text;
};

struct ReferenceImport {
    bool found = false;  // the folder holds at least one of the three files
    std::vector<ReferenceItem> items;
    std::vector<ContainerInput> pictures;  // entries "ref-…​.j"
    std::vector<ReferenceWarning> warnings;
    ReferenceImportStats stats;
};

// Reads the reference under root (the collection's root folder). Pictures
// are made as large as fits within maxWidth x (maxWidth * 2 / 3) pixels,
// centred on a white band maxWidth wide, and are converted by
// `workers` threads. reservedNames are the container's other entry names,
// which picture names keep clear of.
void ImportReference(const std::string& root, int maxWidth,
                     const std::vector<std::string>& reservedNames, ReferenceImport* out,
                     int workers = 1);

// The container entries: the index, then the pictures. Empty when the
// import found nothing.
std::vector<ContainerInput> ReferenceEntries(const ReferenceImport& reference);

// The summary line of an import ("reference: 310 signs, ...").
std::string ReferenceSummary(const ReferenceImport& reference);

// A reference text made fit for the program: HTML entities and line-break
// tags decoded, characters that code page 1251 lacks replaced as in the
// questions, runs of blanks made one, paragraphs trimmed; no-break spaces
// kept between words.
std::string CleanReferenceText(const std::string& utf8);

// A fine's article as the collection writes it ("12.9 ч. 2", "12.5 ч. 31"
// for part 3.1, "264.1 УК РФ") in the index's form ("12.5 ч. 3.1").
std::string NormalFineNumber(const std::string& articlePart);

// Rasterises an SVG document into an RGB picture over white, fitting
// within maxWidth x maxHeight and keeping its proportions. False with a
// reason in *error.
struct RgbImage;
bool RasteriseSvg(const std::uint8_t* data, std::size_t size, int maxWidth, int maxHeight,
                  RgbImage* image, std::string* error);

// Whether an archive entry's path (split into its components) belongs to
// the reference; *rootParts is then the number of leading components that
// form the collection's root, and *relative the path below it.
bool ReferenceArchivePath(const std::vector<std::string>& parts, std::size_t* rootParts,
                          std::string* relative);
