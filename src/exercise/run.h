// The run object: the mode, the run clock and the state of the run in
// progress, owned by the application object.
#pragma once

#include <optional>
#include <vector>

#include "exercise/list_run.h"
#include "exercise/modes.h"
#include "exercise/official_exam.h"
#include "exercise/study_modes.h"
#include "exercise/reference.h"
#include "exercise/topics.h"
#include "ui/run_clock.h"

struct Run {
    Mode mode = MODE_IDLE;
    RunClock clock;
    ListRun list;       // the list run in progress
    OfficialExam exam;  // the examination under today's rule, and its last outcome
    // Answers given in the run in progress, and of them right: counted by
    // every answer, set to 0 by every switch and every start of a run.
    int answered = 0;
    int answeredRight = 0;
    // Moves on at every confirmed switch, every start of a ticket's run and
    // every end of a run. Code that opened a box in the middle of a run's
    // step compares it afterwards: a command handled behind the box may have
    // left that run, and the rest of the step then belongs to no run.
    unsigned serial = 0;
    std::optional<std::vector<Topic>> topics;  // the bank's topics once read
    WeakPoints weak;                           // the groups of the weak points page on screen
    ReferenceBrowser reference;                // the reference's pages and index
};
