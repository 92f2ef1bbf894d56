#include <memory>

#include "pages/page_common.h"
#include "pages/pages.h"
#include "ui/labels.h"
#include "ui/ticket_grid.h"

void ShowTicketChooser(PageSite& site) {
    BeginPage(site, false);
    site.panel->AddChild(std::make_unique<TextLabel>(u"Выберите билет", palette::HEADING));
    site.panel->AddChild(std::make_unique<TicketGrid>());
}
