// The reference of road signs, road markings and fines that a container may
// carry beside the question bank: one UTF-8 index entry, "reference.txt",
// and one picture entry (a baseline JPEG, "NAME.j" like the questions') per
// sign or marking that has a picture. The question bank's loader never
// reads these entries; a container without them simply has no reference.
//
// The index is text, one record a line (LF):
//   line 1   "vireskalen-reference 1"     magic and format version
//   line 2   "items N"                    how many records follow
//   then N   KIND TAB GROUP TAB NUMBER TAB TITLE TAB PICTURE TAB TEXT
// KIND is "S" (sign or plate), "M" (marking) or "F" (fine). For a sign
// TITLE is its name and TEXT its description; a marking has no TITLE; for a
// fine NUMBER is the article ("12.9 ч. 2"), TITLE the offence and TEXT the
// penalty. PICTURE names the picture's entry or is empty. In the texts a
// line break is written "\n", a backslash "\\"; no field holds a TAB.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char REFERENCE_ENTRY_NAME[] = "reference.txt";
inline constexpr char REFERENCE_MAGIC[] = "vireskalen-reference";
constexpr int REFERENCE_VERSION = 1;

// Bounds the reader holds the index to.
constexpr std::size_t MAX_REFERENCE_INDEX_BYTES = 8u << 20;
constexpr std::size_t MAX_REFERENCE_ITEMS = 20000;
constexpr std::size_t MAX_REFERENCE_NAME_BYTES = 400;    // group, number, picture
constexpr std::size_t MAX_REFERENCE_TEXT_BYTES = 32768;  // title, description, penalty

enum class ReferenceKind { Sign, Marking, Fine };

struct ReferenceItem {
    ReferenceKind kind = ReferenceKind::Sign;
    std::string group;    // the group's title, as the groups are shown
    std::string number;   // "3.24", "1.1", "12.9 ч. 2"
    std::string title;    // a sign's name, a fine's offence; empty for a marking
    std::string picture;  // the picture's entry name, or empty
    std::string text;     // a description, or a fine's penalty; may hold line breaks

    bool operator==(const ReferenceItem&) const = default;
};

struct ReferenceIndex {
    std::vector<ReferenceItem> items;  // in the order they are shown
    std::size_t skippedLines = 0;      // records the reader could not use
};

// The index entry's text for these items. Fields are expected cleaned
// (valid UTF-8, no TAB); a TAB or a control character is written as a blank.
std::string ReferenceIndexText(const std::vector<ReferenceItem>& items);

// Reads an index. False (and no items) when the bytes are not an index of
// this version, are larger than the bound, announce more records than the
// bound or than they hold (cut short). A record with an unknown kind, the
// wrong number of fields, a field beyond its bound, text that is not UTF-8
// or an unusable picture name is skipped and counted.
bool ParseReferenceIndex(std::string_view bytes, ReferenceIndex* index);

// The article of a fine's number: "12.9" of "12.9 ч. 2", "264.1" of
// "264.1 УК РФ".
std::string FineArticle(const std::string& number);
