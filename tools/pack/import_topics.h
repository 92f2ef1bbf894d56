// The collection's topics as a container entry of their own, "topics.txt":
// UTF-8 text, one line "ticket|question|topic" per question and topic, by
// ticket and question, a question's topics in the collection's order. The
// program's question loader does not read it; the topics page does.
#pragma once

#include <string>
#include <vector>

inline constexpr char TOPICS_ENTRY_NAME[] = "topics.txt";

// Reads the "topic" field (a text, or a list of texts) of every question in
// the ticket files "Билет 1.json" to "Билет 40.json" of ticketsDir. Returns
// the entry's text, or "" when no question has a topic. Topic fields of the
// wrong kind are left out with a warning; files that cannot be read are the
// question import's to report.
std::string TopicsFileText(const std::string& ticketsDir, std::vector<std::string>* warnings);
