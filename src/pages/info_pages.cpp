// The help page, the page about the mobile version, the web site and the
// memory box.
#include <memory>
#include <string>

#include "core/site.h"
#include "pages/page_common.h"
#include "pages/pages.h"
#include "platform/system.h"
#include "platform/window.h"
#include "resources/resource_ids.h"
#include "ui/full_screen.h"
#include "ui/labels.h"
#include "ui/picture.h"

namespace {

constexpr hh::COLORREF kBlue = palette::HEADING;
constexpr hh::COLORREF kBlack = palette::TEXT;

// A text followed by one blank and the site address, built once and kept
// for the whole process (labels do not copy their texts).
const hh::WCHAR* WithSiteAddress(std::u16string& storage, const hh::WCHAR* text) {
    if (storage.empty()) storage = std::u16string(text) + u" " + SITE_ADDRESS;
    return storage.c_str();
}

const hh::WCHAR* const kHelpStatistics =
    u"В разделе «Статистика» показаны результаты Вашего обучения: сколько вопросов Вы уже "
    u"изучили и на сколько вопросов пока отвечаете неуверенно — как в целом, так и по каждому "
    u"билету.";

const hh::WCHAR* const kHelpTraining =
    u"В режиме тренировки программа предлагает Вам один за другим случайные вопросы из разных "
    u"билетов. После неверного ответа появляется подсказка, и на вопрос можно ответить еще раз.\n"
    u"Число вопросов в этом режиме не ограничено: Вы сами решаете, когда закончить тренировку.\n"
    u"Вопросы выбираются случайно, все билеты одинаково часто, независимо от Ваших ответов. "
    u"Чтобы чаще встречать трудные для Вас вопросы, выберите в меню «Практика» повторение, "
    u"сложные вопросы или слабые места.";

const hh::WCHAR* const kHelpLearning =
    u"В режиме обучения Вы выбираете один из билетов, и программа предлагает все его вопросы по "
    u"порядку. После неверного ответа программа подскажет правильный ответ. Пропустить вопрос "
    u"нельзя. После последнего вопроса программа сообщит количество правильных ответов.";

const hh::WCHAR* const kHelpExam =
    u"В отличие от обучения, в режиме экзамена программа не дает подсказок. Пропускать вопросы "
    u"нельзя; после последнего вопроса программа сообщит количество правильных ответов.\n"
    u"На один билет в этом режиме отводится 20 минут.";

const hh::WCHAR* const kHelpOfficialExam =
    u"Экзамен по правилам, действующим в ГИБДД сегодня. Вопросы билета разбиты на четыре блока по "
    u"пять вопросов, на билет отводится 20 минут, время показано в заголовке и идет на убывание. "
    u"Подсказок нет, и программа не сообщает, верен ли ответ.\n"
    u"Без ошибок экзамен сдан. За одну ошибку даются пять дополнительных вопросов из того же блока "
    u"другого билета и еще 5 минут, за ошибки в двух разных блоках — десять вопросов и еще 10 "
    u"минут. "
    u"Две ошибки в одном блоке, три ошибки, ошибка в дополнительных вопросах или истекшее время — "
    u"экзамен не сдан.\n"
    u"После экзамена программа покажет результат и все ошибки с правильными ответами и "
    u"подсказками.";

const hh::WCHAR* const kHelpReview =
    u"Программа предлагает по порядку билетов все вопросы, на которые Вы уже отвечали, но которые "
    u"по статистике еще не выучены. После неверного ответа появляется подсказка, и вопрос "
    u"повторяется, пока Вы не ответите правильно. Когда на каждый такой вопрос дан верный ответ, "
    u"работа над ошибками закончена.";

const hh::WCHAR* const kHelpMarathon =
    u"Все вопросы всех билетов по одному разу в случайном порядке, по правилам тренировки. В "
    u"заголовке видно, сколько вопросов пройдено и сколько осталось.\n"
    u"Марафон можно прервать в любой момент: программа запомнит, где Вы остановились, и в "
    u"следующий "
    u"раз предложит продолжить с этого места или начать заново.";

const hh::WCHAR* const kHelpTopics =
    u"Вопросы, собранные по темам Правил. Для каждой темы показано, сколько в ней вопросов и "
    u"сколько "
    u"из них Вы уже выучили. Выберите тему, и программа предложит все ее вопросы по порядку "
    u"билетов, "
    u"по правилам тренировки.";

const hh::WCHAR* const kHelpSpacedReview =
    u"Каждый вопрос, на который Вы ответили в любом режиме, попадает в повторение и снова "
    u"предлагается через 1 день, затем через 3, 7, 14 и 30 дней. Верный ответ в назначенный день "
    u"откладывает вопрос на следующий срок, неверный возвращает его к повторению на следующий день; "
    u"после верного ответа на тридцатый день вопрос считается выученным и больше не "
    u"повторяется.\n"
    u"Программа предлагает вопросы, назначенные на сегодня, начиная с самых давних, не больше 20 "
    u"за раз, по правилам тренировки.";

const hh::WCHAR* const kHelpHardest =
    u"Двадцать вопросов, на которые Вы чаще всего отвечали неверно, среди тех, на которые Вы "
    u"ответили хотя бы два раза. При равной доле верных ответов первым идет вопрос, заданный "
    u"чаще. Вопросы предлагаются по правилам тренировки.";

const hh::WCHAR* const kHelpWeakPoints =
    u"Пункты Правил, знаки и разметка, на которые ссылаются подсказки к вопросам, в которых Вы "
    u"ошибались: сначала те, где ошибок больше. У каждого показано число ошибок и всех ответов на "
    u"его вопросы. Вопросы, подсказки к которым не ссылаются на пункт, собраны по темам. Выберите "
    u"строку, и программа предложит все ее вопросы по правилам тренировки.";

const hh::WCHAR* const kHelpFavourites =
    u"Любой вопрос можно отметить клавишей F или командой «Отметить вопрос» меню «Практика»; "
    u"повторное нажатие снимает отметку. Отмеченный вопрос помечен звездочкой в заголовке. В "
    u"режиме «Избранное» программа предлагает отмеченные вопросы по порядку билетов.";

const hh::WCHAR* const kHelpProgress =
    u"История Ваших занятий: каждый законченный экзамен (обычный и ГИБДД) и каждое пройденное "
    u"до конца занятие меню «Практика» (работа над ошибками, марафон, тема, повторение, сложные "
    u"вопросы, избранное, слабое место). График показывает последние 30 экзаменов: "
    u"высота столбика — число верных ответов, зеленый — экзамен сдан, линия — проходной балл. "
    u"Второй график — число выученных вопросов по дням за последние 30 дней.\n"
    u"Готовность к экзамену — шанс сдать «Экзамен ГИБДД» сегодня. Для каждого вопроса программа "
    u"берет долю верных ответов (с поправкой на малое число ответов) и проводит 2000 пробных "
    u"экзаменов по настоящим правилам. Прогноз появляется, когда Вы ответили хотя бы на четверть "
    u"вопросов.";

const hh::WCHAR* const kHelpResetStatistics =
    u"Команда «Сбросить статистику» в меню «Файл» после подтверждения забывает все ответы на "
    u"вопросы загруженного набора билетов, и статистика начинается заново. Статистика других "
    u"наборов вопросов хранится отдельно и не меняется.";

const hh::WCHAR* const kHelpReference =
    u"В меню «Помощь» — справочник знаков, разметки и штрафов из набора вопросов: выберите "
    u"группу, затем знак, линию разметки или статью КоАП, чтобы увидеть ее рисунок и описание; "
    u"кнопка «Назад» и клавиша Esc возвращают на шаг назад.\n"
    u"«Справка к вопросу» (Ctrl+R) показывает знаки, разметку и статьи, о которых говорят вопрос "
    u"и подсказка, — на вопросе в режимах «Работа над ошибками», «Марафон» и «Темы» и на "
    u"странице результата экзамена ГИБДД.";

const hh::WCHAR* const kMobileText =
    u"«Вирескален Mobile» — отдельная версия нашего тренажера для мобильных телефонов. Она "
    u"работает на любом телефоне с поддержкой Java 2 ME.\n"
    u"В программе три режима обучения и статистика; она следит за Вашими успехами и "
    u"подстраивается под Вас. В нее вошли все 40 билетов издания 2009 года.";

}  // namespace

void ShowHelpPage(PageSite& site) {
    static std::u16string fullHelp;
    BeginPage(site, true);
    Panel& panel = *site.panel;
    AddLabel(panel, u"Справка по использованию программы", kBlue, ALIGN_CENTER);
    panel.AddChild(std::make_unique<Widget>(5));
    AddLabel(panel,
             WithSiteAddress(fullHelp,
                             u"Полную версию справки, дополнительную информацию и ответы на часто "
                             u"задаваемые вопросы Вы можете найти на нашем сайте"),
             kBlack);
    // Each section: its heading in blue, its text in black.
    static const struct {
        const hh::WCHAR* heading;
        const hh::WCHAR* text;
    } sections[] = {
        {u"Статистика", kHelpStatistics},      {u"Тренировка", kHelpTraining},
        {u"Обучение", kHelpLearning},          {u"Экзамен", kHelpExam},
        {u"Экзамен ГИБДД", kHelpOfficialExam}, {u"Работа над ошибками", kHelpReview},
        {u"Марафон", kHelpMarathon},           {u"Темы", kHelpTopics},
        {u"Повторение", kHelpSpacedReview},    {u"Сложные вопросы", kHelpHardest},
        {u"Слабые места", kHelpWeakPoints},    {u"Избранное", kHelpFavourites},
        {u"Прогресс", kHelpProgress},          {u"Сбросить статистику", kHelpResetStatistics},
        {u"Справочник", kHelpReference},
    };
    for (const auto& section : sections) {
        AddLabel(panel, section.heading, kBlue);
        AddLabel(panel, section.text, kBlack);
    }
    InvalidateHostWindow(site.host);
}

void ShowOtherProgramsPage(PageSite& site) {
    static std::u16string download;
    BeginPage(site, true);
    Panel& panel = *site.panel;
    AddLabel(panel, u"Наши программы", kBlack, ALIGN_CENTER);
    panel.AddChild(std::make_unique<Widget>(5));
    AddLabel(panel, u"Вирескален Mobile", kBlue);
    panel.AddChild(std::make_unique<Widget>(5));
    auto picture =
        std::make_unique<PictureWidget>(hh::LoadBitmapW(hh::GetModuleHandleW(nullptr), IDB_MOBILE));
    picture->ownsBitmap = true;
    panel.AddChild(std::move(picture));
    AddLabel(panel, kMobileText, kBlack);
    AddLabel(panel, WithSiteAddress(download, u"Скачать программу можно на нашем сайте"), kBlack);
    InvalidateHostWindow(site.host);
}

void OpenWebSite() {
    hh::ShellExecuteInfo info{};
    info.size = sizeof info;
    info.mask = 0;
    info.window = nullptr;
    info.verb = nullptr;
    info.file = SITE_ADDRESS;
    info.parameters = nullptr;
    info.directory = nullptr;
    info.show = 0;
    hh::ShellExecuteEx(&info);
}

void ShowMemoryInfo(hh::HWND owner) {
    hh::MemoryStatus status{};
    status.length = sizeof status;
    hh::GlobalMemoryStatus(&status);
    const auto kib = static_cast<int>(status.availPhys >> 10);
    hh::WCHAR text[100];
    hh::FormatW(text, 100, u"Mem avail %d kb", kib);
    ShowModalBox(owner, text, u"debug", hh::MB_OK);
}
