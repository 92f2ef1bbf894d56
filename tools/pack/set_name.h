// The question set's name entry as the tools write it (build, import, fetch).
#pragma once

#include <ctime>
#include <string>

#include "data/container_writer.h"

// The entry carrying name (cleaned: one line, at most 200 bytes of UTF-8).
ContainerInput QuestionSetNameEntry(const std::string& utf8Name);

// The name of an imported collection: "Билеты A, B (LABEL, DD.MM.YYYY)", the
// category with "_" read as ", ", the date (UTC) that of newest; each part
// left out when empty (newest 0: no date).
std::string CollectionSetName(const std::string& category, const std::string& label,
                              std::time_t newest);

// The latest modification time among the ticket files ("*.json") of a
// folder, 0 when there is none.
std::time_t NewestTicketTime(const std::string& ticketsDir);
