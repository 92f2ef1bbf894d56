// The reference of signs, markings and fines from the container: its three
// modes (a list of groups, a group's entries, an entry's page), and "Справка
// к вопросу", which lists what the question on screen cites and covers the
// run until the learner goes back to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/reference_index.h"
#include "platform/types.h"
#include "ui/widget.h"

struct AppCore;

// What the reference shows and keeps: the index (read on first use), the
// page on screen, and the small pictures of the lists, made once each.
struct ReferenceBrowser {
    enum class Level { Groups, Items, Entry, Cited };

    ReferenceBrowser() = default;
    ReferenceBrowser(const ReferenceBrowser&) = delete;
    ReferenceBrowser& operator=(const ReferenceBrowser&) = delete;

    std::optional<ReferenceIndex> index;
    ReferenceKind kind = ReferenceKind::Sign;
    Level level = Level::Groups;
    std::string group;          // the group on screen (Items, and the Entry below it)
    std::size_t item = 0;       // the entry on screen
    bool fromQuestion = false;  // opened by "Справка к вопросу": Cited is the top
    // The cited list: headings ("Вопрос 3-12") and the entries under them.
    std::vector<std::pair<std::u16string, std::vector<std::size_t>>> cited;
    std::vector<std::size_t> rows;  // the entry of each button of the list on screen
    std::int32_t listScroll = 0;    // the list's scroll offset when an entry was opened
    std::uint64_t generation = 0;   // the root panel's generation of the page built here
    std::map<std::size_t, GdiOwner<hh::Bitmap>> thumbnails;
};

// The rows' hooks: the list of groups of signs, of markings, of fines.
void OpenSigns(AppCore& app);
void OpenMarkings(AppCore& app);
void OpenFines(AppCore& app);

// "Справка к вопросу": the entries cited by the question on screen in a
// mode whose row has MODE_CITES_QUESTION, or by the mistakes on the
// result page of the examination under today's rule; elsewhere a box says
// where it can be opened.
void OpenQuestionReference(AppCore& app);

// A message of the reference's pages (MSG_REFERENCE_*); true when handled.
bool OnReferenceMessage(AppCore& app, hh::UINT message, hh::WPARAM wParam);
// Back one level from the reference page on screen (the Escape key); false
// when no page of the reference is on screen or it is the top of it.
bool ReferenceBack(AppCore& app);
// Whether the cited list or an entry opened from it covers the run's
// question now: the run's keys must not answer a question not on screen.
bool ReferenceCoversRun(const AppCore& app);
