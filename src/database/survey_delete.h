#pragma once

// Removing a stored survey: its Header, Veh_Data and Summary rows and what the tables of the
// system's own keep of it (its vehicle count, raw dump, header corrections and figures), chosen by
// the exact batch number, letter case included, in one write transaction. Radar is left alone.
// Once deleted, the batch number can be imported again.

#include <cstddef>
#include <optional>
#include <string>

#include "base/result.h"
#include "database/connection.h"
#include "database/database_failure.h"
#include "database/database_location.h"

namespace quarvo {

// A stored survey as the question about deleting it names it.
struct SurveyToDelete {
    std::string batch;
    std::string date;  // the Header's Date as stored
    std::string location;
    std::size_t vehicles = 0;
};

// None when no Header row holds the batch number.
Result<std::optional<SurveyToDelete>, DatabaseFailure> find_survey(const DatabaseLocation& location,
                                                                   const std::string& batch);

// What the operator is asked before the survey goes, Latin-1.
std::string delete_question(const SurveyToDelete& survey);

struct DeletedRows {
    std::size_t headers = 0;  // none: the batch is not stored, and nothing was removed
    std::size_t vehicles = 0;
    std::size_t summaries = 0;
};

Result<DeletedRows, DatabaseFailure> delete_survey(const DatabaseLocation& location,
                                                   const std::string& batch);

// The survey's rows removed inside the caller's write transaction (Connection::begin), its
// Header row first, as an office's server wants it; nothing when no Header row holds the batch.
Result<DeletedRows, DatabaseFailure> remove_survey(Connection& connection,
                                                   const std::string& batch);

// "Batch 060901-A deleted: 1 header, 800 vehicle rows, 1 summary row."
std::string deleted_message(const std::string& batch, const DeletedRows& deleted);
// The failure, and that nothing of the batch was deleted.
std::string not_deleted_message(const std::string& batch, const DatabaseFailure& failure);

// "Batch 060901-A is not stored in the survey database.": for every command and window that
// finds no stored survey under a batch number.
std::string not_stored_message(const std::string& batch);

}  // namespace quarvo
