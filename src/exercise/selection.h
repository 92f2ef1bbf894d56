// Choosing the next question of a run and shuffling its answers, both
// drawing from the C library's rand in a fixed order.
#pragma once

#include "data/question_bank.h"
#include "exercise/modes.h"

// The next question in mode after previous (null at the start of
// a run), with its picture extracted to "tmp.jpg" in the temporary directory
// (picturePath points there, or is null without a picture). Null when the
// run has no further question. Empty places of the bank are never chosen.
Question* NextQuestion(QuestionBank& bank, Mode mode, Question* previous);
// Extracts the question's picture to "tmp.jpg" and points picturePath at
// it (null without a usable picture), as NextQuestion does for its choice.
void PrepareQuestionPicture(QuestionBank& bank, Question& question);
// Twenty random swaps of the present answers, correctAnswer following the
// correct text.
void ShuffleAnswers(Question& question);
