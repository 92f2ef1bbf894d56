#include "pages/reference_pages.h"

#include <memory>

#include "pages/page_common.h"
#include "ui/button.h"
#include "ui/labels.h"
#include "ui/messages.h"
#include "ui/picture.h"

namespace {

constexpr hh::COLORREF kBlue = 0xFF0000;
constexpr hh::COLORREF kBlack = 0;
constexpr hh::COLORREF kPressed = 0xDAFFCC;  // light green, as the topics'

void AddBack(PageSite& site, const std::u16string& text) {
    if (text.empty()) return;
    auto back =
        std::make_unique<Button>(site.Keep(text), nullptr, 0, kBlue, kPressed, MSG_REFERENCE_BACK);
    back->minHeight = 24;
    site.panel->AddChild(std::move(back));
}

}  // namespace

void ShowReferenceList(PageSite& site, const ReferenceListView& view) {
    BeginPage(site, true);
    Panel& panel = *site.panel;
    AddBack(site, view.backText);
    AddLabel(panel, site.Keep(view.title), kBlue, ALIGN_CENTER);
    panel.AddChild(std::make_unique<Widget>(3));
    if (view.rows.empty()) {
        AddLabel(panel, site.Keep(view.emptyText), kBlack);
        return;
    }
    for (const ReferenceRow& row : view.rows) {
        if (row.heading) {
            AddLabel(panel, site.Keep(row.text), kBlue);
            continue;
        }
        auto button = std::make_unique<Button>(site.Keep(row.text), row.picture, row.param, kBlack,
                                               kPressed, MSG_REFERENCE_OPEN);
        button->SetPictureAlign(1);
        panel.AddChild(std::move(button));
    }
}

void ShowReferenceEntry(PageSite& site, const ReferenceEntryView& view) {
    BeginPage(site, true);
    Panel& panel = *site.panel;
    AddBack(site, view.backText);
    if (view.picturePath != nullptr) {
        panel.AddChild(std::make_unique<Widget>(3));
        panel.AddChild(std::make_unique<PictureWidget>(view.picturePath));
    }
    panel.AddChild(std::make_unique<Widget>(3));
    AddLabel(panel, site.Keep(view.heading), kBlue, ALIGN_CENTER);
    if (!view.title.empty())
        AddLabel(panel, site.Keep(view.title), kBlack,
                 view.centredTitle ? ALIGN_CENTER : ALIGN_LEFT);
    panel.AddChild(std::make_unique<Widget>(3));
    if (!view.text.empty()) AddLabel(panel, site.Keep(view.text), kBlack);
}
