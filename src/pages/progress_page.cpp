// The progress page: the last exams against their pass mark, the learned
// questions by day, the totals, the readiness forecast and the last runs.
#include <memory>
#include <string>

#include "pages/page_common.h"
#include "pages/pages.h"
#include "ui/bar_chart.h"
#include "ui/labels.h"
#include "ui/palette.h"

namespace {

constexpr hh::COLORREF kBlue = palette::HEADING;
constexpr hh::COLORREF kBlack = palette::TEXT;
constexpr hh::COLORREF kPassed = palette::PASSED;
constexpr hh::COLORREF kFailed = palette::FAILED;
constexpr hh::COLORREF kLearned = palette::CHART_VALUE;
constexpr hh::COLORREF kMark = palette::CHART_MARK;
constexpr std::int32_t kChartHeight = 70;

std::u16string Number(int n) { return DecimalText(static_cast<std::size_t>(n < 0 ? 0 : n)); }

std::u16string TwoDigits(int n) { return (n < 10 ? u"0" : u"") + Number(n); }

std::u16string RunLines(const ProgressRun& run) {
    std::u16string text = TwoDigits(run.day) + u"." + TwoDigits(run.month) + u"." +
                          Number(run.year) + u", " + run.mode + u"\nверно " + Number(run.right) +
                          u" из " + Number(run.asked);
    if (run.exam) text += run.passed ? u", сдан" : u", не сдан";
    if (run.rule[0] != 0) text += std::u16string(u": ") + run.rule;
    return text;
}

void AddExams(PageSite& site, Panel& panel, const ProgressView& view) {
    AddLabel(panel, u"Последние экзамены", kBlue);
    if (view.exams.empty()) {
        AddLabel(panel, u"Экзаменов еще не было.", kBlack);
    } else {
        std::vector<BarChart::Bar> bars;
        int scale = 20;
        int mark = 0;
        for (const ProgressExam& e : view.exams) {
            bars.push_back({e.right, e.passed ? kPassed : kFailed});
            scale = std::max(scale, e.asked);
            mark = std::max(mark, e.passMark);
        }
        panel.AddChild(std::make_unique<BarChart>(std::move(bars), PROGRESS_CHART_EXAMS, scale,
                                                  mark, kChartHeight, kMark));
        AddLabel(panel,
                 site.Keep(u"Столбик — верные ответы (зеленый: сдан), линия — проходной балл " +
                           Number(mark) + u"."),
                 kBlack);
    }
    AddLabel(panel,
             site.Keep(u"Экзаменов сдано " + Number(view.examsPassed) + u" из " +
                       Number(view.examsTotal)),
             kBlack);
}

void AddLearned(PageSite& site, Panel& panel, const ProgressView& view) {
    AddLabel(panel, site.Keep(u"Выучено по дням, " + Number(PROGRESS_CHART_DAYS) + u" дней"),
             kBlue);
    std::vector<BarChart::Bar> bars;
    for (int count : view.learnedByDay) bars.push_back({count, kLearned});
    panel.AddChild(std::make_unique<BarChart>(std::move(bars), PROGRESS_CHART_DAYS, view.questions,
                                              -1, kChartHeight, kMark));
    AddLabel(panel,
             site.Keep(u"Выучено " + Number(view.learned) + u" из " + Number(view.questions)),
             kBlack);
}

void AddForecast(PageSite& site, Panel& panel, const ProgressView& view) {
    AddLabel(panel, u"Готовность к экзамену", kBlue);
    if (!view.forecastReady) {
        AddLabel(
            panel,
            site.Keep(u"Мало ответов для прогноза: нужны ответы хотя бы на " + Number(view.needed) +
                      u" вопросов, сейчас " + Number(view.answered) + u"."),
            kBlack);
        return;
    }
    AddLabel(
        panel,
        site.Keep(u"Шанс сдать «Экзамен ГИБДД» сегодня: " + Number(view.forecastPercent) + u"%"),
        kBlack);
    AddLabel(panel,
             site.Keep(u"Доля сданных из " + Number(view.forecastExams) +
                       u" пробных экзаменов по вашим ответам."),
             kBlack);
}

}  // namespace

void ShowProgressPage(PageSite& site, const ProgressView& view) {
    BeginPage(site, true);
    Panel& panel = *site.panel;
    AddLabel(panel, u"Прогресс", kBlack, ALIGN_CENTER);
    panel.AddChild(std::make_unique<Widget>(5));
    AddExams(site, panel, view);
    panel.AddChild(std::make_unique<Widget>(5));
    AddLearned(site, panel, view);
    panel.AddChild(std::make_unique<Widget>(5));
    AddForecast(site, panel, view);
    if (!view.recent.empty()) {
        panel.AddChild(std::make_unique<Widget>(5));
        AddLabel(panel, u"Последние занятия", kBlue);
        for (const ProgressRun& run : view.recent)
            AddLabel(panel, site.Keep(RunLines(run)), kBlack);
    }
    InvalidateHostWindow(site.host);
}
