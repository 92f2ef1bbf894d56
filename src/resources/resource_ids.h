// Numbers of the program's resources and menu commands.
#pragma once

#include "platform/types.h"

// Strings.
constexpr hh::UINT IDS_TITLE = 1;
constexpr hh::UINT IDS_CLASS = 2;
constexpr hh::UINT IDS_HELP_BUTTON = 104;
constexpr hh::UINT IDS_FILE_BUTTON = 107;
constexpr hh::UINT IDS_PRACTICE_BUTTON = 108;

// Icon, menu and menu bar, accelerators, dialog.
constexpr hh::UINT IDI_PROGRAM = 101;
constexpr hh::UINT IDR_MENU = 129;
constexpr hh::UINT IDR_ACCELERATORS = 2;
constexpr hh::UINT IDD_ABOUT = 105;
constexpr hh::UINT IDC_ABOUT_ICON = 201;
constexpr hh::UINT IDC_ABOUT_NAME = 202;
constexpr hh::UINT IDC_ABOUT_LINE = 203;

// Bitmaps.
constexpr hh::UINT IDB_BADGE_FIRST = 111;  // badges 1..6 are 111..116
constexpr hh::UINT IDB_EMBLEM = 121;
constexpr hh::UINT IDB_MOBILE = 122;
constexpr hh::UINT IDB_SCROLL_ARROW = 154;

// Menu commands.
constexpr hh::UINT IDM_TRAINING = 32771;
constexpr hh::UINT IDM_EXAM = 32772;
constexpr hh::UINT IDM_LEARNING = 32773;
constexpr hh::UINT IDM_EXIT = 32777;
constexpr hh::UINT IDM_STATISTICS = 32788;
constexpr hh::UINT IDM_HELP = 32790;
constexpr hh::UINT IDM_SITE = 32793;
constexpr hh::UINT IDM_OTHER_PROGRAMS = 32797;
constexpr hh::UINT IDM_CHECK_UPDATE = 32800;
constexpr hh::UINT IDM_DEBUG = 32803;
// The practice modes of the "Практика" popup.
constexpr hh::UINT IDM_OFFICIAL_EXAM = 32810;
constexpr hh::UINT IDM_REVIEW = 32811;
constexpr hh::UINT IDM_MARATHON = 32812;
constexpr hh::UINT IDM_TOPICS = 32813;
constexpr hh::UINT IDM_RESET_STATISTICS = 32814;
constexpr hh::UINT IDM_LOAD_OFFICIAL = 32815;  // "Загрузить официальные билеты…"
// The reference in the "Помощь" popup.
constexpr hh::UINT IDM_REF_SIGNS = 32820;
constexpr hh::UINT IDM_REF_MARKINGS = 32821;
constexpr hh::UINT IDM_REF_FINES = 32822;
constexpr hh::UINT IDM_QUESTION_REFERENCE = 32823;  // also Ctrl+R
// The modes that follow the learner's answers, in the "Практика" popup.
constexpr hh::UINT IDM_SPACED_REVIEW = 32830;
constexpr hh::UINT IDM_HARDEST = 32831;
constexpr hh::UINT IDM_FAVOURITES = 32832;
constexpr hh::UINT IDM_WEAK_POINTS = 32833;
constexpr hh::UINT IDM_MARK_FAVOURITE = 32834;  // marks or unmarks the question on screen (key F)
constexpr hh::UINT IDM_PROGRESS = 32835;  // the progress page, in the "Практика" popup
constexpr hh::UINT IDM_QUIT_KEY = 40000;     // Ctrl+Q: translated, then has no effect
constexpr hh::UINT IDM_HELP_BUTTON = 40001;  // menu-bar button "Помощь"
constexpr hh::UINT IDM_ABOUT = 40002;
constexpr hh::UINT IDM_FILE_BUTTON = 40004;      // menu-bar button "Файл"
constexpr hh::UINT IDM_PRACTICE_BUTTON = 40005;  // menu-bar button "Практика"
