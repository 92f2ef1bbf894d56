// What every page builder does first, and the labels they add.
#pragma once

#include <cstdint>
#include <memory>

#include "pages/pages.h"
#include "ui/labels.h"
#include "ui/panel.h"
#include "ui/screen_host.h"

// Clears the root panel (its widgets are destroyed and it scrolls back to
// the top) and the texts they showed, sets it on the screen host and sets
// the arrow-key behaviour.
inline void BeginPage(PageSite& site, bool arrowKeysScroll) {
    site.header = nullptr;  // the header, if any, goes with the old page
    site.panel->Clear();
    site.texts.clear();
    site.host->SetPanel(site.panel);
    site.host->arrowKeysScroll = arrowKeysScroll;
}

// A word-wrapped label of text (not copied) in colour, aligned.
inline void AddLabel(Panel& panel, const hh::WCHAR* text, hh::COLORREF color,
                     std::int32_t align = ALIGN_LEFT) {
    auto label = std::make_unique<TextLabel>(text, color);
    label->align = align;
    panel.AddChild(std::move(label));
}
