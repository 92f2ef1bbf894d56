// The replay lines `state` and `widgets`, filled from the application object.
#include <cstdint>
#include <cstdio>
#include <string>

#include "data/question_bank.h"
#include "data/utf8.h"
#include "exercise/app_core.h"
#include "exercise/engine.h"
#include "exercise/modes.h"
#include "platform/runtime.h"
#include "platform/system.h"
#include "shell/shell.h"
#include "ui/bar_chart.h"
#include "ui/button.h"
#include "ui/labels.h"
#include "ui/panel.h"
#include "ui/picture.h"
#include "ui/progress_bar.h"
#include "ui/ticket_grid.h"

namespace {

// UTF-8 of a UTF-16 text, with line feeds, quotes and backslashes escaped.
std::string Escaped(const hh::WCHAR* text) {
    if (text == nullptr || *text == 0) return {};
    const std::string utf8 = Utf8Of(std::u16string_view(text, hh::WideLength(text)));
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        if (c == '\n') out += "\\n";
        else if (c == '"') out += "\\\"";
        else if (c == '\\') out += "\\\\";
        else out += c;
    }
    return out;
}

std::string Quoted(const hh::WCHAR* text) { return " text=\"" + Escaped(text) + "\""; }

// One widget line: the class name, the geometry, then the text or value shown.
std::string Describe(Widget* widget) {
    const std::string geometry =
        " y=" + std::to_string(widget->y) + " h=" + std::to_string(widget->height);
    if (auto* clock = dynamic_cast<ClockLabel*>(widget))
        return "ClockLabel" + geometry + Quoted(clock->text);
    if (auto* label = dynamic_cast<TextLabel*>(widget))
        return "TextLabel" + geometry + Quoted(label->text);
    if (dynamic_cast<PictureWidget*>(widget) != nullptr) return "PictureWidget" + geometry;
    if (dynamic_cast<ShapeWidget*>(widget) != nullptr) return "ShapeWidget" + geometry;
    if (auto* button = dynamic_cast<Button*>(widget))
        return "Button" + geometry + Quoted(button->text);
    if (dynamic_cast<TicketGrid*>(widget) != nullptr) return "TicketGrid" + geometry;
    if (auto* bar = dynamic_cast<ProgressBar*>(widget)) {
        return "ProgressBar" + geometry + Quoted(bar->caption.get()) +
               " value=" + std::to_string(bar->value) + "/" + std::to_string(bar->total);
    }
    if (auto* chart = dynamic_cast<BarChart*>(widget)) {
        std::string values;
        std::string fills;
        for (const BarChart::Bar& bar : chart->bars) {
            if (!values.empty()) values += ",", fills += ",";
            values += bar.value < 0 ? "-" : std::to_string(bar.value);
            char hex[8];
            std::snprintf(hex, sizeof hex, "%06x", static_cast<unsigned>(bar.fill & 0xFFFFFF));
            fills += hex;
        }
        return "BarChart" + geometry + " scale=" + std::to_string(chart->scale) +
               " mark=" + std::to_string(chart->mark) + " bars=" + values + " fills=" + fills;
    }
    return "Widget" + geometry;
}

}  // namespace

std::string ReplayStateLine(const AppCore* app) {
    hh::WCHAR elapsed[32];
    const RunClock noRun;
    const RunClock& clock = app != nullptr ? app->run.clock : noRun;
    FormatElapsed(clock, elapsed, sizeof elapsed / sizeof elapsed[0]);
    std::string line = "state";
    if (app == nullptr || !app->bank) {
        line += " mode=- ticket=- mistakes=- question=-";
    } else {
        line += " mode=" + std::to_string(static_cast<int>(app->run.mode));
        line += " ticket=" + std::to_string(app->bank->chosenTicket);
        line += " mistakes=" + std::to_string(app->bank->mistakeCount);
        line += " question=";
        if (app->currentQuestion != nullptr) {
            line += std::to_string(app->currentQuestion->ticket) + "-" +
                    std::to_string(app->currentQuestion->number);
        } else {
            line += "-";
        }
    }
    line += std::string(" fullscreen=") + (IsFullScreen() ? "1" : "0");
    line += std::string(" clock=") + (clock.running ? "1" : "0");
    line += " elapsed=" + Escaped(elapsed);
    // The time left of a mode that counts down, as its question header shows it.
    const ModeRow* row = app != nullptr && app->bank ? &RowOf(app->run.mode) : nullptr;
    if (row != nullptr && (row->flags & MODE_COUNTS_DOWN) != 0 && row->secondsLeft != nullptr &&
        app->currentQuestion != nullptr) {
        const std::int64_t left = row->secondsLeft(*app);
        char shown[32];
        std::snprintf(shown, sizeof shown, " left=%02d:%02d", static_cast<int>(left / 60),
                      static_cast<int>(left % 60));
        line += shown;
    }
    return line;
}

std::string ReplayWidgetLines(const AppCore* app) {
    if (app == nullptr || !app->rootPanel) return "panel y=0";
    const Panel& panel = *app->rootPanel;
    std::string out = "panel y=" + std::to_string(panel.y);
    for (Widget* w = panel.firstChild; w != nullptr; w = w->next) {
        out += '\n';
        out += Describe(w);
    }
    return out;
}

void RegisterReplayProviders() {
    hh::SetReplayStateProvider([] { return ReplayStateLine(theApp); });
    hh::SetReplayWidgetsProvider([] { return ReplayWidgetLines(theApp); });
}
