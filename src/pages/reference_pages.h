// The reference's pages: a list (of groups, of a group's entries, of what a
// question cites) and an entry's page. Each has a "‹ Назад" button at the
// top when there is a level to go back to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pages/pages.h"
#include "platform/types.h"

// One line of a list: a button (with a small picture, or none) that sends
// MSG_REFERENCE_OPEN with param, or a heading between the buttons.
struct ReferenceRow {
    std::u16string text;
    hh::HBITMAP picture = nullptr;  // not owned
    std::int32_t param = 0;
    bool heading = false;
};

struct ReferenceListView {
    std::u16string title;
    std::u16string backText;   // the back button's text; empty: no button
    std::u16string emptyText;  // shown when there are no rows
    std::vector<ReferenceRow> rows;
};
// Does not repaint.
void ShowReferenceList(PageSite& site, const ReferenceListView& view);

struct ReferenceEntryView {
    std::u16string backText;
    const hh::WCHAR* picturePath = nullptr;  // a JPEG file, or null; read now
    std::u16string heading;                  // "Знак 3.24", "ст. 12.9 ч. 2 КоАП"
    std::u16string title;                    // a sign's name, a fine's offence
    bool centredTitle = true;                // short titles centred, long ones not
    std::u16string text;                     // the description, or "Наказание: …"
};
// Does not repaint.
void ShowReferenceEntry(PageSite& site, const ReferenceEntryView& view);
