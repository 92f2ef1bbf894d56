#include <memory>

#include "pages/page_common.h"
#include "pages/pages.h"
#include "ui/labels.h"
#include "ui/ticket_grid.h"

void ShowTicketChooser(AppCore& app) {
    clockRunning = false;  // the time spent choosing does not count
    BeginPage(app, false);
    app.rootPanel->AddChild(std::make_unique<TextLabel>(u"Выберите билет", palette::HEADING));
    app.rootPanel->AddChild(std::make_unique<TicketGrid>());
}
