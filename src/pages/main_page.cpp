#include <memory>

#include "core/site.h"
#include "pages/page_common.h"
#include "pages/pages.h"
#include "platform/window.h"
#include "resources/resource_ids.h"
#include "ui/button.h"
#include "ui/labels.h"
#include "ui/messages.h"
#include "ui/picture.h"

void ShowMainPage(PageSite& site) {
    BeginPage(site, false);
    // Owned by the picture widget below.
    const hh::HBITMAP emblem = hh::LoadBitmapW(hh::GetModuleHandleW(nullptr), IDB_EMBLEM);
    Panel& panel = *site.panel;

    auto title = std::make_unique<TextLabel>(u"Вирескален", palette::TEXT);
    title->align = ALIGN_CENTER;
    panel.AddChild(std::move(title));

    std::int32_t pictureWidth = 0, pictureHeight = 0;
    BitmapSize(emblem, &pictureWidth, &pictureHeight);
    // Arithmetic shift: a client lower than the picture gives a negative gap.
    const std::int32_t gap = ((site.host->ClientHeight() - pictureHeight) >> 1) - 20;
    panel.AddChild(std::make_unique<Widget>(gap));
    panel.AddChild(std::make_unique<PictureWidget>(emblem));
    panel.AddChild(std::make_unique<Widget>(10));

    auto link =
        std::make_unique<Button>(SITE_ADDRESS, nullptr, 2, palette::LINK, palette::LINK_PRESSED,
                                 MSG_LINK_ACTIVATED);
    link->minHeight = 1;
    link->frame = false;
    link->align = ALIGN_CENTER;
    panel.AddChild(std::move(link));
}
