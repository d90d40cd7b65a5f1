#pragma once

// What a PostgreSQL account may do with the surveys, from its rights on the survey tables, and a
// refused operation told in those words: "Your database account may read surveys but not store
// them. Ask the administrator of db.office.example for the right to import."

#include "base/result.h"
#include "database/connection.h"
#include "database/database_failure.h"

namespace quarvo {

enum class SurveyWork {
    Import,   // store surveys: add their rows, change the radar mode
    Delete,   // remove surveys
    Correct,  // change stored surveys: their summary, their header
};

struct AccountRights {
    bool read = false;
    bool store = false;
    bool change = false;  // delete and correct
};

// The rights of the connection's account on the survey tables. Outside a failed transaction.
Result<AccountRights, DatabaseFailure> account_rights(Connection& connection);

// A failure of `work` for a right the account lacks, told as what the account may and may not
// do; any other failure as it is. Reads the account's rights, so the connection must be outside
// a failed transaction: roll back first.
DatabaseFailure refusal_for(Connection& connection, DatabaseFailure failure, SurveyWork work);

// The first start of a database without its tables, under an account that may not make them:
// says so, naming the database's owner, who may.
DatabaseFailure tables_not_made(Connection& connection, DatabaseFailure failure);

}  // namespace quarvo
