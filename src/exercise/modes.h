// What the application shows; kept in the question bank's `mode` field.
#pragma once

#include <cstdint>

using Mode = std::int32_t;

constexpr Mode MODE_TRAINING = 0;
constexpr Mode MODE_LEARNING = 1;
constexpr Mode MODE_EXAM = 2;
constexpr Mode MODE_IDLE = 3;  // the main page
constexpr Mode MODE_HELP = 4;
constexpr Mode MODE_STATISTICS = 6;
constexpr Mode MODE_OTHER_PROGRAMS = 7;
// Practice modes beside the three classic runs.
constexpr Mode MODE_OFFICIAL_EXAM = 8;  // today's examination rule: blocks, additional questions
constexpr Mode MODE_REVIEW = 9;         // the questions not learned yet
constexpr Mode MODE_MARATHON = 10;      // every question once, kept across restarts
constexpr Mode MODE_TOPICS = 11;        // the topic chooser page
constexpr Mode MODE_TOPIC_RUN = 12;     // one topic's questions

// The practice runs that follow training rules over a fixed list of questions.
constexpr bool IsListRunMode(Mode mode) {
    return mode == MODE_REVIEW || mode == MODE_MARATHON || mode == MODE_TOPIC_RUN;
}
// The modes of a run: training, learning, exam and the practice runs. Leaving
// one asks first; the digit keys answer in them.
constexpr bool IsRunMode(Mode mode) {
    return mode == MODE_TRAINING || mode == MODE_LEARNING || mode == MODE_EXAM ||
           mode == MODE_OFFICIAL_EXAM || IsListRunMode(mode);
}
