// The question set's topics and the runs by topic.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

struct AppCore;
struct QuestionBank;

// A topic and its questions.
struct Topic {
    std::u16string name;
    std::vector<int> entries;  // (ticket - 1) * 20 + (question - 1), ticket order
};
// The bank's topics, read from the container's topics entry on first use
// and kept in the run object.
const std::vector<Topic>& BankTopics(AppCore& app);
// Parses the topics entry's text (UTF-8, one "ticket|question|topic" line
// per question and topic); places the bank does not fill and malformed
// lines are left out. Topics in alphabetical order.
std::vector<Topic> ParseTopics(const QuestionBank& bank, const std::string& text);

// The hooks of the topics page and of a topic's run.
void OpenTopics(AppCore& app);
bool OnTopicsPageMessage(AppCore& app, hh::UINT message, hh::WPARAM wParam);
void EndTopicRun(AppCore& app);
