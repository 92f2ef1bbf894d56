// The places of the bank as entries: (ticket - 1) * 20 + (question - 1).
#pragma once

#include <vector>

struct Question;
struct QuestionBank;

// Entries of the bank's filled places, in ticket and question order.
std::vector<int> FilledEntries(const QuestionBank& bank);
// Whether the place of ticket index t, question index q holds a question.
bool Filled(const QuestionBank& bank, int t, int q);
// The question of an entry, its picture prepared; null for an empty place.
Question* PrepareEntry(QuestionBank& bank, int entry);
